// Small message and contact views for the store tests and the fixture.
export const msg = (id, ts, extra = {}) => ({
  id,
  conv: 'c1',
  fromMe: false,
  body: `mesaj ${id}`,
  ts,
  status: 'received',
  kind: 'text',
  ch: null,
  ...extra,
});

export const contact = (userId, extra = {}) => ({
  userId,
  username: null,
  name: userId,
  lastBody: null,
  lastTs: 0,
  unread: 0,
  markedUnread: false,
  group: null,
  ...extra,
});

export const channelGroup = (userId, extra = {}) =>
  contact(userId, { group: { channels: [{ id: 'duyuru', name: 'Duyurular', kind: 'text' }] }, ...extra });

/** `count` messages of `conv` with ts 1..count (ids "m1".."mN"). */
export const history = (count, conv = 'c1') => Array.from({ length: count }, (_, i) => msg(`m${i + 1}`, i + 1, { conv }));

/** Answers `messages` from `all` as the back end pages them: newest first cut, ascending. */
export function pager(all) {
  return ({ conv, before, limit, ch }) => {
    const own = all.filter((m) => m.conv === conv && (ch == null || (m.ch ?? '') === ch) && (before == null || m.ts < before));
    return own.slice(Math.max(0, own.length - (limit ?? 60)));
  };
}

/** A story view of `author` (`mine` when the author is "ME"): a seen text story unless `extra` says otherwise. */
export const story = (id, author, ts, extra = {}) => ({
  id,
  author,
  mine: author === 'ME',
  ts,
  kind: 'text',
  text: id,
  bg: null,
  caption: null,
  thumb: null,
  local: true,
  seen: true,
  views: [],
  audience: 1,
  ...extra,
});
