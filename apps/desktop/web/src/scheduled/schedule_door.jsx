// The composer's way into scheduling: the schedule dialog for the text in the
// field, or a hint when there is none yet.
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { ScheduleDialog } from './ScheduleDialog.jsx';

export function openScheduleDialog(doors) {
  if (!doors.hasText()) {
    mainStore.showToast(tr('Önce mesajını yaz, sonra zamanla'));
    return;
  }
  const pick = (at) => {
    doors.closeDialog();
    doors.scheduleText(at);
  };
  doors.showDialog(<ScheduleDialog onPick={pick} onClose={doors.closeDialog} />);
}
