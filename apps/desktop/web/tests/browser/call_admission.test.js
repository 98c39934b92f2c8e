// Who gets into calls, tried as a stranger would, on three hosts over one
// test server and coturn on 127.0.0.1: Deniz (A) is the user; Robin (B) her
// contact; Sami (C) a stranger at first, whose host runs the call window. C
// floods A with offers during A's call, invites her into a group he is not
// in, is removed from a group during its call, and is added by B to B's
// one-to-one call with A; C's call window names who invites him and offers
// only the group's members to add.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callPerson, control, openCallWindow, openChat, startCallRig } from './call_rig.js';
import { within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'call_admission');
const CALL_MS = 30_000;

let rig;
let a;
let b;
let c;
let group;

const shot = async (stage, who, suffix = '') => who.page.screenshot({ path: join(SHOTS, `${stage}${suffix}.png`), animations: 'disabled' });
const accept = (who) => who.page.evaluate(() => window.lumbrioTest.callEngine.acceptCall(false));
const hangUp = (who) => who.page.evaluate(() => window.lumbrioTest.callEngine.hangUpCall());
const callOf = (who) => who.page.evaluate(() => window.lumbrioTest.callStore.get().call);
const noCall = (who) => who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });
const callsTab = (who) => who.page.locator('.sidebar-tab').filter({ hasText: 'Aramalar' });
const chatsTab = (who) => who.page.locator('.sidebar-tab').filter({ hasText: 'Sohbetler' });

/** `who` shows the chats with conversation `id` open. */
async function openConversation(who, id) {
  await chatsTab(who).click();
  await who.page.evaluate((conv) => window.lumbrioTest.mainStore.open(conv), id);
  await who.page.locator('.pane-header').waitFor();
}

/** Waits until `who` holds a call whose connected peers are exactly `users`. */
async function connectedWith(who, users) {
  await who.page.waitForFunction(
    (want) => {
      const call = window.lumbrioTest.callStore.get().call;
      const up = (call?.peers ?? []).filter((p) => p.state === 'connected').map((p) => p.user).sort();
      return call?.phase === 'active' && JSON.stringify(up) === JSON.stringify(want);
    },
    [...users].sort(),
    { timeout: CALL_MS },
  );
}

/** Inbound audio packets of each connected connection of `who`, in order. */
const packetsPerConnection = (who) =>
  who.page.evaluate(async () => {
    const counts = [];
    for (const pc of window.callTest.connections.filter((x) => x.connectionState === 'connected')) {
      let packets = 0;
      for (const entry of (await pc.getStats()).values()) if (entry.type === 'inbound-rtp' && entry.kind === 'audio') packets += entry.packetsReceived ?? 0;
      counts.push(packets);
    }
    return counts;
  });

/** Audio rises on `n` connections of `who` at once: it hears that many people. */
async function hears(who, n) {
  const first = await packetsPerConnection(who);
  await within(
    (async () => {
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, 500));
        const next = await packetsPerConnection(who);
        if (next.filter((count, i) => count > (first[i] ?? 0)).length >= n) return;
      }
    })(),
    `${who.name} hears ${n}`,
    CALL_MS,
  );
}

/** What `who`'s host was told after index `from`, by the start of its line. */
const toldSince = (who, from, start) => who.host.windows.slice(from).filter((line) => line.startsWith(start));

/** A raw call signal from `who`'s back end, as a peer's client would send it. */
const signal = (who, to, callId, body) => who.page.evaluate(([peer, id, s]) => window.lumbrioTest.api.callSignal(peer, null, id, s), [to.id, callId, body]);

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  rig = await startCallRig(3, { hostArgs: [[], [], ['--call-window']] });
  const { browser, server, hosts } = rig;
  a = await callPerson(browser, server, hosts[0], 'Deniz');
  b = await callPerson(browser, server, hosts[1], 'Robin');
  c = await callPerson(browser, server, hosts[2], 'Sami');
  // B writes to A and C, so both have B (and B both) to call and add.
  for (const to of [a, c]) {
    await b.page.evaluate(async (id) => {
      const { api } = window.lumbrioTest;
      await api.openConversation(id, null);
      await api.sendMessage(id, 'merhaba', null, null, null, null);
    }, to.id);
  }
  for (const who of [a, c]) await who.page.locator(`.chat-row`).first().waitFor({ timeout: CALL_MS });
});

