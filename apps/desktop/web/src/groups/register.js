// The new-group dialog, loaded on its first opening.
import { registerDialog } from '../ui/dialogs.js';

registerDialog('newgroup', { title: 'Yeni grup', load: () => import('./NewGroup.jsx') });
