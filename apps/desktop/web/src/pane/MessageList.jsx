// The message list: the top note, day sections with separators, and the rows.
// Its scroll position follows the rules of `scroll.js`; reaching the top
// loads one older page at a time. Blocks far from the view wait as placeholders
// (`day_window.js`) until they come near it.
import { Fragment } from 'preact';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { MessageRow } from '../rows/MessageRow.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { menuStore } from '../ui/menu_store.js';
import { addDrawn, blockEstimate, sectionEstimate } from './day_window.js';
import { dayLabel, daySections } from './message_list.js';
import { canWatchNearView, createNearWatch } from './near_view.js';
import { isNearBottom, isNearTop, jumpCloser, scrollAfterChange } from './scroll.js';

const rowOf = (el, id) => el.querySelector(`[data-id="${CSS.escape(id)}"]`);

// Where the row of `id` sits in the content of list `el`, or null while it is not drawn.
function placeOf(el, id) {
  const row = rowOf(el, id);
  return row ? row.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop : null;
}

const Placeholder = memo(function Placeholder({ block, watch }) {
  const el = useRef(null);
  useEffect(() => {
    const node = el.current;
    watch.watch(node);
    return () => watch.unwatch(node);
  }, [watch]);
  return <div ref={el} class="row-placeholder" data-key={block.key} style={{ height: `${blockEstimate(block)}px` }} />;
});

// `drawn` is the Set of drawn block keys (null: all); keys only ever join it,
// so `drawnCount`, how many of this day's blocks it holds, tells a change.
const DaySection = memo(function DaySection({ section, live, drawn, watch, now, onDay, rowProps, selected, highlight, menuOwner }) {
  // Off screen the section skips layout and paint and takes its last size, or the estimate before it had one;
  // a live one is always laid out.
  return (
    <section class={live ? 'day-section live' : 'day-section'} style={{ containIntrinsicSize: `auto ${sectionEstimate(section)}px` }}>
      <button type="button" class="day-separator" title={tr('Tarihe git')} onClick={() => onDay(section.ts)}>
        {dayLabel(section.ts, now)}
      </button>
      {section.blocks.map((block) =>
        drawn === null || drawn.has(block.key) ? (
          <Fragment key={block.key}>
            {block.rows.map(({ m, first, last }) => (
              <MessageRow
                key={m.id}
                msg={m}
                first={first}
                last={last}
                lit={highlight === m.id}
                selected={selected?.includes(m.id) ?? false}
                menuOpen={menuOwner === m.id}
                {...rowProps}
              />
            ))}
          </Fragment>
        ) : (
          <Placeholder key={block.key} block={block} watch={watch} />
        ),
      )}
    </section>
  );
});

// The keys of the blocks drawn so far in this conversation, and the watch that adds the ones coming near the view.
function useDrawnBlocks(box, convId) {
  const drawn = useRef({ conv: null, keys: new Set() });
  const [version, redraw] = useState(0);
  const watch = useMemo(
    () =>
      createNearWatch(() => box.current, (near) => {
        const { keys } = drawn.current;
        const fresh = near.filter((key) => !keys.has(key));
        fresh.forEach((key) => keys.add(key));
        if (fresh.length > 0) redraw((n) => n + 1);
      }),
    [],
  );
  useEffect(() => () => watch.stop(), [watch]);
  if (drawn.current.conv !== convId) drawn.current = { conv: convId, keys: new Set() };
  return { keys: drawn.current.keys, watch, version };
}

