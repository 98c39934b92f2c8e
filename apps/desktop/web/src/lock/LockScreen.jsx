// The lock screen: the only thing drawn while the window is locked.
import { useEffect, useRef, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { useField } from '../store/store.js';
import { AppMark } from '../ui/AppMark.jsx';
import { lockStore } from './lock_store.js';

const REFRESH_MS = 500;

/** The whole seconds left of the wait, rounded up; redraws while one runs. */
function useWaitLeft(waitUntil) {
  const [now, setNow] = useState(clock.now());
  useEffect(() => {
    if (waitUntil <= clock.now()) return undefined;
    setNow(clock.now());
    const id = clock.every(REFRESH_MS, () => setNow(clock.now()));
    return () => clock.stopEvery(id);
  }, [waitUntil]);
  return Math.max(0, Math.ceil((waitUntil - now) / 1000));
}

export function LockScreen() {
  const checking = useField(lockStore, 'checking');
  const waitUntil = useField(lockStore, 'waitUntil');
  const ringing = useField(lockStore, 'ringing');
  const ringingElsewhere = useField(lockStore, 'ringingElsewhere');
  const wait = useWaitLeft(waitUntil);
  const [password, setPassword] = useState('');
  const [shake, setShake] = useState(false);
  const field = useRef(null);

  // Focused at once, and again when a wait that disabled it ends.
  useEffect(() => {
    if (!wait) field.current?.focus();
  }, [wait > 0]);

  const submit = async (event) => {
    event.preventDefault();
    if (!password || checking || wait) return;
    const open = await lockStore.unlock(password);
    setPassword('');
    if (!open) {
      setShake(true);
      field.current?.focus();
    }
  };

  let label = tr('Kilidi aç');
  if (checking) label = <span class="spinner" />;
  else if (wait) label = tr('{wait} sn bekle', { wait });
  return (
    <div class="lock-screen">
      <form class={shake ? 'lock-card shake' : 'lock-card'} onSubmit={submit} onAnimationEnd={() => setShake(false)}>
        <AppMark size={56} />
        <h1 class="lock-title">{tr('Lumbrio kilitli')}</h1>
        {(ringing || ringingElsewhere) && <p class="lock-ringing">{tr('Gelen arama var — yanıtlamak için kilidi aç')}</p>}
        <input
          ref={field}
          type="password"
          class="text-field lock-field"
          placeholder={tr('Parola')}
          value={password}
          disabled={wait > 0}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
        <button type="submit" class="btn primary wide" disabled={!password || checking || wait > 0}>
          {label}
        </button>
        <p class="muted small">
          {tr('Kilitliyken bildirimler kimden geldiğini ve içeriği göstermez. Ctrl+L ile istediğin an kilitleyebilirsin.')}
        </p>
      </form>
    </div>
  );
}
