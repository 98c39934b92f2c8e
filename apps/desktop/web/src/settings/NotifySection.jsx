// Desktop notifications and whether they show the message.
import { tr } from '../i18n/translate.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { SwitchRow } from '../ui/SwitchRow.jsx';

export function NotifySection() {
  const settings = useField(settingsStore, 's');
  return (
    <>
      <SwitchRow
        title={tr('Masaüstü bildirimleri')}
        description={tr('Uygulama arka plandayken yeni mesaj ve aramalarda bildirim göster.')}
        on={settings.notifications !== false}
        onChange={(on) => settingsStore.update({ notifications: on })}
      />
      <SwitchRow
        title={tr('Bildirimde mesajı göster')}
        description={tr('Kapalıysa bildirimde yalnızca gönderenin adı ve “Yeni mesaj” yazar; ekranına bakan biri mesajı okuyamaz.')}
        on={settings.notifyPreview !== false}
        onChange={(on) => settingsStore.update({ notifyPreview: on })}
      />
    </>
  );
}
