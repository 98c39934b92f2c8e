// A voice message in its row: the waveform it was sent with, play and pause,
// seeking by a click, the speed, through the output device of the settings.
// Only one voice message plays at a time ("voice-play" on the window).
import { useEffect, useRef, useState } from 'preact/hooks';
import { download, pictures } from '../attachments/file_actions.js';
import { routeToOutput } from '../calls/output_device.js';
import { errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { clockText, nextRate, playerBars } from './voice_rules.js';

export const VOICE_PLAY = 'voice-play';

export function VoicePlayer({ m }) {
  const f = m.file;
  const bars = playerBars(f.waveform);
  const duration = f.durationMs ?? 0;
  const audio = useRef(null);
  const [playing, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [rate, setRate] = useState(1);

  useEffect(() => {
    const others = (event) => event.detail !== m.id && audio.current?.pause();
    window.addEventListener(VOICE_PLAY, others);
    return () => {
      window.removeEventListener(VOICE_PLAY, others);
      audio.current?.pause();
    };
  }, [m.id]);

  async function element() {
    if (audio.current) return audio.current;
    const { url } = await pictures.get(m.id);
    const el = new Audio(url);
    const s = settingsStore.get().s;
    el.volume = Math.min(1, Math.max(0, s.outVolume ?? 1));
    routeToOutput(el, s.speakerId ?? null);
    el.addEventListener('play', () => setPlaying(true));
    el.addEventListener('pause', () => setPlaying(false));
    el.addEventListener('timeupdate', () => setPosition(el.currentTime * 1000));
    el.addEventListener('ended', () => {
      el.currentTime = 0;
      setPosition(0);
      setPlaying(false);
    });
    audio.current = el;
    return el;
  }

  async function toggle() {
    if (playing) return audio.current.pause();
    try {
      const el = await element();
      window.dispatchEvent(new CustomEvent(VOICE_PLAY, { detail: m.id }));
      el.playbackRate = rate;
      await el.play();
    } catch (error) {
      mainStore.showToast(errorText(error));
    }
  }

  async function seek(event) {
    const box = event.currentTarget.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / (box.width || 1)));
    const el = await element().catch(() => null);
    if (!el) return;
    el.currentTime = (fraction * duration) / 1000;
    setPosition(fraction * duration);
  }

  function changeRate() {
    const next = nextRate(rate);
    setRate(next);
    if (audio.current) audio.current.playbackRate = next;
  }

  const played = duration > 0 ? position / duration : 0;
  return (
    <div class="voice-player" data-duration={duration}>
      <button type="button" class="voice-play" disabled={!f.local} title={playing ? tr('Duraklat') : tr('Oynat')} onClick={toggle}>
        {playing ? '❚❚' : '▶'}
      </button>
      <div class="voice-wave" role="slider" aria-valuemin={0} aria-valuemax={duration} aria-valuenow={Math.round(position)} onClick={seek}>
        {bars.map((height, i) => (
          <span key={i} class={(i + 0.5) / bars.length <= played ? 'lit' : ''} style={{ height: `${height * 100}%` }} />
        ))}
      </div>
      <span class="voice-time">{clockText(position > 0 ? position : duration)}</span>
      <button type="button" class="voice-rate" title={tr('Hız')} onClick={changeRate}>
        {rate}×
      </button>
      {!f.local && !mainStore.get().progress.has(m.id) ? (
        <button type="button" class="btn small" onClick={() => download(m)}>
          {tr('İndir')}
        </button>
      ) : null}
    </div>
  );
}
