// The recorder that stands in for the composer while a voice message is
// recorded. It starts only from the user's press of the microphone button;
// it goes (and drops the recording) when the chat changes or the window locks.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { lockStore } from '../lock/lock_store.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { startRecording } from './recording.js';
import { clockText, liveBar } from './voice_rules.js';

const platform = () => ({
  getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
  AudioContextImpl: globalThis.AudioContext,
  MediaRecorderImpl: globalThis.MediaRecorder,
  clock,
});

async function sendVoice(conv, { body, durationMs, wave }) {
  const ch = mainStore.channelOf(conv);
  try {
    mainStore.onMessage(await api.sendVoice(conv, body, durationMs, wave, ch ? { 'x-ch': ch } : {}));
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
}

/** `conv`: the conversation id; `onDone` shows the composer again. */
export function VoiceRecorder({ conv, onDone }) {
  const [shown, setShown] = useState({ elapsed: 0, bars: [] });
  const recording = useRef(null);

  useEffect(() => {
    const toast = (text) => mainStore.showToast(text);
    const rec = startRecording(platform(), settingsStore.get().s.micId ?? null, {
      tick: setShown,
      failed: (error) => toast(tr('Mikrofon açılamadı: {err}', { err: error?.message ?? String(error) })),
      short: () => toast(tr('Kayıt çok kısa')),
      sent: (voice) => sendVoice(conv, voice),
      done: onDone,
    });
    recording.current = rec;
    const stopOnLock = lockStore.subscribe((state) => state.locked && rec.close());
    const onKey = (event) => {
      if (event.key === 'Escape') rec.cancel();
      else if (event.key === 'Enter' && !event.shiftKey) rec.send();
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      stopOnLock();
      rec.close();
    };
  }, [conv]);

  return (
    <div class="voice-recorder" role="group" aria-label={tr('Sesli mesaj kaydet')}>
      <span class="voice-dot" aria-hidden="true" />
      <span class="voice-time">{clockText(shown.elapsed)}</span>
      <div class="voice-live" aria-hidden="true">
        {shown.bars.map((level, i) => (
          <span key={i} style={{ height: `${liveBar(level)}%` }} />
        ))}
      </div>
      <button type="button" class="btn" onClick={() => recording.current?.cancel()}>
        {tr('İptal (Esc)')}
      </button>
      <button type="button" class="btn primary" onClick={() => recording.current?.send()}>
        {tr('Gönder (Enter)')}
      </button>
    </div>
  );
}
