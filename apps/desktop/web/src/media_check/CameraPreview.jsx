// The settings' camera preview: the chosen camera, through the background
// blur when one is set, opened only on the press and again when either
// setting changes while it shows.
import { useEffect, useRef, useState } from 'preact/hooks';
import { applyBackground } from '../calls/background_blur.js';
import { cameraConstraints } from '../calls/devices.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';

async function openCamera(settings) {
  const stream = await navigator.mediaDevices.getUserMedia(cameraConstraints(settings.cameraId ?? null));
  const [raw] = stream.getVideoTracks();
  return applyBackground(raw, settings.camBg ?? 'none');
}

export function CameraPreview({ settings }) {
  const [on, setOn] = useState(false);
  const video = useRef(null);
  const track = useRef(null);

  useEffect(() => {
    if (!on) return undefined;
    let live = true;
    openCamera(settings).then(
      (t) => {
        if (!live) return t.stop();
        track.current = t;
        if (video.current) video.current.srcObject = new MediaStream([t]);
      },
      (error) => {
        if (!live) return;
        setOn(false);
        mainStore.showToast(tr('Kamera açılamadı: {err}', { err: error?.message ?? String(error) }));
      },
    );
    return () => {
      live = false;
      track.current?.stop();
      track.current = null;
    };
  }, [on, settings.cameraId, settings.camBg]);

  return (
    <div class="camera-preview">
      <button type="button" class="btn" onClick={() => setOn(!on)}>
        {on ? tr('Önizlemeyi kapat') : tr('Kamerayı önizle')}
      </button>
      {on ? <video ref={video} class="camera-preview-video" autoplay muted playsInline /> : null}
    </div>
  );
}
