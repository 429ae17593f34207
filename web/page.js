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

// The run being converted: its files, the worker they go to, how many were
// posted to it, the bytes read and the bytes it has converted, the outputs
// listed, and the readers waiting for its next results.
let job = null;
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

// The object URLs made for the results shown, revoked when they go.
let urls = [];

// A link gets its object URL when it may be used: making one is a trip to
// the browser, 0.3 ms, more than a small file's conversion.
const blobOf = new WeakMap();  // link -> the function that makes its Blob

function clearResults() {
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
  outputList.textContent = '';
  skippedList.textContent = '';
  allLink.textContent = '';
  skippedTitle.hidden = true;
  results.hidden = true;
}

function giveUrl(event) {
  const link = event.target instanceof Element ? event.target.closest('a') : null;
  const make = link && blobOf.get(link);
  if (!make) return;
  blobOf.delete(link);
  const url = URL.createObjectURL(make());
  urls.push(url);
  link.href = url;
}
// Pointed at or focused comes before any use of a link: a click, the
// keyboard's Enter (a click too), a middle click, the context menu.
for (const type of ['pointerover', 'focusin', 'click']) {
  results.addEventListener(type, giveUrl, { capture: true });
}

// A link that downloads what make() gives, as name.
function downloadLink(name, make) {
  const link = document.createElement('a');
  link.href = '#';
  link.download = name;
  link.textContent = name;
  blobOf.set(link, make);
  return link;
}

// The largest file the page takes: the module holds a file, what it decodes
// of it and its output at once, in at most 2 GB of memory. A larger one is
// refused once its second part is read.
const kLargestFile = 256 * 1024 * 1024;
const kTooLarge = 'スキップ: このページで変換するには大きすぎる（256 MB まで）';

// Reads waiting on the browser at once: one after another, 1,000 small
// files took 0.45 s to read here, 32 at a time 0.13 s.
const kReadsAtOnce = 32;
// Bytes read ahead of the conversions at most, so that a large drop is not
// all in memory at once.
const kReadAhead = 32 * 1024 * 1024;

// files: [{path, file}] in the order to convert them.
function convert(files) {
  if (job) {
    queued.push(files);
    return;
  }
  clearResults();
  progress.hidden = false;
  progress.max = Math.max(files.length, 1);
  progress.value = 0;
  status.textContent = `変換中… 0 / ${files.length}`;
  job = { files, worker, posted: 0, read: 0, converted: 0, outputs: 0, waiting: [], stopped: false };
  const { format, compress, book } = settings();
  worker.postMessage({ type: 'start', format, compress, book, now: Math.floor(Date.now() / 1000) });
  const running = job;
  feed(running).catch((error) => {
    if (!running.stopped) workerFailed(String(error));
  });
}

// Until the worker reports its next results, or the run stops.
function progressed(run) {
  return new Promise((resolve) => run.waiting.push(resolve));
}

function wake(run) {
  for (const resolve of run.waiting.splice(0)) resolve();
}

// A file's bytes, in a buffer of their own, or null when the file is larger
// than the page takes. Waits before each part while the run is too far
// ahead of the conversions, unless the file is the next one for the worker.
async function readFile(run, index, file) {
  const reader = file.stream().getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    while (index > run.posted && run.read - run.converted > kReadAhead && !run.stopped) {
      await progressed(run);
    }
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    run.read += value.length;
    // A file of more than one part has its size asked (a trip to the
    // browser) rather than up to 256 MB of it read before it is refused.
    if (size > kLargestFile || (parts.length === 1 && file.size > kLargestFile)) {
      run.read -= size;
      await reader.cancel();
      return null;
    }
    parts.push(value);
  }
  if (parts.length === 1 && parts[0].byteLength === parts[0].buffer.byteLength) return parts[0];
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// Reads the run's files and hands them to the worker in their order, as
// many as are read in order, their buffers moved.
async function feed(run) {
  const read = [];
  let next = 0;
  const postReady = () => {
    const files = [];
    const transfer = [];
    for (; run.posted < run.files.length && read[run.posted]; run.posted++) {
      const file = read[run.posted];
      read[run.posted] = undefined;
      files.push(file);
      if (file.bytes) transfer.push(file.bytes.buffer);
    }
    if (files.length > 0) run.worker.postMessage({ type: 'files', files }, transfer);
  };
  const reading = async () => {
    while (next < run.files.length && !run.stopped) {
      const index = next++;
      const { path, file } = run.files[index];
      const bytes = await readFile(run, index, file);
      if (run.stopped) return;
      read[index] = bytes ? { name: path, bytes } : { name: path, why: kTooLarge };
      postReady();
    }
  };
  await Promise.all(Array.from({ length: kReadsAtOnce }, reading));
  if (!run.stopped) run.worker.postMessage({ type: 'end' });
}

const byteCount = new Intl.NumberFormat('ja-JP');

// outputs: [{name, at, size}], each download the bytes at `at` in part.
function addOutputs(part, outputs) {
  const items = document.createDocumentFragment();
  for (const { name, at, size } of outputs) {
    const link = downloadLink(name, () => part.slice(at, at + size, 'application/octet-stream'));
    const item = document.createElement('li');
    item.append(link, ` (${byteCount.format(size)} バイト)`);
    items.append(item);
  }
  outputList.append(items);
  job.outputs += outputs.length;
}

function addSkipped(skipped) {
  const items = document.createDocumentFragment();
  for (const { name, why } of skipped) {
    const item = document.createElement('li');
    item.textContent = `${name}: ${why}`;
    items.append(item);
  }
  skippedList.append(items);
  skippedTitle.hidden = false;
}

function addResults({ part, outputs, skipped, done, converted }) {
  if (outputs.length > 0) addOutputs(part, outputs);
  if (skipped.length > 0) addSkipped(skipped);
  if (outputs.length > 0 || skipped.length > 0) results.hidden = false;
  progress.value = done;
  status.textContent = `変換中… ${done} / ${job.files.length}`;
  job.converted = converted;
  wake(job);
}

function finish(zip) {
  progress.hidden = true;
  const skipped = skippedList.children.length;
  status.textContent = `${job.outputs} 件を変換しました` + (skipped ? `、${skipped} 件をスキップしました。` : '。');
  if (zip) {
    const link = downloadLink('mirel2lekto.zip', () => zip);
    link.id = 'zip';
    link.textContent = 'すべてを ZIP でダウンロード';
    allLink.append(link);
  }
  job = null;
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
  if (job) {
    job.stopped = true;
    wake(job);
    job = null;
  }
  worker.terminate();
  worker = startWorker();
  if (queued.length > 0) convert(queued.shift());
}

function onWorkerMessage(event) {
  const message = event.data;
  if (message.type === 'results') {
    addResults(message);
  } else if (message.type === 'done') {
    finish(message.zip);
  } else if (message.type === 'ready') {
    document.body.dataset.ready = 'yes';  // for the tests: the module is made
  } else if (message.type === 'failed') {
    workerFailed(message.why);
  }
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
