// The main window's store: what the back end told us (account, chat list,
// loaded messages, presence, stories, calls, update) and what the user is
// doing (open conversation, reply or edit, dialog, selection, toast).
//
// Events that touch a conversation while one of its pages is being fetched
// wait and are applied after the page is merged, and "contact" events wait
// for the chat list at boot: otherwise the older answer would undo them.
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import * as clock from './clock.js';
import { isUnread } from './conversation_marks.js';
import { windowHasFocus } from './focus.js';
import { mergeMessages, sortMessages, withEntry, withoutEntry } from './maps.js';
import { createPageAhead } from './page_ahead.js';
import { createStore } from './store.js';

export const PAGE = 60;
const MAX_JUMP_PAGES = 50;
const MAX_JUMP_LIMIT = 5000;
const TOAST_MS = 2600;
const HIGHLIGHT_MS = 2200;
const TYPING_MS = 5000;
const TYPING_CLEAR_MS = 5100;
const BOOT_RETRY_FIRST_MS = 1000;
const BOOT_RETRY_MAX_MS = 10000;

const CHAT_LIST = Symbol('chat list');
// Changes to messages a loaded list does not hold yet, kept for a few sends.
const MAX_EARLY = 64;
const ignore = () => {};

export const initialMainState = () => ({
  app: null,
  convs: new Map(),
  active: null,
  msgs: new Map(),
  hasMore: new Map(),
  chan: new Map(),
  chanMore: new Map(),
  pageError: new Map(),
  accounts: [],
  modal: null,
  toast: null,
  progress: new Map(),
  typing: new Map(),
  typingWho: new Map(),
  view: 'chats',
  replyTo: null,
  editing: null,
  highlight: null,
  presence: new Map(),
  stories: [],
  storyOpen: null,
  update: null,
  selected: null,
  media: null,
  callLog: [],
  avatarEdit: null,
  forwarding: null,
});

const hasChannels = (view) => (view?.group?.channels?.length ?? 0) > 0;
const chanKey = (conv, ch) => conv + '#' + ch;
/** The channel shown in a group with channels ("" for the main one), else null. */
const pagedChannel = (s, conv) => (hasChannels(s.convs.get(conv)) ? s.chan.get(conv) ?? '' : null);
/** The more-pages flag of `conv`: per channel in a group with channels (`ch` not null). */
const moreFlag = (s, conv, ch, more) =>
  ch === null ? { hasMore: withEntry(s.hasMore, conv, more) } : { chanMore: withEntry(s.chanMore, chanKey(conv, ch), more) };
/** The key of a conversation's paging state: per channel in a group with channels. */
export const pageKey = (conv, ch) => (ch === null ? conv : chanKey(conv, ch));
const sleep = (ms) => new Promise((resolve) => clock.after(ms, resolve));

/**
 * What the next older page of `conv` is asked with ({ch, before, limit}),
 * or null when none may exist. Up to and with the oldest loaded time, and as many more as are
 * loaded of it: messages sharing that millisecond with the page's edge (a
 * burst of arrivals) would otherwise never come.
 */
function olderRequest(s, conv) {
  const list = s.msgs.get(conv) ?? [];
  const ch = pagedChannel(s, conv);
  let oldest;
  if (ch !== null) {
    if (s.chanMore.get(chanKey(conv, ch)) === false) return null;
    oldest = list.find((m) => (m.ch ?? '') === ch);
  } else {
    if (!s.hasMore.get(conv)) return null;
    oldest = list[0];
  }
  if (!oldest) return null;
  let sameTime = 0;
  // The list is in time order: only its first millisecond is counted.
  for (const m of list) {
    if (m.ts > oldest.ts) break;
    if (m.ts === oldest.ts && (ch === null || (m.ch ?? '') === ch)) sameTime++;
  }
  return { ch, before: oldest.ts + 1, limit: PAGE + sameTime };
}

