// The list the people-picking dialogs share: unblocked one-to-one chats other
// than the user's own and the caller's exclusions, that have a message or a name.
import { useMemo, useRef, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { fold } from '../text/fold.js';
import { displayName, groupedId } from '../text/names.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { CHECK, Icon } from '../ui/icons.jsx';
import { WindowedList } from '../ui/WindowRows.jsx';

/** The offered views, before and after the search. */
export function pickerCandidates(convs, ownId, exclude, search) {
  const left = new Set(exclude ?? []);
  const offered = [...convs.values()]
    .filter((c) => !c.group && !c.blocked && c.userId !== ownId && !left.has(c.userId) && (c.lastTs > 0 || c.name))
    .sort((a, b) => b.lastTs - a.lastTs || displayName(a, ownId).localeCompare(displayName(b, ownId), localeTag));
  const query = fold(search.trim());
  const shown = query
    ? offered.filter((c) => fold(displayName(c, ownId)).includes(query) || fold(c.userId).includes(query))
    : offered;
  return { offered, shown };
}

export function ContactPicker({ convs, ownId, exclude = [], picked, onToggle }) {
  const [search, setSearch] = useState('');
  const field = useRef(null);
  useFocusOnMount(field);
  const { offered, shown } = useMemo(() => pickerCandidates(convs, ownId, exclude, search), [convs, ownId, exclude, search]);
  return (
    <div class="contact-picker">
      <input
        ref={field}
        class="text"
        placeholder={tr('Kişilerde ara')}
        value={search}
        onInput={(event) => setSearch(event.currentTarget.value)}
      />
      <WindowedList
        class="pick-list"
        items={shown}
        renderRow={(c) => (
          <button type="button" key={c.userId} class="pick-row" data-user={c.userId} onClick={() => onToggle(c.userId)}>
            <Avatar id={c.userId} name={displayName(c, ownId)} ver={c.avatarVer} size={38} />
            <span class="row-main">
              <span class="row-name">{displayName(c, ownId)}</span>
              <span class="muted row-sub">{c.about || (c.username ? '@' + c.username : groupedId(c.userId))}</span>
            </span>
            {picked.includes(c.userId) && <Icon path={CHECK} />}
          </button>
        )}
      >
        {!shown.length && (
          <p class="muted">
            {offered.length ? tr('Sonuç yok') : tr('Eklenecek kişi yok. Önce birileriyle sohbet başlat (Ctrl+N).')}
          </p>
        )}
      </WindowedList>
    </div>
  );
}
