// Adding a story: the menu at the pointer, a photo or video through the
// file dialog, or the text story dialog.
import { api } from '../api/commands.js';
import { chooseFile } from '../api/dialogs.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { MEDIA_TYPES } from './story_rules.js';

export async function postMediaStory() {
  let path;
  try {
    path = await chooseFile({
      title: tr('Hikaye için fotoğraf veya video seç'),
      filters: [{ name: tr('Fotoğraf / video'), extensions: MEDIA_TYPES }],
    });
  } catch (error) {
    mainStore.showToast(errorText(error));
    return;
  }
  if (typeof path !== 'string' || !path) return;
  mainStore.showToast(tr('Hikaye paylaşılıyor…'));
  try {
    await api.postStoryFile(path, null);
  } catch (error) {
    mainStore.showToast(errorText(error));
    return;
  }
  mainStore.showToast(tr('Hikaye paylaşıldı'));
  await mainStore.loadStories();
}

export function openAddMenu(event) {
  openMenu(menuPoint(event), [
    { label: tr('Fotoğraf veya video'), onClick: postMediaStory },
    { label: tr('Yazı'), onClick: () => mainStore.setModal('story-text') },
  ]);
}
