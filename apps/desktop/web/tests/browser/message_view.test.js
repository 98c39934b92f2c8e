// The message view and the composer between two hosts on one test server, A
// (Deniz) in Turkish and B (Robin) in English: a pasted screenshot opens the
// media composer, a received video is saved where B chooses and plays in its
// row, a page that fails to come offers a retry in place, an edit that fails
// keeps its text, and a full group of 64 offers no one to add.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openChat, sendFromMediaComposer, startTwoPeople } from './harness.js';
import { png } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'message-view');

let pair;
let a;
let b;

const shot = (who, stage) => who.page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const composer = (who) => who.page.locator('textarea.composer-field');
const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();
const list = (who) => who.page.locator('.message-list');

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  pair = await startTwoPeople();
  ({ a, b } = pair);
  await openChat(a, b);
  await openChat(b, a);
});

after(() => pair?.stop());

/** A second of a drawn, moving picture recorded by the engine itself: a real WebM. */
function recordWebm(page) {
  return page.evaluate(async () => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 160, height: 120 });
    const g = canvas.getContext('2d');
    const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm;codecs=vp8' });
    const parts = [];
    recorder.ondataavailable = (event) => parts.push(event.data);
    const stopped = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start();
    for (let frame = 0; frame < 25; frame++) {
      g.fillStyle = `hsl(${frame * 14}, 70%, 50%)`;
      g.fillRect(0, 0, 160, 120);
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    recorder.stop();
    await stopped;
    return [...new Uint8Array(await new Blob(parts).arrayBuffer())];
  });
}

test('a screenshot pasted into the composer opens the media composer', async () => {
  await composer(a).focus();
  await a.page.evaluate((bytes) => {
    const clipboard = new DataTransfer();
    clipboard.items.add(new File([new Uint8Array(bytes)], 'image.png', { type: 'image/png' }));
    const paste = new ClipboardEvent('paste', { clipboardData: clipboard, bubbles: true, cancelable: true });
    document.querySelector('textarea.composer-field').dispatchEvent(paste);
  }, [...png(64, 40, [30, 140, 90])]);
  const media = a.page.locator('.media-composer');
  await media.waitFor();
  await media.locator('.spinner').waitFor({ state: 'detached' });
  assert.match(await media.locator('.mc-thumb-pick').first().getAttribute('title'), /^ekran-goruntusu-\d+\.png$/);
  assert.equal(await composer(a).inputValue(), '', 'nothing of the paste goes into the field');
  await shot(a, '01-paste-screenshot-opens-composer');
  await sendFromMediaComposer(a);
  await b.page.locator('.att-picture').first().waitFor();
});

test('B saves a received video where B chooses, and it plays in its row with controls', async () => {
  const bytes = Buffer.from(await recordWebm(a.page));
  await a.host.drop([pair.onDisk('film.webm', bytes)]);
  await sendFromMediaComposer(a);

  const card = b.page.locator('.message-list [data-id]').filter({ hasText: 'film.webm' }).last();
  await card.waitFor();
  // Once downloaded the row draws the player, no longer the card with the name.
  const row = b.page.locator(`.message-list [data-id="${await card.getAttribute('data-id')}"]`);
  await row.getByRole('button', { name: 'Download', exact: true }).click();
  const player = row.locator('video.att-video');
  await player.waitFor();

  await row.locator('.bubble').click({ button: 'right' });
  const save = b.page.getByRole('menuitem', { name: 'Save as', exact: true });
  await save.waitFor();
  await shot(b, '02-save-as-received-video');
  const asked = b.host.nextAsked();
  await save.click();
  assert.deepEqual(await asked, { kind: 'save', title: 'Save as', filters: [], name: 'film.webm' });
  const dest = join(pair.disk, 'kaydedilen.webm');
  await b.host.answerDialog({ paths: [dest] });
  await b.page.locator('.toast').filter({ hasText: 'Saved' }).waitFor();
  assert.ok(readFileSync(dest).equals(bytes), 'the saved bytes are the sent ones');

  await b.page.waitForFunction(() => document.querySelector('video.att-video')?.readyState >= 1);
  const state = await player.evaluate((v) => ({ controls: v.controls, autoplay: v.autoplay, paused: v.paused, duration: v.duration }));
  assert.deepEqual({ ...state, duration: state.duration > 0 }, { controls: true, autoplay: false, paused: true, duration: true });
  await player.evaluate((v) => {
    v.muted = true;
    return v.play();
  });
  await b.page.waitForFunction(() => document.querySelector('video.att-video').currentTime > 0);
  await player.evaluate((v) => v.pause());
  await shot(b, '03-video-player-controls');
});

