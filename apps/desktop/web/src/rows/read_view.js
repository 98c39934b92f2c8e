// What a row reads of a message view. Peers shape parts of a view (the body,
// the extras, reactions), so every field is taken only when it has the
// expected type; anything else reads as absent, never as an error.
const text = (v) => (typeof v === 'string' ? v : null);
const bool = (v) => v === true;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const record = (v) => (v !== null && typeof v === 'object' && !Array.isArray(v) ? v : null);
const texts = (v) => (Array.isArray(v) ? v.filter((s) => typeof s === 'string') : null);

function readFile(raw) {
  const f = record(raw);
  if (!f) return null;
  return {
    name: text(f.name) ?? '',
    mime: text(f.mime) ?? '',
    size: num(f.size) ?? 0,
    width: num(f.width),
    height: num(f.height),
    thumb: text(f.thumb),
    local: bool(f.local),
    voice: bool(f.voice),
    durationMs: num(f.durationMs),
    waveform: text(f.waveform),
    sticker: bool(f.sticker),
  };
}

function readReply(raw) {
  const r = record(raw);
  if (!r || text(r.id) === null) return null;
  return { id: r.id, author: text(r.author) ?? '', snippet: text(r.snippet) ?? '' };
}

function readPreview(raw) {
  const p = record(raw);
  if (!p || text(p.url) === null) return null;
  return { url: p.url, title: text(p.title), desc: text(p.desc), site: text(p.site), image: text(p.image) };
}

function readPoll(raw) {
  const p = record(raw);
  const options = texts(p?.options);
  return options ? { options, multi: bool(p.multi) } : null;
}

function readPlan(raw) {
  const p = record(raw);
  const at = num(p?.at);
  return at === null ? null : { at, video: bool(p.video) };
}

function readExtra(raw) {
  const x = record(raw);
  if (!x) return null;
  return { mentions: texts(x.mentions), preview: readPreview(x.preview), poll: readPoll(x.poll), plan: readPlan(x.plan) };
}

// user id -> emoji text; one entry per user.
function readReactions(raw) {
  const out = {};
  for (const [user, emoji] of Object.entries(record(raw) ?? {})) if (typeof emoji === 'string' && emoji) out[user] = emoji;
  return out;
}

function readVotes(raw) {
  const out = {};
  for (const [user, list] of Object.entries(record(raw) ?? {})) {
    if (Array.isArray(list)) out[user] = list.filter((i) => Number.isInteger(i));
  }
  return out;
}

const STATUSES = new Set(['sending', 'sent', 'delivered', 'read', 'failed', 'received']);

const cache = new WeakMap();

/** The view as rows read it; the same object for the same view, so rows can memoize on it. */
export function readView(raw) {
  const m = record(raw) ?? {};
  const known = cache.get(m);
  if (known) return known;
  const status = text(m.status);
  const view = {
    id: text(m.id) ?? '',
    conv: text(m.conv) ?? '',
    fromMe: bool(m.fromMe),
    body: text(m.body) ?? '',
    ts: num(m.ts) ?? 0,
    status: STATUSES.has(status) ? status : 'received',
    kind: text(m.kind) ?? 'text',
    file: readFile(m.file),
    reply: readReply(m.reply),
    edited: bool(m.edited),
    deleted: bool(m.deleted),
    reactions: readReactions(m.reactions),
    sender: text(m.sender),
    deletedBy: text(m.deletedBy),
    expiresAt: num(m.expiresAt),
    once: bool(m.once),
    opened: bool(m.opened),
    ch: text(m.ch),
    x: readExtra(m.x),
    votes: readVotes(m.votes),
    pollClosed: bool(m.pollClosed),
  };
  cache.set(m, view);
  return view;
}

/** The reactions as [emoji, user ids] in the order each emoji first appears. */
export function reactionGroups(reactions) {
  const groups = new Map();
  for (const [user, emoji] of Object.entries(reactions)) {
    if (!groups.has(emoji)) groups.set(emoji, []);
    groups.get(emoji).push(user);
  }
  return [...groups];
}
