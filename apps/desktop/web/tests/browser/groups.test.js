// People and groups in Chromium between two hosts on one test server, A
// (Deniz) in Turkish and B (Robin) in English, with a third person (Eda)
// driven from Node: finding someone by user name, the safety number, a group
// created, renamed and run with a moderator, ready-made channels, an invite
// link's join request, muting and blocking, the timer and a deletion, the
// rules and a pin, a ban lifted again, a join request turned down and a
// channel deleted behind the native box.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startTwoPeople, within } from './harness.js';
import { startPeer } from './peer.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'groups');

let pair;
let a;
let b;
let eda;
let edaId;
let groupId;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  [pair, eda] = await Promise.all([startTwoPeople(), startPeer()]);
  ({ a, b } = pair);
  await eda.invoke('register', { name: 'Eda', serverUrl: pair.server.address });
  edaId = (await eda.invoke('app_state')).userId;
  await b.page.evaluate(() => window.lumbrioTest.api.setUsername('robin_b'));
});

after(async () => {
  await pair?.stop();
  await eda?.stop();
});

const shot = (who, name) => who.page.screenshot({ path: join(SHOTS, `${name}-${who.name.toLowerCase()}.png`), animations: 'disabled' });
const button = (who, name) => who.page.getByRole('button', { name, exact: true });
const item = (who, name) => who.page.getByRole('menuitem', { name, exact: true });
const dialog = (who) => who.page.locator('.dialog:not(.confirm)');
const confirm = (who) => who.page.locator('.dialog.confirm');
const row = (who, id) => who.page.locator(`.chat-row[data-conv="${id}"]`);
const composer = (who) => who.page.locator('textarea.composer-field');
const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();
const store = (who, fn, arg) => who.page.waitForFunction(fn, arg, { timeout: 15_000 });
const more = (who) => who.page.locator('.pane-header .icon-button[title]').last();
const toast = (who, text) => who.page.locator('.toast').filter({ hasText: text });
const groupOf = (who) => who.page.evaluate((g) => window.lumbrioTest.mainStore.get().convs.get(g).group, groupId);

async function closeDialog(who) {
  await who.page.keyboard.press('Escape');
  await dialog(who).waitFor({ state: 'detached' });
}

async function write(who, text) {
  await composer(who).fill(text);
  await composer(who).press('Enter');
  await bubble(who, text).waitFor();
}

async function openInfo(who) {
  await who.page.locator('button.header-who').click();
  await who.page.locator('.group-info, .contact-info').waitFor();
}

test('the welcome buttons and Ctrl+N open their dialogs', async () => {
  await a.page.locator('.welcome button').filter({ hasText: 'Yeni grup' }).click();
  await dialog(a).filter({ hasText: 'Grubu oluştur' }).waitFor();
  await closeDialog(a);
  await a.page.locator('.welcome button').filter({ hasText: 'Yeni sohbet' }).click();
  await dialog(a).locator('.add-person').waitFor();
  await closeDialog(a);
  await a.page.locator('.welcome button').filter({ hasText: 'Hikaye paylaş' }).click();
  await dialog(a).filter({ hasText: 'Yazı hikayesi' }).locator('.text-story-field').waitFor();
  await closeDialog(a);
  await a.page.keyboard.press('Control+n');
  await dialog(a).locator('.add-person').waitFor();
  assert.equal(await a.page.locator('.find-me .own-id').textContent(), a.id.match(/.{1,4}/g).join('-'));
});

test('01 A finds B by user name and starts the chat from the dialog', async () => {
  const field = a.page.getByPlaceholder('@kullanici_adi, ABCD-EFGH-JKMN ya da bağlantı', { exact: true });
  await field.fill('@robin_b');
  await a.page.getByText('Kullanıcı adıyla aranacak').waitFor();
  await button(a, 'Bul').click();
  await a.page.locator('.result-card').filter({ hasText: '@robin_b' }).waitFor();
  await shot(a, '01-add-by-username');
  await button(a, 'Mesaj yaz').click();
  await dialog(a).waitFor({ state: 'detached' });
  // Opened and listed before it has a message.
  await row(a, b.id).waitFor();
  await composer(a).waitFor();
  await write(a, 'Merhaba Robin');
  await row(b, a.id).click();
  await bubble(b, 'Merhaba Robin').waitFor();
});

