// The page around the magazine: loads the program and the issue's files,
// starts the machine and the audio together at the reader's first click or
// key, draws the pictures the host hands over, queues the keys for it,
// plays the card's output through an AudioWorklet, keeps SOUND.CFG in the
// browser's storage, and shows the last screen with "read again" at the
// end. Address: `?b` or `#plain` for the plain mode; `?lockstep` for tests
// (virtual time stands still while the program waits for a key).
'use strict';

(() => {
  const ISSUE_FILES = ['Obk-01.Dat', 'OBK-01.DSM', 'WOOSH.WAV', 'Crash.WAV'];
  const STORED = ['SOUND.CFG'];
  const STORAGE_PREFIX = 'obelisk:';
  const AUDIO_TARGET_MS = 80;
  const AUDIO_BATCH_MS = 80;

  const params = new URLSearchParams(location.search);
  const plain = params.has('b') || params.has('B') || location.hash === '#plain';
  const lockstep = params.has('lockstep');

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  // Desynchronized: a changed canvas goes to the screen without a frame of
  // the page's compositor each time, which at the meters' 20-odd pictures
  // a second was a third of the page's processor time.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = $('status');

  // What tests and benchmarks read; also handy in the browser's console.
  const state = window.obelisk = {
    phase: 'loading',       // loading, ready, running, ended, failed
    plain, lockstep,
    presents: 0, rowsPresented: 0, firstPresentMs: null, readyMs: null, startMs: null,
    idles: 0, idleVirtualMs: null,
    exitCode: null, lastLine: null, error: null,
    audio: { format: null, queued: 0, underruns: 0, played: 0, skipped: 0 },
    stored: {},
  };

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', !!isError);
  }

  function fail(text) {
    state.phase = 'failed';
    state.error = text;
    say(text, true);
    $('start').hidden = true;
  }

  // --- The picture ------------------------------------------------------
  function fitCanvas() {
    // 720x540 or a whole multiple, as large as the window allows; smaller
    // windows get it scaled down.
    const room = $('touch-keys').hidden ? 60 : 140;
    const scale = Math.min((window.innerWidth) / 720, (window.innerHeight - room) / 540);
    const k = scale >= 1 ? Math.floor(scale) : Math.max(scale, 0.25);
    canvas.style.width = (720 * k) + 'px';
    canvas.style.height = (540 * k) + 'px';
  }

  // Rows `first` to `last` of the picture (RGBA, in the program's memory)
  // are new: put straight from there, no copy.
  function present(rgba, width, height, first, last) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      first = 0;
      last = height;
    }
    context.putImageData(new ImageData(rgba, width, height), 0, 0, 0, first, width, last - first);
    state.presents++;
    if (state.firstPresentMs === null) state.firstPresentMs = performance.now();
    state.rowsPresented += last - first;
  }

  // --- Keys ---------------------------------------------------------------
  const events = [];
  let wake = null;       // the sleeping host's wake-up, when it sleeps
  let wakeOnKey = false;
  let wakeTimer = 0;

  function queue(list) {
    if (list.length === 0) return;
    events.push(...list);
    if (wake && wakeOnKey) wakeNow();
  }

  function wakeNow() {
    const w = wake;
    wake = null;
    clearTimeout(wakeTimer);
    if (w) w();
  }

  function wait(ms, onKey, wakeUp) {
    // What the machine's turn put out goes to the worklet as the browser
    // gets its own turn: one message a turn, no waiting for a batch.
    flushAudio();
    wake = wakeUp;
    wakeOnKey = onKey;
    if (onKey && events.length > 0) ms = 0;
    wakeTimer = setTimeout(wakeNow, Math.max(0, ms));
  }

  document.addEventListener('keydown', (e) => {
    if (state.phase === 'ready') {
      if (!ObeliskKeys.browserKey(e)) e.preventDefault();
      start();
      return;
    }
    if (state.phase !== 'running' || ObeliskKeys.browserKey(e)) return;
    if (e.target === $('text-input')) return;
    e.preventDefault();
    queue(ObeliskKeys.down(e));
  });
  document.addEventListener('keyup', (e) => {
    if (state.phase !== 'running' || ObeliskKeys.browserKey(e)) return;
    e.preventDefault();
    queue(ObeliskKeys.up(e));
  });
  // Keys held when the page loses the keyboard are let go.
  window.addEventListener('blur', () => queue([{ type: 1 }]));

  // The touch row: each button a key pressed and let go; the text key
  // brings up the device's keyboard for the hidden prompt.
  function setUpTouchKeys() {
    const touch = window.matchMedia('(pointer: coarse)').matches;
    $('touch-keys').hidden = !touch;
    for (const button of document.querySelectorAll('#touch-keys button[data-code]')) {
      button.addEventListener('click', (e) => {
        e.preventDefault();
        const key = { code: button.dataset.code, key: '', repeat: false, shiftKey: false, ctrlKey: false,
          altKey: false, metaKey: false, getModifierState: () => false };
        queue([...ObeliskKeys.down(key), ...ObeliskKeys.up(key)]);
        canvas.focus();
      });
    }
    $('text-key').addEventListener('click', () => $('text-input').focus());
    $('text-input').addEventListener('input', (e) => {
      const text = e.target.value;
      e.target.value = '';
      for (const c of text) queue([{ type: ObeliskKeys.TEXTINPUT, text: c }]);
    });
    $('text-input').addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === 'Backspace' || e.key === 'Escape') {
        e.preventDefault();
        queue([...ObeliskKeys.down(e), ...ObeliskKeys.up(e)]);
      }
    });
  }

  // --- Sound --------------------------------------------------------------
  let audioContext = null;
  let audioNode = null;
  let audioPending = [];    // bytes that came before the worklet was ready
  const audioNodes = [];    // lock-step: every output so far, for the record

  function audioAvailable() {
    return typeof AudioContext === 'function' && typeof AudioWorkletNode === 'function';
  }

  // A new format: a new context at the card's rate, so its frames are the
  // card's. The old output plays out what it holds, then goes.
  function audioFormat(rate, channels, bits) {
    flushAudio();
    const old = audioContext;
    if (old && !lockstep) setTimeout(() => old.close(), 2000);
    audioContext = null;
    audioNode = null;
    audioPending = [];
    audioWritten = 0;
    audioReport = null;
    state.audio.format = rate ? { rate, channels, bits } : null;
    if (!rate) return true;
    if (!audioAvailable()) return false;
    let ctx;
    try {
      // 'playback': the device asks for sound in larger blocks, which
      // halves what the audio threads cost; the turn-sized messages above
      // win back the latency.
      ctx = new AudioContext({ sampleRate: rate, latencyHint: 'playback' });
    } catch (e) {
      say('No audio output at ' + rate + ' Hz: ' + e.message, true);
      return false;
    }
    audioContext = ctx;
    ctx.resume();
    const targetBytes = Math.round(rate * AUDIO_TARGET_MS / 1000) * channels * bits / 8;
    ctx.audioWorklet.addModule('audio-worklet.js').then(() => {
      if (audioContext !== ctx) return;
      const node = new AudioWorkletNode(ctx, 'obelisk-card-output', {
        numberOfInputs: 0, outputChannelCount: [2],
        processorOptions: { channels, bits, targetBytes, record: lockstep },
      });
      node.port.onmessage = (e) => {
        if (e.data.record) { node.onRecord(e.data.record); return; }
        if (node !== audioNode) return;
        audioReport = e.data;
        const { queued, underruns, played, skipped } = e.data;
        Object.assign(state.audio, { queued: queued + audioWritten - e.data.received, underruns, played, skipped });
      };
      node.connect(ctx.destination);
      audioNode = node;
      if (lockstep) audioNodes.push(node);
      for (const bytes of audioPending) audioWrite(bytes);
      audioPending = [];
      flushAudio();
    }, (e) => say('No audio output: ' + e.message, true));
    return true;
  }

  // Handing bytes to the worklet costs a message between threads: what the
  // retraces of one turn put out goes over in one, when the turn ends (or
  // once AUDIO_BATCH_MS has gathered in a long one).
  let batch = [];
  let batchBytes = 0;
  let audioWritten = 0;     // bytes handed to the current worklet, batches included
  let audioReport = null;   // the worklet's last word on its queue

  function audioWrite(bytes) {
    if (!audioNode) { audioPending.push(bytes); return; }
    batch.push(bytes);
    batchBytes += bytes.length;
    audioWritten += bytes.length;
    state.audio.queued += bytes.length;
    const f = state.audio.format;
    if (batchBytes >= f.rate * f.channels * f.bits / 8 * AUDIO_BATCH_MS / 1000) flushAudio();
  }

  function flushAudio() {
    if (!audioNode || batchBytes === 0) return;
    const all = new Uint8Array(batchBytes);
    let at = 0;
    for (const b of batch) { all.set(b, at); at += b.length; }
    batch = [];
    batchBytes = 0;
    audioNode.port.postMessage({ bytes: all }, [all.buffer]);
  }

  // What the worklet holds now: its last report, what went to it since,
  // less what the context's clock says it has played since (the clock is
  // the audio device's own, the one the pace should follow).
  function audioQueued() {
    const r = audioReport;
    if (!r || !audioContext) return state.audio.queued;
    const f = state.audio.format;
    const played = r.playing ? Math.max(0, audioContext.currentTime - r.time) * f.rate * f.channels * f.bits / 8 : 0;
    return Math.max(0, r.queued + audioWritten - r.received - played);
  }

  // Lock-step: every byte the worklets took off their queues, in order.
  state.takeAudioRecord = async () => {
    const parts = [];
    for (const node of audioNodes) {
      parts.push(await new Promise((resolve) => {
        node.onRecord = resolve;
        node.port.postMessage({ takeRecord: true });
      }));
    }
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all;
  };

  // --- Storage ------------------------------------------------------------
  // Refused storage (private modes, blocked cookies) throws: the setup
  // then simply runs each time.
  function storageGet(name) {
    try {
      const text = window.localStorage.getItem(STORAGE_PREFIX + name);
      if (text === null) return null;
      return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
  }

  function storeFile(name, bytes) {
    state.stored[name] = bytes ? bytes.length : -1;
    try {
      if (bytes) window.localStorage.setItem(STORAGE_PREFIX + name, btoa(String.fromCharCode(...bytes)));
      else window.localStorage.removeItem(STORAGE_PREFIX + name);
    } catch (e) {
      state.stored[name] = 'refused';
    }
  }

  $('forget').addEventListener('click', () => {
    for (const name of STORED) {
      try { window.localStorage.removeItem(STORAGE_PREFIX + name); } catch (e) { /* nothing kept */ }
    }
    say('The sound setup is forgotten: it is asked again at the next start.');
  });

  // --- The program --------------------------------------------------------
  const Module = window.Module = {
    page: null,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail('The magazine stopped: ' + what),
    locateFile: (path) => path,
  };

  let missing = [];
  let programReady = null;

  Module.page = {
    lockstep,
    wait, present, audioFormat, audioWrite, storeFile,
    nextEvent: () => events.shift() || null,
    audioQueued,
    idle: (virtualMs) => { flushAudio(); state.idles++; state.idleVirtualMs = virtualMs; },
    fail: (message) => fail('The magazine failed: ' + message),
    ended: (code, lastLine) => {
      flushAudio();
      state.exitCode = code;
      state.lastLine = lastLine;
      if (state.phase === 'failed') return;
      state.phase = 'ended';
      // A file that did not load: the magazine's own message, and why.
      if (missing.length) say((lastLine ? lastLine + ' ' : '') + '(' + missing.join('; ') + ')', true);
      else if (code !== 0) say(lastLine || ('The magazine ended with exit code ' + code + '.'), true);
      else say('The magazine has ended.');
      $('again').hidden = false;
    },
  };

  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ' did not load: HTTP ' + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(src + ' did not load'));
      document.body.appendChild(s);
    });
  }

  async function load() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly, which the magazine needs.');
      return;
    }
    // Everything is asked for at once; the program compiles while it
    // arrives.
    const wasm = fetch('obelisk.wasm');
    const files = ISSUE_FILES.map((name) => fetchBytes(name).then((bytes) => [name, bytes], (e) => {
      missing.push(e.message);
      return [name, null];
    }));
    Module.instantiateWasm = (imports, receive) => {
      wasm.then(async (response) => {
        if (!response.ok) throw new Error('obelisk.wasm did not load: HTTP ' + response.status);
        // A server that does not call it application/wasm: compiled from
        // the bytes instead.
        const copy = response.clone();
        let result;
        try {
          result = await WebAssembly.instantiateStreaming(response, imports);
        } catch (e) {
          result = await WebAssembly.instantiate(await copy.arrayBuffer(), imports);
        }
        receive(result.instance, result.module);
      }).catch((e) => fail('The magazine could not be loaded: ' + e.message + '.'));
      return {};
    };
    programReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
    try {
      await loadScript('obelisk.js');
    } catch (e) {
      fail('The magazine could not be loaded: ' + e.message + '.');
      return;
    }
    const loaded = await Promise.all(files);
    await programReady;
    if (state.phase === 'failed') return;
    const FS = Module.FS;
    FS.mkdir('/issue');
    // A file that did not load is not there: the magazine says so in its
    // own words when it looks for it.
    for (const [name, bytes] of loaded) if (bytes) FS.writeFile('/issue/' + name, bytes);
    for (const name of STORED) {
      const bytes = storageGet(name);
      if (bytes) FS.writeFile('/issue/' + name, bytes);
    }
    state.phase = 'ready';
    state.readyMs = performance.now();
    $('start').hidden = false;
    say('');
  }

  function start() {
    if (state.phase !== 'ready') return;
    state.phase = 'running';
    state.startMs = performance.now();
    $('start').hidden = true;
    canvas.focus();
    const args = plain ? ['/b'] : [];
    if (!audioAvailable()) {
      args.push('--no-audio-device');
      say('This browser has no audio output for the magazine: it runs silent.');
    }
    Module.callMain(args);
  }

  $('start').addEventListener('click', start);
  canvas.addEventListener('click', start);
  $('again').addEventListener('click', () => {
    if (state.phase !== 'ended') return;
    $('again').hidden = true;
    say('');
    state.phase = 'ready';
    start();
  });
  $('fullscreen').addEventListener('click', () => {
    const target = $('screen');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (target.requestFullscreen) target.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) {
      const k = Math.min(screen.width / 720, screen.height / 540);
      canvas.style.width = (720 * k) + 'px';
      canvas.style.height = (540 * k) + 'px';
    } else {
      fitCanvas();
    }
  });
  window.addEventListener('resize', fitCanvas);

  setUpTouchKeys();
  fitCanvas();
  load().catch((e) => fail('The magazine could not be loaded: ' + e.message));
})();
