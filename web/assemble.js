// node web/assemble.js PAGE.html PAGE.js OUT.html WORKER.js...: puts the
// worker's scripts (the core, emscripten's m2l_web.js with the WebAssembly
// inside, first) into the page as text, for the page to start as a Worker
// from a blob URL, and the page's script inline; the Content-Security-Policy
// allows exactly that script (by its hash), workers from blob URLs,
// WebAssembly, and no connection at all.
'use strict';
const fs = require('fs');
const crypto = require('crypto');

const [pagePath, scriptPath, outPath, ...workerPaths] = process.argv.slice(2);
const read = (path) => fs.readFileSync(path, 'utf8');

// Text inside a <script> element must not close it or open a comment.
function scriptText(text) {
  return text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
}

const worker = scriptText(workerPaths.map(read).join('\n'));
const script = scriptText(read(scriptPath));
const hash = crypto.createHash('sha256').update(script, 'utf8').digest('base64');
const csp = [
  "default-src 'none'",
  `script-src 'sha256-${hash}' 'wasm-unsafe-eval'`,
  'worker-src blob:',
  "style-src 'unsafe-inline'",
  "connect-src 'none'",
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

let page = read(pagePath);
for (const [mark, text] of [['@CSP@', csp], ['@WORKER@', worker], ['@PAGE_SCRIPT@', script]]) {
  const at = page.indexOf(mark);
  if (at < 0) throw new Error(`${pagePath}: no ${mark}`);
  page = page.slice(0, at) + text + page.slice(at + mark.length);
}
fs.writeFileSync(outPath, page);
