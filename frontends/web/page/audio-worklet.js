// Plays the sound card's output: bytes in the card's format (unsigned
// 8-bit or signed 16-bit little-endian, mono or stereo) arrive from the
// page once a retrace; the context runs at the card's rate, so a frame of
// the card is a frame here. Like the desktop's device it starts once a few
// retraces' worth is queued, plays silence and counts an underrun when the
// queue runs dry, and lets late sound go rather than play it late. It
// tells the page how much it holds, now and then, so the page can bend its
// pace.
'use strict';

class ObeliskCardOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.channels = o.channels;
    this.bits = o.bits;
    this.frameBytes = o.channels * o.bits / 8;
    this.targetBytes = o.targetBytes;
    this.skipAboveBytes = o.targetBytes * 4;
    this.record = o.record;
    this.chunks = [];
    this.offset = 0;   // into chunks[0]
    this.queued = 0;   // bytes
    this.received = 0; // bytes that ever arrived
    this.playing = false;
    this.underruns = 0;
    this.played = 0;   // bytes that came from the queue
    this.skipped = 0;
    this.recorded = [];     // full blocks of what was taken off the queue
    this.block = new Uint8Array(65536);
    this.blockUsed = 0;
    this.lastReport = 0;
    this.port.onmessage = (e) => {
      if (e.data.bytes) {
        this.chunks.push(e.data.bytes);
        this.queued += e.data.bytes.length;
        this.received += e.data.bytes.length;
      } else if (e.data.takeRecord) {
        const all = new Uint8Array(this.recorded.length * this.block.length + this.blockUsed);
        let at = 0;
        for (const c of this.recorded) { all.set(c, at); at += c.length; }
        all.set(this.block.subarray(0, this.blockUsed), at);
        this.port.postMessage({ record: all });
      }
    };
  }

  // One byte off the queue (the caller knows there is one).
  byte() {
    const chunk = this.chunks[0];
    const b = chunk[this.offset++];
    if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
    return b;
  }

  drop(bytes) {
    while (bytes > 0) {
      const chunk = this.chunks[0];
      const n = Math.min(bytes, chunk.length - this.offset);
      if (this.record) for (let k = 0; k < n; k++) this.recordByte(chunk[this.offset + k]);
      this.offset += n;
      bytes -= n;
      this.queued -= n;
      if (this.offset === chunk.length) { this.chunks.shift(); this.offset = 0; }
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : null;
    const frames = left.length;
    if (!this.playing && this.queued >= this.targetBytes) this.playing = true;
    if (this.playing && this.queued > this.skipAboveBytes) {
      let late = this.queued - this.targetBytes;
      late -= late % this.frameBytes;
      this.skipped += late;
      this.drop(late);
    }
    let i = 0;
    if (this.playing) {
      i = this.take(left, right, frames);
      if (i < frames) this.underruns++;
    }
    for (; i < frames; i++) {
      left[i] = 0;
      if (right) right[i] = 0;
    }
    // The page reckons the fill in between from the context's clock: a
    // report every tenth of a second keeps messages off both threads.
    if (currentTime - this.lastReport >= 0.1) {
      this.lastReport = currentTime;
      this.port.postMessage({ queued: this.queued, underruns: this.underruns, played: this.played,
        skipped: this.skipped, received: this.received, playing: this.playing, time: currentTime });
    }
    return true;
  }

  // Up to `frames` frames off the queue into the outputs, a chunk's run at
  // a time; the count taken.
  take(left, right, frames) {
    const fb = this.frameBytes;
    const stereo = this.channels === 2;
    let i = 0;
    while (i < frames && this.queued >= fb) {
      const chunk = this.chunks[0];
      let at = this.offset;
      const run = Math.min(frames - i, Math.floor((chunk.length - at) / fb));
      if (run === 0) {
        // A frame split between two chunks.
        this.frameAcross(left, right, i++);
        continue;
      }
      if (this.record) for (let k = 0; k < run * fb; k++) this.recordByte(chunk[at + k]);
      const end = i + run;
      if (this.bits === 8) {
        for (; i < end; i++) {
          const l = (chunk[at++] - 128) / 128;
          const r = stereo ? (chunk[at++] - 128) / 128 : l;
          left[i] = l;
          if (right) right[i] = r;
        }
      } else {
        for (; i < end; i++) {
          const l = (((chunk[at + 1] << 24) >> 16) | chunk[at]) / 32768;
          at += 2;
          let r = l;
          if (stereo) {
            r = (((chunk[at + 1] << 24) >> 16) | chunk[at]) / 32768;
            at += 2;
          }
          left[i] = l;
          if (right) right[i] = r;
        }
      }
      this.queued -= run * fb;
      this.played += run * fb;
      this.offset = at;
      if (at === chunk.length) { this.chunks.shift(); this.offset = 0; }
    }
    return i;
  }

  // One frame whose bytes lie in two chunks, into output frame `i`.
  frameAcross(left, right, i) {
    const v = [];
    for (let c = 0; c < this.channels; c++) {
      if (this.bits === 8) {
        const b = this.byte();
        if (this.record) this.recordByte(b);
        v.push((b - 128) / 128);
      } else {
        const lo = this.byte(), hi = this.byte();
        if (this.record) { this.recordByte(lo); this.recordByte(hi); }
        v.push((((hi << 24) >> 16) | lo) / 32768);
      }
    }
    left[i] = v[0];
    if (right) right[i] = v[this.channels - 1];
    this.queued -= this.frameBytes;
    this.played += this.frameBytes;
  }

  // The test's copy of every byte taken off the queue, played or let go.
  recordByte(b) {
    if (this.blockUsed === this.block.length) {
      this.recorded.push(this.block);
      this.block = new Uint8Array(65536);
      this.blockUsed = 0;
    }
    this.block[this.blockUsed++] = b;
  }
}

registerProcessor('obelisk-card-output', ObeliskCardOutput);
