// Stories and the avatar editor between two people, each on their own host
// of one test server: A (Turkish) shares a text story, B (English) watches
// it, holds it and replies; A sees who saw it, shares a photo (after a text
// file named as a video, which B's viewer passes over), deletes a story,
// shares a video and sets their own photo and a group's with the editor; B
// sees both photos.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, startTwoPeople } from './harness.js';
import { png } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'stories');
const STORY_TEXT = 'Bugün deniz çok güzel';
const REPLY = 'Looks lovely!';

let pair;
let a;
let b;

const shot = (who, stage) => who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const api = (who, call, ...args) => who.page.evaluate(([c, values]) => window.lumbrioTest.api[c](...values), [call, args]);
const toast = (who, text) => who.page.locator('.toast').filter({ hasText: text });
const ring = (who, author) => who.page.locator(`.story-strip [data-author="${author.id}"] .story-ring`);
const viewer = (who) => who.page.locator('.story-viewer');
// The width of the first story's bar.
const barFill = (who) => who.page.evaluate(() => document.querySelector('.story-viewer .story-bar-fill').style.width);
const ownStories = (who) => api(who, 'stories').then((list) => list.filter((s) => s.mine));

async function closeViewer(who) {
  await who.page.keyboard.press('Escape');
  await viewer(who).waitFor({ state: 'detached' });
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pair = await startTwoPeople();
  ({ a, b } = pair);
  // A story goes to the people one has written with.
  await openChat(a, b);
  await a.page.locator('textarea.composer-field').fill('Merhaba');
  await a.page.locator('textarea.composer-field').press('Enter');
  await b.page.locator(`.chat-row[data-conv="${a.id}"]`).waitFor();
});

after(() => pair?.stop());

test('a text story written in its dialog reaches B as an unseen ring', async () => {
  await a.page.getByRole('button', { name: 'Hikaye ekle', exact: true }).click();
  await a.page.getByRole('menuitem', { name: 'Yazı', exact: true }).click();
  const field = a.page.locator('.text-story-field');
  await field.waitFor();
  assert.ok(await field.evaluate((el) => el === document.activeElement), 'the text takes the focus');
  assert.equal(await a.page.locator('.text-story .field-note').textContent(), 'Görecekler: tüm kişilerin · 24 saat');
  const share = a.page.getByRole('button', { name: 'Paylaş', exact: true });
  assert.ok(await share.isDisabled(), 'nothing to share yet');
  await field.fill(STORY_TEXT);
  await a.page.locator('.story-swatch').nth(3).click();
  await share.click();
  await toast(a, 'Hikaye paylaşıldı').waitFor();
  await a.page.locator('.story-own .story-ring.mine').waitFor();
  const [posted] = await ownStories(a);
  assert.deepEqual([posted.kind, posted.text, posted.bg, posted.audience], ['text', STORY_TEXT, '#1fa67a', 1]);

  await ring(b, a).and(b.page.locator('.unseen')).waitFor();
  assert.equal(await b.page.locator(`.story-strip [data-author="${a.id}"] .story-label`).textContent(), a.name);
  await shot(b, '01-ring-unseen');
});

test('B watches it, holds it still and replies, which A gets as a message quoting the story', async () => {
  await ring(b, a).click();
  const text = viewer(b).locator('.story-text');
  await text.waitFor();
  assert.equal(await text.textContent(), STORY_TEXT);
  assert.equal(await text.evaluate((el) => getComputedStyle(el).backgroundColor), 'rgb(31, 166, 122)');
  await shot(b, '02-text-story');

  // Held on the picture, the bar stands still.
  await b.page.waitForFunction(() => document.querySelector('.story-viewer .story-bar-fill').style.width !== '0%');
  const media = viewer(b).locator('.story-media');
  const box = await media.boundingBox();
  await b.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await b.page.mouse.down();
  await viewer(b).locator('.story-media.paused').waitFor();
  const held = await barFill(b);
  await b.page.waitForTimeout(1000);
  assert.equal(await barFill(b), held, 'progress unchanged over 1 s');
  await shot(b, '03-held');

  // Typing a reply keeps it paused once the pointer lets go.
  const reply = viewer(b).getByPlaceholder(`Reply to ${a.name}`, { exact: true });
  await reply.fill(REPLY);
  await b.page.mouse.up();
  await viewer(b).locator('.story-media.paused').waitFor();
  await reply.press('Enter');
  await toast(b, 'Reply sent').waitFor();
  assert.equal(await reply.inputValue(), '');
  await viewer(b).locator('.story-media:not(.paused)').waitFor();
  await closeViewer(b);
  await ring(b, a).and(b.page.locator('.seen')).waitFor();

  const bubble = a.page.locator('.bubble-row').filter({ hasText: REPLY });
  await bubble.waitFor();
  assert.match(await bubble.textContent(), /Hikaye/, 'the reply quotes the story');
  await shot(a, '04-reply-on-A');
});

