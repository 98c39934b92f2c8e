// Copy-on-write helpers for the stores' maps and message lists.

export const withEntry = (map, key, value) => new Map(map).set(key, value);

export function withoutEntry(map, key) {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

const byTs = (a, b) => a.ts - b.ts;

/** `page` laid into `list`: unique by id (the page's copy wins), ascending by ts. */
export function mergeMessages(list, page) {
  const ids = new Set(page.map((m) => m.id));
  return [...list.filter((m) => !ids.has(m.id)), ...page].sort(byTs);
}

export function sortMessages(list) {
  return [...list].sort(byTs);
}
