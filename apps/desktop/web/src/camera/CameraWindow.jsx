// The call window's page: it draws the main window's snapshot of the call,
// normal or as the compact box, and sends every press back. Until the first
// snapshot it is empty.
import { useEffect, useMemo } from 'preact/hooks';
import { api } from '../api/commands.js';
import { onEvent } from '../api/events.js';
import { emitToWindow, FROM_CALL_WINDOW, TO_CALL_WINDOW } from '../api/windows.js';
import { exposeForTests } from '../bridge/test_hooks.js';
import { useField } from '../store/store.js';
import { CallView } from './CallView.jsx';
import { CompactBox } from './CompactBox.jsx';
import { createCameraPage } from './camera_page.js';
import { cameraStore } from './camera_store.js';

export const SHRINK_EVENT = 'kamera-kucult';

exposeForTests({ cameraStore });

function usePage() {
  const page = useMemo(
    () =>
      createCameraPage({
        store: cameraStore,
        api,
        send: (message) => emitToWindow('main', FROM_CALL_WINDOW, message),
        RTCPeerConnectionImpl: globalThis.RTCPeerConnection,
        setTitle: (text) => (document.title = text),
      }),
    [],
  );
  useEffect(() => {
    document.documentElement.classList.add('cam-window');
    const listening = [onEvent(TO_CALL_WINDOW, page.onMessage), onEvent(SHRINK_EVENT, page.onShrink)];
    Promise.all(listening).then(() => page.ready());
    const gone = () => page.stop();
    window.addEventListener('pagehide', gone);
    return () => {
      window.removeEventListener('pagehide', gone);
      listening.forEach((off) => off.then((end) => end()));
      page.stop();
    };
  }, [page]);
  return page;
}

export default function CameraWindow() {
  const page = usePage();
  const snap = useField(cameraStore, 'snap');
  const self = useField(cameraStore, 'self');
  const remote = useField(cameraStore, 'remote');
  const compact = useField(cameraStore, 'compact');
  const swapped = useField(cameraStore, 'swapped');
  const keepOnTop = useField(cameraStore, 'keepOnTop');
  const panel = useField(cameraStore, 'panel');
  const ticked = useField(cameraStore, 'ticked');
  if (!snap) return <div class="camera-window" />;
  const tracks = { self, remote };
  const { actions } = page;
  return (
    <div class={'camera-window' + (compact ? ' compact' : '')}>
      {compact ? (
        <CompactBox snap={snap} tracks={tracks} onCommand={actions.command} onDrag={actions.drag} onLeave={actions.grow} />
      ) : (
        <CallView snap={snap} tracks={tracks} view={{ swapped, keepOnTop, panel, ticked }} actions={actions} />
      )}
    </div>
  );
}
