// Audio and video: the microphone with its level and noise suppression, the
// speaker with the others' volume, the camera and its background. The tests
// and the camera preview come from the call screens (settings slots).
import { useEffect, useState } from 'preact/hooks';
import { t, tr } from '../i18n/translate.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { blurSupport } from '../calls/background_blur.js';
import { Choice } from './Choice.jsx';
import { NO_DEVICES, watchDevices } from './media_devices.js';
import { settingsSlot } from './slots.js';

const NOISE_OPTIONS = [
  { id: 'off', label: t('Kapalı') },
  { id: 'standard', label: t('Standart') },
  { id: 'strong', label: t('Güçlü (yapay zekâ)') },
];
const BACKGROUND_OPTIONS = [
  { id: 'none', label: t('Olduğu gibi') },
  { id: 'blur', label: t('Bulanık') },
  { id: 'strong', label: t('Çok bulanık') },
];

const numberOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

function DeviceSelect({ label, devices, value, onChange }) {
  const known = devices.some((device) => device.id === value);
  return (
    <label class="field">
      <span class="field-label">{label}</span>
      <select class="select" value={known ? value : ''} onChange={(e) => onChange(e.currentTarget.value || null)}>
        <option value="">{tr('Sistem varsayılanı')}</option>
        {devices.map((device) => (
          <option key={device.id} value={device.id}>
            {device.label}
          </option>
        ))}
      </select>
    </label>
  );
}

function Slider({ label, value, min, max, step, shown, onChange }) {
  return (
    <label class="field slider-field">
      <span class="field-label">
        {label} <span class="muted">{shown}</span>
      </span>
      <input type="range" min={min} max={max} step={step} value={value} onInput={(e) => onChange(Number(e.currentTarget.value))} />
    </label>
  );
}

export function MediaSection() {
  const settings = useField(settingsStore, 's');
  const [devices, setDevices] = useState(NO_DEVICES);
  useEffect(() => watchDevices(setDevices), []);
  // Without WebGL the blur never comes: its choice is not offered. A model
  // that does not answer is said beside the choice while it lasts.
  const canBlur = blurSupport.available();
  const [stalled, setStalled] = useState(() => blurSupport.stalled());
  useEffect(() => blurSupport.subscribe(() => setStalled(blurSupport.stalled())), []);
  const set = (key) => (value) => settingsStore.update({ [key]: value });
  const MicTest = settingsSlot('micTest');
  const CameraPreview = settingsSlot('cameraPreview');
  const speakerTest = settingsSlot('speakerTest');
  const gain = Math.round(numberOr(settings.micGain, 1) * 100);
  const volume = Math.round(numberOr(settings.outVolume, 1) * 100);
  return (
    <>
      <div class="settings-block" data-block="mic">
        <h3>{tr('Mikrofon')}</h3>
        <DeviceSelect label={tr('Mikrofon')} devices={devices.mics} value={settings.micId} onChange={set('micId')} />
        <Slider label={tr('Mikrofon seviyesi')} value={gain} min={0} max={200} step={5} shown={'%' + gain} onChange={(v) => settingsStore.update({ micGain: v / 100 })} />
        {MicTest && <MicTest settings={settings} />}
        <span class="field-label">{tr('Gürültü engelleme')}</span>
        <Choice options={NOISE_OPTIONS} value={NOISE_OPTIONS.some((o) => o.id === settings.noise) ? settings.noise : 'strong'} label={tr('Gürültü engelleme')} onChange={set('noise')} />
        <p class="field-note">{tr('Güçlü mod, bilgisayarında çalışan küçük bir yapay zekâ modeli (RNNoise) kullanır; ses hiçbir yere gönderilmez.')}</p>
      </div>
      <div class="settings-block" data-block="speaker">
        <h3>{tr('Hoparlör / kulaklık')}</h3>
        <DeviceSelect label={tr('Hoparlör / kulaklık')} devices={devices.speakers} value={settings.speakerId} onChange={set('speakerId')} />
        <Slider label={tr('Karşı tarafın sesi')} value={volume} min={0} max={100} step={5} shown={'%' + volume} onChange={(v) => settingsStore.update({ outVolume: v / 100 })} />
        {speakerTest && (
          <button type="button" onClick={() => speakerTest()}>
            {tr('Hoparlörü test et')}
          </button>
        )}
      </div>
      <div class="settings-block" data-block="camera">
        <h3>{tr('Kamera')}</h3>
        {devices.cameras.length ? (
          <DeviceSelect label={tr('Kamera')} devices={devices.cameras} value={settings.cameraId} onChange={set('cameraId')} />
        ) : (
          <p class="muted">{tr('Kamera bulunamadı.')}</p>
        )}
        {CameraPreview && devices.cameras.length > 0 && <CameraPreview settings={settings} />}
        <span class="field-label">{tr('Görüntülü görüşmede arka plan')}</span>
        {canBlur ? (
          <Choice options={BACKGROUND_OPTIONS} value={BACKGROUND_OPTIONS.some((o) => o.id === settings.camBg) ? settings.camBg : 'none'} label={tr('Görüntülü görüşmede arka plan')} onChange={set('camBg')} />
        ) : null}
        {!canBlur || stalled ? (
          <p class="muted" data-blur={canBlur ? 'stalled' : 'unavailable'}>
            {tr('arka plan modeli yüklenemedi')}
          </p>
        ) : null}
      </div>
      <p class="field-note">{tr('Değişiklikler sürmekte olan aramaya da anında uygulanır.')}</p>
    </>
  );
}
