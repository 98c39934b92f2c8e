// A call with the IP not hidden connects directly, host to host. Such a call
// may use every address the machine has, so it runs only inside a network
// namespace this test makes itself (loopback and one veth pair of its own):
// the file starts itself again in there. Where no namespace can be made, it
// says so and skips this case alone.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { callButton, callPerson, callShots, control, inboundCounts, namespacesWork, openChat, runInNamespace, status } from './call_rig.js';
import { startBrowser, startHost, startTestServer } from './harness.js';

const INSIDE = 'LUMBRIO_CALL_NAMESPACE';
const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'calls');
const CALL_MS = 30_000;

if (!process.env[INSIDE]) {
  test('a call with the IP not hidden, in a network namespace of its own', async (t) => {
    if (!namespacesWork()) {
      t.skip('no network namespace can be made here (unshare -rn with a veth pair failed): the direct call is not tested');
      return;
    }
    assert.equal(await runInNamespace(fileURLToPath(import.meta.url), { [INSIDE]: '1' }), 0);
  });
} else {
  let server;
  let hosts;
  let browser;
  let a;
  let b;

  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    server = await startTestServer();
    hosts = await Promise.all([startHost(), startHost()]);
    browser = await startBrowser({ media: true });
    a = await callPerson(browser, server, hosts[0], 'Deniz');
    b = await callPerson(browser, server, hosts[1], 'Robin');
    for (const who of [a, b]) {
      await who.page.evaluate(() => window.lumbrioTest.settingsStore.update({ hideIp: false }));
    }
    await openChat(a, b);
    await openChat(b, a);
  });

  after(async () => {
    await browser?.close();
    await Promise.all((hosts ?? []).map((host) => host.stop()));
    await server?.stop();
  });

  test('A calls, B answers, and the call runs host to host without a relay', async () => {
    await callButton(a, 'Sesli arama').click();
    await status(b).filter({ hasText: 'Gelen sesli arama' }).waitFor({ timeout: CALL_MS });
    await control(b, 'Yanıtla').click();
    for (const who of [a, b]) await status(who).filter({ hasText: /^\d+:\d\d$/ }).waitFor({ timeout: CALL_MS });
    const quality = a.page.locator('.call-screen .call-quality');
    await quality.waitFor({ timeout: CALL_MS });
    assert.doesNotMatch(await quality.getAttribute('title'), /aktarıcı/);
    assert.equal(await a.page.evaluate(() => window.lumbrioTest.callStore.get().call.relayed), false);
    const counts = await inboundCounts(b);
    assert.ok(counts.packets > 0, JSON.stringify(counts));
    await callShots(SHOTS, '13-direct', a, b);
    await control(a, 'Kapat').click();
    await status(b).filter({ hasText: /^Arama sona erdi/ }).waitFor({ timeout: CALL_MS });
  });
}