test('A sees that B saw the story', async () => {
  await a.page.locator('.story-own .story-cell').click();
  const seen = viewer(a).locator('.story-seen');
  await seen.filter({ hasText: '1 kişi gördü' }).waitFor();
  await seen.click();
  const panel = viewer(a).locator('.story-views');
  await panel.locator('.story-view-row').filter({ hasText: b.name }).waitFor();
  assert.match(await panel.textContent(), /1 kişiyle paylaşıldı/);
  await shot(a, '05-seen-by-1');
  await closeViewer(a);
});

test('a photo story after a text file named as a video: B passes over the one it cannot show', async () => {
  const fake = pair.onDisk('video.mp4', 'bu bir video değil, yalnızca metin\n'.repeat(20));
  const photo = pair.onDisk('gunes.png', png(640, 960, [240, 150, 40]));
  for (const path of [fake, photo]) {
    await a.page.getByRole('button', { name: 'Hikaye ekle', exact: true }).click();
    const asked = a.host.nextAsked();
    await a.page.getByRole('menuitem', { name: 'Fotoğraf veya video', exact: true }).click();
    assert.deepEqual(await asked, {
      kind: 'open_one',
      title: 'Hikaye için fotoğraf veya video seç',
      filters: [{ name: 'Fotoğraf / video', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'mp4', 'webm', 'mov'] }],
      name: '',
    });
    await a.host.answerDialog({ paths: [path] });
    await toast(a, 'Hikaye paylaşıldı').waitFor();
    await toast(a, 'Hikaye paylaşıldı').waitFor({ state: 'detached' });
  }
  assert.deepEqual((await ownStories(a)).map((s) => s.kind), ['text', 'video', 'image']);

  await ring(b, a).and(b.page.locator('.unseen')).waitFor();
  await ring(b, a).click();
  await toast(b, "This story can't be shown; moved on to the next").waitFor();
  await viewer(b).locator('img.story-picture').waitFor();
  await b.page.waitForFunction(() => document.querySelector('.story-viewer img.story-picture')?.naturalWidth === 640);
  assert.equal(await viewer(b).locator('.story-bar').count(), 3);
  await shot(b, '06-photo-story');
  await closeViewer(b);
});

test('A deletes a story after confirming, and it leaves B too', async () => {
  await a.page.locator('.story-own .story-cell').click();
  await viewer(a).locator('.story-text').waitFor();
  await viewer(a).getByRole('button', { name: 'Sil', exact: true }).click();
  const question = a.page.locator('.dialog.confirm');
  await question.filter({ hasText: 'Hikaye silinsin mi?' }).waitFor();
  await question.getByRole('button', { name: 'Sil', exact: true }).click();
  await b.page.waitForFunction(
    (author) => window.lumbrioTest.mainStore.get().stories.filter((s) => s.author === author).length === 2,
    a.id,
  );
  assert.deepEqual((await ownStories(a)).map((s) => s.kind), ['video', 'image']);
  await closeViewer(a);
});

test('a video story plays to its end on B, and the viewer goes on by itself', async () => {
  // A second of a canvas recorded by the page: its length is not in the file, so the viewer's clock is the video's.
  const webm = await a.page.evaluate(async () => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 320, height: 240 });
    const ctx = canvas.getContext('2d');
    const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm;codecs=vp8' });
    const parts = [];
    recorder.ondataavailable = (event) => parts.push(event.data);
    const stopped = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start();
    for (let i = 0; i < 25; i++) {
      ctx.fillStyle = `hsl(${i * 14} 70% 50%)`;
      ctx.fillRect(0, 0, 320, 240);
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    recorder.stop();
    await stopped;
    return [...new Uint8Array(await new Blob(parts).arrayBuffer())];
  });
  await a.page.getByRole('button', { name: 'Hikaye ekle', exact: true }).click();
  const asked = a.host.nextAsked();
  await a.page.getByRole('menuitem', { name: 'Fotoğraf veya video', exact: true }).click();
  await asked;
  await a.host.answerDialog({ paths: [pair.onDisk('renkler.webm', Buffer.from(webm))] });
  await toast(a, 'Hikaye paylaşıldı').waitFor();

  await ring(b, a).and(b.page.locator('.unseen')).waitFor();
  await ring(b, a).click();
  await viewer(b).locator('video.story-picture').waitFor();
  await b.page.waitForFunction(() => document.querySelector('.story-viewer video')?.currentTime > 0);
  await viewer(b).waitFor({ state: 'detached', timeout: 20_000 });
  await ring(b, a).and(b.page.locator('.seen')).waitFor();
});

