// The message list: the top note, then day separators and rows. Only the
// items in and near the view are drawn (`list_window.js`); padding stands for
// the others at their measured or estimated heights, so the DOM stays the
// size of a screen however long the conversation. After every drawing the
// view goes where `scroll.js` says, by the bottom or by the item at its top,
// and nearing the top loads one older page at a time; a page that failed
// shows a retry at the top, which the next scroll up also does. What the list knows of
// a conversation (`list_state.js`) outlives it.
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useMemo, useReducer, useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { MessageRow } from '../rows/MessageRow.jsx';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { menuStore } from '../ui/menu_store.js';
import { listStateOf } from './list_state.js';
import { anchorAt, windowFits, itemOffsets, remeasured, windowAt } from './list_window.js';
import { dayLabel, listItems } from './message_list.js';
import { isNearBottom, isNearTop, jumpCloser, scrollMode } from './scroll.js';

const DayItem = memo(function DayItem({ item, now, onDay }) {
  return (
    <div class="day-item">
      <button type="button" class="day-separator" title={tr('Tarihe git')} onClick={() => onDay(item.ts)}>
        {dayLabel(item.ts, now)}
      </button>
    </div>
  );
});

const MAX_SETTLING = 4;

// How long after the last scroll the rows take the pointer again.
export const SCROLL_CALM_MS = 150;

const NEAR_ITEMS = 64;

/** The index of `key` in `items`, looked for first near `around` (where the view was), or -1. */
function indexOf(items, key, around = 0) {
  if (key == null) return -1;
  const from = Math.max(0, around - NEAR_ITEMS);
  const to = Math.min(items.length, around + NEAR_ITEMS);
  for (let i = from; i < to; i++) if (items[i].key === key) return i;
  return items.findIndex((item) => item.key === key);
}

