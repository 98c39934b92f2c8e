// Sends what a composer dialog handed back ({body, x}) and closes it; on a
// failure the dialog stays open with its content and the error shows.
import { errorText } from '../api/index.js';
import { mainStore } from '../store/main_store.js';

export async function sendFromDialog(doors, { body, x }) {
  try {
    const view = await mainStore.send(body, x);
    doors.closeDialog();
    return view ?? null;
  } catch (error) {
    mainStore.showToast(errorText(error));
    return null;
  }
}
