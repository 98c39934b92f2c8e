// General: language, running in the background, starting with the session,
// and how updates arrive.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { chooseLanguage } from '../i18n/choose_language.js';
import { currentLang } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { SwitchRow } from '../ui/SwitchRow.jsx';
import { Choice } from './Choice.jsx';

// Each language's name in itself: not translated.
const LANGUAGES = [
  { id: 'tr', swatch: <span class="choice-label">Türkçe</span> },
  { id: 'en', swatch: <span class="choice-label">English</span> },
];

function Autostart() {
  const [on, setOn] = useState(false);
  const [busy, setBusy] = useState(true);
  useEffect(() => {
    let current = true;
    api
      .getAutostart()
      .then((value) => current && setOn(value === true), () => current && setOn(false))
      .finally(() => current && setBusy(false));
    return () => {
      current = false;
    };
  }, []);
  const change = async (next) => {
    setBusy(true);
    try {
      await api.setAutostart(next);
      setOn(next);
    } catch (error) {
      mainStore.showToast(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <SwitchRow
      title={tr('Oturum açılınca otomatik başlat')}
      description={tr('Oturum açılınca Lumbrio arka planda (simgede) başlar, mesajları kaçırmazsın.')}
      on={on}
      disabled={busy}
      onChange={change}
    />
  );
}

export function GeneralSection() {
  const settings = useField(settingsStore, 's');
  return (
    <>
      <div class="settings-block" data-block="language">
        <h3>Dil / Language</h3>
        <Choice options={LANGUAGES} value={currentLang} label="Dil / Language" onChange={(lang) => lang !== currentLang && chooseLanguage(lang)} />
        <p class="field-note">Değiştirince uygulama bir an yenilenir · The app reloads briefly when changed</p>
      </div>
      <SwitchRow
        title={tr('Kapatınca arka planda çalışsın')}
        description={tr(
          'Pencereyi kapatınca uygulama saatin yanındaki simgede çalışmaya devam eder; mesaj ve arama bildirimleri gelir. Tamamen kapatmak için simgeye sağ tıkla → Tamamen kapat.',
        )}
        on={settings.runInBackground !== false}
        onChange={(on) => settingsStore.update({ runInBackground: on })}
      />
      <Autostart />
      <div class="settings-block" data-block="updates">
        <h3>{tr('Güncellemeler')}</h3>
        <p class="field-note">
          {tr(
            'Güncellemeler saatte bir kendiliğinden denetlenir ve indirilir. Hazır olunca bildirim gelir; uygulamayı kullanmadığın bir anda (görüşme sırasında asla) kendiliğinden kurulur. İstersen “Hakkında ve güncelleme”den hemen kurabilirsin.',
          )}
        </p>
      </div>
    </>
  );
}
