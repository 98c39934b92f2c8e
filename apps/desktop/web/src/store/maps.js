// Copy-on-write helpers for the stores' maps and message lists.

export const withEntry = (map, key, value) => new Map(map).set(key, value);

export function withoutEntry(map, key) {
  if (!map.has(key)) return map;
  const next = new Map(map);
  next.delete(key);
  return next;
}

const byTs = (a, b) => a.ts - b.ts;

/**
 * `page` laid into `list`: unique by id (the page's copy wins), ascending by
 * ts. A page wholly older or newer than the list goes to its end as it is,
 * without sorting the whole history again.
 */
export function mergeMessages(list, page) {
  const ids = new Set(page.map((m) => m.id));
  if (!list.some((m) => ids.has(m.id))) {
    const sorted = sortMessages(page);
    if (!list.length || !sorted.length || sorted[sorted.length - 1].ts <= list[0].ts) return [...sorted, ...list];
    if (sorted[0].ts >= list[list.length - 1].ts) return [...list, ...sorted];
  }
  return [...list.filter((m) => !ids.has(m.id)), ...page].sort(byTs);
}

export function sortMessages(list) {
  return [...list].sort(byTs);
}
