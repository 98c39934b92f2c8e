// "Kanalı düzenle" / "Yeni kanal": name, kind, who sees and who posts, with
// the pickers of non-admin members; "Sil" asks in the native box.
import { useState } from 'preact/hooks';
import { confirmBox } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { userLabel } from '../text/names.js';
import { DialogButtons } from '../ui/DialogButtons.jsx';
import { CHECK, Icon } from '../ui/icons.jsx';
import { CHANNEL_NAME_MAX_CHARS, canSave, channelRecord, editorStart, offersPosters, withChannel } from './channel_rules.js';
import { infoStore } from './info_store.js';
import { sendPatch } from './patch.js';

function Choice({ name, value, options, onChange }) {
  return (
    <div class="radio-list" role="radiogroup">
      {options.map(([v, label]) => (
        <label key={v} class={v === value ? 'choice on' : 'choice'}>
          <input type="radio" name={name} checked={v === value} onChange={() => onChange(v)} /> {label}
        </label>
      ))}
    </div>
  );
}

function MemberPicks({ users, picked, convs, onToggle }) {
  const ownId = mainStore.ownId();
  if (!users.length) return <p class="muted">{tr('Yönetici olmayan üye yok')}</p>;
  return (
    <div class="member-picks">
      {users.map((user) => (
        <button key={user} type="button" class="pick-row" data-user={user} onClick={() => onToggle(user)}>
          <Avatar id={user} name={userLabel(user, convs, ownId)} ver={convs.get(user)?.avatarVer} size={38} />
          <span class="row-name">
            <bdi>{userLabel(user, convs, ownId)}</bdi>
          </span>
          {picked.includes(user) && <Icon path={CHECK} />}
        </button>
      ))}
    </div>
  );
}

const toggled = (list, user) => (list.includes(user) ? list.filter((u) => u !== user) : [...list, user]);

export function ChannelEditor({ conv, convs, id }) {
  const channels = conv.group.channels ?? [];
  const existing = id ? channels.find((c) => c.id === id) ?? null : null;
  const [draft, setDraft] = useState(() => editorStart(existing));
  const plain = (conv.group.members ?? []).filter((m) => !m.admin).map((m) => m.user);
  const change = (part) => setDraft((d) => ({ ...d, ...part }));
  const save = async () => {
    const list = withChannel(channels, channelRecord(draft, existing?.id), existing?.id);
    if (await sendPatch(conv, { channels: list }, existing ? tr('Kanal güncellendi') : tr('Kanal eklendi'))) infoStore.back();
  };
  const remove = async () => {
    const ok = await confirmBox(tr('"{name}" kanalı silinsin mi? (mesajlar cihazlarda kalır)', { name: existing.name })).catch(() => false);
    if (ok !== true) return;
    if (await sendPatch(conv, { channels: channels.filter((c) => c.id !== existing.id) }, tr('Kanal silindi'))) infoStore.back();
  };
  return (
    <div class="channel-editor">
      <h3 class="settings-heading">{existing ? tr('Kanalı düzenle') : tr('Yeni kanal')}</h3>
      <label class="field">
        <span class="field-label">{tr('Kanal adı')}</span>
        <input class="text" maxLength={CHANNEL_NAME_MAX_CHARS} placeholder={tr('ör. Duyurular')} value={draft.name} onInput={(event) => change({ name: event.currentTarget.value })} />
      </label>
      <span class="field-label">{tr('Tür')}</span>
      <Choice
        name="kind"
        value={draft.kind}
        onChange={(kind) => change({ kind })}
        options={[
          ['text', tr('Yazı')],
          ['announce', tr('Duyuru (yalnızca yöneticiler yazar)')],
          ['voice', tr('Sesli sohbet')],
        ]}
      />
      <span class="field-label">{tr('Kimler görebilir')}</span>
      <Choice
        name="see"
        value={draft.see}
        onChange={(see) => change({ see })}
        options={[
          ['all', tr('Tüm üyeler')],
          ['admins', tr('Yalnızca yöneticiler')],
          ['chosen', tr('Seçtiğim üyeler')],
        ]}
      />
      {draft.see === 'chosen' && <MemberPicks users={plain} picked={draft.viewers} convs={convs} onToggle={(u) => change({ viewers: toggled(draft.viewers, u) })} />}
      {offersPosters(draft) && (
        <>
          <span class="field-label">{tr('Kimler yazabilir')}</span>
          <Choice
            name="write"
            value={draft.write}
            onChange={(write) => change({ write })}
            options={[
              ['all', tr('Görebilen herkes')],
              ['chosen', tr('Seçtiğim üyeler')],
            ]}
          />
          {draft.write === 'chosen' && <MemberPicks users={plain} picked={draft.posters} convs={convs} onToggle={(u) => change({ posters: toggled(draft.posters, u) })} />}
        </>
      )}
      <p class="field-note">{tr('Yöneticiler her kanalı görür ve yazabilir. Kanalı göremeyen üyelere o kanalın mesajları hiç gönderilmez.')}</p>
      {existing && (
        <button type="button" class="btn danger" onClick={remove}>
          {tr('Sil')}
        </button>
      )}
      <DialogButtons label={tr('Kaydet')} disabled={!canSave(draft)} onConfirm={save} onCancel={infoStore.back} />
    </div>
  );
}
