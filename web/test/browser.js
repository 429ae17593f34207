// Debian's Chromium, headless, as every script here drives it.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

function launchChromium(extraArgs = []) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    // Chromium's own sandbox needs a user that is not root.
    args: [...extraArgs, ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
}

// The page's file:// address.
function fileUrl(file) {
  return pathToFileURL(path.resolve(file)).href;
}

module.exports = { launchChromium, fileUrl };
