// "Üye ekle": the contact picker without the current members.
import { useMemo, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { ContactPicker } from '../sidebar/ContactPicker.jsx';
import { mainStore } from '../store/main_store.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { infoStore } from './info_store.js';
import { sendPatch } from './patch.js';

export function AddMembers({ conv, convs }) {
  const [picked, setPicked] = useState([]);
  const members = useMemo(() => (conv.group.members ?? []).map((m) => m.user), [conv]);
  const toggle = (id) => setPicked((list) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]));
  const add = async () => {
    const toast = picked.length > 1 ? tr('{n} kişi eklendi', { n: picked.length }) : tr('Eklendi');
    if (await sendPatch(conv, { add: picked }, toast)) infoStore.back();
  };
  return (
    <div class="add-members">
      <h3 class="settings-heading">{tr('Üye ekle')}</h3>
      <ContactPicker convs={convs} ownId={mainStore.ownId()} exclude={members} picked={picked} onToggle={toggle} />
      <DialogButtons label={tr('Ekle') + (picked.length ? ` (${picked.length})` : '')} disabled={!picked.length} onConfirm={add} onCancel={infoStore.back} />
    </div>
  );
}
