// The composer's attach button: the popup menu of the attach entries, opened
// 220 px above the button. Hidden while no screen has added an entry.
import { tr } from '../i18n/translate.js';
import { openMenu } from '../ui/menu_store.js';
import { attachEntries } from './attach_entries.js';

const MENU_ABOVE_PX = 220;

export function AttachButton({ doors }) {
  const items = attachEntries(doors);
  if (!items.length) return null;
  return (
    <button
      type="button"
      class="icon-btn attach-button"
      title={tr('Dosya veya fotoğraf gönder')}
      onMouseDown={(event) => event.preventDefault()}
      onClick={(event) => {
        const rect = event.currentTarget.getBoundingClientRect();
        openMenu({ x: rect.left, y: rect.top - MENU_ABOVE_PX }, attachEntries(doors));
      }}
    >
      📎
    </button>
  );
}