after(() => rig?.stop());

test('a flood of offers during a call: one missed entry with its count, one notification, no window raised', async () => {
  await openChat(a, b);
  await a.page.locator('.pane-header button[title="Sesli arama"]').click();
  await control(b, 'Yanıtla').click();
  await connectedWith(a, [b.id]);
  const mark = a.host.windows.length;
  // Fifty offers under fresh call ids from someone A never talked to.
  await c.page.evaluate(async (to) => {
    const { api } = window.lumbrioTest;
    const offer = { s: 'offer', sdp: 'v=0\r\n', video: false };
    await Promise.all(Array.from({ length: 50 }, () => api.callSignal(to, null, crypto.randomUUID(), offer)));
  }, a.id);
  await a.page.waitForFunction(
    (from) => window.lumbrioTest.api.callHistory().then((log) => log.some((r) => r.peer === from && r.count === 50)),
    c.id,
    { timeout: CALL_MS, polling: 250 },
  );
  const log = await a.page.evaluate(() => window.lumbrioTest.api.callHistory());
  assert.deepEqual(
    log.filter((r) => r.peer === c.id).map((r) => [r.outcome, r.count]),
    [['missed', 50]],
  );
  assert.equal(toldSince(a, mark, 'notification ').length, 1);
  assert.deepEqual(toldSince(a, mark, 'show_main_window'), []);
  assert.deepEqual(toldSince(a, mark, 'attention critical'), []);
  // One line in the chat with him, and the log says how many times he tried.
  const lines = await a.page.evaluate((id) => window.lumbrioTest.api.messages(id, null, 50, null), c.id);
  assert.equal(lines.filter((m) => m.kind === 'call').length, 1);
  await control(a, 'Görüşme sürerken sohbete geç (Esc)').click();
  await callsTab(a).click();
  await a.page.locator('.call-record').filter({ hasText: 'Cevapsız (50)' }).waitFor({ timeout: CALL_MS });
  await shot('01-flood-one-missed-line', a);
  await hangUp(a);
  await noCall(a);
  await noCall(b);
});

test('an invite from someone not in the group it names: no ring, no bar', async () => {
  group = await a.page.evaluate(async (members) => {
    const { api, mainStore } = window.lumbrioTest;
    const view = await api.createGroup('Aile', members);
    mainStore.onContact(view);
    return view.userId;
  }, [b.id]);
  const room = { participants: [{ user: c.id, device: await c.page.evaluate(() => window.lumbrioTest.mainStore.get().app.deviceId) }], group, video: false };
  await signal(c, a, 'yabanci-1', { s: 'invite', video: false, room });
  await signal(c, a, 'yabanci-1', { s: 'roster', room: { ...room, participants: [...room.participants, { user: 'SAHTE0000001', device: 'x' }] }, ended: false });
  await signal(c, a, 'yabanci-2', { s: 'hangup', reason: 'hangup' });
  // What he sent has reached A by now (the server keeps a sender's order); give the page a moment.
  await a.page.waitForTimeout(1000);
  assert.equal(await callOf(a), null);
  assert.equal(await a.page.evaluate(() => window.lumbrioTest.callEngine.listOngoingCalls().length), 0);
  await callsTab(a).click();
  assert.equal(await a.page.locator('.call-ongoing').count(), 0);
  await openConversation(a, group);
  assert.equal(await a.page.locator('.group-call-bar').count(), 0);
  await shot('03-stranger-invite-no-bar', a);
});

