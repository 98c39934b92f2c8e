// A call of three people, each on a `lumbrio-headless` of their own with a
// page in Chromium (fake microphone), over one test server and coturn on
// 127.0.0.1: A picks B and C under "Yeni görüşme", both accept and every
// page holds two connections with media flowing; C leaves, finds the call
// in its calls view and joins again; when the last one leaves, the call is
// gone from the view.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callPerson, callShots, control, inboundCounts, startCallRig, status } from './call_rig.js';
import { within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'group_calls');
const CALL_MS = 30_000;

let rig;
let a;
let b;
let c;

const shot = (stage, ...people) => callShots(SHOTS, stage, ...people);
const noCall = (who) => who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });
const callsTab = (who) => who.page.locator('.sidebar-tab').filter({ hasText: 'Aramalar' });
const ongoingBar = (who) => who.page.locator('.call-ongoing').filter({ hasText: 'Görüşme sürüyor' });

/** Waits until `who` holds `n` connected peers in the call view and as many connected connections. */
async function connectedTo(who, n) {
  await who.page.waitForFunction(
    (count) => {
      const call = window.lumbrioTest.callStore.get().call;
      const up = window.callTest.connections.filter((pc) => pc.connectionState === 'connected').length;
      return call?.phase === 'active' && call.peers.filter((p) => p.state === 'connected').length === count && up === count;
    },
    n,
    { timeout: CALL_MS },
  );
}

/** Inbound audio packets rise on every page of `people`. */
async function mediaFlows(people) {
  const first = await Promise.all(people.map(inboundCounts));
  await within(
    (async () => {
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, 500));
        const next = await Promise.all(people.map(inboundCounts));
        if (next.every((count, i) => count.packets > first[i].packets)) return;
      }
    })(),
    'audio on every page',
    CALL_MS,
  );
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  rig = await startCallRig(3);
  const { browser, server, hosts } = rig;
  a = await callPerson(browser, server, hosts[0], 'Deniz');
  b = await callPerson(browser, server, hosts[1], 'Robin');
  c = await callPerson(browser, server, hosts[2], 'Sami');
  // B and C write to A first, so A has them to pick.
  for (const who of [b, c]) {
    await who.page.evaluate(async (id) => {
      const { api } = window.lumbrioTest;
      await api.openConversation(id, null);
      await api.sendMessage(id, 'merhaba', null, null, null, null);
    }, a.id);
  }
  await a.page.locator('.chat-row').nth(1).waitFor({ timeout: CALL_MS });
});

after(() => rig?.stop());

test('A calls B and C from "Yeni görüşme"; both accept and everyone hears the two others', async () => {
  await callsTab(a).click();
  await a.page.locator('.call-new').click();
  for (const who of [b, c]) await a.page.locator(`.pick-row[data-user="${who.id}"]`).click();
  await shot('01-picked', a);
  await a.page.locator('.call-pick-buttons button').filter({ hasText: 'Sesli' }).click();

  for (const who of [b, c]) await status(who).filter({ hasText: 'sesli görüşmeye çağırıyor' }).waitFor({ timeout: CALL_MS });
  await a.page.locator('.call-tile.pending').nth(1).waitFor({ timeout: CALL_MS });
  await shot('02-invited', a, b, c);

  await control(b, 'Sesli katıl').click();
  await control(c, 'Sesli katıl').click();
  for (const who of [a, b, c]) await connectedTo(who, 2);
  await mediaFlows([a, b, c]);
  await a.page.locator('.call-grid.n3 .call-tile').nth(2).waitFor();
  await shot('03-three-in-call', a, b, c);
});

test('C leaves and finds the call going on; "Katıl" brings it back to both others', async () => {
  await control(c, 'Ayrıl').click();
  await noCall(c);
  for (const who of [a, b]) await connectedTo(who, 1);
  await callsTab(c).click();
  await ongoingBar(c).waitFor({ timeout: CALL_MS });
  assert.match(await ongoingBar(c).textContent(), new RegExp(`${a.name}.*${b.name}|${b.name}.*${a.name}`));
  await shot('04-left-call-going-on', c);

  await ongoingBar(c).locator('button', { hasText: 'Katıl' }).click();
  for (const who of [a, b, c]) await connectedTo(who, 2);
  await mediaFlows([c]);
  await shot('05-rejoined', a, b, c);
});

test('once the last one has left, the call is gone from the view', async () => {
  await control(c, 'Ayrıl').click();
  await noCall(c);
  await ongoingBar(c).waitFor({ timeout: CALL_MS });
  await control(a, 'Ayrıl').click();
  await noCall(a);
  // B was left alone: its call ended, and its last word took the call off C's view.
  await noCall(b);
  await ongoingBar(c).waitFor({ state: 'detached', timeout: CALL_MS });
  assert.deepEqual(await c.page.evaluate(() => window.lumbrioTest.callStore.get().ongoing.size), 0);
  const [last] = await b.page.evaluate(() => window.lumbrioTest.api.callHistory());
  assert.equal(last.outcome, 'answered');
  await shot('06-call-over', c);
});
