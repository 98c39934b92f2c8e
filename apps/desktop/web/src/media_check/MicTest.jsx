// The settings' microphone test: a microphone chain as a call builds it (the
// chosen device, level and noise suppression), its level as a bar, and on
// request the processed sound played back. Settings changed meanwhile apply
// to the running test at once. It opens the microphone only on the press.
import { useEffect, useRef, useState } from 'preact/hooks';
import { createDenoiser } from '../calls/denoiser.js';
import { startLevelMeter } from '../calls/level_meter.js';
import { createMicPipeline } from '../calls/mic_pipeline.js';
import { routeToOutput } from '../calls/output_device.js';
import { logProblem } from '../calls/problems.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';

const HOT = 0.85;

async function openTest(settings) {
  const pipeline = createMicPipeline({
    gain: settings.micGain ?? 1,
    mode: settings.noise ?? 'strong',
    getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
    AudioContextImpl: globalThis.AudioContext,
    createDenoiser,
  });
  try {
    await pipeline.useMicrophone(settings.micId ?? null);
  } catch (error) {
    pipeline.close();
    throw error;
  }
  return pipeline;
}

export function MicTest({ settings }) {
  const [running, setRunning] = useState(false);
  // The microphone is open (the bar shows from then on).
  const [open, setOpen] = useState(false);
  const [level, setLevel] = useState(0);
  const [hear, setHear] = useState(false);
  const test = useRef(null); // {pipeline, stopMeter, audio}
  const applied = useRef(settings);

  // Each start's number: a stop while the microphone opens drops what opens.
  const generation = useRef(0);

  const stop = () => {
    generation.current++;
    const t = test.current;
    test.current = null;
    if (!t) return;
    t.stopMeter();
    if (t.audio) t.audio.srcObject = null;
    t.pipeline.close();
    setLevel(0);
    setOpen(false);
  };
  useEffect(() => stop, []);

  async function start() {
    setRunning(true);
    const mine = ++generation.current;
    let pipeline;
    try {
      pipeline = await openTest(settings);
    } catch (error) {
      if (mine !== generation.current) return;
      setRunning(false);
      mainStore.showToast(tr('Mikrofon açılamadı: {err}', { err: error?.message ?? String(error) }));
      return;
    }
    if (mine !== generation.current) return pipeline.close();
    const stream = new MediaStream([pipeline.output]);
    test.current = { pipeline, stream, stopMeter: startLevelMeter(stream, setLevel), audio: null };
    applied.current = settings;
    setOpen(true);
    playBack(hear);
  }

  function playBack(on) {
    const t = test.current;
    if (!t) return;
    if (on && !t.audio) {
      t.audio = new Audio();
      t.audio.srcObject = t.stream;
      routeToOutput(t.audio, applied.current.speakerId ?? null);
      t.audio.play().catch(() => {});
    } else if (!on && t.audio) {
      t.audio.srcObject = null;
      t.audio = null;
    }
  }

  // Changes made in the dialog while the test runs.
  useEffect(() => {
    const t = test.current;
    const was = applied.current;
    applied.current = settings;
    if (!t) return;
    if (settings.micGain !== was.micGain) t.pipeline.setLevel(settings.micGain ?? 1);
    if (settings.noise !== was.noise) t.pipeline.setNoiseMode(settings.noise ?? 'strong').catch((e) => logProblem('gürültü engelleme değiştirilemedi', e));
    else if (settings.micId !== was.micId) t.pipeline.useMicrophone(settings.micId ?? null).catch((e) => logProblem('mikrofon değiştirilemedi', e));
    if (t.audio && settings.speakerId !== was.speakerId) routeToOutput(t.audio, settings.speakerId ?? null);
  }, [settings.micGain, settings.noise, settings.micId, settings.speakerId]);

  return (
    <div class="mic-test">
      <button
        type="button"
        class="btn"
        onClick={() => {
          if (running) {
            stop();
            setRunning(false);
          } else start();
        }}
      >
        {running ? tr('Testi durdur') : tr('Mikrofonu test et')}
      </button>
      {open ? (
        <>
          <div class={level > HOT ? 'level-bar hot' : 'level-bar'} role="meter" aria-valuemin={0} aria-valuemax={1} aria-valuenow={level}>
            <span style={{ width: `${Math.round(level * 100)}%` }} />
          </div>
          <p class="field-note">{tr('Konuş: çubuk hareket ediyorsa mikrofon çalışıyor.')}</p>
        </>
      ) : null}
      <label class="check-row">
        <input
          type="checkbox"
          checked={hear}
          onChange={(e) => {
            setHear(e.currentTarget.checked);
            playBack(e.currentTarget.checked);
          }}
        />
        {tr('Testte kendimi duyayım (kulaklıkla)')}
      </label>
    </div>
  );
}
