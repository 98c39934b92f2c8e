// What call tests stand on besides the harness: Debian's coturn on
// 127.0.0.1 with long-term credentials (relayed ports on 127.0.0.1 too), the
// test server answering "ice_servers" with it, pages that record their peer
// connections, and a network namespace of the test's own for calls that may
// use the machine's addresses. No call traffic leaves loopback or that namespace.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createSocket } from 'node:dgram';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import { recordCommands, startBrowser, startHost, startTestServer, within } from './harness.js';

const USER = 'lumbrio';
const CREDENTIAL = 'cagri-sifresi';

/** A port free for both UDP and TCP on 127.0.0.1 right now. */
async function freePort() {
  for (;;) {
    const port = await new Promise((resolve, reject) => {
      const server = createServer().listen(0, '127.0.0.1', () => {
        const { port: taken } = server.address();
        server.close(() => resolve(taken));
      });
      server.on('error', reject);
    });
    const free = await new Promise((resolve) => {
      const socket = createSocket('udp4');
      socket.once('error', () => resolve(false));
      socket.bind(port, '127.0.0.1', () => socket.close(() => resolve(true)));
    });
    if (free) return port;
  }
}

/** Starts coturn on 127.0.0.1; resolves with its `urls`, `username`, `credential` and `stop()`. */
export async function startRelay() {
  const dir = mkdtempSync(join(tmpdir(), 'lumbrio-turn-'));
  const port = await freePort();
  const child = spawn(
    process.env.LUMBRIO_TURNSERVER || '/usr/bin/turnserver',
    [
      '-n',
      '--listening-ip=127.0.0.1',
      '--relay-ip=127.0.0.1',
      `--listening-port=${port}`,
      '--allow-loopback-peers',
      '--lt-cred-mech',
      `--user=${USER}:${CREDENTIAL}`,
      '--realm=lumbrio.test',
      '--no-tls',
      '--no-dtls',
      '--no-cli',
      '--no-tcp-relay',
      '--no-multicast-peers',
      `--db=${join(dir, 'turndb')}`,
      `--pidfile=${join(dir, 'pid')}`,
      '--log-file=stdout',
      '--simple-log',
      '--no-software-attribute',
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const lines = createInterface({ input: child.stdout });
  const ready = new Promise((resolve, reject) => {
    lines.on('line', (line) => line.includes('Total General servers') && resolve());
    exited.then((code) => reject(new Error(`turnserver exited with ${code} before it listened`)));
  });
  child.stderr.resume();
  try {
    await within(ready, 'turnserver start');
  } catch (error) {
    child.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  return {
    url: `turn:127.0.0.1:${port}`,
    username: USER,
    credential: CREDENTIAL,
    /** The test server's options that make "ice_servers" answer this relay. */
    serverArgs: ['--turn', `turn:127.0.0.1:${port}`, '--turn-user', USER, '--turn-credential', CREDENTIAL],
    async stop() {
      lines.close();
      child.kill('SIGTERM');
      await within(exited, 'turnserver exit').catch(() => child.kill('SIGKILL'));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * What a call test stands on: the relay, a test server answering
 * "ice_servers" with it, `count` hosts (host i started with `hostArgs[i]`)
 * and a browser with fake devices; `stop()` ends them all (a host a test
 * stopped itself may be set to null).
 */
export async function startCallRig(count, { hostArgs = [] } = {}) {
  const relay = await startRelay();
  const server = await startTestServer({ args: relay.serverArgs });
  const hosts = await Promise.all(Array.from({ length: count }, (_, i) => startHost({ args: hostArgs[i] ?? [] })));
  const browser = await startBrowser({ media: true });
  return {
    relay,
    server,
    hosts,
    browser,
    stop: () => stopCallRig({ browser, hosts, server, relay }),
  };
}

/**
 * Run in a page before its scripts: every peer connection it makes is kept in
 * `window.callTest.connections`, with the times (`made`, `connectedAt`) it was made and first connected.
 */
export function recordConnections() {
  const made = [];
  window.callTest = { connections: made };
  const Real = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Real {
    constructor(...args) {
      super(...args);
      this.made = Date.now();
      this.addEventListener('connectionstatechange', () => {
        if (this.connectionState === 'connected') this.connectedAt ??= Date.now();
      });
      made.push(this);
    }
  };
}

/** Inbound audio packets and decoded video frames of `who`'s open connections, summed. */
export async function inboundCounts(who) {
  return who.page.evaluate(async () => {
    let packets = 0;
    let frames = 0;
    for (const pc of window.callTest.connections.filter((c) => c.connectionState === 'connected')) {
      for (const entry of (await pc.getStats()).values()) {
        if (entry.type !== 'inbound-rtp') continue;
        if (entry.kind === 'audio') packets += entry.packetsReceived ?? 0;
        if (entry.kind === 'video') frames += entry.framesDecoded ?? 0;
      }
    }
    return { packets, frames };
  });
}

// Addresses of the test's own namespace: a documentation range, never routed anywhere.
const VETH = [
  ['lbcall0', '198.51.100.1/24'],
  ['lbcall1', '198.51.100.2/24'],
];

/** Whether this process may make a user and network namespace of its own. */
export function namespacesWork() {
  const probe = spawnSync('unshare', ['-rn', 'ip', 'link', 'add', 'p0', 'type', 'veth', 'peer', 'name', 'p1'], { stdio: 'ignore' });
  return probe.status === 0;
}

/**
 * Runs `script` with node (as a test file unless `nodeArgs` says otherwise) in
 * a new network namespace holding loopback and one veth pair; resolves with its exit code,
 * or null when `limitMs` (if given) passed first, after killing the whole run.
 */
export function runInNamespace(script, env = {}, nodeArgs = ['--test-reporter=dot'], { limitMs = 0 } = {}) {
  const setup = [
    'set -e',
    'ip link set lo up',
    `ip link add ${VETH[0][0]} type veth peer name ${VETH[1][0]}`,
    ...VETH.flatMap(([name, address]) => [`ip addr add ${address} dev ${name}`, `ip link set ${name} up`]),
    'exec "$0" "$@"',
  ].join('\n');
  // Its own test run, not a part of this one's (which would skip it).
  const { NODE_TEST_CONTEXT: _, ...inherited } = process.env;
  const child = spawn('unshare', ['-rn', 'sh', '-c', setup, process.execPath, ...nodeArgs, script], {
    stdio: 'inherit',
    env: { ...inherited, ...env },
    // Its own process group, so that a run past its limit goes with all it started.
    detached: limitMs > 0,
  });
  return new Promise((resolve) => {
    const timer = limitMs > 0 ? setTimeout(() => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // already gone
      }
      resolve(null);
    }, limitMs) : null;
    child.once('exit', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

const INSIDE = 'LUMBRIO_CALL_NAMESPACE';
const NAMESPACE_RUN_MS = 200_000;

/**
 * For a test file whose calls may use every address the machine has: outside,
 * one test `title` that runs the file `url` again inside a namespace of its
 * own (skipped, saying why, where none can be made) and false; inside, true:
 * the file then defines its tests.
 */
export function insideOwnNamespace(url, title) {
  if (process.env[INSIDE]) return true;
  test(title, async (t) => {
    if (!namespacesWork()) {
      t.skip('no network namespace can be made here (unshare -rn with a veth pair failed): not tested');
      return;
    }
    // A run takes well under a minute; one that stopped dead (a browser
    // start in a new namespace has once hung with nothing printed) is killed
    // and made once more, so that only a hang twice fails the file.
    const run = () => runInNamespace(fileURLToPath(url), { [INSIDE]: '1' }, undefined, { limitMs: NAMESPACE_RUN_MS });
    let code = await run();
    if (code === null) {
      t.diagnostic(`the run in its namespace passed ${NAMESPACE_RUN_MS / 1000} s without ending: killed, run once more`);
      code = await run();
    }
    assert.equal(code, 0);
  });
  return false;
}

/**
 * A person: a page on `host` that records its connections, registered at
 * `server` as `name`, in Turkish: {page, name, id, host, commands} (`recordCommands`).
 */
export async function callPerson(browser, server, host, name) {
  const page = await browser.newPage();
  await page.addInitScript(recordConnections);
  const commands = recordCommands(page);
  await page.setViewportSize({ width: 1000, height: 680 });
  await page.goto(host.url);
  await page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate(([n, address]) => window.lumbrioTest.api.register(n, address), [name, server.address]);
  await page.reload();
  await page.locator('.shell').waitFor();
  const app = await page.evaluate(() => window.lumbrioTest.api.appState());
  return { page, name, id: app.userId, host, commands };
}

/** Waits until the last `set_in_call` `who`'s page sent says `on`. */
export async function inCallTold(who, on) {
  const last = () => who.commands.filter((c) => c.cmd === 'set_in_call').at(-1)?.args?.on;
  await within(
    (async () => {
      while (last() !== on) await new Promise((resolve) => setTimeout(resolve, 100));
    })(),
    `${who.name} tells the back end in_call ${on}`,
  );
}

/** Ends what a call test started (any part may be missing after a failed start). */
export async function stopCallRig({ browser, hosts, server, relay }) {
  await browser?.close();
  await Promise.all((hosts ?? []).map((host) => host?.stop()));
  await server?.stop();
  await relay?.stop();
}

/**
 * The kamera window's page of `who`'s host, as its window would show it once
 * the shell made that window (the host runs with `--call-window`).
 */
export async function openCallWindow(browser, who) {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 900, height: 620 });
  await page.goto(who.host.url + '#kamera');
  await page.locator('.camera-window').waitFor();
  return page;
}

/**
 * Inside a test's own namespace: one test server, a host each for Deniz (A,
 * started with `argsA`) and Robin (B), one browser with fake media, both
 * people with the IP not hidden (calls run host to host) and their chat open.
 */
export async function startDirectPair({ argsA = [] } = {}) {
  const pair = { server: await startTestServer(), hosts: [] };
  pair.stop = () => stopCallRig(pair);
  pair.hosts = await Promise.all([startHost({ args: argsA }), startHost()]);
  pair.browser = await startBrowser({ media: true });
  pair.a = await callPerson(pair.browser, pair.server, pair.hosts[0], 'Deniz');
  pair.b = await callPerson(pair.browser, pair.server, pair.hosts[1], 'Robin');
  for (const who of [pair.a, pair.b]) await who.page.evaluate(() => window.lumbrioTest.settingsStore.update({ hideIp: false }));
  await openChat(pair.a, pair.b);
  await openChat(pair.b, pair.a);
  return pair;
}

/** `who` opens the chat with `other`. */
export async function openChat(who, other) {
  await who.page.evaluate(async (id) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.openConversation(id, null));
    await mainStore.open(id);
  }, other.id);
  await who.page.locator('.pane-header').waitFor();
}

/** One screenshot per person of `stage`, named call-{stage}-{name}.png in `dir`. */
export async function callShots(dir, stage, ...people) {
  for (const who of people) {
    await who.page.screenshot({ path: join(dir, `call-${stage}-${who.name.toLowerCase()}.png`), animations: 'disabled' });
  }
}

export const status = (who) => who.page.locator('.call-screen .call-status');
export const control = (who, title) => who.page.locator(`.call-screen button[title="${title}"]`);
export const callButton = (who, title) => who.page.locator(`.pane-header button[title="${title}"]`);
