// The page's worker: runs the WebAssembly core (createConverter, from
// m2l_web.js, which the page puts before this) over the files it is given
// and posts each result as it is ready.
'use strict';

const converter = createConverter();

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

// The largest file taken: the core holds a file, its decoded parts and its
// output at once, in at most 2 GB.
const kLargestFile = 256 * 1024 * 1024;
const kTooLarge = 'スキップ: このページで変換するには大きすぎる';

onmessage = async (event) => {
  const { files, format, compress, book, now } = event.data;
  const module = await converter;
  const formatName = copyString(module, format);
  const run = module._m2l_run_new(formatName, compress ? 1 : 0, book ? 1 : 0);
  module._free(formatName);
  try {
    for (let i = 0; i < files.length; i++) {
      const file = files[i];
      if (file.bytes.byteLength > kLargestFile) {
        postMessage({ type: 'skipped', name: file.name, why: kTooLarge });
      } else {
        const bytes = copyIn(module, new Uint8Array(file.bytes));
        const name = copyString(module, file.name);
        const kind = bytes === 0 ? -1 : module._m2l_run_add(run, name, bytes, file.bytes.byteLength, now);
        module._free(name);
        module._free(bytes);
        if (kind < 0) {
          postMessage({ type: 'skipped', name: file.name, why: kTooLarge });
        } else if (kind !== 2) {
          postResult(module, run, kind, file.name);
        }
      }
      files[i] = null;  // its bytes may go
      postMessage({ type: 'progress', done: i + 1, total: files.length });
    }
    if (book) postResult(module, run, module._m2l_run_finish(run, now));
  } finally {
    module._m2l_run_free(run);
  }
  postMessage({ type: 'done' });
};
