// The floor app's page load in Chromium, the way a phone on the warehouse's Wi-Fi sees it:
// from the request for the page to the login screen listing the operators (the first
// screen a worker can use), cold (nothing cached) and warm, over an emulated link.
//   node bench/floor_pageload.mjs URL [--runs N] [--latency MS] [--mbit N] [--edition NAME]
// Environment: MX_CHROMIUM, MX_WEB_MODULES (node_modules holding puppeteer-core).
// Prints the figures and one MXBENCH line per measure (bench/benchline.h's format).
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(join(process.env.MX_WEB_MODULES || '.', 'noop.js'));
const puppeteer = require('puppeteer-core');

const argv = process.argv.slice(2);
const url = argv.find((a) => !a.startsWith('--') && !/^\d+$/.test(a));
const opt = (name, fallback) => {
  const i = argv.indexOf(`--${name}`);
  return i >= 0 ? argv[i + 1] : fallback;
};
const runs = Number(opt('runs', 7));
const latency = Number(opt('latency', 5)); // a LAN with Wi-Fi: a few ms each way
const mbit = Number(opt('mbit', 20));
const edition = opt('edition', '-');
if (!url) {
  console.error('usage: node bench/floor_pageload.mjs URL [--runs N] [--latency MS] [--mbit N] [--edition NAME]');
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

const browser = await puppeteer.launch({
  executablePath: process.env.MX_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  acceptInsecureCerts: true,
  args: ['--no-sandbox', '--ignore-certificate-errors'],
});
const cold = [];
const warm = [];
let bytes = 0;
try {
  for (let i = 0; i < runs; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.emulate({
      viewport: { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
    });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency,
      downloadThroughput: (mbit * 1e6) / 8,
      uploadThroughput: (mbit * 1e6) / 8,
    });
    let received = 0;
    cdp.on('Network.loadingFinished', (e) => (received += e.encodedDataLength));
    for (const [list, label] of [[cold, 'cold'], [warm, 'warm']]) {
      received = 0;
      const start = Date.now();
      await page.goto(url, { waitUntil: 'domcontentloaded' });
      await page.waitForSelector('#operator option', { timeout: 30000 });
      list.push(Date.now() - start);
      if (label === 'cold') bytes = received;
    }
    await context.close();
  }
} finally {
  await browser.close();
}
console.log(`page load to the login screen over ${latency} ms / ${mbit} Mbit/s, ${runs} runs:`);
console.log(`  cold ${median(cold)} ms (${cold.join(', ')}), ${Math.round(bytes / 1024)} KiB transferred`);
console.log(`  warm ${median(warm)} ms (${warm.join(', ')})`);
console.log(`MXBENCH\tfloor app page load, cold\t${edition}\t${median(cold)}\t-\t-\t-`);
console.log(`MXBENCH\tfloor app page load, warm\t${edition}\t${median(warm)}\t-\t-\t-`);
