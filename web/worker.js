// The page's worker: runs the WebAssembly core (createConverter, from
// m2l_web.js) over the files the page reads for it, and hands the outputs
// back as Blobs, already laid out as the entries of the ZIP of all of them
// (StoredZip, from zip.js; the page puts both before this).
//
// The page's messages, in order: {type: 'start', format, compress, book,
// now}, then {type: 'files', files: [{name, bytes} or {name, why}]} as the
// files are read (why: the page refused the file, too large), then
// {type: 'end'}. The worker's: {type: 'results', part, outputs, skipped,
// done, converted}, where part is a Blob of ZIP entries and outputs
// [{name, at, size}] the downloads in it, done the files dealt with so far
// and converted their bytes; then {type: 'done', zip}, the ZIP's Blob (none
// without outputs); {type: 'failed', why} when the module itself failed.
'use strict';

const converter = createConverter();
converter.then(() => postMessage({ type: 'ready' }));

// Copies bytes into the module's memory; returns the pointer (free it).
function copyIn(module, bytes) {
  const pointer = module._malloc(Math.max(bytes.length, 1));
  if (pointer === 0) return 0;
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

function copyString(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(text, pointer, size);
  return pointer;
}

// What the page says of a file whose bytes the module's memory cannot take.
const kNoMemory = 'スキップ: メモリが足りないため変換できない';

// Results wait at most this long (ms) to go to the page together: a
// message and a Blob for every file cost more time than the conversions,
// and with a post every 16 ms the page's thread worked 15 % more than with
// one every 50 ms (drawing its list more often).
const kPostEvery = 50;

let run = null;  // the run being converted: one at a time

function start(module, { format, compress, book, now }) {
  const formatName = copyString(module, format);
  const pointer = module._m2l_run_new(formatName, compress ? 1 : 0, book ? 1 : 0);
  module._free(formatName);
  run = {
    module, pointer, book, now,
    zip: new StoredZip(new Date()),
    parts: [],     // the Blobs posted, in order: the ZIP's entries
    entries: [],   // the ZIP entries (headers and bytes) of the next post
    outputs: [],   // {name, at, size} of the next post
    skipped: [],   // {name, why} of the next post
    at: 0,         // the size of the next post's entries so far
    done: 0,
    converted: 0,
    posted: 0,     // when the last post went
    timer: 0,
  };
}

// Keeps the run's last result, an output or a skipped file, for the next
// post. input: the path of the file the output was made of (the book: none);
// in the ZIP the output goes in that file's folder.
function keepResult(kind, input) {
  const { module, pointer } = run;
  const name = module.UTF8ToString(module._m2l_run_name(pointer));
  const bytes = module._m2l_run_bytes(pointer);
  const size = module._m2l_run_size(pointer);
  if (kind !== 0) {
    run.skipped.push({ name, why: module.UTF8ToString(bytes, size) });
    return;
  }
  const output = module.HEAPU8.subarray(bytes, bytes + size);
  const folder = input ? input.slice(0, input.lastIndexOf('/') + 1) : '';
  const header = run.zip.add(folder + name, output);
  // A copy: the module's next result takes the place of this one.
  run.entries.push(header, output.slice());
  run.outputs.push({ name, at: run.at + header.length, size });
  run.at += header.length + size;
}

function add({ name, bytes: contents, why }) {
  const { module, pointer } = run;
  const bytes = why ? 0 : copyIn(module, contents);
  if (why || bytes === 0) {
    run.skipped.push({ name, why: why || kNoMemory });
  } else {
    const namePointer = copyString(module, name);
    const kind = module._m2l_run_add(pointer, namePointer, bytes, contents.length, run.now);
    module._free(namePointer);
    module._free(bytes);
    if (kind !== 2) keepResult(kind, name);
  }
  run.done++;
  if (contents) run.converted += contents.length;
}

function post() {
  clearTimeout(run.timer);
  run.timer = 0;
  const part = run.entries.length > 0 ? new Blob(run.entries) : null;
  if (part) run.parts.push(part);
  const { outputs, skipped, done, converted } = run;
  postMessage({ type: 'results', part, outputs, skipped, done, converted });
  Object.assign(run, { entries: [], outputs: [], skipped: [], at: 0, posted: performance.now() });
}

function addFiles(files) {
  for (const file of files) {
    add(file);
    if (performance.now() - run.posted >= kPostEvery) post();
  }
  // What is left goes when no more files come in time.
  if (!run.timer) run.timer = setTimeout(post, kPostEvery);
}

function end() {
  let zip = null;
  try {
    if (run.book) keepResult(run.module._m2l_run_finish(run.pointer, run.now));
    post();
    if (run.zip.entries.length > 0) {
      zip = new Blob([...run.parts, ...run.zip.directory()], { type: 'application/zip' });
    }
  } finally {
    run.module._m2l_run_free(run.pointer);
    run = null;
  }
  postMessage({ type: 'done', zip });
}

let handled = converter;  // the messages are handled in order, once the module is made

// A failure of the module itself (it ran out of memory, say) ends the run
// and this worker with it: the page says so and starts another.
onmessage = (event) => {
  const message = event.data;
  handled = handled.then((module) => {
    if (message.type === 'start') {
      start(module, message);
    } else if (message.type === 'files') {
      addFiles(message.files);
    } else if (message.type === 'end') {
      end();
    }
    return module;
  });
  handled.catch((error) => postMessage({ type: 'failed', why: String(error) }));
};
