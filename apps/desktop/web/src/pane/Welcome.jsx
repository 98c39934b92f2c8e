// What the pane shows with no conversation open.
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';

export function Welcome() {
  return (
    <div class="pane welcome">
      <div class="welcome-mark">🔒</div>
      <h1>Lumbrio</h1>
      <p>{tr('Bir sohbet seç ya da yenisini başlat.')}</p>
      <p class="muted">{tr('Mesajların, aramaların ve dosyaların uçtan uca şifreli.')}</p>
      <div class="welcome-buttons">
        <button type="button" onClick={() => mainStore.setModal('new')}>
          {tr('Yeni sohbet')} <kbd>Ctrl N</kbd>
        </button>
        <button type="button" onClick={() => mainStore.setModal('newgroup')}>
          {tr('Yeni grup')}
        </button>
        <button type="button" onClick={() => mainStore.setModal('story-text')}>
          {tr('Hikaye paylaş')}
        </button>
      </div>
    </div>
  );
}
