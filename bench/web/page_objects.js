// What a page still holds, after a garbage collection, over the devtools
// protocol: its JS heap, DOM counters and the live objects of the kinds a
// call makes (connections, streams, tracks, audio contexts, media elements),
// and a heap snapshot's sizes by constructor. Shared by the call benchmarks,
// to name what a call left behind.

const KINDS = ['RTCPeerConnection', 'MediaStream', 'MediaStreamTrack', 'AudioContext', 'AudioWorkletNode', 'HTMLVideoElement', 'HTMLAudioElement', 'HTMLCanvasElement'];

/** `send(method, params)` of one devtools session -> {heapMb, nodes, listeners, counts: {kind: n}}. */
export async function pageObjects(send) {
  await send('HeapProfiler.enable');
  await send('HeapProfiler.collectGarbage');
  const counts = {};
  for (const kind of KINDS) {
    const { result } = await send('Runtime.evaluate', { expression: `globalThis.${kind}?.prototype ?? null` });
    if (!result.objectId) continue;
    const { objects } = await send('Runtime.queryObjects', { prototypeObjectId: result.objectId });
    const { result: length } = await send('Runtime.callFunctionOn', {
      objectId: objects.objectId,
      functionDeclaration: 'function () { return this.length; }',
      returnByValue: true,
    });
    counts[kind] = length.value;
    await send('Runtime.releaseObjectGroup', { objectGroup: '' }).catch(() => {});
  }
  const { usedSize } = await send('Runtime.getHeapUsage');
  const dom = await send('Memory.getDOMCounters');
  return { heapMb: usedSize / 1048576, nodes: dom.nodes, listeners: dom.jsEventListeners, counts };
}

/** A playwright page's `pageObjects`. */
export async function playwrightObjects(page) {
  const session = await page.context().newCDPSession(page);
  try {
    return await pageObjects((method, params) => session.send(method, params));
  } finally {
    await session.detach().catch(() => {});
  }
}

/** One line of `pageObjects`' figures. */
export function objectsLine({ heapMb, nodes, listeners, counts }) {
  const kinds = Object.entries(counts)
    .map(([kind, n]) => `${kind} ${n}`)
    .join(', ');
  return `JS heap ${heapMb.toFixed(1)} MB, ${nodes} nodes, ${listeners} listeners; ${kinds}`;
}

/**
 * A heap snapshot of the page (after a garbage collection), summed by what
 * its nodes are: `{ "<type> <name>": { count, bytes } }` of their own sizes.
 * `on(event, handler)` subscribes to the session's events.
 */
export async function heapByKind(send, on) {
  await send('HeapProfiler.enable');
  await send('HeapProfiler.collectGarbage');
  const chunks = [];
  const stop = on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
  try {
    await send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  } finally {
    stop();
  }
  const { snapshot, nodes, strings } = JSON.parse(chunks.join(''));
  const fields = snapshot.meta.node_fields;
  const types = snapshot.meta.node_types[fields.indexOf('type')];
  const [typeAt, nameAt, sizeAt] = ['type', 'name', 'self_size'].map((f) => fields.indexOf(f));
  const kinds = {};
  for (let i = 0; i < nodes.length; i += fields.length) {
    const type = types[nodes[i + typeAt]];
    // Strings and code by their type alone: their names are their contents.
    const key = ['object', 'native', 'closure', 'regexp'].includes(type) ? `${type} ${strings[nodes[i + nameAt]].slice(0, 60)}` : type;
    const kind = (kinds[key] ??= { count: 0, bytes: 0 });
    kind.count++;
    kind.bytes += nodes[i + sizeAt];
  }
  return kinds;
}

/** The `top` kinds that grew most in bytes from `before` to `after`, one line each. */
export function heapGrowthLines(before, after, top = 12) {
  const grew = Object.entries(after)
    .map(([key, { count, bytes }]) => ({ key, count: count - (before[key]?.count ?? 0), bytes: bytes - (before[key]?.bytes ?? 0) }))
    .sort((x, y) => y.bytes - x.bytes)
    .slice(0, top);
  const total = (kinds) => Object.values(kinds).reduce((sum, k) => sum + k.bytes, 0);
  return [
    `snapshot ${(total(before) / 1048576).toFixed(1)} -> ${(total(after) / 1048576).toFixed(1)} MB; grew most:`,
    ...grew.map((g) => `  ${(g.bytes / 1024).toFixed(0).padStart(7)} KB ${String(g.count).padStart(7)} × ${g.key}`),
  ];
}
