// The window's native file dialogs and message boxes. Each answers later,
// once the user has chosen; only paths that came from these dialogs (or were
// dropped on the window) are taken by the file commands.
import { api } from './commands.js';
import { onEvent } from './events.js';

const PRODUCT = 'Lumbrio';

/** One file to open: its path, or null when cancelled. `filters`: [{name, extensions}]. */
export async function chooseFile({ title, filters = null }) {
  const paths = await api.dialogOpen(title, filters, false);
  return paths?.[0] ?? null;
}

/** Files to open: their paths, empty when cancelled. */
export async function chooseFiles({ title, filters = null }) {
  return (await api.dialogOpen(title, filters, true)) ?? [];
}

/** Where to save, starting from `name`: the path, or null when cancelled. */
export function chooseSavePath({ title, name, filters = null }) {
  return api.dialogSave(title, name, filters);
}

/** A native alert; resolves once it is closed. */
export function alertBox(message, title = PRODUCT) {
  return api.dialogMessage(title, message);
}

/** A native OK/Cancel box: true on OK; `ok` names the accepting button (null: OK). */
export function confirmBox(message, title = PRODUCT, ok = null) {
  return api.dialogConfirm(title, message, ok);
}

/** `handler(paths)` for every drop of files on the window; resolves to the unsubscriber. */
export function onDroppedFiles(handler) {
  return onEvent('drop', (payload) => {
    const paths = (payload?.paths ?? []).filter((p) => typeof p === 'string');
    if (paths.length) handler(paths);
  });
}

/**
 * The page's `alert` becomes the native box, and `confirm` the native OK/Cancel
 * box whose answer is a promise. A drop never opens the dropped file itself.
 */
export function installNativeDialogs(win) {
  win.alert = (message) => {
    alertBox(String(message ?? '')).catch(() => {});
  };
  win.confirm = (message) => confirmBox(String(message ?? '')).catch(() => false);
  for (const name of ['dragover', 'drop']) win.addEventListener(name, (event) => event.preventDefault());
}