test('02 both see the same safety number; A marks it verified', async () => {
  const grids = [];
  for (const [who, label] of [
    [a, 'Güvenlik numarası'],
    [b, 'Safety number'],
  ]) {
    await more(who).click();
    await item(who, label).click();
    const grid = who.page.locator('.safety-grid');
    await grid.waitFor();
    grids.push(await grid.getAttribute('data-number'));
    await shot(who, '02-safety-both');
  }
  assert.match(grids[0], /^(\d{5} ){11}\d{5}$/);
  assert.equal(grids[0], grids[1]);
  await button(a, 'Doğrulandı olarak işaretle').click();
  await a.page.locator('.verified-mark').waitFor();
  await button(a, 'Doğrulamayı kaldır').waitFor();
  await shot(a, '02-safety-both-verified');
  await closeDialog(a);
  await closeDialog(b);
  await a.page.locator('.header-title .mark[title="Güvenlik numarası doğrulandı"]').waitFor();
});

test('03 A creates a group with B and Eda', async () => {
  // Eda is known to A once she has written.
  await eda.invoke('open_conversation', { userId: a.id, username: null });
  await eda.invoke('send_message', { conv: a.id, body: 'Ben Eda', replyTo: null, story: null, ch: null, x: null });
  await row(a, edaId).waitFor();
  await button(a, 'Yeni grup').click();
  await dialog(a).getByPlaceholder('Grup adı', { exact: true }).fill('Proje');
  for (const id of [b.id, edaId]) await dialog(a).locator(`.pick-row[data-user="${id}"]`).click();
  await dialog(a).getByText('3 üye').waitFor();
  await button(a, 'Grubu oluştur').click();
  await dialog(a).waitFor({ state: 'detached' });
  groupId = await a.page.evaluate(() => window.lumbrioTest.mainStore.get().active);
  assert.match(groupId, /^g_[0-9a-f]{32}$/);
  await row(b, groupId).click();
  await b.page.locator('.header-title').filter({ hasText: 'Proje' }).waitFor();
  await shot(a, '03-group-created');
  await shot(b, '03-group-created');
});

test('04 A renames the group in its information; B sees the new name', async () => {
  await openInfo(a);
  await a.page.locator('.group-info .info-name').click();
  const name = a.page.locator('.group-info .edit-field input');
  await name.fill('Proje Ekibi');
  await name.press('Enter');
  await a.page.locator('.group-info .info-name').filter({ hasText: 'Proje Ekibi' }).waitFor();
  await b.page.locator('.header-title').filter({ hasText: 'Proje Ekibi' }).waitFor();
  await shot(b, '04-renamed-on-B');
});

test('05 A makes B a moderator: B may mute Eda but has no group settings', async () => {
  await a.page.locator(`.member-row[data-user="${b.id}"]`).click();
  await item(a, 'Moderatör yap').click();
  await a.page.locator(`.member-row[data-user="${b.id}"] .admin-tag`).filter({ hasText: 'Moderatör' }).waitFor();
  await closeDialog(a);
  await store(b, ([g, me]) => window.lumbrioTest.mainStore.get().convs.get(g)?.group?.members.find((m) => m.user === me)?.admin === true, [groupId, b.id]);
  await openInfo(b);
  await b.page.locator(`.member-row[data-user="${edaId}"]`).click();
  await item(b, 'Mute for 1 hour').waitFor();
  assert.equal(await item(b, 'Grant custom rights…').count(), 0);
  await shot(b, '05-B-moderator');
  await item(b, 'Mute for 1 hour').click();
  await b.page.locator(`.member-row[data-user="${edaId}"] .tag`).filter({ hasText: 'Muted' }).waitFor();
  assert.equal(await b.page.getByText('Group settings', { exact: true }).count(), 0);
  assert.equal(await b.page.getByText('Invite link', { exact: true }).count(), 1);
  await closeDialog(b);
});

test('06 A adds the ready-made channels; B sees them over the chat', async () => {
  await openInfo(a);
  await button(a, 'Hazır kanalları ekle').click();
  await a.page.locator('.group-info .channel-row').filter({ hasText: 'Duyurular' }).waitFor();
  assert.equal(await button(a, 'Hazır kanalları ekle').count(), 0);
  await a.page.locator('.group-info .channel-row').last().scrollIntoViewIfNeeded();
  await shot(a, '06-ready-channels');
  await closeDialog(a);
  await b.page.locator('.chips.channels').filter({ hasText: 'Medya ve Fotoğraflar' }).waitFor();
  // "Yönetici Odası" is for admins only: a moderator is an admin.
  await shot(b, '06-ready-channels');
});

