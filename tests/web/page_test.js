// Drives the web front end's page in Debian's chromium and compares it
// with the headless front end. One case a run:
//   node page_test.js CASE --site DIR --obelisk BIN --issue DIR --work DIR --chromium BIN
// Cases:
//   plain-walk      the plain mode's menus, a list and an article: the
//                   canvas at each step against the headless snapshot
//   show-walk       setup, intro, menu, a list, an article, the exit, the
//                   same way; and the sound the audio worklet took against
//                   the headless --audio-out of the same walk
//   storage         SOUND.CFG kept in the browser survives a reload
//   storage-refused with storage refused the setup runs at every start
//   ctrl-break      Ctrl-C ends the magazine; "read again" starts it afresh
//   no-audio        a browser with no audio output: the setup's own words
//   missing-wasm    a page whose obelisk.wasm is missing says so (and one
//                   without WebAssembly)
//   missing-file    a missing issue file: the magazine's own message
//   touch-keys      the touch row on a touch screen walks the plain menu
//   game-walk       through the hidden prompt into the block game (its
//                   640x400 graphics mode) and out, compared as the walks
// The page runs in its lock-step mode: virtual time stands still while the
// program waits for a key, so that each step of the page meets the
// headless script's step at the same virtual instant.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { readPng } = require('./png.js');

const ISSUE_FILES = ['Obk-01.Dat', 'OBK-01.DSM', 'WOOSH.WAV', 'Crash.WAV'];
const KEYS = { Enter: 'Enter', Esc: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', PgDn: 'PageDown',
  PgUp: 'PageUp', Home: 'Home', End: 'End', Tab: 'Tab', F1: 'F1' };
const STEP_TIMEOUT_MS = 60000;

function options() {
  const [, , name, ...rest] = process.argv;
  const o = { name };
  for (let i = 0; i < rest.length; i += 2) o[rest[i].replace(/^--/, '')] = rest[i + 1];
  return o;
}

const o = options();
let failures = 0;
function check(ok, what) {
  if (ok) return true;
  failures++;
  console.log('FAIL: ' + what);
  return false;
}

// --- The page's server: the site folder, with files made to go missing ----
function serve(root, missing = []) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, path.normalize(name));
    if (missing.includes(name) || !file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- The headless front end's side ------------------------------------------
// Runs the script of `steps` (a key name, or null for the first screen) in
// `dir` and gives the snapshot paths, one a step.
function headless(dir, steps, extra = []) {
  fs.mkdirSync(dir, { recursive: true });
  for (const f of ISSUE_FILES) if (!fs.existsSync(path.join(dir, f))) fs.copyFileSync(path.join(o.issue, f), path.join(dir, f));
  const lines = [];
  const snaps = [];
  steps.forEach((key, i) => {
    if (key) lines.push('key ' + key);
    lines.push('idle');
    const snap = path.join(dir, 'step' + String(i).padStart(2, '0'));
    lines.push('snap ' + snap);
    snaps.push(snap + '.png');
  });
  runScript(dir, lines, extra);
  return snaps;
}

// Runs the script `lines` with the headless front end in `dir`.
function runScript(dir, lines, extra = []) {
  fs.writeFileSync(path.join(dir, 'walk.txt'), lines.join('\n') + '\n');
  try {
    execFileSync(o.obelisk, ['--frontend=headless', '--dir=' + dir, '--script=' + path.join(dir, 'walk.txt'), ...extra],
      { stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    // 124: the script ended while the program waits, as a walk may.
    if (e.status !== 124) throw new Error('headless run failed (' + e.status + '): ' + e.stderr);
  }
}

// --- The page's side ---------------------------------------------------------
async function openBrowser(profile) {
  return puppeteer.launch({
    executablePath: o.chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--no-first-run', '--no-default-browser-check', '--disable-gpu',
           '--window-size=800,700'],
  });
}

async function startPage(page, url) {
  // OBELISK_WEB_CONSOLE=1 shows what the page says, for a failing case.
  if (process.env.OBELISK_WEB_CONSOLE && !page.obeliskListening) {
    page.obeliskListening = true;
    page.on('console', (m) => console.log('page: ' + m.text()));
    page.on('pageerror', (e) => console.log('page error: ' + e.message));
  }
  await page.goto(url);
  await page.waitForFunction(() => ['ready', 'failed'].includes(window.obelisk.phase), { timeout: STEP_TIMEOUT_MS });
  const phase = await page.evaluate(() => window.obelisk.phase);
  if (phase !== 'ready') throw new Error('the page failed: ' + await page.$eval('#status', (e) => e.textContent));
  await page.click('#start');
  await waitIdle(page, 0);
}

async function waitIdle(page, before) {
  await page.waitForFunction((n) => window.obelisk.idles > n || ['ended', 'failed'].includes(window.obelisk.phase),
    { timeout: STEP_TIMEOUT_MS, polling: 20 }, before);
}

async function press(page, key) {
  const before = await page.evaluate(() => window.obelisk.idles);
  await page.keyboard.press(KEYS[key] || key);
  await waitIdle(page, before);
}

// A key of the page's touch row tapped, as a finger does.
async function tap(page, code) {
  const before = await page.evaluate(() => window.obelisk.idles);
  await page.tap(`#touch-keys button[data-code="${code}"]`);
  await waitIdle(page, before);
}

async function canvasRgb(page) {
  const { width, height, b64 } = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { width: c.width, height: c.height, b64: btoa(s) };
  });
  return { width, height, rgb: Buffer.from(b64, 'base64') };
}

