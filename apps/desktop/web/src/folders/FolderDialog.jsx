// Creating, editing and deleting a chat folder, in the shared dialog frame.
import { useMemo, useRef, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { fold } from '../text/fold.js';
import { displayName } from '../text/names.js';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { WindowedList } from '../ui/WindowRows.jsx';
import { CHECK, Icon } from '../ui/icons.jsx';
import { canSave, NAME_MAX } from './folders.js';

/** The conversations offered: those with a message whose folded name holds the folded search, newest first. */
export function pickable(convs, ownId, search) {
  const query = fold(search.trim());
  return [...convs.values()]
    .filter((c) => c.lastTs > 0 && fold(displayName(c, ownId)).includes(query))
    .sort((a, b) => b.lastTs - a.lastTs);
}

function Check({ label, checked, onChange }) {
  return (
    <label class="check-row">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.currentTarget.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function FolderDialog({ folder, convs, ownId, onSave, onDelete, onClose }) {
  const [draft, setDraft] = useState(() => ({
    name: folder?.name ?? '',
    people: folder?.people ?? false,
    groups: folder?.groups ?? false,
    unread: folder?.unread ?? false,
    include: folder?.include ?? [],
  }));
  const [search, setSearch] = useState('');
  const nameField = useRef(null);
  useFocusOnMount(nameField);
  const change = (patch) => setDraft((d) => ({ ...d, ...patch }));
  const toggle = (id) =>
    change({ include: draft.include.includes(id) ? draft.include.filter((x) => x !== id) : [...draft.include, id] });
  const offered = useMemo(() => pickable(convs, ownId, search), [convs, ownId, search]);
  const save = async () => {
    if (canSave(draft) && (await onSave(draft)) !== false) onClose();
  };

  return (
    <DialogFrame title={folder ? tr('Klasörü düzenle') : tr('Yeni klasör')} onClose={onClose}>
      <div class="folder-dialog">
        <label class="field">
          <span class="field-label">{tr('Klasör adı')}</span>
          <input
            ref={nameField}
            class="text"
            maxLength={NAME_MAX}
            placeholder={tr('ör. İş, Aile, Okul')}
            value={draft.name}
            onInput={(event) => change({ name: event.currentTarget.value })}
          />
        </label>
        <div class="field-label">{tr('Otomatik ekle')}</div>
        <Check label={tr('Tüm birebir sohbetler')} checked={draft.people} onChange={(people) => change({ people })} />
        <Check label={tr('Tüm gruplar')} checked={draft.groups} onChange={(groups) => change({ groups })} />
        <Check label={tr('Yalnızca okunmamışları göster')} checked={draft.unread} onChange={(unread) => change({ unread })} />
        <div class="field-label">{tr('Sohbet seç ({n})', { n: draft.include.length })}</div>
        <input
          class="text"
          placeholder={tr('Sohbetlerde ara')}
          value={search}
          onInput={(event) => setSearch(event.currentTarget.value)}
        />
        <WindowedList
          class="pick-list"
          items={offered}
          renderRow={(c) => (
            <button type="button" key={c.userId} class="pick-row" data-conv={c.userId} onClick={() => toggle(c.userId)}>
              <Avatar id={c.userId} name={displayName(c, ownId)} ver={c.avatarVer} size={34} group={!!c.group} saved={c.userId === ownId} />
              <span class="row-name">{displayName(c, ownId)}</span>
              {draft.include.includes(c.userId) && <Icon path={CHECK} />}
            </button>
          )}
        />
        <div class="dialog-buttons">
          {folder && (
            <button type="button" class="btn danger" onClick={onDelete}>
              {tr('Klasörü sil')}
            </button>
          )}
          <button type="button" class="btn secondary" onClick={onClose}>
            {tr('Vazgeç')}
          </button>
          <button type="button" class="btn primary" disabled={!canSave(draft)} onClick={save}>
            {tr('Kaydet')}
          </button>
        </div>
      </div>
    </DialogFrame>
  );
}
