// Polls in the window: the card in message rows and the attach menu's entry.
import { tr } from '../i18n/translate.js';
import { addAttachEntry } from '../composer/attach_entries.js';
import { setContent } from '../rows/content.jsx';
import { sendFromDialog } from '../composer/send_from_dialog.js';
import { PollCard } from './PollCard.jsx';
import { PollDialog } from './PollDialog.jsx';

setContent('poll', PollCard);

addAttachEntry(30, (doors) => ({
  label: '📊 ' + tr('Anket'),
  onClick: () => doors.showDialog(<PollDialog onSubmit={(draft) => sendFromDialog(doors, draft)} onClose={doors.closeDialog} />),
}));
