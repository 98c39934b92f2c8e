// Named events for the page: those the back end sends and the page-wide ones
// screens raise for each other ("stickers-changed"), through one subscription.
import { onTransportEvent } from './transport.js';

const handlers = new Map();

function dispatch(name, payload) {
  for (const handler of handlers.get(name) ?? []) handler(payload);
}

onTransportEvent(dispatch);

/** Calls `handler(payload)` for every event `name`; resolves to the unsubscriber. */
export function onEvent(name, handler) {
  if (!handlers.has(name)) handlers.set(name, new Set());
  handlers.get(name).add(handler);
  return Promise.resolve(() => handlers.get(name)?.delete(handler));
}

/** Raises a page-wide event; the back end never sees it. */
export function emitPageEvent(name, payload = null) {
  dispatch(name, payload);
}
