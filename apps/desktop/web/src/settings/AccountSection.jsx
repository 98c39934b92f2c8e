// Account and profile: the profile card with the photo, the about text, the
// display name and the username, the security notes, the accounts and the
// logout with the account box.
import { useState } from 'preact/hooks';
import { AccountList } from '../accounts/AccountList.jsx';
import { addAccount } from '../accounts/switching.js';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { groupedId } from '../text/names.js';
import { LimitedInput } from './LimitedInput.jsx';
import { LogoutForm } from './LogoutForm.jsx';
import { ABOUT_MAX_CHARS, ABOUT_PRESETS, NAME_MAX_CHARS, USERNAME_MAX, aboutChanged, cleanUsername, nameSavable, usernameChanged } from './profile_rules.js';
import { settingsSlot } from './slots.js';

const PHOTO_TYPES = ['jpg', 'jpeg', 'png', 'webp', 'gif', 'bmp'];

async function copyId(id) {
  try {
    await navigator.clipboard.writeText(id);
    mainStore.showToast(tr('Kopyalandı'));
  } catch {
    // Nothing copied, nothing said.
  }
}

function ProfileCard({ app, onError }) {
  const editing = useField(mainStore, 'avatarEdit');
  const busy = !!editing && !editing.group;
  // The photo buttons need the file dialog and the avatar editor.
  const choose = settingsSlot('choosePhoto');
  const canUpload = !!choose && !!settingsSlot('photoEditor');
  const upload = async () => {
    const path = await choose({ title: tr('Profil fotoğrafı seç'), filters: [{ name: tr('Görseller'), extensions: PHOTO_TYPES }] });
    if (typeof path === 'string' && path) mainStore.set({ avatarEdit: { path, group: null } });
  };
  const remove = () => {
    onError(null);
    api.removeAvatar().then(
      () => mainStore.refreshApp(),
      (error) => onError(errorText(error)),
    );
  };
  const name = app.name || tr('Ben');
  return (
    <div class="profile-card">
      <button type="button" class="profile-photo" disabled={!canUpload || busy} onClick={upload} title={canUpload ? tr('Profil fotoğrafını değiştir') : undefined}>
        <Avatar id={app.userId} user={null} name={name} ver={app.avatarVer} size={76} />
        {canUpload && <span class="photo-hint">{busy ? <span class="spinner" /> : tr('Değiştir')}</span>}
      </button>
      <div class="profile-text">
        <bdi class="profile-name">{name}</bdi>
        {app.about && <span class="muted">“{app.about}”</span>}
        <button type="button" class="id-chip" title={tr('Hesap kimliği (ID) kopyala')} onClick={() => copyId(app.userId)}>
          {groupedId(app.userId)}
        </button>
        <div class="row-buttons">
          {canUpload && (
            <button type="button" disabled={busy} onClick={upload}>
              {tr('Fotoğraf yükle')}
            </button>
          )}
          {app.avatarVer && (
            <button type="button" disabled={busy} onClick={remove}>
              {tr('Kaldır')}
            </button>
          )}
        </div>
        <p class="field-note">{tr('Fotoğraf ve “hakkımda” sunucuda değil, yalnızca kişilerine şifreli gider. GIF de olabilir (en fazla 4 MB).')}</p>
      </div>
    </div>
  );
}

/** A labelled field with its "Kaydet"; `save` resolves once done. */
function SaveField({ label, note, enabled, save, below = null, children }) {
  const [saving, setSaving] = useState(false);
  const run = async (event) => {
    event.preventDefault();
    if (!enabled || saving) return;
    setSaving(true);
    try {
      await save();
    } finally {
      setSaving(false);
    }
  };
  return (
    <form class="field" onSubmit={run}>
      <span class="field-label">{label}</span>
      <div class="field-row">
        {children}
        <button type="submit" class="btn primary" disabled={!enabled || saving}>
          {tr('Kaydet')}
        </button>
      </div>
      {below}
      {note && <p class="field-note">{note}</p>}
    </form>
  );
}