test('A sets a rotated profile photo with the editor and B sees it', async () => {
  // Blue on the left, orange on the right: turned, blue is on top.
  const wide = pair.onDisk('yatay.png', png(1000, 500, [30, 130, 220], [240, 150, 40]));
  await a.page.keyboard.press('Control+Comma');
  await a.page.locator('.settings').waitFor();
  await a.page.locator('.settings-nav [data-section="account"]').click();
  const asked = a.host.nextAsked();
  await a.page.getByRole('button', { name: 'Fotoğraf yükle', exact: true }).click();
  assert.equal((await asked).title, 'Profil fotoğrafı seç');
  await a.host.answerDialog({ paths: [wide] });
  const editor = a.page.locator('.avatar-editor');
  await editor.locator('canvas.avatar-canvas').waitFor();
  assert.equal(await editor.locator('.dialog-title').textContent(), 'Profil fotoğrafı');
  // Dragged down and to the right: only the wide side moves.
  const canvas = await editor.locator('canvas.avatar-canvas').boundingBox();
  await a.page.mouse.move(canvas.x + 160, canvas.y + 160);
  await a.page.mouse.down();
  await a.page.mouse.move(canvas.x + 260, canvas.y + 260, { steps: 4 });
  await a.page.mouse.up();
  await editor.getByRole('button', { name: '↻ Döndür', exact: true }).click();
  await a.page.waitForFunction(() => new Promise(requestAnimationFrame).then(() => true));
  await shot(a, '07-editor-rotated');
  await editor.getByRole('button', { name: 'Kaydet', exact: true }).click();
  await toast(a, 'Profil fotoğrafı güncellendi').waitFor();
  await editor.waitFor({ state: 'detached' });
  assert.ok((await api(a, 'appState')).avatarVer, 'the own photo is stored');
  await a.page.keyboard.press('Escape');

  const avatar = b.page.locator(`.chat-row[data-conv="${a.id}"] .avatar img`);
  await avatar.waitFor({ timeout: 30_000 });
  await b.page.waitForFunction((id) => document.querySelector(`.chat-row[data-conv="${id}"] .avatar img`)?.naturalWidth === 640, a.id);
  await shot(b, '08-photo-on-B');
});

test("A sets a group's photo from its information through the editor and B sees it", async () => {
  const group = await api(a, 'createGroup', 'Kayak', [b.id]);
  const gid = group.userId;
  await b.page.locator(`.chat-row[data-conv="${gid}"]`).waitFor({ timeout: 30_000 });
  await a.page.evaluate(async (view) => {
    const { mainStore } = window.lumbrioTest;
    mainStore.onContact(view);
    await mainStore.open(view.userId);
  }, group);
  await a.page.locator('button.header-who').click();
  const asked = a.host.nextAsked();
  await a.page.locator('.group-info button.group-photo').click();
  assert.equal((await asked).title, 'Grup fotoğrafı seç');
  await a.host.answerDialog({ paths: [pair.onDisk('kayak.png', png(800, 800, [220, 40, 90]))] });
  const editor = a.page.locator('.avatar-editor');
  await editor.locator('canvas.avatar-canvas').waitFor();
  assert.equal(await editor.locator('.dialog-title').textContent(), 'Grup fotoğrafı');
  // Enter saves, wherever the focus is but on a button.
  await a.page.keyboard.press('Enter');
  await toast(a, 'Grup fotoğrafı güncellendi').waitFor();
  await editor.waitFor({ state: 'detached' });

  const avatar = b.page.locator(`.chat-row[data-conv="${gid}"] .avatar img`);
  await avatar.waitFor({ timeout: 30_000 });
  await shot(b, '09-group-photo-on-B');
});
