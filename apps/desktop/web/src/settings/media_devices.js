// The audio and video devices the settings offer: the web view's list by
// kind, read on opening and on every device change; a failure gives empty
// lists. The system's own "default" entry is the null choice.
import { tr } from '../i18n/translate.js';

const KINDS = { audioinput: 'mics', audiooutput: 'speakers', videoinput: 'cameras' };
const LEFT_OUT = new Set(['default', 'communications']);

export const NO_DEVICES = Object.freeze({ mics: [], speakers: [], cameras: [] });

/** {mics, speakers, cameras}, each a list of {id, label}. */
export async function listDevices(media = navigator.mediaDevices) {
  let found;
  try {
    found = await media.enumerateDevices();
  } catch {
    return NO_DEVICES;
  }
  const lists = { mics: [], speakers: [], cameras: [] };
  for (const device of found ?? []) {
    const list = lists[KINDS[device.kind]];
    if (!list || LEFT_OUT.has(device.deviceId)) continue;
    list.push({ id: device.deviceId, label: device.label || tr('Aygıt {n}', { n: list.length + 1 }) });
  }
  return lists;
}

/** Calls `onLists` now and on every device change; returns the stop. */
export function watchDevices(onLists, media = navigator.mediaDevices) {
  let current = true;
  const read = () => listDevices(media).then((lists) => current && onLists(lists));
  media?.addEventListener?.('devicechange', read);
  read();
  return () => {
    current = false;
    media?.removeEventListener?.('devicechange', read);
  };
}
