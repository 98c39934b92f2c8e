// Files between two people, each on their own host of one test server: A in
// Turkish attaches from the menu (the test host's dialogs answer), B in
// English sees the picture, views it, saves a file whose bytes stay equal,
// sees a name whose direction marks A's back end took out before sending (a
// peer's raw name, cleaned on arrival, is the incoming tests' part), opens a
// view-once photo once (A sees it opened), and counts the chat's shared media.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, sendFromMediaComposer, startTwoPeople } from './harness.js';
import { png } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'attachments');

let pair;
let a;
let b;
const onDisk = (name, bytes) => pair.onDisk(name, bytes);

async function shot(who, stage) {
  await who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
}

const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pair = await startTwoPeople();
  ({ a, b } = pair);
  await openChat(a, b);
  await openChat(b, a);
});

after(() => pair?.stop());

const PDF = Buffer.from('%PDF-1.4\n' + 'rapor içeriği '.repeat(200) + '\n%%EOF\n');

test('A sends a picture and a file from the attach menu', async () => {
  const photo = onDisk('manzara.png', png(64, 48, [40, 120, 200]));
  const doc = onDisk('rapor.pdf', PDF);
  await a.page.getByTitle('Dosya veya fotoğraf gönder', { exact: true }).click();
  const menu = a.page.locator('.popup-menu');
  const items = await menu.locator('.menu-item').allTextContents();
  assert.deepEqual(items.slice(0, 2), ['Dosya, fotoğraf veya video', 'Tek gösterimlik fotoğraf'], 'the file entries come first');
  await shot(a, '01-attach-menu');
  const asked = a.host.nextAsked();
  await menu.getByRole('menuitem', { name: 'Dosya, fotoğraf veya video' }).click();
  assert.deepEqual(await asked, { kind: 'open_many', title: 'Gönderilecek dosyaları seç', filters: [], name: '' });
  await a.host.answerDialog({ paths: [photo, doc] });
  await sendFromMediaComposer(a);
  await bubble(a, 'rapor.pdf').waitFor();
  await a.page.locator('.att-picture').first().waitFor();
});

test('B sees the picture, views it full size and saves the file byte for byte', async () => {
  const picture = b.page.locator('.att-picture .att-full img');
  await picture.waitFor();
  await shot(b, '02-thumb-on-B');
  await b.page.locator('.att-full').click();
  await b.page.locator('.viewer .viewer-picture').waitFor();
  assert.equal(await b.page.locator('.viewer .viewer-name').textContent(), 'manzara.jpg', 'pictures go re-encoded');
  await shot(b, '03-viewer');
  await b.page.keyboard.press('Escape');
  await b.page.locator('.viewer').waitFor({ state: 'detached' });

  const card = bubble(b, 'rapor.pdf').locator('.file-card');
  await card.getByRole('button', { name: 'Download', exact: true }).click();
  await card.getByRole('button', { name: 'Save', exact: true }).waitFor();
  const dest = join(pair.disk, 'kaydedilen.pdf');
  const asked = b.host.nextAsked();
  await card.getByRole('button', { name: 'Save', exact: true }).click();
  assert.deepEqual(await asked, { kind: 'save', title: 'Save as', filters: [], name: 'rapor.pdf' });
  await b.host.answerDialog({ paths: [dest] });
  await b.page.locator('.toast').filter({ hasText: 'Saved' }).waitFor();
  assert.ok(readFileSync(dest).equals(PDF), 'the saved bytes are the sent ones');
  await shot(b, '04-saved-bytes-equal');
});

test('a file dropped on the window goes out, and its direction marks are gone on both sides', async () => {
  const tricky = onDisk('fatura\u202Efdp.exe', Buffer.from('MZ not really'));
  await a.host.drop([tricky]);
  await sendFromMediaComposer(a);
  const name = b.page.locator('.file-card bdi.file-name').filter({ hasText: 'faturafdp.exe' });
  await name.waitFor();
  assert.equal(await name.textContent(), 'faturafdp.exe');
  assert.equal(await bubble(a, 'faturafdp.exe').locator('bdi.file-name').textContent(), 'faturafdp.exe');
  await shot(b, '05-bidi-name');
});

test('a view-once photo opens once on B, and A sees it opened', async () => {
  const secret = onDisk('gizli.png', png(32, 32, [200, 40, 90]));
  await a.page.getByTitle('Dosya veya fotoğraf gönder', { exact: true }).click();
  const asked = a.host.nextAsked();
  await a.page.getByRole('menuitem', { name: 'Tek gösterimlik fotoğraf' }).click();
  const dialog = await asked;
  assert.equal(dialog.title, 'Tek gösterimlik fotoğraf veya video seç');
  assert.deepEqual(dialog.filters, [
    { name: 'Fotoğraf / video', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'heic', 'mp4', 'webm', 'mov'] },
  ]);
  await a.host.answerDialog({ paths: [secret] });
  await sendFromMediaComposer(a);
  await a.page.locator('.once-chip').filter({ hasText: 'Tek gösterimlik fotoğraf' }).waitFor();

  const button = b.page.getByRole('button', { name: 'Photo · open once' });
  await button.click();
  await b.page.locator('.confirm').getByRole('button', { name: 'Open', exact: true }).click();
  await b.page.locator('.once-viewer img.viewer-picture').waitFor();
  await shot(b, '06-view-once-open');
  await b.page.keyboard.press('Escape');
  await b.page.locator('.once-viewer').waitFor({ state: 'detached' });
  await b.page.locator('.once-chip').filter({ hasText: 'Opened' }).waitFor();

  await a.page.locator('.once-chip').filter({ hasText: 'Açıldı' }).waitFor();
  await shot(a, '07-opened');
});

test('the shared media count what was shared', async () => {
  await a.page.locator('textarea.composer-field').fill('Belge burada: https://ornek.com/belge');
  await a.page.locator('textarea.composer-field').press('Enter');
  await bubble(b, 'https://ornek.com/belge').waitFor();
  await b.page.locator('.header-who').click();
  const tabs = b.page.locator('.shared-tabs [role=tab]');
  await tabs.first().waitFor();
  assert.deepEqual(await tabs.allTextContents(), ['Media 1', 'Files 2', 'Links 1']);
  await b.page.locator('.media-tile').first().waitFor();
  await shot(b, '08-shared-media-counts');
  await tabs.nth(1).click();
  await b.page.locator('.shared-row').filter({ hasText: 'rapor.pdf' }).getByRole('button', { name: 'Show in chat' }).click();
  await b.page.locator('.shared-media').waitFor({ state: 'detached' });
});
