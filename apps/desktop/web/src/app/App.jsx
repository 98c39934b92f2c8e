// The main window's root: starts the account's state, wires the events and
// reports activity; shows the splash, the lock screen, the onboarding or the
// shell. Nothing of the account is drawn before the lock has decided, and
// while locked the shell (once drawn) stays out of sight and out of reach.
import { lazy, Suspense } from 'preact/compat';
import { useEffect, useRef } from 'preact/hooks';
import { api } from '../api/commands.js';
import { followSettings } from '../appearance/appearance.js';
import { trackIdle } from '../appearance/idle.js';
import { exposeForTests } from '../bridge/test_hooks.js';
import { callStore } from '../calls/call_store.js';
import { callWindowStore } from '../calls/window_store.js';
import { startCallWindow } from '../calls/call_window.js';
import { callEngine, startCallEngine } from '../calls/engine.js';
import { currentLang } from '../i18n/lang.js';
import { LockScreen } from '../lock/LockScreen.jsx';
import { lockStore } from '../lock/lock_store.js';
import { watchLock } from '../lock/watch_lock.js';
import { isUnread } from '../store/conversation_marks.js';
import { windowHasFocus } from '../store/focus.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import '../settings/register.js';
import '../stories/register.js';
import '../avatar_editor/register.js';
import '../contacts/register.js';
import '../groups/register.js';
import '../media_check/register.js';
import { useField } from '../store/store.js';
import { wireMainEvents } from './event_wiring.js';
import { dialogEntry } from '../ui/dialogs.js';
import { menuStore } from '../ui/menu_store.js';
import { trackActivity } from './activity.js';
import { Shell } from './Shell.jsx';

const Onboarding = lazy(() => import('../onboarding/Onboarding.jsx'));
const ignore = () => {};
const SHORTCUTS = { n: 'new', N: 'new', ',': 'settings' };

exposeForTests({ mainStore, settingsStore, menuStore, lockStore, callStore, callEngine, callWindowStore });

async function start() {
  mainStore.loadAccounts();
  api.setLanguage(currentLang).catch(ignore);
  // The settings as soon as the account can answer: the lock waits for them.
  let settings = null;
  const app = await mainStore.boot({ onApp: () => (settings = settingsStore.load()) });
  if (app?.registered) {
    // In order, each done before the next: an offer before its candidates and hang-up.
    const parked = await api.takeParkedCalls().catch(() => []);
    for (const event of Array.isArray(parked) ? parked : []) await callEngine.handleCallEvent(event);
  }
  await settings;
}

function useStartup() {
  useEffect(() => {
    let unwire = null;
    let gone = false;
    wireMainEvents(mainStore).then((end) => (gone ? end() : (unwire = end)));
    const stops = [
      watchLock(lockStore, settingsStore),
      trackActivity(window),
      trackIdle(window),
      followSettings(settingsStore),
      startCallEngine(),
      startCallWindow(),
    ];
    lockStore.start();
    start();

    const onFocus = () => {
      const { active, convs } = mainStore.get();
      const view = active ? convs.get(active) : null;
      if (view && isUnread(view) && windowHasFocus()) api.markRead(active).catch(ignore);
    };
    // Each only once its dialog is registered.
    const onKey = (event) => {
      if (!event.ctrlKey || !mainStore.get().app?.registered) return;
      const name = SHORTCUTS[event.key];
      if (!name || !dialogEntry(name)) return;
      event.preventDefault();
      mainStore.setModal(name);
    };
    window.addEventListener('focus', onFocus);
    window.addEventListener('keydown', onKey);
    return () => {
      gone = true;
      unwire?.();
      stops.forEach((stop) => stop());
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}

export default function App() {
  useStartup();
  const app = useField(mainStore, 'app');
  const locked = useField(lockStore, 'locked');
  const decided = useField(lockStore, 'decided');
  // The shell is first drawn unlocked; afterwards a lock only hides it, so
  // drafts and a running call survive it.
  const shown = useRef(false);
  if (locked && decided && !shown.current) return <LockScreen />;
  if (!app || !decided) return <div class="splash" />;
  if (!app.registered) {
    return (
      <Suspense fallback={<div class="splash" />}>
        <Onboarding />
      </Suspense>
    );
  }
  shown.current = true;
  return (
    <>
      {locked && <LockScreen />}
      <Shell locked={locked} />
    </>
  );
}
