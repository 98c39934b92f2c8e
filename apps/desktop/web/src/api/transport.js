// The one transport of this page, set at boot (tests set a fake one).
let current = null;
const eventSinks = new Set();
let detach = null;

export function useTransport(transport) {
  detach?.();
  current = transport;
  detach = transport.subscribe((name, payload) => eventSinks.forEach((sink) => sink(name, payload)));
}

export function transport() {
  if (!current) throw new Error('no transport');
  return current;
}

/** Back-end events reach `sink(name, payload)`. */
export function onTransportEvent(sink) {
  eventSinks.add(sink);
  return () => eventSinks.delete(sink);
}