function AboutField({ app }) {
  const [text, setText] = useState(app.about ?? '');
  const save = async () => {
    const about = text.trim();
    try {
      await api.setProfile(null, about);
      await mainStore.refreshApp();
      mainStore.showToast(about ? tr('Hakkımda güncellendi') : tr('Hakkımda kaldırıldı'));
    } catch (error) {
      mainStore.showToast(errorText(error));
    }
  };
  const presets = (
    <div class="chips presets">
      {ABOUT_PRESETS.map((preset) => (
        <button type="button" key={preset} class={app.about === tr(preset) ? 'chip on' : 'chip'} onClick={() => setText(tr(preset))}>
          {tr(preset)}
        </button>
      ))}
    </div>
  );
  return (
    <SaveField label={tr('Hakkımda')} enabled={aboutChanged(text, app.about)} save={save} below={presets}>
      <LimitedInput value={text} max={ABOUT_MAX_CHARS} placeholder={tr('Ör. Müsait')} onValue={setText} />
    </SaveField>
  );
}

function NameField({ app, onError }) {
  const [text, setText] = useState(app.name ?? '');
  const save = () => {
    onError(null);
    return api.setName(text.trim()).then(
      async () => {
        await mainStore.refreshApp();
        mainStore.showToast(tr('Ad güncellendi'));
      },
      (error) => onError(errorText(error)),
    );
  };
  return (
    <SaveField label={tr('Görünen ad')} note={tr('Sunucuda tutulmaz; kişilerine şifreli olarak gider.')} enabled={nameSavable(text, app.name)} save={save}>
      <LimitedInput value={text} max={NAME_MAX_CHARS} onValue={setText} />
    </SaveField>
  );
}

function UsernameField({ app, onError }) {
  const [text, setText] = useState(app.username ?? '');
  const save = () => {
    const username = text.trim() || null;
    onError(null);
    return api.setUsername(username).then(
      async () => {
        await mainStore.refreshApp();
        mainStore.showToast(username ? tr('Kullanıcı adı kaydedildi') : tr('Kullanıcı adı kaldırıldı'));
      },
      (error) => onError(errorText(error)),
    );
  };
  return (
    <SaveField
      label={tr('Kullanıcı adı (isteğe bağlı)')}
      note={tr('Başkalarının seni bulmasını kolaylaştırır. Boş bırakırsan yalnızca ID ile bulunursun.')}
      enabled={usernameChanged(text, app.username)}
      save={save}
    >
      <span class="at-field">
        <span class="muted">@</span>
        <LimitedInput value={text} max={USERNAME_MAX} clean={cleanUsername} placeholder={tr('kullanici_adi')} onValue={setText} />
      </span>
    </SaveField>
  );
}

function Accounts() {
  const add = () => addAccount().catch((error) => mainStore.showToast(errorText(error)));
  return (
    <div class="settings-block">
      <h3>{tr('Hesaplar')}</h3>
      <AccountList />
      <button type="button" onClick={add}>
        {tr('Hesap ekle')}
      </button>
      <p class="field-note">
        {tr(
          'Bu bilgisayarda birden fazla hesap kullanabilirsin; hepsi aynı anda bağlı kalır, diğer hesaplara gelen mesajların bildirimi gelir. Her hesabın sohbetleri, ayarları ve anahtarları ayrı ve ayrı şifreli saklanır. Hesap değiştirmek için çıkış yapman gerekmez (kenar çubuğunda kendi fotoğrafına tıkla).',
        )}
      </p>
    </div>
  );
}

export function AccountSection() {
  const app = useField(mainStore, 'app');
  const [error, setError] = useState(null);
  if (!app?.userId) return null;
  return (
    <>
      <ProfileCard app={app} onError={setError} />
      <AboutField app={app} />
      <NameField app={app} onError={setError} />
      <UsernameField app={app} onError={setError} />
      {error && (
        <p class="form-error" role="alert">
          {error}
        </p>
      )}
      <div class="settings-block">
        <h3>{tr('Güvenlik')}</h3>
        <ul class="security-list">
          <li>{tr('Mesajlar, dosyalar ve aramalar uçtan uca şifreli')}</li>
          <li>{tr('Yerel veriler şifreli; anahtar sistemin anahtarlığında')}</li>
          <li class="muted">{tr('Cihaz: {id}…', { id: (app.deviceId ?? '').slice(0, 12) })}</li>
        </ul>
      </div>
      <Accounts />
      <LogoutForm app={app} />
    </>
  );
}