test('an older page that fails offers a retry in place, and paging goes on', async () => {
  await a.page.evaluate(async (own) => {
    const { api } = window.lumbrioTest;
    for (let i = 1; i <= 130; i++) await api.sendMessage(own, `Not ${i}`, null, null, null, null);
  }, a.id);
  await a.page.evaluate((own) => window.lumbrioTest.mainStore.open(own), a.id);
  await bubble(a, 'Not 130').waitFor();
  // The next page fetch fails once, as a dropped bridge answer would.
  await a.page.evaluate(() => {
    const { api } = window.lumbrioTest;
    const messages = api.messages;
    api.messages = (...args) => {
      api.messages = messages;
      return Promise.reject('bağlantı koptu');
    };
  });
  await list(a).evaluate((el) => (el.scrollTop = 0));
  const failed = a.page.locator('.page-failed');
  await failed.waitFor();
  assert.equal(await failed.locator('span').textContent(), 'Mesajlar yüklenemedi.');
  assert.equal(await a.page.evaluate((own) => window.lumbrioTest.mainStore.get().hasMore.get(own), a.id), true, 'paging goes on');
  await shot(a, '04-page-error-retry');
  await failed.getByRole('button', { name: 'Tekrar dene', exact: true }).click();
  await failed.waitFor({ state: 'detached' });
  await a.page.waitForFunction((own) => window.lumbrioTest.mainStore.get().msgs.get(own).length >= 120, a.id);
  // The next scroll up reaches the first note.
  await list(a).evaluate((el) => (el.scrollTop = 0));
  await a.page.waitForFunction((own) => window.lumbrioTest.mainStore.get().msgs.get(own)[0]?.body === 'Not 1', a.id);
  await openChat(a, b);
});

test('an edit that fails stays in the composer with its text and reason, and the retry saves it', async () => {
  await composer(a).fill('ilk hali');
  await composer(a).press('Enter');
  await bubble(b, 'ilk hali').waitFor();
  // A's own copy must be in A's list before Arrow Up can find it.
  await bubble(a, 'ilk hali').waitFor();
  await composer(a).press('ArrowUp');
  await a.page.getByPlaceholder('Mesajı düzenle', { exact: true }).waitFor();
  assert.equal(await composer(a).inputValue(), 'ilk hali');
  await composer(a).fill('düzeltilmiş hali');
  await a.page.evaluate(() => {
    const { api } = window.lumbrioTest;
    const edit = api.editMessage;
    api.editMessage = () => {
      api.editMessage = edit;
      return Promise.reject('bağlantı koptu');
    };
  });
  await composer(a).press('Enter');
  const error = a.page.locator('.compose-bar-error');
  await error.waitFor();
  assert.equal(await composer(a).inputValue(), 'düzeltilmiş hali');
  assert.equal(await composer(a).getAttribute('placeholder'), 'Mesajı düzenle');
  await shot(a, '05-failed-edit-kept');
  await composer(a).press('Enter');
  await a.page.locator('.compose-bar').waitFor({ state: 'detached' });
  await a.page.getByPlaceholder('Mesaj yaz', { exact: true }).waitFor();
  assert.equal(await composer(a).inputValue(), '');
  await bubble(b, 'düzeltilmiş hali').waitFor();
});

test('a group of 64 offers no add row; one of 63 does', async () => {
  // Ids nobody holds fill the group; B is a real member.
  const others = Array.from({ length: 61 }, (_, i) => 'Q' + String(i).padStart(10, '0') + 'Z');
  const group = await a.page.evaluate(
    async ([peer, ids]) => {
      const { api, mainStore } = window.lumbrioTest;
      const view = await api.createGroup('Kalabalık', [peer, ...ids]);
      mainStore.onContact(view);
      await mainStore.open(view.userId);
      return view.userId;
    },
    [b.id, others],
  );
  const members = () => a.page.evaluate((g) => window.lumbrioTest.mainStore.get().convs.get(g).group.members.length, group);
  assert.equal(await members(), 63);
  await a.page.locator('.header-who').click();
  const info = a.page.locator('.dialog:not(.confirm)');
  await info.locator('.members').waitFor();
  await info.locator('.add-row').waitFor();
  await a.page.evaluate((g) => window.lumbrioTest.api.updateGroup(g, { add: ['Q9999999999Z'] }), group);
  await a.page.waitForFunction((g) => window.lumbrioTest.mainStore.get().convs.get(g).group.members.length === 64, group);
  await info.locator('.add-row').waitFor({ state: 'detached' });
  assert.equal(await info.locator('.members .settings-heading').textContent(), '64 üye');
  await shot(a, '06-no-add-member-at-64');
  await a.page.keyboard.press('Escape');
});
