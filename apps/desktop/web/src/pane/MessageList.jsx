// The message list: the top note, day sections with separators, and the rows.
// Its scroll position follows the rules of `scroll.js`; reaching the top
// loads one older page at a time.
import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { MessageRow } from '../rows/MessageRow.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { menuStore } from '../ui/menu_store.js';
import { dayLabel, runMarks } from './message_list.js';
import { isNearBottom, isNearTop, scrollAfterChange } from './scroll.js';

// Rows grouped by local day, each group drawn as one section.
function daySections(msgs) {
  const marks = runMarks(msgs);
  const sections = [];
  msgs.forEach((m, i) => {
    if (marks[i].newDay) sections.push({ ts: m.ts, rows: [] });
    sections[sections.length - 1].rows.push({ m, ...marks[i] });
  });
  return sections;
}

const DaySection = memo(function DaySection({ section, now, onDay, rowProps, selected, highlight, menuOwner }) {
  return (
    <section class="day-section">
      <button type="button" class="day-separator" title={tr('Tarihe git')} onClick={() => onDay(section.ts)}>
        {dayLabel(section.ts, now)}
      </button>
      {section.rows.map(({ m, first, last }) => (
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
    </section>
  );
});

export function MessageList({ conv, msgs, saved, ownId, convs, now, hasMore, onDay, emptyText }) {
  const box = useRef(null);
  const state = useRef({ first: null, height: 0, top: 0, nearBottom: true, newest: null, loading: false });
  const highlight = useField(mainStore, 'highlight');
  const selected = useField(mainStore, 'selected');
  const menu = useField(menuStore, 'menu');
  const selecting = selected !== null;
  const rowProps = useMemo(() => ({ conv, ownId, convs, selecting }), [conv, ownId, convs, selecting]);

  // Before the new content is in place the old measures are kept in `state`;
  // after it, the rules pick the new position.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const s = state.current;
    const newest = msgs[msgs.length - 1] ?? null;
    // An older page went in front when the old first message is still there but no longer first.
    const olderPage = s.first !== null && msgs[0]?.id !== s.first && msgs.some((m) => m.id === s.first);
    const newestOwn = newest !== null && newest.id !== s.newest && newest.fromMe === true;
    const top = scrollAfterChange({ ...s, olderPage }, { height: el.scrollHeight, client: el.clientHeight }, newestOwn, highlight !== null);
    if (top !== null) el.scrollTop = top;
    s.newest = newest?.id ?? null;
    s.first = msgs[0]?.id ?? null;
    s.height = el.scrollHeight;
    s.top = el.scrollTop;
    s.nearBottom = isNearBottom(el);
  }, [msgs]);

  useLayoutEffect(() => {
    if (!highlight) return;
    box.current?.querySelector(`[data-id="${CSS.escape(highlight)}"]`)?.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
  }, [highlight]);

  const onScroll = () => {
    const el = box.current;
    const s = state.current;
    s.top = el.scrollTop;
    s.height = el.scrollHeight;
    s.nearBottom = isNearBottom(el);
    if (!isNearTop(el) || s.loading || !hasMore) return;
    s.loading = true;
    mainStore.loadOlder(conv.userId).finally(() => {
      s.loading = false;
    });
  };

  const sections = daySections(msgs);
  return (
    <div class="message-list" ref={box} onScroll={onScroll}>
      <p class="top-note">
        {saved
          ? tr('Kayıtlı Mesajlar: notların, bağlantıların ve dosyaların. Yalnızca bu bilgisayarda şifreli durur, sunucuya gitmez.')
          : tr('Uçtan uca şifreli · sunucu dahil hiç kimse okuyamaz')}
      </p>
      {emptyText ? <p class="muted">{emptyText}</p> : null}
      {sections.map((section) => (
        <DaySection
          key={section.rows[0].m.id}
          section={section}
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
