// "Yönetici yetkileri": one switch per right (those the user lacks cannot be
// given) and the member's title.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { userLabel } from '../text/names.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { SwitchRow } from '../ui/SwitchRow.jsx';
import { infoStore } from './info_store.js';
import { sendPatch } from './patch.js';
import { RIGHT_ROWS, rightEditable, rightsEditorStart, rightsPatch } from './rights_rules.js';

export function RightsEditor({ conv, perms, convs, user }) {
  const member = (conv.group.members ?? []).find((m) => m.user === user);
  const [draft, setDraft] = useState(() => (member ? rightsEditorStart(member) : null));
  if (!member || !draft) return null;
  const flip = (key, on) => setDraft((d) => ({ ...d, rights: { ...d.rights, [key]: on } }));
  const save = async () => {
    if (await sendPatch(conv, rightsPatch(user, draft.rights, draft.title), tr('Yetkiler kaydedildi'))) infoStore.back();
  };
  return (
    <div class="rights-editor">
      <h3 class="settings-heading">
        {tr('Yönetici yetkileri')} · <bdi>{userLabel(user, convs, mainStore.ownId())}</bdi>
      </h3>
      {RIGHT_ROWS.map(([key, label, sub]) => {
        const editable = rightEditable(perms, key);
        return (
          <div key={key} class="right-row" data-right={key}>
            <SwitchRow title={tr(label)} description={editable ? (sub ? tr(sub) : null) : tr('Bu yetki sende yok')} on={draft.rights[key] === true} disabled={!editable} onChange={(on) => flip(key, on)} />
          </div>
        );
      })}
      <label class="field">
        <span class="field-label">{tr('Unvan (isteğe bağlı)')}</span>
        <input class="text" maxLength={32} placeholder={tr('ör. Moderatör')} value={draft.title} onInput={(event) => setDraft({ ...draft, title: event.currentTarget.value })} />
      </label>
      <DialogButtons label={tr('Kaydet')} onConfirm={save} onCancel={infoStore.back} />
    </div>
  );
}
