// The main window's root: starts the account's state, wires the events and
// reports activity; shows the splash, the onboarding or the shell.
import { lazy, Suspense } from 'preact/compat';
import { useEffect } from 'preact/hooks';
import { api } from '../api/commands.js';
import { installLook } from '../appearance/look.js';
import { exposeForTests } from '../bridge/test_hooks.js';
import { callStore } from '../calls/call_store.js';
import { callEngine, startCallEngine } from '../calls/engine.js';
import { currentLang } from '../i18n/lang.js';
import { windowHasFocus } from '../store/focus.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { wireMainEvents } from '../store/event_wiring.js';
import { menuStore } from '../ui/menu_store.js';
import { trackActivity } from './activity.js';
import { Shell } from './Shell.jsx';

const Onboarding = lazy(() => import('../onboarding/Onboarding.jsx'));
const ignore = () => {};

exposeForTests({ mainStore, settingsStore, menuStore, callStore });

async function start() {
  mainStore.loadAccounts();
  api.setLanguage(currentLang).catch(ignore);
  const app = await mainStore.boot();
  if (app?.registered) {
    // In order, each done before the next: an offer before its candidates and hang-up.
    const parked = await api.takeParkedCalls().catch(() => []);
    for (const event of Array.isArray(parked) ? parked : []) await callEngine.handleCallEvent(event);
  }
  await settingsStore.load();
}

function useStartup() {
  useEffect(() => {
    let unwire = null;
    let gone = false;
    wireMainEvents(mainStore).then((end) => (gone ? end() : (unwire = end)));
    const stopActivity = trackActivity(window);
    const stopLook = installLook(settingsStore);
    const stopCalls = startCallEngine();
    start();

    const onFocus = () => {
      const { active, convs } = mainStore.get();
      const view = active ? convs.get(active) : null;
      if (view && (view.unread > 0 || view.markedUnread) && windowHasFocus()) api.markRead(active).catch(ignore);
    };
    const onKey = (event) => {
      if (!event.ctrlKey || !mainStore.get().app?.registered) return;
      if (event.key === 'n' || event.key === 'N') {
        event.preventDefault();
        mainStore.setModal('new');
      } else if (event.key === ',') {
        event.preventDefault();
        mainStore.setModal('settings');
      }
    };
    window.addEventListener('focus', onFocus);
    window.addEventListener('keydown', onKey);
    return () => {
      gone = true;
      unwire?.();
      stopActivity();
      stopLook();
      stopCalls();
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('keydown', onKey);
    };
  }, []);
}

export default function App() {
  useStartup();
  const app = useField(mainStore, 'app');
  if (!app) return <div class="splash" />;
  if (!app.registered) {
    return (
      <Suspense fallback={<div class="splash" />}>
        <Onboarding />
      </Suspense>
    );
  }
  return <Shell />;
}