export function createMainStore() {
  const store = createStore(initialMainState());
  const { get, set } = store;
  let ownId = null;
  let mediaComposer = false;
  let toastTimer = null;
  let highlightTimer = null;

  // Page loads in flight per conversation, and the events held back meanwhile.
  const loading = new Map();
  const held = new Map();
  // An own message's status or update can come before the send's answer that
  // brings the message; it is applied when the message arrives.
  const early = new Map();
  const keepEarly = (id, apply) => {
    early.set(id, [...(early.get(id) ?? []), apply]);
    if (early.size > MAX_EARLY) early.delete(early.keys().next().value);
  };
  const replayEarly = (id) => {
    const replay = early.get(id);
    early.delete(id);
    replay?.forEach((apply) => apply());
  };
  const ahead = createPageAhead((conv, r) => api.messages(conv, r.before, r.limit, r.ch));

  const holdWhileLoading = (key, apply) => {
    if (!loading.get(key)) return false;
    held.set(key, [...(held.get(key) ?? []), apply]);
    return true;
  };

  async function whileLoading(key, work) {
    loading.set(key, (loading.get(key) ?? 0) + 1);
    try {
      return await work();
    } finally {
      const left = loading.get(key) - 1;
      if (left) loading.set(key, left);
      else {
        loading.delete(key);
        const replay = held.get(key) ?? [];
        held.delete(key);
        replay.forEach((apply) => apply());
      }
    }
  }

  /** The channel commands take for `conv`: null for none or the main one. */
  function channelOf(conv) {
    const s = get();
    if (!s.convs.get(conv)?.group) return null;
    return s.chan.get(conv) || null;
  }

  const isLoaded = (conv, id) => (get().msgs.get(conv) ?? []).some((m) => m.id === id);
  // The times an event about message `id` concerns (the loaded one's and the event's), or null when it is not loaded.
  const loadedTimes = (conv, id, ts) => {
    const loaded = get().msgs.get(conv)?.find((m) => m.id === id);
    return loaded ? [loaded.ts, ts ?? loaded.ts] : null;
  };

  function markReadIfSeen(conv) {
    if (get().active === conv && windowHasFocus()) api.markRead(conv).catch(ignore);
  }

  /** Drops references to messages that are gone (`ids` null: all of `conv`). */
  function forgetMessages(conv, ids) {
    const gone = (m) => m && m.conv === conv && (ids === null || ids.has(m.id));
    set((s) => {
      const list = s.msgs.get(conv);
      const selected = s.selected?.filter((id) => !(ids === null ? list?.some((m) => m.id === id) : ids.has(id)));
      const highlightGone = s.highlight !== null && (ids === null ? list?.some((m) => m.id === s.highlight) : ids.has(s.highlight));
      return {
        selected: selected?.length ? selected : null,
        replyTo: gone(s.replyTo) ? null : s.replyTo,
        editing: gone(s.editing) ? null : s.editing,
        highlight: highlightGone ? null : s.highlight,
      };
    });
  }

  /**
   * Fetches one page of `conv` and lays it in: {ch (null: not per channel),
   * before, limit; `replace` for a page that stands for the whole list;
   * `first` for a conversation's or channel's newest page; `early`: the
   * page fetched ahead for this request, or its promise}. An answer sets
   * whether more may follow (a full page) and clears an earlier failure; a
   * failure keeps the loaded messages and the flag and is noted ({first}),
   * so that a retry or the next scroll asks again. Resolves to how many
   * messages were added, or null on a failure.
   */
  function fetchPage(conv, { ch, before, limit, replace = false, first = false, early = null }) {
    const key = pageKey(conv, ch);
    return whileLoading(conv, async () => {
      let page;
      try {
        // Fetched ahead and here: merged now, so the view draws it in this frame.
        page = Array.isArray(early) ? early : await (early ?? api.messages(conv, before, limit, ch));
      } catch {
        set((s) => ({ pageError: withEntry(s.pageError, key, { first }) }));
        return null;
      }
      let added = 0;
      set((now) => {
        const known = now.msgs.get(conv) ?? [];
        const merged = replace ? sortMessages(page) : mergeMessages(known, page);
        added = merged.length - known.length;
        return {
          msgs: withEntry(now.msgs, conv, merged),
          ...moreFlag(now, conv, ch, page.length === limit),
          pageError: withoutEntry(now.pageError, key),
        };
      });
      return added;
    });
  }

  async function fetchApp() {
    const app = await api.appState();
    ownId = app?.userId ?? null;
    set({ app });
    return app;
  }

  const ops = {
    ownId: () => ownId,
    channelOf,

    /** `onApp` runs once the account has answered, before its lists are fetched. */
    async boot({ onApp } = {}) {
      let app;
      for (let delay = BOOT_RETRY_FIRST_MS; ; delay = Math.min(delay * 2, BOOT_RETRY_MAX_MS)) {
        try {
          app = await fetchApp();
          break;
        } catch {
          await sleep(delay);
        }
      }
      onApp?.(app);
      if (!app?.registered) return app;
      await whileLoading(CHAT_LIST, async () => {
        try {
          const list = await api.conversations();
          set({ convs: new Map(list.map((view) => [view.userId, view])) });
        } catch {
          // The chat list fills from later "contact" events.
        }
      });
      await Promise.all([
        ops.loadStories(),
        ops.loadCalls(),
        api.updateState().then((update) => set({ update }), ignore),
      ]);
      return app;
    },

    refreshApp: () => fetchApp().catch(ignore),

    setConn(conn) {
      set((s) => (s.app ? { app: { ...s.app, conn } } : null));
    },

    loadAccounts: () => api.accountsList().then((accounts) => set({ accounts }), ignore),
    loadCalls: () => api.callHistory().then((callLog) => set({ callLog }), ignore),
    loadStories: () => api.stories().then((stories) => set({ stories }), ignore),

    async open(conv) {
      if (get().active !== conv) set({ active: conv, replyTo: null, editing: null, selected: null });
      // A failed first page leaves the conversation without messages: the next open or the retry asks again.
      if (!get().msgs.has(conv)) await fetchPage(conv, { ch: null, before: null, limit: PAGE, first: true });
      const view = get().convs.get(conv);
      if (view && isUnread(view)) api.markRead(conv).catch(ignore);
      if (hasChannels(view)) await ops.setChan(conv, get().chan.get(conv) ?? '');
    },

    async setChan(conv, ch) {
      set((s) => ({ chan: withEntry(s.chan, conv, ch) }));
      await fetchPage(conv, { ch, before: null, limit: PAGE, first: true });
    },

    /** Loads the next older page; resolves to how many messages it added. */
    async loadOlder(conv) {
      const request = olderRequest(get(), conv);
      if (!request) return 0;
      const added = await fetchPage(conv, { ...request, early: ahead.take(conv, request) });
      if (added === null) return 0;
      const next = olderRequest(get(), conv);
      if (next) ahead.start(conv, next);
      return added;
    },

    /** Asks again for the page whose fetch failed in the conversation's shown channel. */
    async retryPage(conv) {
      const failed = ops.pageFailed(conv);
      if (!failed) return;
      if (!get().msgs.has(conv)) await ops.open(conv);
      else if (failed.first) await fetchPage(conv, { ch: pagedChannel(get(), conv), before: null, limit: PAGE, first: true });
      else await ops.loadOlder(conv);
    },

    /** The failed fetch ({first}) of the list shown for `conv`, or null: its channel's, or the conversation's first page. */
    pageFailed(conv) {
      const s = get();
      const shown = s.pageError.get(pageKey(conv, pagedChannel(s, conv)));
      return shown ?? (s.msgs.has(conv) ? null : s.pageError.get(conv) ?? null);
    },

    async jumpToDate(conv, ts) {
      const ch = pagedChannel(get(), conv);
      const answer = await api.firstMessageAt(conv, ch, ts).catch(() => null);
      if (!answer) {
        ops.showToast(tr('Bu tarihten sonra mesaj yok'));
        return;
      }
      const [id, count] = answer;
      if (!isLoaded(conv, id)) {
        const limit = Math.min(MAX_JUMP_LIMIT, count + PAGE);
        // A channel's page joins the other channels' messages; otherwise it replaces them.
        await fetchPage(conv, { ch, before: null, limit, replace: ch === null });
      }
      await ops.jumpTo(conv, id);
    },

    async jumpTo(conv, id) {
      for (let pages = 0; pages < MAX_JUMP_PAGES && !isLoaded(conv, id); pages++) {
        if (!(await ops.loadOlder(conv))) break;
      }
      if (!isLoaded(conv, id)) {
        ops.showToast(tr('Mesaj bulunamadı (silinmiş olabilir)'));
        return;
      }
      set({ highlight: id });
      clock.cancel(highlightTimer);
      highlightTimer = clock.after(HIGHLIGHT_MS, () => {
        if (get().highlight === id) set({ highlight: null });
      });
    },

    async send(body, x) {
      const { active, replyTo } = get();
      if (!active) return undefined;
      const view = await api.sendMessage(active, body, replyTo?.id ?? null, null, channelOf(active), x ?? null);
      // Cleared only once sent: a failed send keeps the reply for the retry.
      set((s) => (s.replyTo === replyTo ? { replyTo: null } : null));
      ops.onMessage(view);
      return view;
    },

    async schedule(body, at, x) {
      const { active, replyTo } = get();
      if (!active) return undefined;
      const record = await api.scheduleMessage(active, body, at, replyTo?.id ?? null, channelOf(active), x ?? null);
      set((s) => (s.replyTo === replyTo ? { replyTo: null } : null));
      return record;
    },

    async sendFiles(paths, once = false) {
      const { active } = get();
      if (!active) return;
      try {
        const views = await api.sendFiles(active, paths, once, null, channelOf(active));
        views.forEach((view) => ops.onMessage(view));
      } catch (error) {
        ops.showToast(errorText(error));
      }
    },

    async sendFileBytes(name, bytes) {
      const { active } = get();
      if (!active) return;
      const ch = channelOf(active);
      try {
        ops.onMessage(await api.sendFileBytes(active, name, bytes, ch ? { 'x-ch': ch } : {}));
      } catch (error) {
        ops.showToast(errorText(error));
      }
    },

    /** Saves the edit under way; resolves to null, or to the error's text with the edit still under way. */
    async saveEdit(text) {
      const { editing } = get();
      if (!editing) return null;
      const ends = () => set((s) => (s.editing === editing ? { editing: null } : null));
      if (text.trim() === (editing.body ?? '').trim()) {
        ends();
        return null;
      }
      let view;
      try {
        view = await api.editMessage(editing.id, text);
      } catch (error) {
        const shown = errorText(error);
        ops.showToast(shown);
        return shown;
      }
      ops.onMsgUpdate(view);
      ends();
      return null;
    },

    /** Files chosen to send ({path, name} or {name, bytes}): to the media composer, or sent as they are without one. */
    openMedia(seeds, once = false) {
      const { active } = get();
      if (!active || !seeds?.length) return;
      if (mediaComposer) {
        set({ media: { conv: active, seeds, once } });
        return;
      }
      const paths = seeds.filter((seed) => seed.path).map((seed) => seed.path);
      if (paths.length) ops.sendFiles(paths, once);
      for (const seed of seeds) if (!seed.path && seed.bytes) ops.sendFileBytes(seed.name, seed.bytes);
    },

    /** The media composer is there to take `openMedia`. */
    attachMediaComposer: () => {
      mediaComposer = true;
    },
    closeMedia: () => set({ media: null }),

    toggleSelect(id) {
      set((s) => {
        const current = s.selected ?? [];
        const next = current.includes(id) ? current.filter((x) => x !== id) : [...current, id];
        return { selected: next.length ? next : null };
      });
    },

    setModal: (modal) => set({ modal }),
    setView: (view) => set({ view }),
    setStoryOpen: (storyOpen) => set({ storyOpen }),
    setReply: (replyTo) => set({ replyTo, editing: null }),
    setEditing: (editing) => set({ editing, replyTo: null }),

    showToast(text) {
      set({ toast: text });
      clock.cancel(toastTimer);
      toastTimer = clock.after(TOAST_MS, () => set({ toast: null }));
    },

    // Event handlers: each takes the event's payload.

    onMessage(view) {
      // The typist's message is here: their "typing" ends with it, in the chat list too.
      if (!view.fromMe) ops.endTyping(view.conv, view.sender ?? null);
      ahead.touch(view.conv, [view.ts]);
      if (holdWhileLoading(view.conv, () => ops.onMessage(view))) return;
      let added = false;
      set((s) => {
        const list = s.msgs.get(view.conv);
        if (!list || list.some((m) => m.id === view.id)) return null;
        const last = list[list.length - 1];
        const next = [...list, view];
        added = true;
        return { msgs: withEntry(s.msgs, view.conv, last && view.ts < last.ts ? sortMessages(next) : next) };
      });
      if (added) replayEarly(view.id);
      if (!view.fromMe) markReadIfSeen(view.conv);
    },

    onStatus(event) {
      const { id, conv, status, ts } = event;
      ahead.touch(conv, loadedTimes(conv, id, ts));
      if (holdWhileLoading(conv, () => ops.onStatus(event))) return;
      set((s) => {
        const list = s.msgs.get(conv);
        const index = list?.findIndex((m) => m.id === id) ?? -1;
        if (index < 0) {
          if (list) keepEarly(id, () => ops.onStatus(event));
          return null;
        }
        const old = list[index];
        const next = [...list];
        next[index] = { ...old, status, ts: ts ?? old.ts };
        return { msgs: withEntry(s.msgs, conv, ts !== undefined && ts !== old.ts ? sortMessages(next) : next) };
      });
    },

    onContact(view) {
      if (holdWhileLoading(CHAT_LIST, () => ops.onContact(view))) return;
      set((s) => ({ convs: withEntry(s.convs, view.userId, view) }));
      if (view.unread > 0) markReadIfSeen(view.userId);
    },

    onProgress({ id, done, total }) {
      set((s) => ({
        progress:
          total > 0 && done >= total ? withoutEntry(s.progress, id) : withEntry(s.progress, id, total ? done / total : 0),
      }));
    },

    onMsgUpdate(view) {
      ahead.touch(view.conv, loadedTimes(view.conv, view.id, view.ts));
      if (holdWhileLoading(view.conv, () => ops.onMsgUpdate(view))) return;
      set((s) => {
        const list = s.msgs.get(view.conv);
        const index = list?.findIndex((m) => m.id === view.id) ?? -1;
        const patch = { progress: withoutEntry(s.progress, view.id) };
        if (index < 0 && list) keepEarly(view.id, () => ops.onMsgUpdate(view));
        if (index >= 0) {
          const next = [...list];
          next[index] = view;
          patch.msgs = withEntry(s.msgs, view.conv, next);
        }
        return patch;
      });
    },

    onMsgRemoved(event) {
      const { conv, ids } = event;
      ahead.drop(conv);
      if (holdWhileLoading(conv, () => ops.onMsgRemoved(event))) return;
      const gone = new Set(ids);
      forgetMessages(conv, gone);
      set((s) => {
        const list = s.msgs.get(conv);
        return list ? { msgs: withEntry(s.msgs, conv, list.filter((m) => !gone.has(m.id))) } : null;
      });
    },

    async onConvCleared({ conv }) {
      ahead.drop(conv);
      if (!get().msgs.has(conv)) return;
      forgetMessages(conv, null);
      const ch = pagedChannel(get(), conv);
      // Emptied at once: what was cleared never shows again, even when the new page fails.
      set((s) => ({ msgs: withEntry(s.msgs, conv, []) }));
      await fetchPage(conv, { ch, before: null, limit: PAGE, replace: true, first: true });
    },

    onTyping({ conv, user }) {
      const until = clock.now() + TYPING_MS;
      set((s) => ({
        typing: withEntry(s.typing, conv, until),
        typingWho: user ? withEntry(s.typingWho, conv, user) : s.typingWho,
      }));
      clock.after(TYPING_CLEAR_MS, () => {
        set((s) => (s.typing.get(conv) === until ? { typing: withoutEntry(s.typing, conv) } : null));
      });
    },

    /** Ends the typing shown in `conv` when `sender` (null: the peer of a one-to-one chat) is the one typing. */
    endTyping(conv, sender) {
      set((s) => {
        if (!s.typing.has(conv)) return null;
        const typist = s.typingWho.get(conv);
        if (sender !== null && typist !== undefined && typist !== sender) return null;
        return { typing: withoutEntry(s.typing, conv), typingWho: withoutEntry(s.typingWho, conv) };
      });
    },

    onPresence({ userId, online, lastSeen }) {
      set((s) => ({ presence: withEntry(s.presence, userId, { online, lastSeen }) }));
    },

    clearPresence: () => set({ presence: new Map() }),
  };

  return { ...store, ...ops };
}

export const mainStore = createMainStore();
