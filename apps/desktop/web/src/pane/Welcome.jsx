// What the pane shows with no conversation open; each button appears once
// its dialog is registered.
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { dialogEntry } from '../ui/dialogs.js';

const BUTTONS = [
  ['new', 'Yeni sohbet', 'Ctrl N'],
  ['newgroup', 'Yeni grup', null],
  ['story-text', 'Hikaye paylaş', null],
];

export function Welcome() {
  const buttons = BUTTONS.filter(([name]) => dialogEntry(name));
  return (
    <div class="pane welcome">
      <div class="welcome-mark">🔒</div>
      <h1>Lumbrio</h1>
      <p>{tr('Bir sohbet seç ya da yenisini başlat.')}</p>
      <p class="muted">{tr('Mesajların, aramaların ve dosyaların uçtan uca şifreli.')}</p>
      {buttons.length ? (
        <div class="welcome-buttons">
          {buttons.map(([name, label, hint]) => (
            <button key={name} type="button" onClick={() => mainStore.setModal(name)}>
              {tr(label)} {hint ? <kbd>{hint}</kbd> : null}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
