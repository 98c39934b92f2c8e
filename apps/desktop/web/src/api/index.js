// What screens import to talk to the back end.
export { api, COMMANDS } from './commands.js';
export { onEvent, emitPageEvent } from './events.js';
export { errorRaw, errorText } from './errors.js';
export { inviteLink, contactLink, shareText, parseTarget, targetHint } from './links.js';
export { DEFAULT_SETTINGS } from './default_settings.js';
export { alertBox, chooseFile, chooseFiles, chooseSavePath, confirmBox, onDroppedFiles } from './dialogs.js';
export { emitToWindow, isCallWindowPage, TO_CALL_WINDOW, FROM_CALL_WINDOW } from './windows.js';
