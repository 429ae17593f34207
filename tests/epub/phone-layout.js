// node phone-layout.js WIDTH HEIGHT FILE...: opens each content document in
// headless Chromium (puppeteer, PUPPETEER_EXECUTABLE_PATH) at a phone's
// screen size and prints one line for each fault: a page wider than the
// screen, a photograph that is not shown, taller or wider than the screen,
// or drawn with another aspect ratio than its own. Prints nothing when every
// page fits. Exits 2 when Chromium cannot be driven.
'use strict';
const puppeteer = require('puppeteer');

async function main() {
  const [width, height] = process.argv.slice(2, 4).map(Number);
  const files = process.argv.slice(4);
  const browser = await puppeteer.launch({
    executablePath: process.env.PUPPETEER_EXECUTABLE_PATH,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--hide-scrollbars'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({width, height, deviceScaleFactor: 1});
    for (const file of files) {
      await page.goto('file://' + file, {waitUntil: 'load'});
      const faults = await page.evaluate(() => {
        const out = [];
        const screenWidth = window.innerWidth;
        const screenHeight = window.innerHeight;
        const pageWidth = document.documentElement.scrollWidth;
        if (pageWidth > screenWidth) out.push(`page ${pageWidth} px wide`);
        for (const img of document.images) {
          const name = img.getAttribute('src');
          const box = img.getBoundingClientRect();
          if (!img.complete || img.naturalWidth === 0) out.push(`photo ${name} not shown`);
          if (box.height > screenHeight) out.push(`photo ${name} ${box.height} px tall`);
          if (box.right > screenWidth) out.push(`photo ${name} ends at ${box.right} px`);
          const drawn = box.width / box.height;
          const own = img.naturalWidth / img.naturalHeight;
          if (Math.abs(drawn - own) > 0.02 * own) {
            out.push(`photo ${name} drawn ${box.width} x ${box.height}`);
          }
        }
        return out;
      });
      for (const fault of faults) console.log(`${file}: ${fault}`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e.message);
  process.exit(2);
});
