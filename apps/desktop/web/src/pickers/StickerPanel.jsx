// The sticker mode: the tools, then the recent stickers, the favourites,
// every pack with its menu, and the built-in set with its licence note.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { useField } from '../store/store.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { builtinSet } from './builtin_set.js';
import { BuiltinCell, ItemCell } from './Cells.jsx';
import { stickerSections } from './library_rules.js';
import { libraryStore, loadLibrary } from './library_store.js';
import { addPictures } from './new_stickers.js';
import { PanelLines } from './PanelLines.jsx';
import { newPack, packMenu, sendBuiltin, sendSticker } from './sticker_actions.js';

export const COLUMNS = 4;
export const SET_NOTE = 'Noto · OFL 1.1';
export const SET_TITLE = 'Noto Color Emoji · SIL Open Font License 1.1';

function PackHead({ conv, pack }) {
  const menu = (event) => {
    event.preventDefault();
    openMenu(menuPoint(event), packMenu(conv, pack));
  };
  return (
    <div class="panel-head" onContextMenu={menu}>
      <bdi class="panel-head-text">
        {pack.name} · {pack.items.length}
      </bdi>
      <button type="button" class="panel-link" onClick={menu}>
        {tr('Paket…')}
      </button>
    </div>
  );
}

export function StickerPanel({ conv, onSent }) {
  const lib = useField(libraryStore, 'lib');
  const [builtins, setBuiltins] = useState([]);
  useEffect(() => {
    loadLibrary();
    builtinSet().then(setBuiltins);
  }, []);
  const sections = useMemo(() => stickerSections(lib, builtins), [lib, builtins]);

  const renderHead = (section) => {
    if (section.pack) return <PackHead conv={conv} pack={section.pack} />;
    if (section.builtinHead) {
      return (
        <div class="panel-head">
          <span class="panel-head-text">{tr('Hareketli emojiler · {n}', { n: section.cells.length })}</span>
          <span class="panel-note" title={SET_TITLE}>
            {SET_NOTE}
          </span>
        </div>
      );
    }
    return <div class="panel-head">{tr(section.head)}</div>;
  };
  const renderCell = (cell) => {
    const send = () => {
      onSent();
      if (cell.builtin) sendBuiltin(conv, cell.builtin);
      else sendSticker(conv, cell.item);
    };
    return cell.builtin ? <BuiltinCell key={cell.key} entry={cell.builtin} onSend={send} /> : <ItemCell key={cell.key} item={cell.item} pack={cell.pack} onSend={send} />;
  };

  return (
    <div class="sticker-panel">
      <div class="panel-tools">
        <button type="button" class="btn small" onClick={newPack}>
          {tr('Yeni paket')}
        </button>
        <button type="button" class="btn small" onClick={() => addPictures('fav')}>
          {tr('Çıkartma oluştur')}
        </button>
      </div>
      <PanelLines
        sections={sections}
        columns={COLUMNS}
        renderHead={renderHead}
        renderCell={renderCell}
        renderNote={(section) => <p class="panel-empty">{tr(section.note)}</p>}
      />
    </div>
  );
}
