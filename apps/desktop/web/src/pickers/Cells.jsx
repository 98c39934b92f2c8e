// The cells of the sticker and GIF panels: a library item, whose picture
// comes through `sticker_data` while the cell is shown, and a built-in
// sticker, whose still preview gives way to its full picture under the pointer.
import { useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { pictureUrl, previewUrl } from './builtin_set.js';
import { itemMenu } from './sticker_actions.js';
import { useStickerPicture } from './sticker_pictures.js';

const keepFocus = (event) => event.preventDefault();

export function ItemCell({ item, pack, onSend }) {
  const url = useStickerPicture(item.id);
  return (
    <button
      type="button"
      class="sticker-cell"
      title={item.name || tr('Gönder')}
      onMouseDown={keepFocus}
      onClick={onSend}
      onContextMenu={(event) => {
        event.preventDefault();
        openMenu(menuPoint(event), itemMenu({ item, pack, send: onSend }));
      }}
    >
      {url ? <img src={url} alt="" draggable={false} /> : <span class="sticker-placeholder" />}
    </button>
  );
}

export function BuiltinCell({ entry, onSend }) {
  const [over, setOver] = useState(false);
  return (
    <button
      type="button"
      class="sticker-cell builtin"
      title={tr('Gönder')}
      onMouseDown={keepFocus}
      onClick={onSend}
      onMouseEnter={() => setOver(true)}
      onMouseLeave={() => setOver(false)}
    >
      <img src={over ? pictureUrl(entry.cp) : previewUrl(entry.cp)} alt={entry.e} draggable={false} />
    </button>
  );
}
