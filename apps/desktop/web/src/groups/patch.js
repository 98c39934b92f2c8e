// Every group change: one `update_group` with a small patch, whose answer
// replaces the conversation in the store; a failure is a toast and `false`,
// so a dialog stays open.
import { api } from '../api/index.js';
import { runAndReport } from '../conversation_dialogs/actions.jsx';
import { mainStore } from '../store/main_store.js';

export async function sendPatch(conv, patch, toast = null) {
  const result = await runAndReport(api.updateGroup(conv.userId, patch), toast);
  if (result.ok && result.value?.userId) mainStore.onContact(result.value);
  return result.ok;
}
