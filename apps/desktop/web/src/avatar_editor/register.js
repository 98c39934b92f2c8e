// The avatar editor takes the settings' photo buttons: it shows what they
// choose through the desktop's file dialog.
import { chooseFile } from '../api/dialogs.js';
import { fillSettingsSlot } from '../settings/slots.js';

fillSettingsSlot('photoEditor', true);
fillSettingsSlot('choosePhoto', chooseFile);
