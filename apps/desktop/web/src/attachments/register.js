// Plugs the attachments into the chat: how file messages and view-once
// photos are drawn, the attach menu's file entries, the pane's drop zone and
// the message menu's saving of a downloaded file.
// The conversation information embeds the shared media.
import { h } from 'preact';
import { chooseFile, chooseFiles, errorText } from '../api/index.js';
import { addAttachEntry } from '../composer/attach_entries.js';
import { t, tr } from '../i18n/translate.js';
import { paneSlots } from '../pane/ChatPane.jsx';
import { setContent } from '../rows/content.jsx';
import { fillMenuSlot } from '../rows/message_menu.js';
import { mainStore } from '../store/main_store.js';
import { FileContent, OnceContent } from './Attachment.jsx';
import { DropZone, seedsOf } from './DropZone.jsx';
import { saveAs } from './file_actions.js';
import { Viewers } from './Viewers.jsx';

export const ONCE_FILTER = [
  { name: t('Fotoğraf / video'), extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'heic', 'mp4', 'webm', 'mov'] },
];

setContent('file', FileContent);
setContent('once', OnceContent);
paneSlots.dropZone = (conv) => h(DropZone, { conv });
paneSlots.layers.push(() => h(Viewers, { key: 'viewers' }));
// The menu shows it only for a downloaded file that is not view-once, whatever draws it (card, picture, video, voice).
fillMenuSlot('saveAs', ({ m }) => [{ label: tr('Farklı kaydet'), onClick: () => saveAs(m) }]);

const toastError = (error) => {
  mainStore.showToast(errorText(error));
  return null;
};

// The file entries come first in the attach menu.
addAttachEntry(10, () => ({
  label: tr('Dosya, fotoğraf veya video'),
  async onClick() {
    const paths = await chooseFiles({ title: tr('Gönderilecek dosyaları seç') }).catch(toastError);
    if (paths?.length) mainStore.openMedia(seedsOf(paths));
  },
}));

addAttachEntry(20, () => ({
  label: tr('Tek gösterimlik fotoğraf'),
  async onClick() {
    const filters = ONCE_FILTER.map((f) => ({ ...f, name: tr(f.name) }));
    const path = await chooseFile({ title: tr('Tek gösterimlik fotoğraf veya video seç'), filters }).catch(toastError);
    if (path) mainStore.openMedia(seedsOf([path]), true);
  },
}));

