// The web front end's costs, side by side in one run:
//   - transferred size with gzip: the .wasm, the scripts (obelisk.js, the
//     page's own, the HTML and CSS) and the data (the issue's files);
//     target 2.5 MB for everything
//   - navigation to the first picture on the canvas in headless chromium,
//     served locally (the start overlay clicked as soon as it is offered);
//     target 1 s
//   - processor of the browser's renderer process while the show menu
//     plays music, against the desktop window's (Xvfb, SDL's dummy audio
//     driver) with the same SOUND.CFG: target at most twice the window's
//   - the same while the plain menu waits for a key: target 2 % of a core
// Usage: node bench_web.js SITE_DIR OBELISK ISSUE_DIR CHROMIUM
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const http = require('http');
const { spawn, execFileSync } = require('child_process');
const puppeteer = require(path.join(__dirname, '../../tests/web/node_modules/puppeteer-core'));

const [site, obelisk, issue, chromium] = process.argv.slice(2).map((p) => path.resolve(p));
const HZ = 100;  // the kernel's clock ticks in /proc/PID/stat (USER_HZ)
const MEASURE_S = 10;
// The first card at the port, IRQ and DMA the setup offers first, mixing
// at 22000 Hz, as the setup writes it.
const SOUND_CFG = Buffer.from([0x01, 0x00, 0x10, 0x02, 0x02, 0x00, 0xf0, 0x55]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function gz(file) { return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length; }

function sizes() {
  const files = fs.readdirSync(site);
  const group = (test) => files.filter(test).reduce((n, f) => n + gz(path.join(site, f)), 0);
  const wasm = group((f) => f.endsWith('.wasm'));
  const js = group((f) => /\.(js|html|css)$/.test(f));
  const data = group((f) => !/\.(wasm|js|html|css)$/.test(f));
  const mb = (n) => (n / 1e6).toFixed(3) + ' MB';
  console.log(`size (gzip -9): wasm ${mb(wasm)}, js/html/css ${mb(js)}, data ${mb(data)}, ` +
    `all ${mb(wasm + js + data)} (target 2.5 MB: ${wasm + js + data <= 2.5e6 ? 'met' : 'missed'})`);
}

function serve() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function ticksOf(pid) {
  try {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch (e) {
    return 0;
  }
}

// The browser's processes: its renderers, and all of them.
function browserProcesses(rootPid) {
  const all = [];
  const children = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
    } catch (e) {
      return [];
    }
  };
  const walk = (pid) => { all.push(pid); for (const c of children(pid)) walk(c); };
  walk(rootPid);
  const renderers = all.filter((pid) => {
    try { return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer'); } catch (e) { return false; }
  });
  return { all, renderers };
}

async function cpu(pids, seconds) {
  const before = pids.map(ticksOf);
  await sleep(seconds * 1000);
  const after = pids.map(ticksOf);
  return after.reduce((n, t, i) => n + t - before[i], 0) / HZ / seconds * 100;
}

async function pageRun(url, { soundCfg, settleMs, label }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'obelisk-bench-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu'] });
  try {
    const page = await browser.newPage();
    if (soundCfg) {
      await page.evaluateOnNewDocument((b64) => localStorage.setItem('obelisk:SOUND.CFG', b64),
        soundCfg.toString('base64'));
    }
    await page.goto(url);
    await page.waitForFunction(() => window.obelisk.phase === 'ready', { polling: 5 });
    await page.click('#start');
    await page.waitForFunction(() => window.obelisk.firstPresentMs !== null, { polling: 5 });
    const t = await page.evaluate(() => ({ ready: window.obelisk.readyMs, start: window.obelisk.startMs,
      first: window.obelisk.firstPresentMs }));
    await sleep(settleMs);
    const { all, renderers } = browserProcesses(browser.process().pid);
    const [renderer, total] = await Promise.all([cpu(renderers, MEASURE_S), cpu(all, MEASURE_S)]);
    const audio = await page.evaluate(() => window.obelisk.audio);
    console.log(`${label}: renderer ${renderer.toFixed(2)} % of a core, whole browser ${total.toFixed(2)} %` +
      (audio.format ? `; sound ${audio.format.rate} Hz, underruns ${audio.underruns}` : ''));
    return { t, renderer };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function windowRun(settleMs) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'obelisk-bench-'));
  for (const f of fs.readdirSync(issue)) if (f !== 'SOUND.CFG') fs.copyFileSync(path.join(issue, f), path.join(dir, f));
  fs.writeFileSync(path.join(dir, 'SOUND.CFG'), SOUND_CFG);
  const child = spawn('xvfb-run', ['-a', obelisk, '--frontend=window', '--dir=' + dir],
    { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
  try {
    await sleep(2000 + settleMs);
    const pid = Number(execFileSync('pgrep', ['-n', '-f', '--', '--dir=' + dir]).toString().trim());
    const percent = await cpu([pid], MEASURE_S);
    console.log(`desktop window, show menu with music: ${percent.toFixed(2)} % of a core`);
    return percent;
  } finally {
    child.kill('SIGTERM');
    await sleep(500);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  sizes();
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const plain = await pageRun(url + '?b', { settleMs: 3000, label: 'page, plain menu waiting' });
    // The click is the reader's: the time puppeteer takes to deliver it is
    // left out.
    const first = plain.t.first - (plain.t.start - plain.t.ready);
    console.log(`navigation to first picture: ${first.toFixed(0)} ms (ready for the click at ` +
      `${plain.t.ready.toFixed(0)} ms, first picture ${(plain.t.first - plain.t.start).toFixed(0)} ms after it; ` +
      `target 1 s: ${first <= 1000 ? 'met' : 'missed'})`);
    console.log(`plain menu target 2 %: ${plain.renderer <= 2 ? 'met' : 'missed'}`);
    // The intro runs about 30 s of its own before the menu.
    const intro = Number(process.env.OBELISK_BENCH_INTRO_MS || 35000);
    const show = await pageRun(url, { soundCfg: SOUND_CFG, settleMs: intro, label: 'page, show menu with music' });
    const desktop = await windowRun(intro);
    console.log(`renderer against the window: ${(show.renderer / Math.max(desktop, 0.01)).toFixed(2)}x ` +
      `(target 2x: ${show.renderer <= 2 * desktop ? 'met' : 'missed'})`);
  } finally {
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
