// The web page's browser test: Debian's Chromium, headless, driven with
// puppeteer-core, opens the page from file:// (no flag that relaxes the
// rules for local files), gives it recipe files through its file input, and
// holds every download to what rci2prc writes for the same files and
// choices, byte for byte, and every skipped file's line to rci2prc's. The
// page and rci2prc are given the same clock and time zone, so that the
// dates they store are the same too. No request may leave the page.
//
// node page-test.js PAGE.html RCI2PRC FILES_DIR
//   FILES_DIR: the recipe files to give (examples and generated ones)
'use strict';
const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchChromium, fileUrl } = require('./browser');

const [pagePath, rci2prc, filesDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const pageUrl = fileUrl(pagePath);
// 2026-12-20 12:16:38 UTC, a time with seconds to spare in every field.
const kNow = 1797768998;
const kBookName = 'レシピ集';
const kLanguage = 'ja_JP.UTF-8';

const cases = [
  { name: 'PalmDoc', format: 'prc', compress: true, book: false, flags: [] },
  { name: 'uncompressed PalmDoc', format: 'prc', compress: false, book: false, flags: ['--no-compress'] },
  { name: 'EPUB', format: 'epub', compress: true, book: false, flags: ['--format', 'epub'] },
  { name: 'PalmDoc book', format: 'prc', compress: true, book: true, flags: ['--book', `${kBookName}.prc`] },
  { name: 'uncompressed PalmDoc book', format: 'prc', compress: false, book: true,
    flags: ['--no-compress', '--book', `${kBookName}.prc`] },
  { name: 'EPUB book', format: 'epub', compress: true, book: true,
    flags: ['--format', 'epub', '--book', `${kBookName}.epub`] },
];

const files = fs.readdirSync(filesDir).sort();

function scratch(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `m2l-web-${name}-`));
}

// What rci2prc writes and says for the files (names, in dir, as the page
// shows them), run in their folder; said: the lines about the files
// without the program's name, as the page lists them.
function expected(kase, dir = filesDir, names = files) {
  const out = scratch('expected');
  // A book goes where --book names it (it takes no -o).
  const where = kase.book ? kase.flags.map((flag) => (flag.startsWith(kBookName) ? path.join(out, flag) : flag))
    : [...kase.flags, '-o', out];
  const run = childProcess.spawnSync(rci2prc, ['-q', '-j1', ...where, ...names], {
    cwd: dir,
    env: { ...process.env, TZ: 'UTC', SOURCE_DATE_EPOCH: String(kNow), LANGUAGE: '', LC_ALL: kLanguage },
    encoding: 'utf8',
  });
  if (run.status === null || run.error) throw new Error(`rci2prc did not run: ${run.error || run.signal}`);
  const said = run.stderr.split('\n').filter((line) => line.startsWith('rci2prc: '))
    .map((line) => line.slice('rci2prc: '.length));
  return { out, said };
}

// The entries of a ZIP archive of stored files, by name.
function storedEntries(zip) {
  const entries = new Map();
  let at = 0;
  while (zip.readUInt32LE(at) === 0x04034B50) {
    assert.equal(zip.readUInt16LE(at + 8), 0, 'stored');
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const extra = zip.readUInt16LE(at + 28);
    const name = zip.toString('utf8', at + 30, at + 30 + nameLength);
    const start = at + 30 + nameLength + extra;
    entries.set(name, zip.subarray(start, start + size));
    at = start + size;
  }
  return entries;
}

function readTree(dir) {
  const result = new Map();
  for (const name of fs.readdirSync(dir)) result.set(name, fs.readFileSync(path.join(dir, name)));
  return result;
}

async function waitForDownloads(dir, count) {
  for (let i = 0; i < 600; i++) {
    const names = fs.readdirSync(dir);
    if (names.length >= count && !names.some((n) => n.endsWith('.crdownload'))) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`downloads did not arrive in ${dir}: ${fs.readdirSync(dir).join(', ')}`);
}

const kMiB = 1024 * 1024;

// Drops of large files (sparse: nothing is written), as PalmDoc. One
// larger than the page takes is listed with the page's own line; files that
// are together more than the page reads ahead of its conversions (32 MB)
// all get their turn, and are listed as rci2prc lists them.
const largeDrops = [
  { name: 'a file too large for the page', sizes: [257 * kMiB],
    skipped: () => ['large0.rci: スキップ: このページで変換するには大きすぎる（256 MB まで）'] },
  { name: 'files beyond what the page reads ahead', sizes: [40 * kMiB, 40 * kMiB, 40 * kMiB],
    skipped: (dir, names) => {
      const want = expected(cases[0], dir, names);
      fs.rmSync(want.out, { recursive: true });
      return want.said;
    } },
];

