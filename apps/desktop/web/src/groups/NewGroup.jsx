// "Yeni grup": a name, the chosen people (as chips) and the contact picker.
import { useRef, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { useInCall } from '../calls/call_store.js';
import { tr } from '../i18n/translate.js';
import { ContactPicker } from '../sidebar/ContactPicker.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { displayName, groupedId } from '../text/names.js';
import { GROUP_NAME_MAX_CHARS } from './info_rules.js';

export default function NewGroup({ onClose }) {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  const [name, setName] = useState('');
  const [picked, setPicked] = useState([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const live = useRef(true);
  // No group is made while a call runs.
  const inCall = useInCall();
  const ready = name.trim() !== '' && picked.length > 0 && !busy && !inCall;
  const toggle = (id) => setPicked((list) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]));
  const create = async () => {
    if (!ready) return;
    setBusy(true);
    setError(null);
    try {
      const view = await api.createGroup(name.trim(), picked);
      mainStore.onContact(view);
      live.current = false;
      onClose();
      await mainStore.open(view.userId);
    } catch (e) {
      if (live.current) setError(errorText(e));
    } finally {
      if (live.current) setBusy(false);
    }
  };
  const label = (id) => {
    const c = convs.get(id);
    return c ? displayName(c, ownId) : groupedId(id);
  };
  return (
    <div class="new-group">
      <input
        class="text"
        maxLength={GROUP_NAME_MAX_CHARS}
        placeholder={tr('Grup adı')}
        value={name}
        onInput={(event) => setName(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') create();
        }}
      />
      {picked.length > 0 && (
        <div class="chips picked">
          {picked.map((id) => (
            <button key={id} type="button" class="chip on" title={tr('Çıkar')} onClick={() => toggle(id)}>
              <bdi>{label(id)}</bdi> ✕
            </button>
          ))}
        </div>
      )}
      <ContactPicker convs={convs} ownId={ownId} picked={picked} onToggle={toggle} />
      {error && <p class="field-note warn">{error}</p>}
      <div class="dialog-buttons">
        <span class="muted">{picked.length ? tr('{n} üye', { n: picked.length + 1 }) : tr('Üye seç')}</span>
        <button type="button" class="btn primary" disabled={!ready} onClick={create}>
          {tr('Grubu oluştur')}
        </button>
      </div>
      <p class="muted small">{tr('Grup mesajları her üyeye ayrı ayrı uçtan uca şifrelenir. Sunucu grubun varlığını, adını ve üyelerini bilmez.')}</p>
    </div>
  );
}
