// Drives the floor app in Debian's Chromium (headless, a 360x740 touch phone) against a
// running mxstock-server, the way a warehouse worker uses it. test_floorweb runs one
// scenario per call and checks the account set afterwards:
//   node floor_e2e.mjs SCENARIO '{"operator":"001", ...}'
// Environment: MX_FLOOR_URL (https://127.0.0.1:PORT/), MX_CHROMIUM, MX_WEB_MODULES (the
// node_modules holding puppeteer-core), MX_FAKE_VIDEO (a .y4m for the camera scenario),
// MX_SHOT_DIR (a screenshot is left there when a scenario fails).
// The last line of standard output is "RESULT " + JSON of what the user saw.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(join(process.env.MX_WEB_MODULES || '.', 'noop.js'));
const puppeteer = require('puppeteer-core');

const [scenario, argText] = process.argv.slice(2);
const args = JSON.parse(argText || '{}');
const url = process.env.MX_FLOOR_URL;
const WaitMs = 30000; // an upper bound for the page to reach a state, never a measurement

const text = (page, sel) => page.$eval(sel, (e) => e.textContent.trim());
const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.trim()));

// Waits until the element's text is `is`, holds `has`, starts with `starts`, or (none of
// them) is not empty. The page's CSP forbids building code from strings, so no predicate.
async function waitText(page, sel, want, what) {
  try {
    await page.waitForFunction(
      (s, w) => {
        const el = document.querySelector(s);
        if (!el) return false;
        const t = el.textContent.trim();
        if (w.is !== undefined) return t === w.is;
        if (w.has !== undefined) return t.includes(w.has);
        if (w.starts !== undefined) return t.startsWith(w.starts);
        return t.length > 0;
      },
      { timeout: WaitMs },
      sel,
      want,
    );
  } catch (e) {
    const now = await page.$eval(sel, (el) => el.textContent.trim()).catch(() => '(missing)');
    throw new Error(`${what}: ${sel} shows "${now}"`);
  }
  return text(page, sel);
}

async function tap(page, sel) {
  await page.waitForSelector(sel, { visible: true, timeout: WaitMs });
  await page.tap(sel);
}

// A handheld scanner: the whole code as key events within a few milliseconds, then Enter.
// The events go out together rather than one round trip each, as a scanner sends them, so
// a busy test machine does not stretch the burst into typing.
const inputSessions = new WeakMap();
async function burst(page, code) {
  if (!inputSessions.has(page)) inputSessions.set(page, await page.createCDPSession());
  const cdp = inputSessions.get(page);
  const key = (type, k, extra = {}) => cdp.send('Input.dispatchKeyEvent', { type, key: k, ...extra });
  const sends = [];
  for (const ch of code) {
    sends.push(key('keyDown', ch, { text: ch, unmodifiedText: ch }));
    sends.push(key('keyUp', ch));
  }
  const enter = { code: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
  sends.push(key('keyDown', 'Enter', { ...enter, text: '\r', unmodifiedText: '\r' }));
  sends.push(key('keyUp', 'Enter', enter));
  await Promise.all(sends);
}

async function login(page, operator, password) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#operator option', { timeout: WaitMs });
  const operators = await page.$$eval('#operator option', (os) => os.map((o) => o.textContent.trim()));
  await page.select('#operator', operator);
  await page.type('#password', password || '');
  await tap(page, '#login');
  return operators;
}

async function loggedIn(page) {
  await page.waitForSelector('#go-lookup', { visible: true, timeout: WaitMs });
}

async function newDoc(page, kind, { warehouse, partnerQuery, partner, cls }) {
  await tap(page, `#go-${kind}`);
  await page.waitForFunction(() => document.querySelectorAll('#warehouse option').length > 1, { timeout: WaitMs });
  const value = await page.$$eval('#warehouse option', (os, name) => (os.find((o) => o.textContent.includes(name)) || {}).value, warehouse);
  if (!value) throw new Error(`no warehouse ${warehouse} offered`);
  await page.select('#warehouse', value);
  if (partner) {
    await page.type('#partner-q', partnerQuery);
    await tap(page, '#partner-find');
    await tap(page, `#partners [data-partner="${partner}"]`);
  }
  if (cls) {
    const v = await page.$$eval('#class option', (os, name) => (os.find((o) => o.textContent.includes(name)) || {}).value, cls);
    await page.select('#class', v);
  }
  await tap(page, '#start');
  await page.waitForSelector('#scan', { visible: true, timeout: WaitMs });
}

async function allSent(page) {
  return waitText(page, '#pending', { is: '全部已保存到服务器' }, 'scans not all sent');
}