test('07 B leaves, pastes the invite link and A approves the request', async () => {
  await openInfo(a);
  await button(a, 'Davet bağlantısı oluştur').click();
  const link = await a.page.locator('.invite-link').textContent();
  await closeDialog(a);

  await more(b).click();
  await item(b, 'Leave group…').click();
  await confirm(b).getByRole('button', { name: 'Leave group', exact: true }).click();
  await store(a, ([g, who]) => !window.lumbrioTest.mainStore.get().convs.get(g)?.group?.members.some((m) => m.user === who), [groupId, b.id]);

  await b.page.keyboard.press('Control+n');
  await dialog(b).locator('.add-person input').fill(link);
  await dialog(b).locator('.invite-claim').filter({ hasText: 'Proje Ekibi' }).filter({ hasText: 'The request goes to Deniz' }).waitFor();
  await button(b, 'Join').click();
  await dialog(b).getByText('A request to join “Proje Ekibi” was sent.').waitFor();
  await closeDialog(b);

  await openInfo(a);
  const request = a.page.locator(`.request-row[data-user="${b.id}"]`);
  await request.waitFor();
  assert.ok((await request.textContent()).includes(b.id.match(/.{1,4}/g).join('-')), 'the requester id is shown');
  await request.scrollIntoViewIfNeeded();
  await shot(a, '07-join-request');
  await request.getByRole('button', { name: 'Onayla', exact: true }).click();
  await a.page.locator(`.member-row[data-user="${b.id}"]`).waitFor();
  await closeDialog(a);
  await store(b, (g) => window.lumbrioTest.mainStore.get().convs.get(g)?.group?.left === false, groupId);
  await shot(b, '07-join-request');
});

test('08 A mutes and blocks B from the chat list', async () => {
  await row(a, b.id).click({ button: 'right' });
  await item(a, 'Sessize al…').click();
  await confirm(a).getByRole('button', { name: '8 saat', exact: true }).click();
  await a.page.getByText('Sessize alındı').waitFor();
  await row(a, b.id).click({ button: 'right' });
  await item(a, 'Sesi aç').waitFor();
  await item(a, 'Engelle…').click();
  await confirm(a).getByRole('button', { name: 'Engelle', exact: true }).click();
  await row(a, b.id).locator('.tag').filter({ hasText: 'Engelli' }).waitFor();
  await row(a, b.id).click();
  await a.page.locator('.footer-notice').filter({ hasText: 'Bu kişiyi engelledin.' }).waitFor();
  await shot(a, '08-mute-block');
  await a.page.locator('.footer-notice').getByRole('button', { name: 'Engeli kaldır', exact: true }).click();
  await composer(a).waitFor();
});

test('09 A turns the timer on; both see the line', async () => {
  await more(a).click();
  await item(a, 'Kaybolan mesajlar…').click();
  await confirm(a).getByRole('button', { name: '1 gün', exact: true }).click();
  await a.page.locator('.system-line').filter({ hasText: 'Kaybolan mesajları açtın: 1 gün' }).waitFor();
  await row(b, a.id).click();
  await b.page.locator('.system-line').filter({ hasText: 'Deniz turned on disappearing messages: 1 day' }).waitFor();
  await shot(a, '09-timer-line-both');
  await shot(b, '09-timer-line-both');
});

test('10 A deletes a message for everyone', async () => {
  await write(a, 'Bunu sileceğim');
  await bubble(b, 'Bunu sileceğim').waitFor();
  await bubble(a, 'Bunu sileceğim').click({ button: 'right' });
  await item(a, 'Sil…').click();
  await confirm(a).getByRole('button', { name: 'Herkesten sil', exact: true }).click();
  await a.page.locator('.pane .deleted-text').filter({ hasText: 'Bu mesajı sildin' }).waitFor();
  await within(b.page.locator('.pane .deleted-text').filter({ hasText: 'This message was deleted' }).waitFor(), 'the deletion on B');
  await shot(a, '10-deleted-for-everyone');
  await shot(b, '10-deleted-for-everyone');
});

