// The page: takes recipe files (dropped, or picked with the two inputs),
// hands them to the worker, and lists what comes back: each output as a
// download, all of them as one ZIP, and each skipped file with its reason.
'use strict';

const workerUrl = URL.createObjectURL(new Blob(
    [document.getElementById('worker-source').textContent], { type: 'text/javascript' }));
let worker = startWorker();

const status = document.getElementById('status');
const progress = document.getElementById('progress');
const results = document.getElementById('results');
const outputList = document.getElementById('outputs');
const skippedList = document.getElementById('skipped');
const skippedTitle = document.getElementById('skipped-title');
const allLink = document.getElementById('all');
const drop = document.getElementById('drop');

let outputs = [];  // {path, name, url, blob, crc}: the bytes are the blob's only
let busy = false;
let queued = [];   // runs asked for while one is running

const encoder = new TextEncoder();

// Paths compare as rci2prc walks a folder: folder by folder, each name by
// its bytes.
function comparePaths(a, b) {
  const pa = a.split('/');
  const pb = b.split('/');
  for (let i = 0; i < Math.min(pa.length, pb.length); i++) {
    if (pa[i] === pb[i]) continue;
    const ea = encoder.encode(pa[i]);
    const eb = encoder.encode(pb[i]);
    for (let j = 0; j < Math.min(ea.length, eb.length); j++) {
      if (ea[j] !== eb[j]) return ea[j] - eb[j];
    }
    return ea.length - eb.length;
  }
  return pa.length - pb.length;
}

// Compression is PalmDoc's; an EPUB deflates its own text.
const compress = document.getElementById('compress');
for (const radio of document.querySelectorAll('input[name=format]')) {
  radio.addEventListener('change', () => {
    compress.disabled = radio.value === 'epub' && radio.checked;
  });
}

function settings() {
  return {
    format: document.querySelector('input[name=format]:checked').value,
    compress: document.getElementById('compress').checked,
    book: document.getElementById('book').checked,
  };
}

function clearResults() {
  for (const output of outputs) URL.revokeObjectURL(output.url);
  outputs = [];
  outputList.textContent = '';
  skippedList.textContent = '';
  allLink.textContent = '';
  skippedTitle.hidden = true;
  results.hidden = true;
}

// The largest file the page takes: the module holds a file, what it decodes
// of it and its output at once, in at most 2 GB of memory. A larger one is
// not even read.
const kLargestFile = 256 * 1024 * 1024;
const kTooLarge = 'スキップ: このページで変換するには大きすぎる（256 MB まで）';

// files: [{path, file}] in the order to convert them.
function convert(files) {
  if (busy) {
    queued.push(files);
    return;
  }
  busy = true;
  clearResults();
  const options = settings();
  progress.hidden = false;
  progress.max = Math.max(files.length, 1);
  progress.value = 0;
  status.textContent = `変換中… 0 / ${files.length}`;
  // The worker reads the files it is given.
  const taken = [];
  for (const { path, file } of files) {
    if (file.size <= kLargestFile) {
      taken.push({ name: path, file });
    } else {
      addSkipped(path, kTooLarge);
    }
  }
  worker.postMessage({ ...options, files: taken, now: Math.floor(Date.now() / 1000) });
}

// input: the path of the file it was made of (the book: none).
function addOutput(input, name, bytes) {
  const folder = input ? input.slice(0, input.lastIndexOf('/') + 1) : '';
  const path = folder + name;
  const blob = new Blob([bytes], { type: 'application/octet-stream' });
  const url = URL.createObjectURL(blob);
  outputs.push({ path, name, url, blob, crc: crc32(bytes) });
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  item.append(link, ` (${bytes.length.toLocaleString('ja-JP')} バイト)`);
  outputList.append(item);
  results.hidden = false;
}

function addSkipped(name, why) {
  const item = document.createElement('li');
  item.textContent = `${name}: ${why}`;
  skippedList.append(item);
  skippedTitle.hidden = false;
  results.hidden = false;
}

