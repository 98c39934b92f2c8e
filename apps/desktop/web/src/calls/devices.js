// Media devices: the constraints they are opened with, the lists by kind and
// the names shown for them. Listing never opens a device unless asked for
// labels, so nothing is opened without the user.
import { tr } from '../i18n/translate.js';

const ideal = (id) => (id ? { deviceId: { ideal: id } } : {});

/** The microphone for the noise mode in effect: the web view's own suppression only for "standard". */
export function micConstraints(deviceId, mode) {
  return {
    audio: { ...ideal(deviceId), echoCancellation: true, noiseSuppression: mode === 'standard', autoGainControl: true },
    video: false,
  };
}

export function cameraConstraints(deviceId) {
  return {
    audio: false,
    video: { ...ideal(deviceId), width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 30 } },
  };
}

const KINDS = { audioinput: 'mics', audiooutput: 'speakers', videoinput: 'cameras' };

/** {mics, speakers, cameras} of an enumeration, without the "communications" entries. */
export function sortDevices(list) {
  const lists = { mics: [], speakers: [], cameras: [] };
  for (const device of list) {
    const kind = KINDS[device.kind];
    if (kind && device.deviceId !== 'communications') lists[kind].push(device);
  }
  return lists;
}

/** The devices by kind; with `labels`, unnamed devices are opened once each so they get their names. */
export async function listDevices(mediaDevices, { labels = false } = {}) {
  let list = await mediaDevices.enumerateDevices();
  if (labels && list.some((d) => !d.label)) {
    for (const constraints of [{ audio: true }, { video: true }]) {
      try {
        const stream = await mediaDevices.getUserMedia(constraints);
        stream.getTracks().forEach((t) => t.stop());
      } catch {
        // A device that cannot be opened keeps its numbered name.
      }
    }
    list = await mediaDevices.enumerateDevices();
  }
  return sortDevices(list);
}

/** The name shown for the device at `index` of its list. */
export function deviceLabel(device, index) {
  if (device.deviceId === 'default') {
    const name = (device.label ?? '').replace(/^(Default|Varsayılan) - /, '');
    return tr('Sistem varsayılanı ({name})', { name });
  }
  return device.label || tr('Aygıt {n}', { n: index + 1 });
}
