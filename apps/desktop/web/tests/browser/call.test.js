// Calls between two people, each on a `lumbrio-headless` of their own with a
// page in Chromium (fake camera and microphone), over one test server whose
// "ice_servers" names a coturn on 127.0.0.1: with the IP hidden (the default)
// every call is relayed over loopback. One video call that connects, then
// the calls that do not: declined, refused by the callee's rule, no relay,
// no answer, the callee offline.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callButton, callPerson, callShots, control, inboundCounts, inCallTold, openChat, startCallRig, status } from './call_rig.js';
import { within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'calls');
const CALL_MS = 30_000;
const RING_MS = 45_000;

let rig;
let server;
let hosts;
let browser;
let a;
let b;

const person = (host, name) => callPerson(browser, server, host, name);
const shot = (stage, ...people) => callShots(SHOTS, stage, ...people);
const history = (who) => who.page.evaluate(() => window.lumbrioTest.api.callHistory());
const noCall = (who) => who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  rig = await startCallRig(2);
  ({ server, hosts, browser } = rig);
  // The ring time-out is run on the pages' clocks; everything else flows as it comes.
  await browser.context.clock.install();
  a = await person(hosts[0], 'Deniz');
  b = await person(hosts[1], 'Robin');
  await openChat(a, b);
  await openChat(b, a);
  // Whether B's window showed any call since the last reset.
  await b.page.evaluate(() => {
    window.callTest.shown = false;
    window.lumbrioTest.callStore.subscribe((state) => {
      if (state.call) window.callTest.shown = true;
    });
  });
});

after(() => rig?.stop());

test('A calls by video, B answers, and media flow both ways over the relay', async () => {
  await callButton(a, 'Görüntülü arama').click();
  await status(a).filter({ hasText: 'Çalıyor…' }).waitFor({ timeout: CALL_MS });
  await status(b).filter({ hasText: 'Gelen görüntülü arama' }).waitFor({ timeout: CALL_MS });
  await shot('01-ringing', a, b);

  await control(b, 'Görüntülü yanıtla').click();
  for (const who of [a, b]) await status(who).filter({ hasText: /^\d+:\d\d$/ }).waitFor({ timeout: CALL_MS });
  for (const who of [a, b]) await inCallTold(who, true);
  // Video starts after sound (a key frame first): both begin before the two reads.
  await within(
    (async () => {
      while ((await Promise.all([a, b].map(inboundCounts))).some((c) => !c.frames || !c.packets)) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    })(),
    'media on both sides',
    CALL_MS,
  );
  const first = await Promise.all([a, b].map(inboundCounts));
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const second = await Promise.all([a, b].map(inboundCounts));
  for (const i of [0, 1]) {
    assert.ok(second[i].packets > first[i].packets, `audio packets rise on ${[a, b][i].name}: ${JSON.stringify([first[i], second[i]])}`);
    assert.ok(second[i].frames > first[i].frames, `video frames rise on ${[a, b][i].name}: ${JSON.stringify([first[i], second[i]])}`);
  }
  const quality = a.page.locator('.call-screen .call-quality');
  await quality.waitFor({ timeout: CALL_MS });
  assert.match(await quality.getAttribute('title'), / · aktarıcı üzerinden \(IP gizli\)$/);
  await b.page.locator('.call-screen video.call-remote').waitFor();
  await shot('02-active', a, b);
});

test('A shares the screen once it said yes in the native box, and B is told', async () => {
  const asked = a.host.nextAsked();
  await control(a, 'Ekranını paylaş').click();
  assert.deepEqual(await asked, { kind: 'confirm', title: 'Ekranını paylaş', text: 'Ekranının tamamı görüşmedeki herkese gösterilir.', ok: 'Paylaş' });
  await shot('03-share-question', a);
  await a.host.answerDialog({ ok: true });
  await control(a, 'Ekran paylaşımını durdur').waitFor({ timeout: CALL_MS });
  await b.page.waitForFunction(() => window.lumbrioTest.callStore.get().call?.peers[0]?.screen === true, null, { timeout: CALL_MS });
  await shot('04-sharing', a, b);
  await control(a, 'Ekran paylaşımını durdur').click();
  await b.page.waitForFunction(() => window.lumbrioTest.callStore.get().call?.peers[0]?.screen === false, null, { timeout: CALL_MS });
});

