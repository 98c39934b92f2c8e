// The filter chips: the fixed filters, one chip per folder and "+".
import { tr } from '../i18n/translate.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { FOLDER_FILTER } from './chat_list.js';

const FIXED = [
  ['all', 'Tümü'],
  ['unread', 'Okunmamış'],
  ['people', 'Kişiler'],
  ['groups', 'Gruplar'],
];

export function Chips({ filter, folders, sidebar }) {
  const chip = (value, label, extra = {}) => (
    <button
      type="button"
      key={value}
      class={'chip' + (filter === value ? ' on' : '')}
      onClick={() => sidebar.setFilter(value)}
      {...extra}
    >
      {label}
    </button>
  );
  return (
    <div class="chips">
      {FIXED.map(([value, label]) => chip(value, tr(label)))}
      {folders.map((folder) =>
        chip(FOLDER_FILTER + folder.id, folder.name, {
          title: tr('Sağ tık: düzenle'),
          onContextMenu: (event) => {
            event.preventDefault();
            openMenu(menuPoint(event), [
              { label: tr('Klasörü düzenle'), onClick: () => sidebar.setEditing({ folder }) },
              { label: tr('Klasörü sil'), danger: true, onClick: () => sidebar.deleteFolder(folder.id) },
            ]);
          },
        }),
      )}
      <button type="button" class="chip add" title={tr('Yeni klasör')} onClick={() => sidebar.setEditing({ folder: null })}>
        +
      </button>
    </div>
  );
}