// `unseen`: rectangles {x0, y0, x1, y1} left out of the comparison.
async function compareCanvas(page, png, label, unseen = []) {
  const want = readPng(fs.readFileSync(png));
  const got = await canvasRgb(page);
  if (!check(got.width === want.width && got.height === want.height,
    `${label}: canvas ${got.width}x${got.height}, snapshot ${want.width}x${want.height}`)) return;
  let differ = 0, first = -1;
  for (let i = 0; i < want.rgb.length; i += 3) {
    const x = (i / 3) % want.width, y = Math.floor(i / 3 / want.width);
    if (unseen.some((r) => x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)) continue;
    if (got.rgb[i] !== want.rgb[i] || got.rgb[i + 1] !== want.rgb[i + 1] || got.rgb[i + 2] !== want.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      differ++;
    }
  }
  if (!check(differ === 0, `${label}: ${differ} pixels differ from ${path.basename(png)}, the first at ` +
    `(${first % want.width}, ${Math.floor(first / want.width)})`)) {
    const actual = png.replace(/\.png$/, '-ACTUAL.png');
    const data = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    fs.writeFileSync(actual, Buffer.from(data.split(',')[1], 'base64'));
    console.log('  the canvas is in ' + actual);
  }
}

// Walks `steps` through the page at `url` and compares every step.
async function walk(page, url, steps, snaps) {
  await startPage(page, url);
  for (let i = 0; i < steps.length; i++) {
    try {
      if (steps[i]) await press(page, steps[i]);
    } catch (e) {
      throw new Error(`step ${i} (${steps[i]}): ${e.message}`);
    }
    await compareCanvas(page, snaps[i], `step ${i} (${steps[i] || 'start'})`);
  }
}

function wavData(file) {
  const b = fs.readFileSync(file);
  let at = 12;
  while (at < b.length) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    if (id === 'data') return b.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  return Buffer.alloc(0);
}

// --- The cases -----------------------------------------------------------------
const PLAIN_STEPS = [null, 'Down', 'Enter', 'Enter', 'PgDn', 'Esc', 'Esc', 'Esc'];
// Setup: the first card, then its port, IRQ, DMA and rate as offered;
// the intro runs by itself to the menu.
// The card "none", so the show asks no setup and plays no music.
const NO_CARD_CFG = Buffer.from([0x00, 0x00, 0x20, 0x02, 0x05, 0x01, 0x44, 0xac]);
const SHOW_STEPS = [null, 'Down', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'PgDn', 'Esc',
  'Esc', 'Esc'];

