// What the user does with stickers: send one, change the library from an
// item's or a pack's menu, save a picture of a message, install a shared
// pack. Every failure becomes a toast; every library a command answers is shown.
import { api, confirmBox, emitPageEvent, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { promptText } from '../ui/text_prompt.js';
import { builtinBytes } from './builtin_set.js';
import { isGif } from './library_rules.js';
import { libraryStore, showLibrary } from './library_store.js';
import { addPictures } from './new_stickers.js';
import { stickerPictures } from './sticker_pictures.js';

const toast = (error) => mainStore.showToast(errorText(error));

async function changeLibrary(command) {
  try {
    showLibrary(await command());
  } catch (error) {
    toast(error);
  }
}

/** Sends library sticker `item` in `conv` (its shown channel). */
export async function sendSticker(conv, item) {
  try {
    mainStore.onMessage(await api.stickerSend(conv, item.id, mainStore.channelOf(conv)));
  } catch (error) {
    toast(error);
  }
}

/** Sends built-in `entry` ({e, cp}) in `conv`: its picture is read from the page and checked first. */
export async function sendBuiltin(conv, entry, read) {
  try {
    const bytes = await builtinBytes(entry.cp, read);
    mainStore.onMessage(await api.stickerBuiltin(conv, entry.cp, bytes, mainStore.channelOf(conv)));
    emitPageEvent('stickers-changed');
  } catch (error) {
    toast(error);
  }
}

/** The context menu of a library item; `pack` when it is shown inside that pack. */
export function itemMenu({ item, pack, send }) {
  const favorite = libraryStore.get().lib.favorites.includes(item.id);
  const items = [
    { label: tr('Gönder'), onClick: send },
    {
      label: favorite ? tr('Favorilerden çıkar') : tr('Favorilere ekle'),
      onClick: () => changeLibrary(() => api.stickerFavorite(item.id, !favorite)),
    },
  ];
  if (isGif(item) && !pack) {
    items.push({
      label: tr('Adını / etiketini değiştir…'),
      async onClick() {
        const name = await promptText(tr('GIF adı veya etiketleri (aramada kullanılır)'), item.name);
        if (name !== null) changeLibrary(() => api.stickerRename(item.id, name));
      },
    });
  }
  items.push({
    label: pack ? tr('Paketten çıkar') : tr('Sil'),
    danger: true,
    onClick: () =>
      changeLibrary(async () => {
        const view = await api.stickerRemove(item.id);
        stickerPictures.forget(item.id);
        return view;
      }),
  });
  return items;
}

/** The pack menu of `pack` in `conv`. */
export function packMenu(conv, pack) {
  return [
    {
      label: tr('Bu sohbette paylaş'),
      async onClick() {
        try {
          mainStore.onMessage(await api.packShare(conv, pack.id));
        } catch (error) {
          toast(error);
        }
      },
    },
    { label: tr('Çıkartma ekle…'), onClick: () => addPictures('pack:' + pack.id) },
    {
      label: tr('Yeniden adlandır…'),
      async onClick() {
        const name = await promptText(tr('Paket adı'), pack.name);
        if (name) changeLibrary(() => api.stickerRename(pack.id, name));
      },
    },
    {
      label: tr('Paketi sil'),
      danger: true,
      async onClick() {
        let sure = false;
        try {
          sure = await confirmBox(tr('"{name}" paketi silinsin mi?', { name: pack.name }));
        } catch (error) {
          toast(error);
        }
        if (sure) changeLibrary(() => api.packDelete(pack.id));
      },
    },
  ];
}

/** "Yeni paket": asks for the name, then adds pictures into a new pack of that name. */
export async function newPack() {
  const name = await promptText(tr('Yeni paketin adı'), tr('Çıkartmalarım'));
  if (name) await addPictures('new:' + name);
}

/** Saves the picture of message `id` as a GIF ("gifs") or a sticker ("fav"). */
export async function saveFromMessage(id, target) {
  try {
    showLibrary(await api.stickerSaveFromMessage(id, target));
    mainStore.showToast(target === 'gifs' ? tr("GIF'lerine kaydedildi") : tr('Çıkartmalarına kaydedildi'));
    emitPageEvent('stickers-changed');
  } catch (error) {
    toast(error);
  }
}