test('11 A writes the rules and pins them and a message; B sees both over the chat', async () => {
  await row(a, groupId).click();
  await openInfo(a);
  const rules = a.page.locator('.group-info .rules');
  await rules.getByRole('button', { name: 'Kural ekle', exact: true }).click();
  await rules.locator('textarea').fill('1. Saygılı ol\n2. Reklam yok');
  await rules.getByRole('button', { name: 'Kaydet', exact: true }).click();
  await toast(a, 'Kurallar kaydedildi').waitFor();
  await rules.getByRole('button', { name: 'Sohbetin üstüne sabitle', exact: true }).click();
  await rules.getByRole('button', { name: 'Sabitlemeyi kaldır', exact: true }).waitFor();
  await closeDialog(a);

  await write(a, 'Toplantı cuma 15.00');
  await bubble(a, 'Toplantı cuma 15.00').click({ button: 'right' });
  await item(a, 'Sabitle').click();
  await toast(a, 'Sabitlendi').waitFor();

  await row(b, groupId).click();
  const rulesBar = b.page.locator('.pin-bar').filter({ hasText: 'Group rules' });
  await rulesBar.filter({ hasText: '1. Saygılı ol' }).waitFor();
  const pinned = b.page.locator('.pin-bar .pin-text');
  await pinned.filter({ hasText: 'Toplantı cuma 15.00' }).waitFor();
  await shot(b, '11-rules-and-pin');
  // The bar opens the whole rules, which B may read but not change.
  await rulesBar.click();
  await b.page.locator('.group-info .rules-text').filter({ hasText: '2. Reklam yok' }).waitFor();
  assert.equal(await b.page.locator('.group-info .rules button').count(), 0);
  await closeDialog(b);

  await bubble(a, 'Toplantı cuma 15.00').click({ button: 'right' });
  await item(a, 'Sabitlemeyi kaldır').click();
  await toast(a, 'Sabitleme kaldırıldı').waitFor();
  await pinned.waitFor({ state: 'detached' });
});

test('12 A bans Eda and lifts the ban from the banned list; B sees both', async () => {
  await openInfo(a);
  await a.page.locator(`.member-row[data-user="${edaId}"]`).click();
  await item(a, 'Uzaklaştır (bağlantıyla geri dönemez)').click();
  await toast(a, 'Uzaklaştırıldı').waitFor();
  const banned = a.page.locator('.group-info .banned');
  await banned.getByRole('heading', { name: 'Uzaklaştırılanlar (1)', exact: true }).waitFor();
  await banned.locator('.pick-row').filter({ hasText: 'Eda' }).waitFor();
  assert.equal(await a.page.locator(`.member-row[data-user="${edaId}"]`).count(), 0);
  await banned.scrollIntoViewIfNeeded();
  await shot(a, '12-banned');
  await b.page.locator('.system-line').filter({ hasText: 'Deniz banned: Eda' }).waitFor();

  await banned.getByRole('button', { name: 'Kaldır', exact: true }).click();
  await banned.waitFor({ state: 'detached' });
  await b.page.locator('.system-line').filter({ hasText: 'Deniz lifted the ban on: Eda' }).waitFor();
  assert.equal(await a.page.locator(`.member-row[data-user="${edaId}"]`).count(), 0, 'lifting a ban adds nobody');
  await closeDialog(a);
});

test('13 Eda, no longer banned, asks to join by the link; A turns her down', async () => {
  await openInfo(a);
  const link = await a.page.locator('.invite-link').textContent();
  await eda.invoke('join_by_link', { link });
  const request = a.page.locator(`.request-row[data-user="${edaId}"]`);
  await request.waitFor();
  await request.getByRole('button', { name: 'Reddet', exact: true }).click();
  await request.waitFor({ state: 'detached' });
  const group = await groupOf(a);
  assert.deepEqual(group.requests, []);
  assert.ok(!group.members.some((m) => m.user === edaId), 'turned down, not added');
  await closeDialog(a);
});

test('14 A deletes a channel only after OK in the native box; B loses it', async () => {
  await openInfo(a);
  await a.page.locator('.group-info .channel-row').filter({ hasText: 'Yardım ve Destek' }).click();
  const editor = a.page.locator('.channel-editor');
  await editor.waitFor();
  const from = a.commands.length;
  for (const ok of [false, true]) {
    const asked = a.host.nextAsked();
    await editor.getByRole('button', { name: 'Sil', exact: true }).click();
    assert.deepEqual(await asked, { kind: 'confirm', title: 'Lumbrio', text: '"Yardım ve Destek" kanalı silinsin mi? (mesajlar cihazlarda kalır)' });
    await a.host.answerDialog({ ok });
  }
  await toast(a, 'Kanal silindi').waitFor();
  await editor.waitFor({ state: 'detached' });
  const sent = a.commands.slice(from).filter((c) => c.cmd === 'update_group');
  assert.equal(sent.length, 1, 'Cancel sent nothing');
  assert.deepEqual(
    sent[0].args.patch.channels.map((c) => c.name),
    ['Duyurular', 'Kurallar', 'Medya ve Fotoğraflar', 'Sesli Sohbet', 'Yönetici Odası'],
  );
  assert.equal(await a.page.locator('.group-info .channel-row').filter({ hasText: 'Yardım ve Destek' }).count(), 0);
  await closeDialog(a);
  const chips = b.page.locator('.chips.channels');
  await chips.filter({ hasNotText: 'Yardım ve Destek' }).filter({ hasText: 'Medya ve Fotoğraflar' }).waitFor();
  await shot(b, '14-channel-deleted');
});
