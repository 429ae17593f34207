// node bench.js PAGE.html RUNS FILE...: the seconds the page takes to
// convert the files as PalmDoc (compressed), from its file input's change
// until it has drawn the frame that says it is done, with the results
// (measured in the page, so that the browser's own handing over of the
// files is not counted), in Debian's headless Chromium; one line per run.
'use strict';
const { launchChromium, fileUrl } = require('./browser');

const [pagePath, runs, ...files] = process.argv.slice(2);

async function main() {
  const browser = await launchChromium();
  try {
    for (let run = 0; run < Number(runs); run++) {
      const page = await browser.newPage();
      await page.goto(fileUrl(pagePath));
      // Timed from a page that is ready, as a cook's is when the files come.
      await page.waitForFunction(() => document.body.dataset.ready === 'yes');
      await page.evaluate(() => {
        window.benchDone = new Promise((resolve) => {
          let start = 0;
          document.getElementById('files').addEventListener('change', () => {
            start = performance.now();
          }, { capture: true });
          const status = document.getElementById('status');
          new MutationObserver(() => {
            if (!/件を変換しました/.test(status.textContent)) return;
            // The frame after it is drawn before the task that follows it.
            requestAnimationFrame(() => setTimeout(() => resolve((performance.now() - start) / 1000)));
          }).observe(status, { childList: true, characterData: true, subtree: true });
        });
      });
      await (await page.$('#files')).uploadFile(...files);
      console.log(await page.evaluate(() => window.benchDone));
      await page.close();
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
