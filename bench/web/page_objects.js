// What a page still holds, after a garbage collection, over the devtools
// protocol: its JS heap, DOM counters and the live objects of the kinds a
// call makes (connections, streams, tracks, audio contexts, media elements).
// Shared by the call benchmarks, to name what a call left behind.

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
