// The stories screen's dialog: the welcome screen's "Hikaye paylaş" and the
// add menu's "Yazı" open it.
import { registerDialog } from '../ui/dialogs.js';

registerDialog('story-text', { title: 'Yazı hikayesi', load: () => import('./TextStoryDialog.jsx') });