async function lines(page) {
  return page.$$eval('#lines tbody tr', (rows) =>
    rows.map((r) => ({
      goods: r.dataset.goods || '',
      qty: r.querySelector('.qty') ? r.querySelector('.qty').firstChild?.textContent?.trim() || '' : '',
      side: r.querySelector('.side') ? r.querySelector('.side').textContent.trim() : '',
    })),
  );
}

async function saveDraft(page) {
  const code = (await text(page, '#doc-head')).match(/单号 (\S+)/);
  const docId = await page.$eval('#app', (e) => e.dataset.doc);
  await tap(page, '#save');
  const message = await waitText(page, '#home-message', { starts: '已保存为草稿' }, 'draft not saved');
  return { billCode: code ? code[1] : '', docId, message };
}

const scenarios = {
  // The operator list, a refusal with the desktop's text, then the way in.
  async login(page) {
    const operators = await login(page, args.operator, args.wrongPassword);
    const refusal = await waitText(page, '#login-error', {}, 'no refusal shown');
    await page.select('#operator', args.operator);
    await page.$eval('#password', (e) => (e.value = ''));
    // Typed as fast as a scanner and ended with Enter: still a password, not a scan.
    await page.type('#password', args.password || '');
    await page.keyboard.press('Enter');
    await loggedIn(page);
    const operator = await text(page, '#bar-title');
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    return { operators, refusal, operator, width };
  },

  // Look-up: a code scanned on the home screen opens it; in the search field slow typing
  // searches and a scanner's burst looks the code up.
  async lookup(page) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await burst(page, args.barcode);
    await page.waitForSelector('#goods h2', { timeout: WaitMs });
    const fromHome = await text(page, '#goods h2');
    await page.focus('#search');
    await page.keyboard.type(args.typed, { delay: 120 });
    await page.keyboard.press('Enter');
    await page.waitForSelector('#goods-list [data-goods]', { timeout: WaitMs });
    const found = await page.$$eval('#goods-list [data-goods]', (b) => b.map((x) => x.dataset.goods));
    const searchAfterTyping = await page.$eval('#search', (e) => e.value);
    await page.focus('#search');
    await burst(page, args.barcode);
    await page.waitForSelector('#goods', { timeout: WaitMs });
    const card = await text(page, '#goods h2');
    const stock = await texts(page, '#stock td');
    const searchAfterScan = await page.$eval('#search', (e) => e.value);
    return { fromHome, found, searchAfterTyping, card, stock, searchAfterScan };
  },

  // Receipt by wedge scans: the same goods twice raises its line, a case's code adds a case.
  async receiveWedge(page) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await newDoc(page, 'receive', args);
    for (const code of args.scans) {
      // Focus anywhere but the field: the scanner's burst still lands in the document.
      await page.$eval('#scan', (e) => e.blur());
      await burst(page, code);
    }
    await allSent(page);
    await page.waitForFunction((n) => document.querySelectorAll('#lines tbody tr').length === n, { timeout: WaitMs }, args.lineCount);
    const shown = await lines(page);
    if (args.audit) {
      // The operator holds the audit right: the draft is audited from the phone.
      const code = (await text(page, '#doc-head')).match(/单号 (\S+)/);
      await tap(page, '#audit');
      const message = await waitText(page, '#home-message', {}, 'no answer to the audit');
      return { lines: shown, billCode: code ? code[1] : '', message };
    }
    const saved = await saveDraft(page);
    return { lines: shown, ...saved };
  },

  // Receipt by the camera: Chromium's fake camera plays a printed bar code.
  async receiveCamera(page) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await newDoc(page, 'receive', args);
    await tap(page, '#camera');
    // The overlay closes on the first code read, or stays open with its own status.
    await page.waitForFunction(
      (goods) => !document.querySelector('#camera-view') &&
        (document.querySelector(`#lines tbody tr[data-goods="${goods}"]`) || document.querySelector('#doc-message').textContent),
      { timeout: WaitMs * 2 },
      args.goods,
    );
    const problem = await page.$eval('#doc-message', (e) => e.textContent.trim());
    if (problem) throw new Error(`camera: ${problem}`);
    await allSent(page);
    await page.waitForSelector(`#lines tbody tr[data-goods="${args.goods}"]`, { timeout: WaitMs });
    const shown = await lines(page);
    const saved = await saveDraft(page);
    return { lines: shown, ...saved };
  },

  // Pick more than the warehouse holds: the line shows its stock and the warning appears.
  async issueOversell(page) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await newDoc(page, 'issue', args);
    await page.focus('#scan');
    await burst(page, args.barcode);
    await allSent(page);
    await page.waitForSelector('#warnings .warn', { timeout: WaitMs });
    const warnings = await texts(page, '#warnings .warn');
    const shown = await lines(page);
    const saved = await saveDraft(page);
    return { warnings, lines: shown, ...saved };
  },

  // A stock-take through a dead zone: scans made offline wait on the phone and go once the
  // connection is back; a batch whose answer was lost on the way is sent again and counted once.
  async countOffline(page, openPage) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await newDoc(page, 'count', args);
    await page.focus('#scan');
    for (const code of args.online) await burst(page, code);
    await allSent(page);

    // The server takes the next batch but its answer never reaches the phone.
    const cdp = await page.createCDPSession();
    await cdp.send('Fetch.enable', { patterns: [{ urlPattern: '*/batches', requestStage: 'Response' }] });
    let lost = 0;
    const firstLost = new Promise((resolve) => {
      cdp.on('Fetch.requestPaused', async (ev) => {
        if (lost === 0 && ev.responseStatusCode === 200) {
          lost++;
          await cdp.send('Fetch.failRequest', { requestId: ev.requestId, errorReason: 'ConnectionClosed' });
          await page.setOfflineMode(true);
          resolve();
        } else {
          await cdp.send('Fetch.continueRequest', { requestId: ev.requestId });
        }
      });
    });
    await burst(page, args.lostAnswer);
    await Promise.race([
      firstLost,
      new Promise((_, reject) => setTimeout(() => reject(new Error('the batch whose answer is lost was never sent')), WaitMs)),
    ]);
    await cdp.send('Fetch.disable');
    for (const code of args.offline) await burst(page, code);
    const offlineStatus = await waitText(page, '#pending', { has: '离线' }, 'offline not shown');
    const bar = await text(page, '#bar-net');
    // Still offline: saving keeps everything on the phone.
    await tap(page, '#save');
    const keptMessage = await waitText(page, '#doc-message', {}, 'save offline gave no message');
    if (args.reopen) {
      // The tab is closed in the dead zone and opened again later: the phone still holds the
      // document and its scans, and sends them once the app starts.
      const docId = await page.$eval('#app', (e) => e.dataset.doc);
      await page.close();
      page = await openPage();
      await page.goto(url, { waitUntil: 'load' });
      // Sent as the app starts, before the document is even opened.
      await waitText(page, `#docs [data-doc="${docId}"] span:last-child`, { is: '已保存' }, 'kept scans not sent on start');
      await tap(page, `#docs [data-doc="${docId}"]`);
      await page.waitForSelector('#scan', { visible: true, timeout: WaitMs });
    } else {
      await page.setOfflineMode(false);
      await page.evaluate(() => window.dispatchEvent(new Event('online')));
    }
    await allSent(page);
    const shown = await lines(page);
    const problems = await texts(page, '#problems .error');
    const saved = await saveDraft(page);
    return { offlineStatus, bar, keptMessage, lost, lines: shown, problems, ...saved };
  },

  // An operator without the rights: the server's refusal is what the user reads.
  async noRights(page) {
    await login(page, args.operator, args.password);
    await loggedIn(page);
    await newDoc(page, 'receive', args);
    await page.focus('#scan');
    await burst(page, args.barcode);
    const refusal = await waitText(page, '#problems .error', {}, 'no refusal shown');
    const auditButton = (await page.$('#audit')) !== null;
    // The phone hides what the operator may not do; the server refuses it anyway.
    const direct = await page.evaluate(async (docId) => {
      const csrf = (await (await fetch('/api/session')).json()).csrf;
      const r = await fetch(`/api/docs/${docId}/audit`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf }, body: '{}' });
      return { status: r.status, body: await r.text() };
    }, args.otherDocId);
    return { refusal, auditButton, direct };
  },
};

async function main() {
  if (!scenarios[scenario]) throw new Error(`unknown scenario ${scenario}`);
  const launchArgs = ['--no-sandbox', '--ignore-certificate-errors', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', '--lang=zh-CN'];
  if (process.env.MX_FAKE_VIDEO) launchArgs.push(`--use-file-for-fake-video-capture=${process.env.MX_FAKE_VIDEO}`);
  const browser = await puppeteer.launch({
    executablePath: process.env.MX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    acceptInsecureCerts: true,
    args: launchArgs,
  });
  let page;
  const openPage = async () => {
    page = await browser.newPage();
    await page.emulate({
      viewport: { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
    });
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    return page;
  };
  try {
    const result = await scenarios[scenario](await openPage(), openPage);
    console.log(`RESULT ${JSON.stringify(result)}`);
  } catch (e) {
    if (page && process.env.MX_SHOT_DIR) await page.screenshot({ path: join(process.env.MX_SHOT_DIR, `${scenario}.png`) }).catch(() => {});
    throw e;
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : String(e));
  process.exit(1);
});
