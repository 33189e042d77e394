// Plays the sound card's output: bytes in the card's format (unsigned
// 8-bit or signed 16-bit little-endian, mono or stereo) arrive from the
// page once a retrace; the context runs at the card's rate, so a frame of
// the card is a frame here. Like the desktop's device it starts once a few
// retraces' worth is queued, plays silence and counts an underrun when the
// queue runs dry, and lets late sound go rather than play it late. It
// tells the page how much it holds, so the page can bend its pace.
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
    const frames = out[0].length;
    if (!this.playing && this.queued >= this.targetBytes) this.playing = true;
    if (this.playing && this.queued > this.skipAboveBytes) {
      let late = this.queued - this.targetBytes;
      late -= late % this.frameBytes;
      this.skipped += late;
      this.drop(late);
    }
    let i = 0;
    if (this.playing) {
      for (; i < frames && this.queued >= this.frameBytes; i++) {
        for (let c = 0; c < this.channels; c++) {
          let v;
          if (this.bits === 8) {
            const b = this.byte();
            if (this.record) this.recordByte(b);
            v = (b - 128) / 128;
          } else {
            const lo = this.byte(), hi = this.byte();
            if (this.record) { this.recordByte(lo); this.recordByte(hi); }
            v = (((hi << 24) >> 16) | lo) / 32768;
          }
          if (this.channels === 1) { for (const ch of out) ch[i] = v; } else if (out[c]) out[c][i] = v;
        }
        this.queued -= this.frameBytes;
        this.played += this.frameBytes;
      }
      if (i < frames) this.underruns++;
    }
    for (; i < frames; i++) for (const ch of out) ch[i] = 0;
    if (currentTime - this.lastReport >= 0.02) {
      this.lastReport = currentTime;
      this.port.postMessage({ queued: this.queued, underruns: this.underruns, played: this.played, skipped: this.skipped });
    }
    return true;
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
