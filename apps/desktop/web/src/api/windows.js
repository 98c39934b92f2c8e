// Events between the two windows' pages: the main window's "kamera-ana" to
// the call window, the call window's "kamera-pencere" back. The back end
// lets nothing else pass; a refusal rejects.
import { transport } from './transport.js';

export const TO_CALL_WINDOW = 'kamera-ana';
export const FROM_CALL_WINDOW = 'kamera-pencere';

/** Sends `payload` (an object tagged "t") to the pages of window `label`. */
export function emitToWindow(label, name, payload) {
  return transport().emitTo(label, name, payload);
}

/** Whether this page is the call window's ("#kamera"). */
export const isCallWindowPage = (win = globalThis.window) => win?.location?.hash === '#kamera';
