// Emoji, stickers, packs and GIFs between two people, each on their own host
// of one test server: A in Turkish picks emoji, makes a pack of three
// pictures, sends from it and shares it, adds and searches GIFs and sends a
// built-in sticker; B in English sees the stickers, keeps one and installs
// the shared pack from its card.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, startTwoPeople } from './harness.js';
import { gif, png } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'pickers');

let pair;
let a;
let b;
const onDisk = (name, bytes) => pair.onDisk(name, bytes);

const shot = (who, stage) => who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const field = (who) => who.page.locator('textarea.composer-field');
const picker = (who) => who.page.locator('.picker');
const api = (who, call, ...args) => who.page.evaluate(([c, values]) => window.lumbrioTest.api[c](...values), [call, args]);
const toast = (who, text) => who.page.locator('.toast').filter({ hasText: text });

async function openPicker(who, mode) {
  if (!(await picker(who).isVisible())) await who.page.locator('.emoji-button').click();
  await picker(who).getByRole('tab', { name: mode, exact: true }).click();
}

// Every cell in view of the open panel shows its picture.
async function picturesShown(who) {
  await who.page.waitForFunction(() => {
    const cells = [...document.querySelectorAll('.picker .sticker-cell')];
    return cells.length > 0 && cells.every((cell) => cell.querySelector('img')?.complete && cell.querySelector('img').naturalWidth > 0);
  });
}

// Scrolls the open panel down until `target` is drawn: only the lines near the view are.
async function scrolledTo(who, target) {
  const panel = picker(who).locator('.panel-lines');
  while (!(await target.isVisible())) {
    const moved = await panel.evaluate((el) => {
      const top = el.scrollTop;
      el.scrollTop += el.clientHeight / 2;
      return el.scrollTop !== top;
    });
    if (!moved) break;
    await who.page.evaluate(() => new Promise(requestAnimationFrame));
  }
  await target.waitFor();
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pair = await startTwoPeople();
  ({ a, b } = pair);
  await openChat(a, b);
  await field(a).fill('Merhaba');
  await field(a).press('Enter');
  await b.page.locator(`.chat-row[data-conv="${a.id}"]`).click();
  await b.page.locator('.bubble-row').filter({ hasText: 'Merhaba' }).waitFor();
});

after(() => pair?.stop());

test('chosen emoji go into the field and come back first under the recent tab', async () => {
  await a.page.locator('.emoji-button').click();
  const tabs = picker(a).locator('.picker-modes [role=tab]');
  assert.deepEqual(await tabs.allTextContents(), ['Emoji', 'Çıkartma', 'GIF']);
  await picker(a).locator('.emoji-cell').filter({ hasText: '😂' }).click();
  await picker(a).getByTitle('Hayvanlar ve doğa', { exact: true }).click();
  await picker(a).locator('.emoji-cell').filter({ hasText: '🐶' }).click();
  await picker(a).locator('.emoji-cell').filter({ hasText: '🐶' }).click();
  assert.equal(await field(a).inputValue(), '😂🐶🐶', 'each at the cursor, the picker still open');
  await a.page.keyboard.press('Escape');
  await picker(a).waitFor({ state: 'detached' });
  await a.page.locator('.emoji-button').click();
  assert.equal(await picker(a).locator('.emoji-head').textContent(), 'Son kullanılanlar');
  assert.deepEqual(await picker(a).locator('.emoji-cell').allTextContents(), ['🐶', '😂']);
  await shot(a, '01-emoji-recent');
  await field(a).press('Enter');
  await b.page.locator('.bubble-row').filter({ hasText: '😂🐶🐶' }).waitFor();
});

test('three pictures become one new pack', async () => {
  const files = [onDisk('deniz.png', png(2000, 1000, [30, 130, 220])), onDisk('orman.png', png(300, 200, [40, 170, 90])), onDisk('gunes.png', png(256, 256, [240, 180, 40]))];
  await openPicker(a, 'Çıkartma');
  await picker(a).getByRole('button', { name: 'Yeni paket', exact: true }).click();
  const name = a.page.locator('.text-prompt input');
  assert.equal(await name.inputValue(), 'Çıkartmalarım');
  await name.fill('Tatil');
  const asked = a.host.nextAsked();
  await name.press('Enter');
  assert.deepEqual(await asked, {
    kind: 'open_many',
    title: 'Çıkartma yapılacak görselleri seç',
    filters: [{ name: 'Görseller', extensions: ['png', 'webp', 'gif', 'jpg', 'jpeg'] }],
    name: '',
  });
  await a.host.answerDialog({ paths: files });
  await picker(a).locator('.panel-head').filter({ hasText: 'Tatil · 3' }).waitFor();
  await picturesShown(a);
  const lib = await api(a, 'stickerLib');
  const pack = lib.packs.find((p) => p.name === 'Tatil');
  assert.deepEqual(
    pack.items.map((i) => [i.name, i.mime, i.width, i.height]),
    [
      ['deniz', 'image/png', 512, 256],
      ['orman', 'image/png', 300, 200],
      ['gunes', 'image/png', 256, 256],
    ],
  );
  await shot(a, '02-pack-of-3');
});

