// Opening "Kayıtlı Mesajlar", the chat with oneself: on a fresh account it
// does not exist yet, and opening it makes it, as for anyone else.
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { mainStore } from '../store/main_store.js';

export async function openSavedMessages(store = mainStore) {
  const own = store.ownId();
  if (!own) return;
  if (store.get().view !== 'chats') store.setView('chats');
  if (!store.get().convs.has(own)) {
    try {
      store.onContact(await api.openConversation(own, null));
    } catch (error) {
      store.showToast(errorText(error));
      return;
    }
  }
  await store.open(own);
}
