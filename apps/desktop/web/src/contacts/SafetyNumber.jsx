// "Güvenlik numarası": the number both people compare, as a grid of its
// groups, and the button that marks it verified or takes the mark back.
import { useEffect, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { displayName } from '../text/names.js';
import { safetyGroups } from './safety_rules.js';

export default function SafetyNumber() {
  const active = useField(mainStore, 'active');
  const conv = useField(mainStore, 'convs').get(active);
  const [number, setNumber] = useState(null);
  const [error, setError] = useState(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    setNumber(null);
    setError(null);
    api.safetyNumber(active).then(
      (n) => live && setNumber(n),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [active]);
  if (!conv) return null;
  const verified = conv.verified === true;
  const toggle = async () => {
    setBusy(true);
    try {
      await api.setVerified(conv.userId, !verified);
      // The "contact" event follows; the mark shows at once.
      mainStore.onContact({ ...mainStore.get().convs.get(conv.userId), verified: !verified, ...(verified ? {} : { keysChanged: false }) });
      mainStore.showToast(verified ? tr('Doğrulama kaldırıldı') : tr('Doğrulandı olarak işaretlendi'));
    } catch (e) {
      mainStore.showToast(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div class="safety">
      <p class="muted">
        {tr('{name} ile aranızdaki şifrelemenin araya kimse girmeden çalıştığını doğrulamak için bu numarayı', { name: displayName(conv, mainStore.ownId()) })}{' '}
        <b>{tr('yüz yüze veya güvendiğiniz başka bir kanaldan')}</b>
        {tr(' karşılaştırın. Numaralar aynıysa bağlantınız güvenlidir.')}
      </p>
      {error ? (
        <p class="field-note warn">{error}</p>
      ) : number === null ? (
        <div class="safety-wait">
          <span class="spinner" />
        </div>
      ) : (
        <div class="safety-grid" data-number={number}>
          {safetyGroups(number).map((group, i) => (
            <span key={i}>{group}</span>
          ))}
        </div>
      )}
      {verified && (
        <p class="verified-mark">
          ✔ {tr('Güvenlik numarası doğrulandı')}
        </p>
      )}
      <button type="button" class={verified ? 'btn secondary' : 'btn primary'} disabled={number === null || busy} onClick={toggle}>
        {verified ? tr('Doğrulamayı kaldır') : tr('Doğrulandı olarak işaretle')}
      </button>
    </div>
  );
}