test('a member removed during the group’s call is dropped at once by everyone', async () => {
  await a.page.evaluate(async ([id, user]) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.updateGroup(id, { add: [user] }));
  }, [group, c.id]);
  await c.page.waitForFunction((id) => window.lumbrioTest.mainStore.get().convs.get(id)?.group?.members?.length === 3, group, { timeout: CALL_MS });
  await b.page.waitForFunction((id) => window.lumbrioTest.mainStore.get().convs.get(id)?.group?.members?.length === 3, group, { timeout: CALL_MS });
  await openConversation(a, group);
  await a.page.locator('.pane-header button[title="Sesli grup görüşmesi"]').click();
  await control(b, 'Sesli katıl').click();
  await c.page.waitForFunction(() => window.lumbrioTest.callStore.get().call?.phase === 'incoming', null, { timeout: CALL_MS });
  await accept(c);
  for (const [who, others] of [
    [a, [b.id, c.id]],
    [b, [a.id, c.id]],
  ]) {
    await connectedWith(who, others);
  }
  await a.page.evaluate(async ([id, user]) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.updateGroup(id, { remove: [user] }));
  }, [group, c.id]);
  const removedAt = Date.now();
  await Promise.all([connectedWith(a, [b.id]), connectedWith(b, [a.id])]);
  assert.ok(Date.now() - removedAt < 2000, `dropped after ${Date.now() - removedAt} ms`);
  await noCall(c);
  await shot('02-removed-member-dropped', a);
  await shot('02-removed-member-dropped', b, '-b');
  await control(a, 'Ayrıl').click();
  await noCall(a);
  await noCall(b);
});

test('a one-to-one call its peer extends connects the user to the added person too', async () => {
  await openConversation(a, b.id);
  await a.page.locator('.pane-header button[title="Sesli arama"]').click();
  await control(b, 'Yanıtla').click();
  await connectedWith(b, [a.id]);
  await control(b, 'Kişi ekle').click();
  await b.page.locator(`.call-add .pick-row[data-user="${c.id}"]`).click();
  await b.page.locator('.call-add button', { hasText: 'Çağır' }).click();
  await c.page.waitForFunction(() => window.lumbrioTest.callStore.get().call?.phase === 'incoming', null, { timeout: CALL_MS });
  await accept(c);
  await connectedWith(a, [b.id, c.id]);
  await connectedWith(c, [a.id, b.id]);
  await hears(a, 2);
  await a.page.locator('.call-grid .call-tile').nth(2).waitFor();
  await shot('04-one-to-one-grows', a);
  for (const who of [a, b, c]) await hangUp(who);
  for (const who of [a, b, c]) await noCall(who);
});

test('the call window names who invites into a group’s call, and offers only its members to add', async () => {
  // A group of B and C only: A, a chat of C's, is no member of it.
  const pair = await b.page.evaluate(async (members) => {
    const { api, mainStore } = window.lumbrioTest;
    const view = await api.createGroup('Kuzenler', members);
    mainStore.onContact(view);
    return view.userId;
  }, [c.id]);
  await c.page.waitForFunction((id) => window.lumbrioTest.mainStore.get().convs.has(id), pair, { timeout: CALL_MS });
  const mark = c.host.windows.length;
  await openConversation(b, pair);
  await b.page.locator('.pane-header button[title="Sesli grup görüşmesi"]').click();
  await c.host.windowAsked('call_window_open video=false ringing=true', mark);
  const win = await openCallWindow(rig.browser, c);
  try {
    await win.locator('.cam-status').filter({ hasText: `${b.name} · sesli görüşmeye çağırıyor` }).waitFor({ timeout: CALL_MS });
    assert.equal(await win.locator('.cam-title').textContent(), 'Kuzenler');
    await win.screenshot({ path: join(SHOTS, '05-window-inviter-name.png'), animations: 'disabled' });

    await win.locator('button[title="Yanıtla"]').click();
    await connectedWith(c, [b.id]);
    await win.locator('button[title="Görüşmeye kişi ekle"]').click();
    await win.locator('.cam-add').waitFor();
    await win.locator('.cam-add').filter({ hasText: 'Eklenebilecek kimse yok' }).waitFor({ timeout: CALL_MS });
    assert.equal(await win.locator('.cam-add-list li').count(), 0);
    await win.screenshot({ path: join(SHOTS, '06-window-add-list-is-members.png'), animations: 'disabled' });
  } finally {
    await hangUp(b);
    await noCall(c);
    await win.close();
  }
});