export function MessageList({ conv, msgs, saved, ownId, convs, now, hasMore, failed, onDay, emptyText }) {
  const box = useRef(null);
  const inner = useRef(null);
  const [, redraw] = useReducer((n) => n + 1, 0);
  const ls = listStateOf(conv.userId);
  // This showing's bookkeeping: the items and where each begins, the first
  // and newest ids seen, the drawn window, the list's height above the items
  // (`base`), the scroll offset last noted or set (`known`), how the view follows, and the highlighted id
  // it is still scrolling to (and the goal of the smooth scroll under way).
  const own = useRef(null);
  own.current ??= { built: null, items: null, offsets: null, first: undefined, newest: undefined, from: 0, to: 0, base: 0, known: 0, mode: 'bottom', aim: null, smoothTo: null, settling: 0, userMoved: false };
  const v = own.current;
  const highlight = useField(mainStore, 'highlight');
  const selected = useField(mainStore, 'selected');
  const menu = useField(menuStore, 'menu');
  const selecting = selected !== null;
  const rowProps = useMemo(() => ({ conv, ownId, convs, selecting }), [conv, ownId, convs, selecting]);
  // Listed again only when the messages change, and then only the new end when they just grew at one.
  const built = useMemo(() => (v.built = listItems(msgs, v.built)), [msgs]);
  const items = built.items;

  if (items !== v.items) {
    // An older page went in front when the old first message is still there but no longer first.
    const olderPage = typeof v.first === 'string' && msgs[0]?.id !== v.first && msgs.some((m) => m.id === v.first);
    const newest = msgs[msgs.length - 1] ?? null;
    const newestOwn = v.newest !== undefined && newest !== null && newest.id !== v.newest && newest.fromMe === true;
    v.mode = scrollMode({ atBottom: ls.atBottom, olderPage, newestOwn, lit: highlight !== null });
    v.offsets = itemOffsets(items, ls.heights, v.items ? v.offsets : null, built.keep);
    v.items = items;
    v.first = msgs[0]?.id ?? null;
    v.newest = newest?.id ?? null;
    v.settling = 0;
  }

  // The view's top in the list as it will be, and the items around it.
  const viewPx = box.current?.clientHeight || ls.viewPx || window.innerHeight;
  const total = v.offsets[items.length];
  const anchored = v.mode === 'anchor' ? indexOf(items, ls.anchor?.key, v.from) : -1;
  const top = anchored >= 0 ? v.offsets[anchored] + ls.anchor.above : Math.max(0, total - viewPx);
  const { from, to } = windowAt(v.offsets, top, viewPx);
  v.from = from;
  v.to = to;

  /** Records where the view is: the item at its top, and whether it is at the bottom. */
  const note = () => {
    const el = box.current;
    ls.atBottom = isNearBottom(el);
    ls.anchor = anchorAt(v.items, v.offsets, el.scrollTop - v.base);
    v.known = el.scrollTop;
  };

  /** Takes a scroll by the user (or the page): the view follows the bottom only when left there. */
  const noteScroll = () => {
    note();
    if (!v.aim) v.mode = ls.atBottom ? 'bottom' : 'anchor';
  };

  const endAim = () => {
    v.aim = null;
    v.mode = 'anchor';
  };

  /**
   * One step towards the middle of the highlighted row; false once it is
   * there. Until the row is drawn and measured its place is a guess, so the
   * view jumps to within a view of it and the smooth part starts only once
   * the row's real place is known; the user's own wheel, touch, pointer or
   * key ends the aim.
   */
  const aimAt = () => {
    const el = box.current;
    const at = indexOf(v.items, 'm:' + v.aim);
    if (at < 0) return false;
    const top = el.scrollTop;
    const goal = Math.max(0, Math.min(el.scrollHeight - el.clientHeight, v.base + (v.offsets[at] + v.offsets[at + 1]) / 2 - el.clientHeight / 2));
    const measured = at >= v.from && at < v.to && ls.heights.has(v.items[at].key);
    if (measured && Math.abs(goal - top) < 2) {
      endAim();
      return false;
    }
    let jump = jumpCloser(goal - top, el.clientHeight);
    if (!measured) {
      // Near the guess but not drawn there: the guess was off, so straight to it.
      jump ||= goal - top;
      if (Math.abs(jump) < 1) return true;
    }
    if (jump) {
      el.scrollTop = top + jump;
      v.smoothTo = null;
    } else if (v.smoothTo === null || Math.abs(v.smoothTo - goal) > 1) {
      v.smoothTo = goal;
      if (el.scrollTo) el.scrollTo({ top: goal, behavior: 'smooth' });
      else el.scrollTop = goal;
    }
    return true;
  };

  /** Puts the view where its mode says. */
  const place = () => {
    const el = box.current;
    if (v.aim && aimAt()) return;
    const at = v.mode === 'anchor' ? indexOf(v.items, ls.anchor?.key, v.from) : -1;
    const goal = at >= 0 ? v.base + v.offsets[at] + ls.anchor.above : el.scrollHeight - el.clientHeight;
    if (Math.abs(el.scrollTop - goal) >= 1) el.scrollTop = goal;
    v.known = el.scrollTop;
  };

  /** After a drawing or a change of size: measures what is drawn, places the view, and draws again when the window moved. */
  const settle = () => {
    const el = box.current;
    const list = inner.current;
    if (!el || !list) return;
    ls.viewPx = el.clientHeight;
    // Scrolled since the list last looked (by the page, before its scroll
    // event): that place is the one to keep, not the one before it, and
    // that event draws the window there.
    const scrolled = Math.abs(el.scrollTop - v.known) >= 1;
    if (scrolled) noteScroll();
    v.base = list.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop;
    const rows = list.children;
    let changed = false;
    let firstChanged = v.items.length;
    if (rows.length === v.to - v.from) {
      for (let i = 0; i < rows.length; i++) {
        const height = rows[i].getBoundingClientRect().height;
        const key = v.items[v.from + i].key;
        // Nothing drawn is 0 px high: such a reading means no layout (a hidden pane).
        if (height > 0 && Math.abs((ls.heights.get(key) ?? -1) - height) > 0.5) {
          ls.heights.set(key, height);
          firstChanged = Math.min(firstChanged, v.from + i);
          changed = true;
        }
      }
    }
    if (changed) remeasured(v.offsets, v.items, ls.heights, firstChanged, v.to);
    place();
    note();
    // Drawn again when what is drawn no longer fits the view as measured; a
    // list without layout (no height) has nothing to measure, and a few
    // passes always settle it.
    if (scrolled || !el.clientHeight || v.settling >= MAX_SETTLING) return;
    if (!windowFits(v.offsets, v.from, v.to, el.scrollTop - v.base, el.clientHeight)) {
      v.settling++;
      redraw();
    }
  };

  // Before the placing below, so a new highlight is aimed at in the same pass.
  useLayoutEffect(() => {
    v.aim = highlight;
    v.smoothTo = null;
    if (highlight) v.mode = 'anchor';
  }, [highlight]);
  useLayoutEffect(settle);
  // A picture that loads, another width or look: sizes change without a drawing.
  useEffect(() => {
    if (typeof ResizeObserver !== 'function') return undefined;
    const watch = new ResizeObserver(() => settle());
    watch.observe(box.current);
    watch.observe(inner.current);
    return () => watch.disconnect();
  }, []);

  const takeOver = () => {
    v.aim = null;
    v.userMoved = true;
  };
  // Passive: a wheel or a touch listener that may cancel makes the engine
  // wait for this thread before every step of the scroll.
  useEffect(() => {
    const el = box.current;
    const passive = { passive: true };
    el.addEventListener('wheel', takeOver, passive);
    el.addEventListener('touchstart', takeOver, passive);
    return () => {
      el.removeEventListener('wheel', takeOver, passive);
      el.removeEventListener('touchstart', takeOver, passive);
    };
  }, []);

  // While the list scrolls its rows ignore the pointer: a row passing under
  // it would change what is hovered, and so the look, at every step, which
  // costs the scroll a frame of its own each time.
  const calm = useRef({ timer: null });
  const scrolling = () => {
    const c = calm.current;
    if (c.timer === null) box.current.classList.add('scrolling');
    else clock.cancel(c.timer);
    c.timer = clock.after(SCROLL_CALM_MS, () => {
      c.timer = null;
      box.current?.classList.remove('scrolling');
    });
  };
  useEffect(() => () => clock.cancel(calm.current.timer), []);

  const onScroll = () => {
    const el = box.current;
    scrolling();
    v.settling = 0;
    noteScroll();
    if (!windowFits(v.offsets, v.from, v.to, el.scrollTop - v.base, el.clientHeight)) redraw();
    if (!isNearTop(el) || ls.loading || !(hasMore || failed)) return;
    // After a failure only the user's own scroll asks again: the list moving itself (the notice going in) would retry at once, and again.
    if (failed && !v.userMoved) return;
    retryOrLoad();
  };

  const retryOrLoad = () => {
    if (ls.loading) return;
    ls.loading = true;
    v.userMoved = false;
    (failed ? mainStore.retryPage(conv.userId) : mainStore.loadOlder(conv.userId)).finally(() => {
      ls.loading = false;
    });
  };

  return (
    <div class="message-list" ref={box} onScroll={onScroll} onPointerDown={takeOver} onKeyDown={takeOver}>
      <p class="top-note">
        {saved
          ? tr('Kayıtlı Mesajlar: notların, bağlantıların ve dosyaların. Yalnızca bu bilgisayarda şifreli durur, sunucuya gitmez.')
          : tr('Uçtan uca şifreli · sunucu dahil hiç kimse okuyamaz')}
      </p>
      {failed ? (
        <p class="page-failed" role="alert">
          <span>{tr('Mesajlar yüklenemedi.')}</span>
          <button type="button" class="link" onClick={retryOrLoad}>
            {tr('Tekrar dene')}
          </button>
        </p>
      ) : null}
      {emptyText ? <p class="muted">{emptyText}</p> : null}
      <div class="list-items" ref={inner} style={{ paddingTop: `${v.offsets[from]}px`, paddingBottom: `${total - v.offsets[to]}px` }}>
        {items.slice(from, to).map((item) =>
          item.kind === 'day' ? (
            <DayItem key={item.key} item={item} now={now} onDay={onDay} />
          ) : (
            <MessageRow
              key={item.key}
              msg={item.m}
              first={item.first}
              last={item.last}
              lit={highlight === item.m.id}
              selected={selected?.includes(item.m.id) ?? false}
              menuOpen={menu?.owner === item.m.id}
              {...rowProps}
            />
          ),
        )}
      </div>
    </div>
  );
}
