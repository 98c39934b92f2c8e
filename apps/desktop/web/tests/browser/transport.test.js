// The page socket of the test host, end to end: the page's own transport
// against `lumbrio-headless` with its small table of transport checks.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import WebSocket from 'ws';
import { openApp, startBrowser, startHost, within } from './harness.js';

let host;
let browser;

before(async () => {
  host = await startHost({ args: ['--check-commands'] });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  const end = await host?.stop();
  assert.deepEqual(end, { code: 0, signal: null });
});

// Collects the page's events from the moment of the call.
function listen(page) {
  return page.evaluate(() => {
    window.seen = [];
    window.lumbrioTest.transport.subscribe((name, payload) => window.seen.push([name, payload]));
  });
}

test('a command answers its call and an event reaches the page', async () => {
  const page = await openApp(browser, host.url);
  await listen(page);
  const text = 'İyi günler "tırnak" \\ ğüşöç 😀';
  const answers = await page.evaluate(async (text) => {
    const { transport } = window.lumbrioTest;
    // Answers are matched to their calls, not to their order.
    return Promise.all([transport.invoke('echo', { text }), transport.invoke('echo', { text: 'ikinci' })]);
  }, text);
  assert.deepEqual(answers, [text, 'ikinci']);

  await page.evaluate(() => window.lumbrioTest.transport.invoke('emit', { event: 'deneme', text: 'yük' }));
  await page.waitForFunction(() => window.seen.some(([name]) => name === 'deneme'));
  assert.deepEqual(await page.evaluate(() => window.seen), [['deneme', 'yük']]);

  const failure = await page.evaluate(() =>
    window.lumbrioTest.transport.invoke('echo', { text: 5 }).catch((error) => error),
  );
  assert.match(failure, /^invalid args `text` for command `echo`: invalid type: integer `5`, expected a string/);
  await page.close();
});

test('raw bodies and raw answers pass byte for byte', async () => {
  const page = await openApp(browser, host.url);
  const result = await page.evaluate(async () => {
    // Every byte value, bytes that are no UTF-8, and more than one chunk's worth.
    const sent = new Uint8Array(3 * 1024 * 1024 + 7);
    for (let i = 0; i < sent.length; i++) sent[i] = (i * 7 + (i >> 8)) & 0xff;
    const back = await window.lumbrioTest.transport.invokeRaw('echo_raw', sent, { 'x-unused': 'a' });
    const empty = await window.lumbrioTest.transport.invokeRaw('echo_raw', new Uint8Array(0), {});
    return {
      isBytes: back instanceof Uint8Array,
      length: back.length,
      equal: back.length === sent.length && back.every((b, i) => b === sent[i]),
      emptyLength: empty.length,
    };
  });
  assert.deepEqual(result, { isBytes: true, length: 3 * 1024 * 1024 + 7, equal: true, emptyLength: 0 });
  await page.close();
});

test('dialogs wait for the answer the test gives and record what was asked', async () => {
  const page = await openApp(browser, host.url);
  await listen(page);
  const filters = [{ name: 'Fotoğraf / video', extensions: ['jpg', 'mp4'] }];
  const chosen = page.evaluate(
    (filters) => window.lumbrioTest.transport.invoke('dialog_open', { title: 'Seç', filters, multiple: true }),
    filters,
  );
  assert.deepEqual(await host.nextAsked(), { kind: 'open_many', title: 'Seç', filters, name: '' });
  await host.answerDialog({ paths: ['/tmp/a b.jpg', '/tmp/ç.mp4'] });
  assert.deepEqual(await within(chosen, 'dialog_open'), ['/tmp/a b.jpg', '/tmp/ç.mp4']);

  await host.answerDialog({});
  const saved = await page.evaluate(() =>
    window.lumbrioTest.transport.invoke('dialog_save', { title: 'Farklı kaydet', name: 'rapor.pdf', filters: null }),
  );
  assert.equal(saved, null, 'cancelled');
  assert.equal(host.asked.at(-1).name, 'rapor.pdf');

  await host.answerDialog({ ok: true });
  // eslint-disable-next-line no-alert
  assert.equal(await page.evaluate(() => window.confirm('Devam?')), true, 'the page confirm is the native box');
  assert.deepEqual(host.asked.at(-1), { kind: 'confirm', title: 'Lumbrio', text: 'Devam?' });

  await host.drop(['/tmp/bırakılan.png']);
  await page.waitForFunction(() => window.seen.some(([name]) => name === 'drop'));
  assert.deepEqual(await page.evaluate(() => window.seen.find(([name]) => name === 'drop')[1]), {
    paths: ['/tmp/bırakılan.png'],
  });
  await page.close();
});

test('a page with a wrong token runs nothing', async () => {
  const good = await openApp(browser, host.url);
  await listen(good);
  const wrong = new URL(host.url);
  wrong.searchParams.set('token', host.token.slice(0, -1) + (host.token.endsWith('0') ? '1' : '0'));
  const bad = await openApp(browser, wrong.href);
  const refused = await bad.evaluate(() =>
    window.lumbrioTest.transport.invoke('emit', { event: 'vazgeç', text: '' }).then(
      () => 'answered',
      (error) => error,
    ),
  );
  assert.equal(refused, 'bağlantı kapandı');

  // The lane runs commands in arrival order: once the good page's own event
  // is back, the refused one would have arrived before it.
  await good.evaluate(() => window.lumbrioTest.transport.invoke('emit', { event: 'sonra', text: '' }));
  await good.waitForFunction(() => window.seen.some(([name]) => name === 'sonra'));
  assert.deepEqual(await good.evaluate(() => window.seen.map(([name]) => name)), ['sonra']);
  await bad.close();
  await good.close();
});

test('the socket is refused to any other origin', async () => {
  const bridge = host.origin.replace('http:', 'ws:') + '/_bridge';
  const status = (origin) =>
    within(
      new Promise((resolve, reject) => {
        const socket = new WebSocket(bridge, origin === null ? {} : { origin });
        socket.once('unexpected-response', (_, response) => resolve(response.statusCode));
        socket.once('open', () => {
          socket.close();
          resolve(101);
        });
        socket.once('error', reject);
      }),
      `upgrade from ${origin}`,
    );
  const cases = [
    [host.origin, 101],
    ['http://localhost:' + new URL(host.origin).port, 403],
    ['http://example.com', 403],
    ['null', 403],
    [null, 403],
  ];
  for (const [origin, expected] of cases) assert.equal(await status(origin), expected, `Origin ${origin}`);
});

test('only the listed files are served, with the policy', async () => {
  const get = (path) => within(fetch(host.origin + path), `GET ${path}`);
  const page = await get('/index.html');
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-security-policy'), /default-src 'self'/);
  assert.equal(page.headers.get('content-type'), 'text/html');
  for (const path of ['/', '/INDEX.HTML', '/index.html/', '/src/boot.js', '/package.json', '/_bridge']) {
    assert.equal((await get(path)).status, 404, path);
  }
});
