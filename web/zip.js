// The ZIP of every output that the page offers (in the worker, before
// worker.js): stored entries with UTF-8 names, written as the outputs come.
// The archive keeps what its central directory needs; the entries' bytes
// stay with the caller.
'use strict';

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function dosTime(date) {
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

const kUtf8Names = 0x0800;
const kLocalHeaderSize = 30;
const kCentralRecordSize = 46;
const kEndSize = 22;

class StoredZip {
  // when: the Date every entry is stamped with.
  constructor(when) {
    this.when = dosTime(when);
    this.entries = [];  // {name (UTF-8 bytes), size, crc, offset}
    this.size = 0;      // of the entries so far
    this.seen = new Map();
    this.encoder = new TextEncoder();
  }

  // The header (with the name) of the next entry, which `bytes` follow. A
  // path that repeats gets " (2)", " (3)", ... before its extension.
  add(path, bytes) {
    const count = (this.seen.get(path) || 0) + 1;
    this.seen.set(path, count);
    const name = this.encoder.encode(count > 1 ? path.replace(/(\.[^./]*)?$/, ` (${count})$1`) : path);
    const crc = crc32(bytes);
    const header = new Uint8Array(kLocalHeaderSize + name.length);
    const local = new DataView(header.buffer);
    local.setUint32(0, 0x04034B50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, kUtf8Names, true);
    local.setUint16(8, 0, true);
    local.setUint16(10, this.when.time, true);
    local.setUint16(12, this.when.date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true);
    header.set(name, kLocalHeaderSize);
    this.entries.push({ name, size: bytes.length, crc, offset: this.size });
    this.size += header.length + bytes.length;
    return header;
  }

  // The central directory and its end, which follow the entries.
  directory() {
    const parts = [];
    for (const { name, size, crc, offset } of this.entries) {
      const record = new DataView(new ArrayBuffer(kCentralRecordSize));
      record.setUint32(0, 0x02014B50, true);
      record.setUint16(4, 20, true);
      record.setUint16(6, 20, true);
      record.setUint16(8, kUtf8Names, true);
      record.setUint16(10, 0, true);
      record.setUint16(12, this.when.time, true);
      record.setUint16(14, this.when.date, true);
      record.setUint32(16, crc, true);
      record.setUint32(20, size, true);
      record.setUint32(24, size, true);
      record.setUint16(28, name.length, true);
      record.setUint32(42, offset, true);
      parts.push(record, name);
    }
    const centralSize = parts.reduce((sum, part) => sum + part.byteLength, 0);
    const end = new DataView(new ArrayBuffer(kEndSize));
    end.setUint32(0, 0x06054B50, true);
    end.setUint16(8, this.entries.length, true);
    end.setUint16(10, this.entries.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, this.size, true);
    parts.push(end);
    return parts;
  }
}
