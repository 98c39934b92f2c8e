// Call plans in the window: the card in message rows and the attach menu's
// entry. A sent plan gets the user's own reminder at its time.
import { api } from '../api/index.js';
import { addAttachEntry } from '../composer/attach_entries.js';
import { sendFromDialog } from '../composer/send_from_dialog.js';
import { tr } from '../i18n/translate.js';
import { setContent } from '../rows/content.jsx';
import { PlanCard } from './PlanCard.jsx';
import { PlanDialog } from './PlanDialog.jsx';

setContent('plan', PlanCard);

async function sendPlan(doors, draft) {
  const view = await sendFromDialog(doors, draft);
  // The reminder is a convenience: the plan stands without it.
  if (view) api.remind(view.id, draft.x.plan.at).catch(() => {});
}

addAttachEntry(40, (doors) => ({
  label: '📅 ' + tr('Görüşme planla'),
  onClick: () => doors.showDialog(<PlanDialog onSubmit={(draft) => sendPlan(doors, draft)} onClose={doors.closeDialog} />),
}));
