// "Görüşmeye ekle": ticks people into the running call, as many as places
// are free, and invites them.
import { useMemo, useRef, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { addablePeople } from '../calls/call_people.js';
import { callEngine } from '../calls/engine.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { userLabel } from '../text/names.js';
import { useEscape } from '../ui/escape.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { CHECK, CLOSE, Icon } from '../ui/icons.jsx';
import { WindowedList } from '../ui/WindowRows.jsx';
import { freePlaces, toggleAdd } from './group_rules.js';

export function AddPanel({ call, onClose }) {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  const [ticked, setTicked] = useState([]);
  const first = useRef(null);
  useFocusOnMount(first);
  useEscape('frame', onClose);
  const free = freePlaces(call);
  const candidates = useMemo(() => addablePeople(call, convs, ownId), [call, convs, ownId]);
  const invite = () => {
    callEngine.addToCall(ticked);
    onClose();
  };
  return (
    <div class="call-add" role="dialog" aria-label={tr('Görüşmeye ekle')}>
      <div class="call-add-head">
        <strong>{tr('Görüşmeye ekle')}</strong>
        <button type="button" class="icon-btn" ref={first} title={tr('Kapat (Esc)')} onClick={onClose}>
          <Icon path={CLOSE} size={16} />
        </button>
      </div>
      <p class="muted">{free > 0 ? tr('{n} kişi daha eklenebilir', { n: free }) : tr('Görüşme dolu')}</p>
      <WindowedList
        class="pick-list"
        items={candidates}
        renderRow={(user) => {
          const name = userLabel(user, convs, ownId);
          const on = ticked.includes(user);
          return (
            <button
              type="button"
              key={user}
              class="pick-row"
              data-user={user}
              disabled={!on && ticked.length >= free}
              onClick={() => setTicked(toggleAdd(ticked, user, free))}
            >
              <Avatar id={user} name={name} ver={convs.get(user)?.avatarVer} size={38} />
              <span class="row-main">
                <span class="row-name">
                  <bdi>{name}</bdi>
                </span>
              </span>
              {on ? <Icon path={CHECK} /> : null}
            </button>
          );
        }}
      >
        {!candidates.length ? <p class="muted">{tr('Eklenecek kimse yok')}</p> : null}
      </WindowedList>
      <button type="button" class="btn primary" disabled={!ticked.length} onClick={invite}>
        {tr('Çağır')}
        {ticked.length ? ` (${ticked.length})` : ''}
      </button>
    </div>
  );
}
