// The forward dialog, shown while `forwarding` holds message ids: choose
// conversations, then each message goes to each of them, chat by chat.
import { useMemo, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { groupPermissions } from '../store/group_permissions.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { fold } from '../text/fold.js';
import { displayName } from '../text/names.js';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { WindowedList } from '../ui/WindowRows.jsx';

/** The conversations one may forward to, Saved Messages first, then newest first. */
export function forwardCandidates(convs, ownId, search, now = Date.now()) {
  const list = [...convs.values()].filter(
    (c) => !c.blocked && (c.userId === ownId || (c.lastTs > 0 && (!c.group || groupPermissions(c, ownId, null, now).canPost))),
  );
  if (!list.some((c) => c.userId === ownId)) list.push(convs.get(ownId) ?? { userId: ownId, name: null, lastTs: 0 });
  const query = fold(search.trim());
  const shown = query ? list.filter((c) => fold(displayName(c, ownId)).includes(query)) : list;
  return shown.sort((a, b) => (a.userId === ownId ? -1 : b.userId === ownId ? 1 : b.lastTs - a.lastTs));
}

/** Sends every message to every chosen chat in turn; resolves to {failed, first error}. */
export async function forwardAll(ids, targets) {
  let failed = 0;
  let first = null;
  for (const to of targets) {
    for (const id of ids) {
      try {
        mainStore.onMessage(await api.forwardMessage(id, to));
      } catch (error) {
        failed++;
        first ??= error;
      }
    }
  }
  return { failed, first };
}

function Dialog({ ids }) {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState([]);
  const [sending, setSending] = useState(false);
  const close = () => mainStore.set({ forwarding: null });
  const toggle = (id) => setChosen((now) => (now.includes(id) ? now.filter((x) => x !== id) : [...now, id]));
  const send = async () => {
    setSending(true);
    const { failed, first } = await forwardAll(ids, chosen);
    mainStore.set({ forwarding: null, selected: null });
    if (failed) mainStore.showToast(errorText(first));
    else mainStore.showToast(chosen.length === 1 && chosen[0] === ownId ? tr("Kayıtlı Mesajlar'a kaydedildi") : tr('İletildi'));
  };
  const candidates = useMemo(() => forwardCandidates(convs, ownId, search), [convs, ownId, search]);
  const label = sending ? tr('İletiliyor…') : chosen.length ? tr('İlet ({n})', { n: chosen.length }) : tr('Sohbet seç');
  return (
    <DialogFrame title={ids.length > 1 ? tr('{n} mesajı ilet', { n: ids.length }) : tr('Mesajı ilet')} onClose={close}>
      <input class="forward-search" placeholder={tr('Sohbet ara')} value={search} onInput={(event) => setSearch(event.currentTarget.value)} />
      <WindowedList
        class="forward-list"
        items={candidates}
        renderRow={(c) => (
          <button key={c.userId} type="button" class={chosen.includes(c.userId) ? 'forward-row on' : 'forward-row'} data-conv={c.userId} onClick={() => toggle(c.userId)}>
            <Avatar id={c.userId} name={displayName(c, ownId)} ver={c.avatarVer ?? null} group={!!c.group} saved={c.userId === ownId} size={32} />
            <span class="row-name">{displayName(c, ownId)}</span>
            {chosen.includes(c.userId) ? <span class="check">✓</span> : null}
          </button>
        )}
      >
        {candidates.length === 0 ? <p class="muted">{tr('Sonuç yok')}</p> : null}
      </WindowedList>
      <button type="button" class="primary" disabled={!chosen.length || sending} onClick={send}>
        {label}
      </button>
    </DialogFrame>
  );
}

export function ForwardDialog() {
  const forwarding = useField(mainStore, 'forwarding');
  // A fresh dialog per forwarding, so the choice and the search start empty.
  return forwarding ? <Dialog key={forwarding.join(',')} ids={forwarding} /> : null;
}
