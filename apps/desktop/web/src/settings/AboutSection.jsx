// About and updates: the version, the update phase, and checking or
// installing by hand.
import { useState } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr, trBackend } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { AppMark } from '../ui/AppMark.jsx';

/** The status line of an update phase, or null. */
export function updateLine(update) {
  switch (update?.phase) {
    case 'checking':
      return tr('Denetleniyor…');
    case 'downloading':
      return tr('Sürüm {v} indiriliyor… %{p}', { v: update.version, p: Math.round((update.progress ?? 0) * 100) });
    case 'ready':
      return tr('Sürüm {v} kurulmaya hazır', { v: update.version });
    case 'latest':
      return tr('En güncel sürümü kullanıyorsun');
    case 'error':
      return tr('Denetlenemedi: {e}', { e: trBackend(update.error ?? '') });
    default:
      return null;
  }
}

export function AboutSection() {
  const update = useField(mainStore, 'update');
  const [checking, setChecking] = useState(false);
  const phase = update?.phase;
  const line = updateLine(update);
  const check = async () => {
    setChecking(true);
    try {
      mainStore.set({ update: await api.checkUpdate() });
    } catch (error) {
      mainStore.showToast(errorText(error));
    } finally {
      setChecking(false);
    }
  };
  const install = () => {
    mainStore.showToast(tr('Güncelleniyor… Lumbrio birkaç saniye içinde yeni sürümle açılacak'));
    api.installUpdate().catch((error) => mainStore.showToast(errorText(error)));
  };
  return (
    <>
      <div class="about-head">
        <AppMark size={64} />
        <div>
          <h3>Lumbrio</h3>
          <div class="muted">{tr('Sürüm {v}', { v: update?.current ?? '?' })}</div>
          {line && (
            <div class="update-line" data-phase={phase}>
              {line}
            </div>
          )}
          {phase === 'downloading' && (
            <div class="progress">
              <span style={{ width: Math.round((update.progress ?? 0) * 100) + '%' }} />
            </div>
          )}
          {phase === 'ready' && update.notes && <p class="release-notes text">{update.notes}</p>}
        </div>
      </div>
      <div class="row-buttons">
        {phase === 'ready' ? (
          <button type="button" class="btn primary" onClick={install}>
            {tr('Şimdi güncelle ve yeniden başlat')}
          </button>
        ) : (
          <button type="button" class="btn primary" disabled={checking || phase === 'checking' || phase === 'downloading'} onClick={check}>
            {checking ? <span class="spinner" /> : tr('Güncellemeleri denetle')}
          </button>
        )}
      </div>
      <p class="field-note">
        {tr('Güncellemeler geliştiricinin dijital imzasıyla doğrulanır; imzasız veya değiştirilmiş bir dosya kurulmaz. Mesajların ve hesabın güncellemede korunur.')}
      </p>
      <p class="field-note">{tr('Yerleşik çıkartmalar: Google’ın “Noto Color Emoji” yazı tipinin çizimlerinden, SIL Open Font License 1.1 lisansıyla yapılmıştır.')}</p>
    </>
  );
}