async function largeDrop(browser, drop, requests, problems) {
  const dir = scratch('large');
  const names = drop.sizes.map((size, i) => {
    const name = `large${i}.rci`;
    fs.closeSync(fs.openSync(path.join(dir, name), 'w'));
    fs.truncateSync(path.join(dir, name), size);
    return name;
  });
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => problems.push(`${drop.name}: ${error.message}`));
  try {
    await page.goto(pageUrl);
    await (await page.$('#files')).uploadFile(...names.map((name) => path.join(dir, name)));
    await page.waitForFunction(() => /件を変換しました/.test(document.getElementById('status').textContent),
      { timeout: 120000 });
    const skipped = await page.$$eval('#skipped li', (items) => items.map((li) => li.textContent));
    assert.deepEqual(skipped.sort(), drop.skipped(dir, names).sort());
    console.log(`ok: ${drop.name}`);
    return 0;
  } catch (error) {
    console.log(`FAILED: ${drop.name}: ${error.message}`);
    return 1;
  } finally {
    await page.close();
    fs.rmSync(dir, { recursive: true });
  }
}

async function main() {
  const browser = await launchChromium();
  const requests = [];
  const problems = [];
  let failed = 0;
  try {
    const session = await browser.target().createCDPSession();
    for (const kase of cases) {
      const page = await browser.newPage();
      page.on('request', (request) => requests.push(request.url()));
      page.on('pageerror', (error) => problems.push(`${kase.name}: ${error.message}`));
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`${kase.name}: ${message.text()}`);
      });
      await page.emulateTimezone('UTC');
      await page.evaluateOnNewDocument(`Date.now = () => ${kNow * 1000};
        document.addEventListener('securitypolicyviolation',
          (e) => console.error('refused: ' + e.violatedDirective + ' ' + e.blockedURI));`);
      await page.goto(pageUrl);
      const policy = await page.$eval('meta[http-equiv=Content-Security-Policy]', (meta) => meta.content);
      assert.match(policy, /connect-src 'none'/);
      await page.evaluate((kase) => {
        document.querySelector(`input[name=format][value=${kase.format}]`).checked = true;
        document.getElementById('compress').checked = kase.compress;
        document.getElementById('book').checked = kase.book;
      }, kase);
      const input = await page.$('#files');
      await input.uploadFile(...files.map((name) => path.join(filesDir, name)));
      await page.waitForFunction(() => /件を変換しました/.test(document.getElementById('status').textContent),
        { timeout: 120000 });
      const shown = await page.evaluate(() => ({
        outputs: Array.from(document.querySelectorAll('#outputs a'), (a) => a.download),
        skipped: Array.from(document.querySelectorAll('#skipped li'), (li) => li.textContent),
      }));

      const downloads = scratch('downloads');
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      for (const link of await page.$$('#outputs a')) await link.click();
      await waitForDownloads(downloads, shown.outputs.length);
      const all = scratch('zip');
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: all });
      await page.click('#zip');
      await waitForDownloads(all, 1);
      const zipped = storedEntries(fs.readFileSync(path.join(all, 'mirel2lekto.zip')));
      fs.rmSync(all, { recursive: true });

      const want = expected(kase);
      const got = readTree(downloads);
      const wanted = readTree(want.out);
      try {
        assert.deepEqual([...got.keys()].sort(), [...wanted.keys()].sort(), 'the outputs');
        for (const [name, bytes] of wanted) assert.ok(bytes.equals(got.get(name)), `${name}: not the same bytes`);
        assert.deepEqual([...zipped.keys()].sort(), [...wanted.keys()].sort(), 'the ZIP of every output');
        for (const [name, bytes] of wanted) assert.ok(bytes.equals(zipped.get(name)), `${name} in the ZIP`);
        assert.deepEqual([...shown.skipped].sort(), want.said.sort(), 'the skipped files');
        console.log(`ok: ${kase.name}: ${got.size} outputs, ${shown.skipped.length} skipped`);
      } catch (error) {
        failed++;
        console.log(`FAILED: ${kase.name}: ${error.message}`);
      }
      fs.rmSync(downloads, { recursive: true });
      fs.rmSync(want.out, { recursive: true });
      await page.close();
    }
    for (const drop of largeDrops) failed += await largeDrop(browser, drop, requests, problems);
  } finally {
    await browser.close();
  }
  const outside = requests.filter((url) => url !== pageUrl && !url.startsWith('blob:'));
  if (outside.length > 0) {
    failed++;
    console.log(`FAILED: requests left the page: ${outside.join(' ')}`);
  }
  if (problems.length > 0) {
    failed++;
    console.log(`FAILED: errors in the page:\n  ${problems.join('\n  ')}`);
  }
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
