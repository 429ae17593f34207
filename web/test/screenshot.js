// node screenshot.js PAGE.html OUT.png FILE...: the page after the files
// were given to it, with its results, as headless Chromium shows it.
'use strict';
const { launchChromium, fileUrl } = require('./browser');

const [pagePath, outPath, ...files] = process.argv.slice(2);

async function main() {
  const browser = await launchChromium(['--lang=ja']);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 820, height: 600, deviceScaleFactor: 1 });
    await page.goto(fileUrl(pagePath));
    await (await page.$('#files')).uploadFile(...files);
    await page.waitForFunction(() => /件を変換しました/.test(document.getElementById('status').textContent));
    await page.screenshot({ path: outPath, fullPage: true });
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
