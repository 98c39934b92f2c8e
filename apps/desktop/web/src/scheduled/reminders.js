// Reminders about a message: the preset entries the message menu opens and
// what choosing one does.
import { api, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { formatWhen } from '../text/when.js';
import { timePresets } from '../ui/time_presets.js';

export async function remindAt(id, at) {
  try {
    await api.remind(id, at);
    mainStore.showToast(tr('Hatırlatılacak: {when}', { when: formatWhen(at) }));
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
}

/** One menu entry per preset, as of now, for message `id`. */
export function reminderEntries(id) {
  return timePresets(clock.now()).map((preset) => ({ label: '⏰ ' + preset.label, onClick: () => remindAt(id, preset.at) }));
}