test('A mutes, B is told; A hangs up and both keep the call in their chat and log', async () => {
  await control(a, 'Sessize al').click();
  await b.page.locator('.call-notice').filter({ hasText: 'Deniz mikrofonunu kapattı' }).waitFor({ timeout: CALL_MS });
  await shot('05-muted', a, b);

  await control(a, 'Kapat').click();
  const ended = Date.now();
  for (const who of [a, b]) await status(who).filter({ hasText: /^Arama sona erdi · \d+:\d\d$/ }).waitFor({ timeout: CALL_MS });
  await shot('06-ended', a, b);
  await Promise.all([a, b].map(noCall));
  assert.ok(Date.now() - ended >= 1500, 'the end note stays about 1800 ms');
  for (const who of [a, b]) await inCallTold(who, false);

  for (const [who, out, line] of [
    [a, true, /^Giden görüntülü arama · \d+:\d\d$/],
    [b, false, /^Gelen görüntülü arama · \d+:\d\d$/],
  ]) {
    const [last] = await history(who);
    assert.equal(last.outcome, 'answered', who.name);
    assert.equal(last.out, out, who.name);
    assert.equal(last.video, true, who.name);
    assert.ok(last.durationMs > 0, `${who.name}: ${last.durationMs}`);
    await who.page.locator('.call-line .call-text').filter({ hasText: line }).waitFor({ timeout: CALL_MS });
  }
  await shot('07-logged', a, b);
});

const CASES = [
  {
    stage: '08-declined',
    proves: 'B declines: A reads "Arama reddedildi", both log it',
    async run() {
      await status(b).filter({ hasText: 'Gelen sesli arama' }).waitFor({ timeout: CALL_MS });
      await control(b, 'Reddet').click();
    },
    noteA: 'Arama reddedildi',
    outcomes: ['rejected', 'declined'],
  },
  {
    stage: '09-privacy',
    proves: 'B lets nobody call: A reads the privacy text, B sees nothing',
    async before() {
      await setCallRule(b, 'nobody');
    },
    noteA: 'Bu kişinin gizlilik ayarı aramana izin vermiyor',
    outcomes: ['unanswered', null],
    async after() {
      await setCallRule(b, 'everyone');
    },
  },
  {
    stage: '10-no-relay',
    proves: 'no relay while the IP is hidden: no connection is attempted',
    async before() {
      await server.command('relay off');
    },
    noteA: 'IP gizleme açık ama sunucuda aktarıcı yok',
    connections: 0,
    outcomes: ['unanswered', null],
    async after() {
      await server.command('relay on');
    },
  },
  {
    stage: '11-no-answer',
    proves: 'B does not answer: after 45 s A reads "Yanıt yok" and B "Cevapsız arama"',
    async run() {
      await status(b).filter({ hasText: 'Gelen sesli arama' }).waitFor({ timeout: CALL_MS });
      await browser.context.clock.fastForward(RING_MS);
      await status(b).filter({ hasText: 'Cevapsız arama' }).waitFor({ timeout: CALL_MS });
    },
    noteA: 'Yanıt yok',
    outcomes: ['unanswered', 'missed'],
  },
  {
    stage: '12-offline',
    proves: 'B is offline: the offer reaches no device and A reads that B cannot be reached',
    async before() {
      await b.page.close();
      await b.host.stop();
      hosts[1] = null;
    },
    noteA: 'Ulaşılamıyor — kişi çevrimdışı',
    outcomes: ['unanswered', null],
    offline: true,
  },
];

async function placeUnanswered(c) {
  const counts = await Promise.all([a, ...(c.offline ? [] : [b])].map((who) => history(who).then((h) => h.length)));
  const made = await a.page.evaluate(() => window.callTest.connections.length);
  if (!c.offline) await b.page.evaluate(() => (window.callTest.shown = false));
  await callButton(a, 'Sesli arama').click();
  await c.run?.();
  await status(a).filter({ hasText: c.noteA }).waitFor({ timeout: CALL_MS });
  if (!c.offline && c.outcomes[1] === null) assert.equal(await b.page.evaluate(() => window.callTest.shown), false, 'B saw no call');
  await shot(c.stage, a, ...(c.offline ? [] : [b]));
  if (c.connections === 0) assert.equal(await a.page.evaluate(() => window.callTest.connections.length), made);
  await noCall(a);
  const people = c.offline ? [a] : [a, b];
  for (const [i, who] of people.entries()) {
    const log = await within(
      (async () => {
        for (;;) {
          const list = await history(who);
          if (c.outcomes[i] === null || list.length > counts[i]) return list;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      })(),
      `${who.name}'s call log`,
    );
    if (c.outcomes[i] === null) assert.equal(log.length, counts[i], `${who.name} logs nothing`);
    else assert.equal(log[0].outcome, c.outcomes[i], who.name);
  }
  if (!c.offline) await noCall(b);
}

async function setCallRule(who, rule) {
  await who.page.evaluate(async (w) => {
    const { settingsStore } = window.lumbrioTest;
    const privacy = settingsStore.get().s.privacy;
    await settingsStore.update({ privacy: { ...privacy, calls: { ...privacy.calls, who: w } } });
  }, rule);
}

test('calls that do not connect, each with its note and its log', async (t) => {
  for (const c of CASES) {
    await t.test(c.proves, async () => {
      await c.before?.();
      try {
        await placeUnanswered(c);
      } finally {
        await c.after?.();
      }
    });
  }
});