export function MessageList({ conv, msgs, saved, ownId, convs, now, hasMore, onDay, emptyText }) {
  const box = useRef(null);
  // `aim`: the highlighted id the view is still scrolling to.
  const state = useRef({ first: null, height: 0, top: 0, nearBottom: true, newest: null, loading: false, aim: null });
  const highlight = useField(mainStore, 'highlight');
  const selected = useField(mainStore, 'selected');
  const menu = useField(menuStore, 'menu');
  const selecting = selected !== null;
  const rowProps = useMemo(() => ({ conv, ownId, convs, selecting }), [conv, ownId, convs, selecting]);
  const sections = useMemo(() => daySections(msgs), [msgs]);
  const { keys, watch, version } = useDrawnBlocks(box, conv.userId);
  const s = state.current;
  // An older page went in front when the old first message is still there but no longer first.
  const olderPage = s.first !== null && msgs[0]?.id !== s.first && msgs.some((m) => m.id === s.first);
  // The blocks just in front of the view are drawn at once, so that it keeps its place by their real height.
  const windowed = canWatchNearView();
  const live = windowed
    ? addDrawn(keys, sections, { viewPx: box.current?.clientHeight || window.innerHeight, lit: highlight, frontTo: olderPage ? s.first : null })
    : null;
  const drawn = windowed ? keys : null;
  // Before an older page goes in, where the old first row sits: what the page
  // adds in front of it is the height the view moves down by, whatever else
  // was drawn meanwhile.
  const anchor = olderPage && box.current ? { top: box.current.scrollTop, place: placeOf(box.current, s.first) } : null;

  // Before the new content is in place the old measures are kept in `state`;
  // after it, the rules pick the new position.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const newest = msgs[msgs.length - 1] ?? null;
    const newestOwn = newest !== null && newest.id !== s.newest && newest.fromMe === true;
    const place = anchor?.place != null ? placeOf(el, s.first) : null;
    const before = place !== null ? { ...s, olderPage, top: anchor.top, height: anchor.place } : { ...s, olderPage };
    const top = scrollAfterChange(before, { height: place ?? el.scrollHeight, client: el.clientHeight }, newestOwn, highlight !== null);
    if (top !== null) el.scrollTop = top;
    s.newest = newest?.id ?? null;
    s.first = msgs[0]?.id ?? null;
  }, [msgs]);

  const aim = () => {
    const el = box.current;
    const row = el ? rowOf(el, s.aim) : null;
    if (!row) return;
    const view = el.getBoundingClientRect();
    const at = row.getBoundingClientRect();
    el.scrollTop += jumpCloser((at.top + at.bottom - view.top - view.bottom) / 2, el.clientHeight);
    row.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
  };
  useLayoutEffect(() => {
    s.aim = highlight;
    if (highlight) aim();
  }, [highlight]);
  // Blocks drawn on the way change the heights the smooth scroll aimed by; aim
  // again until the user takes over.
  useLayoutEffect(() => {
    if (s.aim) aim();
  }, [version]);
  const takeOver = () => {
    s.aim = null;
  };

  const measure = () => {
    const el = box.current;
    s.top = el.scrollTop;
    s.height = el.scrollHeight;
    s.nearBottom = isNearBottom(el);
  };
  // After every change, not only on scrolling: a block drawn below the view
  // changes the height without moving the view.
  useLayoutEffect(() => {
    if (box.current) measure();
  });

  const onScroll = () => {
    const el = box.current;
    measure();
    if (!isNearTop(el) || s.loading || !hasMore) return;
    s.loading = true;
    mainStore.loadOlder(conv.userId).finally(() => {
      s.loading = false;
    });
  };

  return (
    <div class="message-list" ref={box} onScroll={onScroll} onWheel={takeOver} onPointerDown={takeOver} onKeyDown={takeOver} onTouchStart={takeOver}>
      <p class="top-note">
        {saved
          ? tr('Kayıtlı Mesajlar: notların, bağlantıların ve dosyaların. Yalnızca bu bilgisayarda şifreli durur, sunucuya gitmez.')
          : tr('Uçtan uca şifreli · sunucu dahil hiç kimse okuyamaz')}
      </p>
      {emptyText ? <p class="muted">{emptyText}</p> : null}
      {sections.map((section) => (
        <DaySection
          key={section.key}
          section={section}
          live={live?.has(section.key) ?? false}
          drawn={drawn}
          drawnCount={drawn === null ? 0 : section.blocks.reduce((n, b) => n + (drawn.has(b.key) ? 1 : 0), 0)}
          watch={watch}
          now={now}
          onDay={onDay}
          rowProps={rowProps}
          selected={selected}
          highlight={highlight}
          menuOwner={menu?.owner ?? null}
        />
      ))}
    </div>
  );
}
