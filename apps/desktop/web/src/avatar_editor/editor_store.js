// The avatar editor's state: the picture of the path in `mainStore.avatarEdit`
// ({path, group}: group null for the user's own photo), the edit made to it,
// and the save. A new `avatarEdit` starts afresh; clearing it closes.
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { createStore } from '../store/store.js';
import { OUTPUT_PX, brightened, dragged, drawEdit, initialEdit, rotated, wheeled, zoomed } from './editor_geometry.js';
import { loadPicture } from './load_picture.js';

export const JPEG_QUALITY = 0.9;

const initialEditor = () => ({ target: null, loading: false, error: null, gif: null, image: null, size: null, edit: initialEdit(), busy: false });

/** The edit drawn into a 640 px square, as a JPEG; rejects with a text. */
async function encodeJpeg(image, size, edit) {
  const canvas = document.createElement('canvas');
  canvas.width = OUTPUT_PX;
  canvas.height = OUTPUT_PX;
  drawEdit(canvas.getContext('2d'), image, size, edit, OUTPUT_PX);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY));
  if (!blob) throw 'görsel hazırlanamadı';
  return blob;
}

export function createAvatarEditor({ main = mainStore, load = loadPicture, encode = encodeJpeg, urls = URL } = {}) {
  const store = createStore(initialEditor());
  const { get, set } = store;

  function release() {
    const { gif, image } = get();
    if (gif) urls.revokeObjectURL(gif);
    image?.close?.();
  }

  function open(target) {
    release();
    set({ ...initialEditor(), target, loading: true });
    load(target.path).then(
      (picture) => {
        if (get().target !== target) {
          if (picture.gif) urls.revokeObjectURL(picture.gif);
          picture.image?.close?.();
          return;
        }
        set({ loading: false, gif: picture.gif ?? null, image: picture.image ?? null, size: picture.size ?? null });
      },
      (error) => {
        if (get().target === target) set({ loading: false, error: tr('Bu dosya açılamadı: ') + errorText(error) });
      },
    );
  }

  function sync(state) {
    const target = state.avatarEdit;
    if (target === get().target) return;
    if (target) open(target);
    else {
      release();
      set(initialEditor());
    }
  }

  const change = (fn) => set((s) => (s.size ? { edit: fn(s.edit, s.size) } : null));

  const ops = {
    /** Follows `avatarEdit` until the returned function is called. */
    follow() {
      const off = main.subscribe(sync);
      sync(main.get());
      return () => {
        off();
        release();
        set(initialEditor());
      };
    },
    close: () => main.set({ avatarEdit: null }),
    loaded: () => !!(get().gif || get().image),

    drag: (dx, dy) => change((edit, size) => dragged(edit, size, dx, dy)),
    wheel: (deltaY) => change((edit, size) => wheeled(edit, size, deltaY)),
    setZoom: (zoom) => change((edit, size) => zoomed(edit, size, zoom)),
    rotate: () => change((edit) => rotated(edit)),
    setBrightness: (brightness) => change((edit) => brightened(edit, brightness)),

    async save() {
      const { target, gif, image, size, edit, busy } = get();
      if (busy || !target || !ops.loaded()) return;
      set({ busy: true, error: null });
      try {
        if (gif) await (target.group ? api.setGroupAvatar(target.group, target.path) : api.setAvatar(target.path));
        else await api.setAvatarBytes(await encode(image, size, edit), target.group);
        if (!target.group) await main.refreshApp();
      } catch (error) {
        if (get().target === target) set({ busy: false, error: errorText(error) });
        return;
      }
      main.showToast(target.group ? tr('Grup fotoğrafı güncellendi') : tr('Profil fotoğrafı güncellendi'));
      if (main.get().avatarEdit === target) ops.close();
    },
  };

  return { ...store, ...ops };
}

export const avatarEditor = createAvatarEditor();