const cases = {
  async 'plain-walk'(ctx) {
    const snaps = headless(path.join(o.work, 'headless'), PLAIN_STEPS, ['/b']);
    const page = await ctx.browser.newPage();
    await walk(page, ctx.url + '?b&lockstep', PLAIN_STEPS, snaps);
    check(await page.evaluate(() => window.obelisk.phase) === 'ended', 'the program has not ended after the last Esc');
    check(await page.$eval('#again', (e) => !e.hidden), 'no "read again" button at the end');
  },

  async 'show-walk'(ctx) {
    const wav = path.join(o.work, 'headless.wav');
    const snaps = headless(path.join(o.work, 'headless'), SHOW_STEPS, ['--audio-out=' + wav]);
    const page = await ctx.browser.newPage();
    await walk(page, ctx.url + '?lockstep', SHOW_STEPS, snaps);
    check(await page.evaluate(() => window.obelisk.phase) === 'ended', 'the program has not ended after the last Esc');
    // What the worklet has taken off its queue, played or let go as late,
    // is exactly what the card put out: in lock-step the page's virtual
    // time is the script's, so the kit renders the same bytes.
    await page.waitForFunction(() => window.obelisk.audio.queued === 0, { timeout: STEP_TIMEOUT_MS });
    const audio = await page.evaluate(async () => {
      const record = await window.obelisk.takeAudioRecord();
      let s = '';
      for (let i = 0; i < record.length; i++) s += String.fromCharCode(record[i]);
      return { b64: btoa(s), stats: window.obelisk.audio };
    });
    const got = Buffer.from(audio.b64, 'base64');
    const want = wavData(wav);
    let first = 0;
    while (first < got.length && first < want.length && got[first] === want[first]) first++;
    console.log(`sound: ${got.length} bytes from the worklet, ${want.length} in the WAV; underruns ` +
      `${audio.stats.underruns}, let go as late ${audio.stats.skipped} bytes`);
    check(want.length > 0, 'the headless run put out no sound');
    check(got.length === want.length && first === want.length,
      `the worklet's sound differs from the WAV from byte ${first} on`);
    // Through the intro's caption fades the program leaves the kit
    // unpolled for half a second at a time; the page renders on its own
    // meanwhile, so nothing arrives so late that it is let go.
    check(audio.stats.skipped === 0, `${audio.stats.skipped} bytes of sound came too late and were let go`);
  },

  async 'game-walk'(ctx) {
    // Into the block game through the hidden prompt: its 640x400 mode on
    // the canvas. The stone falls while the page runs at the wall clock's
    // pace, so the well is left out of the comparison; everything around
    // it (title, tally, keys) is the headless picture a second of virtual
    // time after the same Enter. Given up, the game's end is compared the
    // same way, and the menu comes back in text mode.
    const dir = path.join(o.work, 'headless');
    fs.mkdirSync(dir, { recursive: true });
    for (const f of ISSUE_FILES) fs.copyFileSync(path.join(o.issue, f), path.join(dir, f));
    fs.writeFileSync(path.join(dir, 'SOUND.CFG'), NO_CARD_CFG);
    const snap = (name) => path.join(dir, name);
    runScript(dir, ['idle', 'key Tab', 'idle', 'type thistle', 'idle', 'key Enter', 'wait 1s', 'snap ' + snap('game'),
      'key Esc', 'idle', 'snap ' + snap('given_up'), 'key x', 'idle']);
    check(readPng(fs.readFileSync(snap('game.png'))).width === 640, 'the headless run did not reach the game\'s mode');
    // The stones come from a generator seeded with the time of day, which
    // the headless run and the page take from their own start: the well
    // and the next stone are left out.
    const well = { x0: 272, y0: 0, x1: 432, y1: 320 };
    const next = { x0: 150, y0: 222, x1: 260, y1: 290 };

    const page = await ctx.browser.newPage();
    await page.evaluateOnNewDocument((b64) => localStorage.setItem('obelisk:SOUND.CFG', b64),
      NO_CARD_CFG.toString('base64'));
    await startPage(page, ctx.url + '?lockstep');
    await press(page, 'Tab');
    for (const c of 'thistle') await press(page, c);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('canvas').width === 640, { timeout: STEP_TIMEOUT_MS });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await compareCanvas(page, snap('game.png'), 'the game', [well, next]);
    await press(page, 'Esc');
    await compareCanvas(page, snap('given_up.png'), 'the game given up', [well, next]);
    await press(page, 'x');
    check(await page.evaluate(() => document.getElementById('canvas').width) === 720,
      'the canvas did not return to the text mode\'s 720x400 after the game');
  },

  async 'touch-keys'(ctx) {
    // A touch screen: the key row shows below the picture, and its keys
    // walk the plain menu as the keyboard's do.
    const steps = [null, 'Down', 'Enter', 'Esc'];
    const snaps = headless(path.join(o.work, 'headless'), steps, ['/b']);
    const page = await ctx.browser.newPage();
    await page.setViewport({ width: 800, height: 700, hasTouch: true, isMobile: true });
    await startPage(page, ctx.url + '?b&lockstep');
    check(await page.$eval('#touch-keys', (e) => !e.hidden && e.getBoundingClientRect().height > 0),
      'no touch key row on a touch screen');
    await compareCanvas(page, snaps[0], 'start');
    const codes = { Down: 'ArrowDown', Enter: 'Enter', Esc: 'Escape' };
    for (let i = 1; i < steps.length; i++) {
      await tap(page, codes[steps[i]]);
      await compareCanvas(page, snaps[i], `tapped ${steps[i]}`);
    }
  },

  async 'ctrl-break'(ctx) {
    const dir = path.join(o.work, 'headless');
    fs.mkdirSync(dir, { recursive: true });
    const snap = (name) => path.join(dir, name);
    for (const f of ISSUE_FILES) fs.copyFileSync(path.join(o.issue, f), path.join(dir, f));
    fs.writeFileSync(snap('walk.txt'), `idle\nsnap ${snap('menu')}\nctrl-break\nidle\nsnap ${snap('end')}\n`);
    try {
      execFileSync(o.obelisk, ['--frontend=headless', '--dir=' + dir, '--script=' + snap('walk.txt'), '/b'], { stdio: 'pipe' });
    } catch (e) {
      if (e.status !== 255) throw new Error('headless run failed (' + e.status + '): ' + e.stderr);
    }
    const page = await ctx.browser.newPage();
    await startPage(page, ctx.url + '?b&lockstep');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.obelisk.phase === 'ended', { timeout: STEP_TIMEOUT_MS });
    check(await page.evaluate(() => window.obelisk.exitCode) === 255, 'Ctrl-C did not end the program with 255');
    await compareCanvas(page, snap('end.png'), 'the last screen after Ctrl-C');
    // Read again: the magazine from its start.
    const idles = await page.evaluate(() => window.obelisk.idles);
    await page.click('#again');
    await waitIdle(page, idles);
    check(await page.evaluate(() => window.obelisk.phase) === 'running', '"read again" did not start the magazine');
    await compareCanvas(page, snap('menu.png'), 'the menu after "read again"');
  },

  async storage(ctx) {
    // The headless runs share a folder: the second finds the first's SOUND.CFG.
    const dir = path.join(o.work, 'headless');
    const [, chosen] = headless(dir, [null, 'Enter']);
    const [afterReload] = headless(dir, [null]);
    const page = await ctx.browser.newPage();
    await startPage(page, ctx.url + '?lockstep');
    await press(page, 'Enter');
    await compareCanvas(page, chosen, 'after the setup');
    check(await page.evaluate(() => window.obelisk.stored['SOUND.CFG']) === 8, 'SOUND.CFG was not kept');
    await startPage(page, ctx.url + '?lockstep');
    await compareCanvas(page, afterReload, 'after a reload (no setup)');
    // Forgotten: the setup again.
    await page.click('#forget');
    await startPage(page, ctx.url + '?lockstep');
    const [setup] = headless(path.join(o.work, 'fresh'), [null]);
    await compareCanvas(page, setup, 'after "forget sound setup"');
  },

  async 'storage-refused'(ctx) {
    const [setup] = headless(path.join(o.work, 'headless'), [null]);
    const page = await ctx.browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('storage refused', 'SecurityError'); },
      });
    });
    await startPage(page, ctx.url + '?lockstep');
    await press(page, 'Enter');
    check(await page.evaluate(() => window.obelisk.stored['SOUND.CFG']) === 'refused', 'storing was not refused');
    check(await page.evaluate(() => window.obelisk.phase) === 'running', 'the magazine stopped when storage was refused');
    await startPage(page, ctx.url + '?lockstep');
    await compareCanvas(page, setup, 'after a reload with storage refused (the setup again)');
  },

  async 'missing-wasm'(ctx) {
    const page = await ctx.browser.newPage();
    await page.goto(ctx.url);
    await page.waitForFunction(() => window.obelisk.phase !== 'loading', { timeout: STEP_TIMEOUT_MS });
    const status = await page.$eval('#status', (e) => e.textContent);
    check(await page.evaluate(() => window.obelisk.phase) === 'failed', 'the page did not fail');
    check(/obelisk\.wasm.*404/.test(status), `the error line does not name the missing file: "${status}"`);
    check(await page.$eval('#start', (e) => e.hidden), 'the start overlay is offered anyway');
    // A browser without WebAssembly.
    const old = await ctx.browser.newPage();
    await old.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await old.goto(ctx.url);
    await old.waitForFunction(() => window.obelisk.phase !== 'loading', { timeout: STEP_TIMEOUT_MS });
    const line = await old.$eval('#status', (e) => e.textContent);
    check(/cannot run WebAssembly/.test(line), `no WebAssembly: the error line is "${line}"`);
  },

  async 'no-audio'(ctx) {
    // A browser with no audio output: the setup says in its own words that
    // no card answers, as with --no-audio-device.
    const steps = [null, 'Down', 'Enter'];
    const snaps = headless(path.join(o.work, 'headless'), steps, ['--no-audio-device']);
    const page = await ctx.browser.newPage();
    await page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; });
    await walk(page, ctx.url + '?lockstep', steps, snaps);
    const line = await page.$eval('#status', (e) => e.textContent);
    check(/no audio output/.test(line), `the status line does not say there is no audio: "${line}"`);
  },

  async 'missing-file'(ctx) {
    const page = await ctx.browser.newPage();
    await startPage(page, ctx.url + '?lockstep');
    await press(page, 'Enter');
    await page.waitForFunction(() => window.obelisk.phase === 'ended', { timeout: STEP_TIMEOUT_MS });
    const status = await page.$eval('#status', (e) => e.textContent);
    check(/^File not found\. \(WOOSH\.WAV did not load: HTTP 404\)$/.test(status), `the error line is "${status}"`);
  },
};

const MISSING = { 'missing-wasm': ['obelisk.wasm'], 'missing-file': ['WOOSH.WAV'] };

async function main() {
  const run = cases[o.name];
  if (!run) throw new Error('no case ' + o.name);
  fs.rmSync(o.work, { recursive: true, force: true });
  fs.mkdirSync(o.work, { recursive: true });
  const server = await serve(path.resolve(o.site), MISSING[o.name] || []);
  const browser = await openBrowser(path.join(o.work, 'profile'));
  const ctx = { browser, url: `http://127.0.0.1:${server.address().port}/` };
  try {
    await run(ctx);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failures === 0 ? `${o.name}: passed` : `${o.name}: ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log('FAIL: ' + (e.stack || e));
  process.exit(1);
});
