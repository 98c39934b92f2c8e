// The settings' microphone test: a microphone chain as a call builds it (the
// chosen device, level and noise suppression), its level as a bar, and on
// request the processed sound played back. Settings changed meanwhile apply
// to the running test at once. It opens the microphone only on the press.
import { useEffect, useRef, useState } from 'preact/hooks';
import { pageMic } from '../calls/page_mic.js';
import { routeToOutput } from '../calls/output_device.js';
import { logProblem } from '../calls/problems.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { openMicTest } from './mic_test_chain.js';

const HOT = 0.85;

const openTest = (settings, onLevel) =>
  openMicTest(settings, onLevel, {
    mic: pageMic,
    getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
    AudioContextImpl: globalThis.AudioContext,
    MediaStreamImpl: globalThis.MediaStream,
    frame: globalThis.requestAnimationFrame,
    cancel: globalThis.cancelAnimationFrame,
  });

export function MicTest({ settings }) {
  const [running, setRunning] = useState(false);
  // The microphone is open (the bar shows from then on).
  const [open, setOpen] = useState(false);
  const [level, setLevel] = useState(0);
  const [hear, setHear] = useState(false);
  const test = useRef(null); // {chain, stream, audio}
  const applied = useRef(settings);

  // Each start's number: a stop while the microphone opens drops what opens.
  const generation = useRef(0);

  const stop = () => {
    generation.current++;
    const t = test.current;
    test.current = null;
    if (!t) return;
    if (t.audio) t.audio.srcObject = null;
    t.chain.close();
    setLevel(0);
    setOpen(false);
  };
  useEffect(() => stop, []);

  async function start() {
    setRunning(true);
    const mine = ++generation.current;
    let chain;
    try {
      chain = await openTest(settings, setLevel);
    } catch (error) {
      if (mine !== generation.current) return;
      setRunning(false);
      mainStore.showToast(tr('Mikrofon açılamadı: {err}', { err: error?.message ?? String(error) }));
      return;
    }
    if (mine !== generation.current) return chain.close();
    test.current = { chain, stream: chain.stream, audio: null };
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
    if (settings.micGain !== was.micGain) t.chain.pipeline.setLevel(settings.micGain ?? 1);
    if (settings.noise !== was.noise) t.chain.pipeline.setNoiseMode(settings.noise ?? 'strong').catch((e) => logProblem('gürültü engelleme değiştirilemedi', e));
    else if (settings.micId !== was.micId) t.chain.pipeline.useMicrophone(settings.micId ?? null).catch((e) => logProblem('mikrofon değiştirilemedi', e));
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
