// The page's worker: runs the WebAssembly core (createConverter, from
// m2l_web.js, which the page puts before this) over the files it is given
// and posts each result as it is ready.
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

// Posts the run's last result: an output (its bytes moved to the page) or
// a skipped file.
function postResult(module, run, kind, input) {
  const name = module.UTF8ToString(module._m2l_run_name(run));
  const pointer = module._m2l_run_bytes(run);
  const size = module._m2l_run_size(run);
  if (kind === 0) {
    const bytes = module.HEAPU8.slice(pointer, pointer + size);
    postMessage({ type: 'output', input, name, bytes }, [bytes.buffer]);
  } else {
    const why = module.UTF8ToString(pointer, size);
    postMessage({ type: 'skipped', name, why });
  }
}

// What the page says of a file whose bytes the module's memory cannot take.
const kNoMemory = 'スキップ: メモリが足りないため変換できない';

// Files read ahead of the one being converted: the reads (each a trip to
// the browser) overlap the conversions, and a large drop is not all in
// memory at once.
const kReadAhead = 32;

// files: [{name, file}], File objects, read here.
async function convert({ files, format, compress, book, now }) {
  const module = await converter;
  const formatName = copyString(module, format);
  const run = module._m2l_run_new(formatName, compress ? 1 : 0, book ? 1 : 0);
  module._free(formatName);
  const reads = [];
  const readFrom = (i) => {
    if (i < files.length) reads[i] = files[i].file.arrayBuffer();
  };
  for (let i = 0; i < kReadAhead; i++) readFrom(i);
  try {
    for (let i = 0; i < files.length; i++) {
      const { name } = files[i];
      const contents = new Uint8Array(await reads[i]);
      reads[i] = null;
      readFrom(i + kReadAhead);
      const bytes = copyIn(module, contents);
      if (bytes === 0) {
        postMessage({ type: 'skipped', name, why: kNoMemory });
      } else {
        const namePointer = copyString(module, name);
        const kind = module._m2l_run_add(run, namePointer, bytes, contents.length, now);
        module._free(namePointer);
        module._free(bytes);
        if (kind !== 2) postResult(module, run, kind, name);
      }
      postMessage({ type: 'progress', done: i + 1, total: files.length });
    }
    if (book) postResult(module, run, module._m2l_run_finish(run, now));
  } finally {
    module._m2l_run_free(run);
  }
  postMessage({ type: 'done' });
}

// A failure of the module itself (it ran out of memory, say) ends the run
// and this worker with it: the page says so and starts another.
onmessage = (event) => {
  convert(event.data).catch((error) => postMessage({ type: 'failed', why: String(error) }));
};
