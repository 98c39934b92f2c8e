// The GIF mode: the search over the user's own GIFs (nothing leaves the
// computer), "GIF ekle", the favourite GIFs and the rest.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { ItemCell } from './Cells.jsx';
import { gifSections } from './library_rules.js';
import { libraryStore, loadLibrary } from './library_store.js';
import { addPictures } from './new_stickers.js';
import { PanelLines } from './PanelLines.jsx';
import { sendSticker } from './sticker_actions.js';

export const GIF_COLUMNS = 3;

export function GifPanel({ conv, onSent }) {
  const lib = useField(libraryStore, 'lib');
  const [query, setQuery] = useState('');
  useEffect(() => {
    loadLibrary();
  }, []);
  const sections = useMemo(() => gifSections(lib, query), [lib, query]);
  return (
    <div class="gif-panel">
      <div class="panel-tools">
        <input
          class="text gif-search"
          type="search"
          placeholder={tr("GIF'lerinde ara (ad / etiket)")}
          value={query}
          onInput={(event) => setQuery(event.currentTarget.value)}
        />
        <button type="button" class="btn small" onClick={() => addPictures('gifs')}>
          {tr('GIF ekle')}
        </button>
      </div>
      <PanelLines
        sections={sections}
        columns={GIF_COLUMNS}
        renderHead={(section) => <div class="panel-head">{tr(section.head)}</div>}
        renderCell={(cell) => (
          <ItemCell
            key={cell.key}
            item={cell.item}
            pack={null}
            onSend={() => {
              onSent();
              sendSticker(conv, cell.item);
            }}
          />
        )}
        renderNote={(section) => <p class={section.small ? 'panel-empty small' : 'panel-empty'}>{tr(section.note)}</p>}
      />
    </div>
  );
}
