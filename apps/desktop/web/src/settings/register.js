// The settings dialog, loaded on its first opening.
import { registerDialog } from '../ui/dialogs.js';

registerDialog('settings', {
  title: 'Ayarlar',
  load: () => import('./SettingsDialog.jsx'),
  bare: true,
  className: 'settings-dialog',
});
