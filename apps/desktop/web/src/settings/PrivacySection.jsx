// Privacy: who sees the profile, who may reach the user, and security (the
// app lock, the call relay, the story audience and the blocked list).
import { useState } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { t, tr } from '../i18n/translate.js';
import { ContactPicker } from '../sidebar/ContactPicker.jsx';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { displayName } from '../text/names.js';
import { SwitchRow } from '../ui/SwitchRow.jsx';
import { Choice } from './Choice.jsx';
import { LockSettings } from './LockSettings.jsx';
import { RuleEditor } from './RuleEditor.jsx';
import { STORY_CHOICES, storyChoice, toggleStoryUser } from '../store/privacy_rules.js';

const ignore = () => {};

function setSharePresence(on) {
  settingsStore.update({ sharePresence: on }).then(() => {
    if (!on) mainStore.clearPresence();
    api.applyPresence().catch(ignore);
  });
}

const STORY_OPTIONS = [
  { id: 'contacts', label: t('Kişilerim'), sub: t('Sohbet ettiğin herkes') },
  { id: 'except', label: t('Kişilerim, şunlar hariç…'), sub: t('Seçtiklerin göremez') },
  { id: 'only', label: t('Yalnızca şunlar…'), sub: t('Yalnızca seçtiklerin görür') },
];

function StoryAudience() {
  const settings = useField(settingsStore, 's');
  const convs = useField(mainStore, 'convs');
  const [picking, setPicking] = useState(false);
  const choice = STORY_CHOICES.includes(settings.storyPrivacy) ? settings.storyPrivacy : 'contacts';
  const listed = Array.isArray(settings.storyList) ? settings.storyList : [];
  const choose = (next) => {
    settingsStore.update(storyChoice(settingsStore.get().s, next));
    setPicking(next !== 'contacts');
  };
  return (
    <div class="settings-block" data-block="story">
      <h3>{tr('Hikayemi kimler görür')}</h3>
      <Choice className="radio-list" options={STORY_OPTIONS} value={choice} label={tr('Hikayemi kimler görür')} onChange={choose} />
      {choice !== 'contacts' && (
        <button type="button" aria-expanded={picking} onClick={() => setPicking(!picking)}>
          {listed.length ? tr('{n} kişi seçili', { n: listed.length }) : tr('Kişi seç')}
        </button>
      )}
      {choice !== 'contacts' && picking && (
        <ContactPicker convs={convs} ownId={mainStore.ownId()} picked={listed} onToggle={(user) => settingsStore.update(toggleStoryUser(settingsStore.get().s, user))} />
      )}
      <p class="field-note">
        {tr('Hikayeler her kişiye ayrı uçtan uca şifreli gider ve 24 saat sonra silinir. Bu ayar yeni paylaşacağın hikayeler için geçerlidir.')}
      </p>
    </div>
  );
}

function BlockedList() {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  const blocked = [...convs.values()].filter((view) => view.blocked && !view.group);
  const unblock = (id) => api.setContact(id, { blocked: false }).catch((error) => mainStore.showToast(errorText(error)));
  return (
    <div class="settings-block" data-block="blocked">
      <h3>{tr('Engellenenler ({n})', { n: blocked.length })}</h3>
      {blocked.length ? (
        blocked.map((view) => (
          <div class="blocked-row" key={view.userId}>
            <Avatar id={view.userId} name={displayName(view, ownId)} ver={view.avatarVer} size={36} />
            <bdi class="row-name">{displayName(view, ownId)}</bdi>
            <button type="button" onClick={() => unblock(view.userId)}>
              {tr('Engeli kaldır')}
            </button>
          </div>
        ))
      ) : (
        <p class="muted">{tr('Kimseyi engellemedin. Bir sohbete sağ tıklayıp “Engelle…” diyebilirsin.')}</p>
      )}
      <p class="field-note">{tr('Engel listesi yalnızca bu cihazda tutulur; sunucu kimi engellediğini bilmez.')}</p>
    </div>
  );
}

export function PrivacySection() {
  const settings = useField(settingsStore, 's');
  const set = (key) => (on) => settingsStore.update({ [key]: on });
  return (
    <>
      <div class="settings-block">
        <h3>{tr('Profilimi kimler görür')}</h3>
        <RuleEditor
          ruleKey="presence"
          title={tr('Son görülme ve çevrimiçi')}
          note={tr('Durumun yalnızca birebir yazıştığın kişilere gider; bunlardan kimlerin göreceğini seçersin. Değiştirince eski izinliler de artık göremez.')}
        />
        <SwitchRow
          title={tr('Çevrimiçi durumu tamamen paylaş')}
          description={tr('Kapatırsan kimse durumunu göremez ve sen de başkalarınınkini göremezsin.')}
          on={settings.sharePresence !== false}
          onChange={setSharePresence}
        />
        <RuleEditor ruleKey="photo" title={tr('Profil fotoğrafı')} note={tr('İzin vermediğin kişiler fotoğrafın yerine adının baş harflerini görür.')} />
        <RuleEditor ruleKey="about" title={tr('Hakkımda')} note={tr('İzin vermediğin kişiler hakkımda yazını görmez.')} />
        <SwitchRow
          title={tr('Okundu bilgisi')}
          description={tr('Kapatırsan birebir sohbetlerde karşı taraf mesajını okuduğunu görmez (yalnızca iletildi). Gruplarda okundu bilgisi her zaman gider.')}
          on={settings.readReceipts !== false}
          onChange={set('readReceipts')}
        />
        <SwitchRow title={tr('Bağlantı önizlemesi oluştur')} on={settings.linkPreviews !== false} onChange={set('linkPreviews')} />
      </div>
      <div class="settings-block">
        <h3>{tr('Kimler bana ulaşabilir')}</h3>
        <RuleEditor
          ruleKey="messages"
          title={tr('Kimler bana mesaj atabilir')}
          note={tr('İzin vermediğin kişinin mesajı sana ulaşmaz; ona “yalnızca izin verdiği kişilerden mesaj kabul ediyor” yazar.')}
        />
        <RuleEditor
          ruleKey="calls"
          title={tr('Kimler beni arayabilir')}
          note={tr('İzin vermediğin kişinin araması zil çalmadan reddedilir; arayan sebebini görür. (Grup görüşmeleri grubun içinden gelir.)')}
        />
        <RuleEditor
          ruleKey="groups"
          title={tr('Kimler beni gruplara ekleyebilir')}
          note={tr('İzin vermediğin biri seni bir gruba eklerse uygulaman gruptan kendiliğinden çıkar ve ona bildirir. Davet bağlantısıyla kendin katılabilirsin.')}
        />
        <p class="field-note">
          {tr('“Kişilerim”: birebir yazıştığın, aradığın ya da sohbet başlattığın kişiler. Kurallar senin cihazında uygulanır; sunucu kimin kime yazabildiğini bilmez.')}
        </p>
      </div>
      <h3 class="settings-heading">{tr('Güvenlik')}</h3>
      <LockSettings />
      <SwitchRow
        title={tr('Aramalarda IP adresimi gizle')}
        description={tr('Aramaların sunucunun aktarıcısından geçer; karşı taraf IP adresini ve konumunu göremez. Aktarıcı da yalnızca şifreli paketleri görür.')}
        on={settings.hideIp !== false}
        onChange={set('hideIp')}
      />
      <StoryAudience />
      <BlockedList />
    </>
  );
}
