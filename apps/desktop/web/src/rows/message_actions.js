// What the message menu, the reaction chips and the selection bar do with a message.
import { api, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';

const toastError = (error) => mainStore.showToast(errorText(error));

/** Reacts with `emoji`, or removes the reaction when it is the user's current one. */
export async function toggleReaction(m, emoji, ownId) {
  const mine = m.reactions[ownId] === emoji;
  try {
    mainStore.onMsgUpdate(await api.react(m.id, mine ? null : emoji));
  } catch (error) {
    toastError(error);
  }
}

/** Puts `text` on the clipboard and shows `done`, or the failure. */
export async function copyText(text, done = tr('Kopyalandı')) {
  try {
    await navigator.clipboard.writeText(text);
    mainStore.showToast(done);
  } catch (error) {
    toastError(error);
  }
}

export async function retrySend(m) {
  try {
    await api.retryMessage(m.id);
  } catch (error) {
    toastError(error);
  }
}

export async function saveToSaved(m, ownId) {
  try {
    mainStore.onMessage(await api.forwardMessage(m.id, ownId));
    mainStore.showToast(tr("Kayıtlı Mesajlar'a kaydedildi"));
  } catch (error) {
    toastError(error);
  }
}