test('a sticker from the pack reaches B, who keeps it among their stickers', async () => {
  await picker(a).getByTitle('orman', { exact: true }).click();
  await picker(a).waitFor({ state: 'detached' });
  const sticker = b.page.locator('.bubble.sticker .sticker-box img[alt="Sticker"]');
  await sticker.waitFor();
  await b.page.waitForFunction(() => document.querySelector('.bubble.sticker .sticker-box img')?.naturalWidth === 300);
  await shot(b, '03-sticker-on-B');
  await sticker.click({ button: 'right' });
  await b.page.getByRole('menuitem', { name: 'Save to my stickers', exact: true }).click();
  await toast(b, 'Saved to your stickers').waitFor();
  const saved = await api(b, 'stickerLib');
  assert.deepEqual(saved.packs.map((p) => [p.id, p.items.length]), [['kaydedilenler', 1]]);
});

test('A shares the pack and B installs it from its card', async () => {
  await openPicker(a, 'Çıkartma');
  // By keyboard: the menu opens under its link with its first item focused.
  await picker(a).locator('.panel-head').filter({ hasText: 'Tatil · 3' }).getByRole('button', { name: 'Paket…' }).focus();
  await a.page.keyboard.press('Enter');
  const share = a.page.getByRole('menuitem', { name: 'Bu sohbette paylaş', exact: true });
  await share.waitFor();
  assert.ok(await share.evaluate((el) => el === document.activeElement));
  await a.page.keyboard.press('Enter');
  const own = a.page.locator('.pack-card').last();
  await own.waitFor();
  await a.page.keyboard.press('Escape');
  assert.equal(await own.getByRole('button').textContent(), 'Yeniden ekle', 'the own pack can be added again');

  const card = b.page.locator('.pack-card').last();
  await card.waitFor();
  assert.equal(await card.locator('.pack-count').textContent(), 'Sticker pack · 3 stickers');
  await card.getByRole('button', { name: 'Add', exact: true }).click();
  await card.getByRole('button', { name: 'Added', exact: true }).waitFor();
  await toast(b, 'Pack "Tatil" added').waitFor();
  await shot(b, '04-pack-installed');
  const lib = await api(b, 'stickerLib');
  assert.deepEqual(lib.packs.map((p) => [p.name, p.items.length]), [['Kaydedilenler', 1], ['Tatil', 3]]);
});

test('GIFs are searched on this computer alone, by name and tag', async () => {
  await openPicker(a, 'GIF');
  assert.equal(await picker(a).locator('.panel-empty').first().textContent(), "Henüz GIF'in yok. Bilgisayarından ekleyebilir ya da sohbette gelen bir GIF'e sağ tıklayıp “GIF'lerime kaydet” diyebilirsin.");
  const asked = a.host.nextAsked();
  await picker(a).getByRole('button', { name: 'GIF ekle', exact: true }).click();
  assert.deepEqual(await asked, { kind: 'open_many', title: 'GIF seç', filters: [{ name: 'GIF', extensions: ['gif'] }], name: '' });
  await a.host.answerDialog({ paths: [onDisk('kedi.gif', gif(64, 48, [200, 60, 120])), onDisk('kopek.gif', gif(48, 48, [60, 120, 200]))] });
  await picker(a).locator('.panel-head').filter({ hasText: "GIF'lerim" }).waitFor();
  await picturesShown(a);

  await picker(a).getByTitle('kopek', { exact: true }).click({ button: 'right' });
  await a.page.getByRole('menuitem', { name: 'Adını / etiketini değiştir…', exact: true }).click();
  const tags = a.page.locator('.text-prompt input');
  await tags.fill('köpek dans komik');
  await tags.press('Enter');
  await picker(a).getByTitle('köpek dans komik', { exact: true }).waitFor();

  // The search asks the back end nothing, let alone anyone outside.
  const before = a.commands.length;
  assert.ok(before > 0, 'the page is heard');
  await picker(a).locator('.gif-search').fill('DANS');
  await picker(a).locator('.panel-head').filter({ hasText: 'Sonuçlar' }).waitFor();
  assert.deepEqual(await picker(a).locator('.sticker-cell').evaluateAll((cells) => cells.map((c) => c.title)), ['köpek dans komik']);
  assert.deepEqual(a.commands.slice(before), []);
  await shot(a, '05-gif-search');
  await picker(a).locator('.gif-search').fill('yok');
  await picker(a).locator('.panel-empty').filter({ hasText: 'Eşleşen GIF yok.' }).waitFor();
  await a.page.keyboard.press('Escape');
});

test('a built-in sticker reaches B, and the set names its licence', async () => {
  await openPicker(a, 'Çıkartma');
  const head = picker(a).locator('.panel-head').filter({ hasText: 'Hareketli emojiler · 83' });
  await scrolledTo(a, head);
  assert.equal(await head.locator('.panel-note').getAttribute('title'), 'Noto Color Emoji · SIL Open Font License 1.1');
  await picker(a).locator('.sticker-cell.builtin img[alt="😂"]').click();
  await picker(a).waitFor({ state: 'detached' });
  await b.page.waitForFunction(() => document.querySelectorAll('.bubble.sticker .sticker-box img').length >= 2);
  await b.page.waitForFunction(() => [...document.querySelectorAll('.bubble.sticker .sticker-box img')].at(-1).naturalWidth === 136);
  await shot(b, '06-builtin-on-B');
  const lib = await api(a, 'stickerLib');
  assert.ok(lib.builtin.some(([key]) => key === '1f602'), 'kept in the library for the next send');
  assert.ok(lib.recents.includes(lib.builtin.find(([key]) => key === '1f602')[1]));
});
