// The calls the user was let into (an invite the rules admitted, a call taken
// part in), each with its group or, without one, who vouches for its people
// (its main peer, and those the user invited or met in it). Rosters of a call
// the user is not in count only by these. Kept in the page's session storage,
// so a reload (a language switch reloads the page) still finds a call left.

export const KNOWN_MAX = 64;
/** Vouchers kept per call: the people of one call, and some invited. */
export const VOUCHERS_MAX = 16;
export const KNOWN_KEY = 'arama_bilinen';

const isId = (value) => typeof value === 'string' && value.length > 0;

/** The stored list read back, dropping whatever is not a well-formed entry. */
function parse(text) {
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list
    .filter((e) => isId(e?.id) && (e.group === null || isId(e.group)) && Array.isArray(e.vouchers))
    .map((e) => [e.id, { group: e.group, vouchers: e.vouchers.filter(isId).slice(0, VOUCHERS_MAX) }])
    .slice(-KNOWN_MAX);
}

/** The page's session storage, or null where the page may not have one. */
function pageSession() {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/**
 * `storage`: a Storage (the page's session storage), or null to keep the
 * lists in memory only; `owner()`: the account's user id, each account
 * keeping a list of its own (an account switch reloads the same page).
 */
export function createKnownCalls(storage = pageSession(), owner = () => '') {
  const lists = new Map();
  const keyOf = (user) => KNOWN_KEY + ':' + user;

  function listOf(user) {
    if (lists.has(user)) return lists.get(user);
    let read = null;
    try {
      read = storage?.getItem(keyOf(user)) ?? null;
    } catch {
      // Unreadable: a fresh list.
    }
    const known = new Map(read ? parse(read) : []);
    lists.set(user, known);
    return known;
  }

  function save(user, known) {
    try {
      storage?.setItem(keyOf(user), JSON.stringify([...known].map(([id, e]) => ({ id, ...e }))));
    } catch {
      // Kept for this page only.
    }
  }

  return {
    /** Call `id` is known: with its group, or (without one) with `vouchers` added to those kept. */
    know(id, { group = null, vouchers = [] } = {}) {
      if (!isId(id)) return;
      const user = owner();
      const known = listOf(user);
      const old = known.get(id);
      // A call keeps the group it was first known with; a group's call needs no vouchers.
      const kept = old ? old.group : group;
      const merged = kept ? [] : [...new Set([...(old?.vouchers ?? []), ...vouchers.filter(isId)])].slice(-VOUCHERS_MAX);
      known.delete(id);
      known.set(id, { group: kept, vouchers: merged });
      while (known.size > KNOWN_MAX) known.delete(known.keys().next().value);
      save(user, known);
    },
    /** {group, vouchers} of call `id`, or null. */
    get: (id) => listOf(owner()).get(id) ?? null,
  };
}
