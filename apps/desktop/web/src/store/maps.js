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
 * and so does an older page that holds the list's first messages again
 * (the next page asked from the oldest loaded millisecond), without sorting
 * the whole history again.
 */
export function mergeMessages(list, page) {
  const ids = new Set(page.map((m) => m.id));
  let front = 0;
  while (front < list.length && ids.has(list[front].id)) front++;
  if (!holdsAny(list, front, ids)) {
    const sorted = sortMessages(page);
    if (!sorted.length || front === list.length) return [...sorted, ...list.slice(front)];
    const newest = sorted[sorted.length - 1].ts;
    // Ties: a disjoint page goes before the list; otherwise as the full sort below would place them.
    if (front === 0 ? newest <= list[0].ts : newest < list[front].ts) return [...sorted, ...list.slice(front)];
    if (front === 0 && sorted[0].ts >= list[list.length - 1].ts) return [...list, ...sorted];
  }
  return [...list.filter((m) => !ids.has(m.id)), ...page].sort(byTs);
}

/** Whether list[from..] holds any of `ids`. */
function holdsAny(list, from, ids) {
  for (let i = from; i < list.length; i++) if (ids.has(list[i].id)) return true;
  return false;
}

export function sortMessages(list) {
  return [...list].sort(byTs);
}