function finish() {
  progress.hidden = true;
  const skipped = skippedList.children.length;
  status.textContent = `${outputs.length} 件を変換しました` + (skipped ? `、${skipped} 件をスキップしました。` : '。');
  if (outputs.length > 0) {
    const zip = new Blob([storedZip(outputs)], { type: 'application/zip' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(zip);
    link.download = 'mirel2lekto.zip';
    link.id = 'zip';
    link.textContent = 'すべてを ZIP でダウンロード';
    allLink.append(link);
  }
  busy = false;
  if (queued.length > 0) convert(queued.shift());
}

function startWorker() {
  const started = new Worker(workerUrl);
  started.onmessage = onWorkerMessage;
  // A worker that failed (its WebAssembly ran out of memory) is of no more
  // use: the next drop gets a new one.
  started.onerror = (event) => {
    event.preventDefault();
    workerFailed(event.message);
  };
  return started;
}

function workerFailed(why) {
  status.textContent = `変換できませんでした: ${why}`;
  progress.hidden = true;
  worker.terminate();
  worker = startWorker();
  busy = false;
  if (queued.length > 0) convert(queued.shift());
}

function onWorkerMessage(event) {
  const message = event.data;
  if (message.type === 'output') {
    addOutput(message.input, message.name, message.bytes);
  } else if (message.type === 'skipped') {
    addSkipped(message.name, message.why);
  } else if (message.type === 'progress') {
    progress.value = message.done;
    status.textContent = `変換中… ${message.done} / ${message.total}`;
  } else if (message.type === 'done') {
    finish();
  } else if (message.type === 'ready') {
    document.body.dataset.ready = 'yes';  // for the tests: the module is made
  } else if (message.type === 'failed') {
    workerFailed(message.why);
  }
}

// --- the ZIP of every output: stored entries, UTF-8 names ------------------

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

// entries: [{path, blob, crc}], each output in its input's folder; a path
// that repeats gets " (2)", " (3)", ... before its extension.
function storedZip(entries) {
  const kUtf8Names = 0x0800;
  const when = dosTime(new Date());
  const parts = [];
  const central = [];
  const seen = new Map();
  let offset = 0;
  for (const entry of entries) {
    let path = entry.path;
    const count = (seen.get(path) || 0) + 1;
    seen.set(path, count);
    if (count > 1) path = path.replace(/(\.[^./]*)?$/, ` (${count})$1`);
    const name = encoder.encode(path);
    const { crc } = entry;
    const size = entry.blob.size;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034B50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, kUtf8Names, true);
    local.setUint16(8, 0, true);
    local.setUint16(10, when.time, true);
    local.setUint16(12, when.date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, size, true);
    local.setUint32(22, size, true);
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true);
    parts.push(local, name, entry.blob);
    const record = new DataView(new ArrayBuffer(46));
    record.setUint32(0, 0x02014B50, true);
    record.setUint16(4, 20, true);
    record.setUint16(6, 20, true);
    record.setUint16(8, kUtf8Names, true);
    record.setUint16(10, 0, true);
    record.setUint16(12, when.time, true);
    record.setUint16(14, when.date, true);
    record.setUint32(16, crc, true);
    record.setUint32(20, size, true);
    record.setUint32(24, size, true);
    record.setUint16(28, name.length, true);
    record.setUint32(42, offset, true);
    central.push(record, name);
    offset += 30 + name.length + size;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054B50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end]);
}

// --- taking files ------------------------------------------------------------

function filesOf(input, withFolders) {
  const files = Array.from(input.files, (file) => ({
    path: withFolders && file.webkitRelativePath ? file.webkitRelativePath : file.name,
    file,
  }));
  if (withFolders) files.sort((a, b) => comparePaths(a.path, b.path));
  return files;
}

for (const [id, withFolders] of [['files', false], ['folder', true]]) {
  const input = document.getElementById(id);
  input.addEventListener('change', () => {
    const files = filesOf(input, withFolders);
    input.value = '';
    if (files.length > 0) convert(files);
  });
}

function readEntries(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

// Every file under a dropped entry, a folder's in path order.
async function walk(entry, path, out) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    out.push({ path, file });
    return;
  }
  const reader = entry.createReader();
  const children = [];
  for (let batch = await readEntries(reader); batch.length > 0; batch = await readEntries(reader)) {
    children.push(...batch);
  }
  children.sort((a, b) => comparePaths(a.name, b.name));
  for (const child of children) await walk(child, `${path}/${child.name}`, out);
}

drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', async (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const entries = Array.from(event.dataTransfer.items, (item) => item.webkitGetAsEntry()).filter(Boolean);
  const files = [];
  for (const entry of entries) await walk(entry, entry.name, files);
  if (files.length > 0) convert(files);
});
