// The call's device menu: microphone, its level, speaker, the other side's
// volume and camera, each stored in the settings (the engine applies a change
// at once). The devices are listed once when it opens, without asking for
// permission: their names are known only once a device was opened.
import { useEffect, useRef, useState } from 'preact/hooks';
import { deviceLabel, listDevices } from '../calls/devices.js';
import { tr } from '../i18n/translate.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { useEscape } from '../ui/escape.js';

function Choice({ label, list, value, onChange }) {
  return (
    <label class="device-row">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(event) => onChange(event.currentTarget.value || null)}>
        <option value="">{tr('Sistem varsayılanı')}</option>
        {list
          .filter((d) => d.deviceId !== 'default')
          .map((d, i) => (
            <option key={d.deviceId} value={d.deviceId}>
              {deviceLabel(d, i)}
            </option>
          ))}
      </select>
    </label>
  );
}

function Level({ label, value, max, onChange }) {
  return (
    <label class="device-row">
      <span>{label}</span>
      <input type="range" min="0" max={max} step="5" value={value} onInput={(event) => onChange(Number(event.currentTarget.value))} />
    </label>
  );
}

export function DeviceMenu({ onClose }) {
  const settings = useField(settingsStore, 's');
  const [devices, setDevices] = useState({ mics: [], speakers: [], cameras: [] });
  const first = useRef(null);
  useEscape('menu', onClose);
  useEffect(() => {
    let live = true;
    const media = navigator.mediaDevices;
    if (media) listDevices(media).then((found) => live && setDevices(found), () => {});
    first.current?.querySelector('select')?.focus();
    return () => {
      live = false;
    };
  }, []);
  const set = (key) => (value) => settingsStore.update({ [key]: value });
  const micPct = Math.round((settings.micGain ?? 1) * 100);
  const outPct = Math.round((settings.outVolume ?? 1) * 100);
  return (
    <div class="device-menu" role="menu" ref={first}>
      <Choice label={tr('Mikrofon')} list={devices.mics} value={settings.micId} onChange={set('micId')} />
      <Level label={tr('Mikrofon seviyesi · %{pct}', { pct: micPct })} value={micPct} max={200} onChange={(v) => set('micGain')(v / 100)} />
      <Choice label={tr('Hoparlör')} list={devices.speakers} value={settings.speakerId} onChange={set('speakerId')} />
      <Level label={tr('Karşı tarafın sesi · %{pct}', { pct: outPct })} value={outPct} max={100} onChange={(v) => set('outVolume')(v / 100)} />
      <Choice label={tr('Kamera')} list={devices.cameras} value={settings.cameraId} onChange={set('cameraId')} />
    </div>
  );
}
