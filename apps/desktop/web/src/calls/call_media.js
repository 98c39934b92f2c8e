// A call's own media: the microphone chain, the camera and the shared
// screen. It owns the tracks the peer connections send; the engine asks it
// for the current video source and swaps that into each connection's one
// video slot. Devices open only when a call starts or is accepted.
import { cameraConstraints } from './devices.js';
import { createMicPipeline } from './mic_pipeline.js';

const SCREEN_CONSTRAINTS = { video: { frameRate: { ideal: 15, max: 30 } }, audio: false };

/**
 * `platform`: {mediaDevices, AudioContextImpl, MediaStreamImpl, createDenoiser,
 * takeMicContext() -> an audio context made ahead or null, releaseMicContext(context)
 * giving it back when the chain closes,
 * applyBackground(track, mode) -> track}; `onCameraEnded` and `onScreenEnded`
 * are called when a track ends by itself.
 */
export function createCallMedia(platform, { onCameraEnded, onScreenEnded }) {
  const { mediaDevices, MediaStreamImpl } = platform;
  let mic = null;
  let cam = null;
  let screen = null;
  let preview = null;

  const media = {
    get mic() {
      return mic;
    },
    get cam() {
      return cam;
    },
    get screen() {
      return screen;
    },

    /** Builds the microphone chain on device `micId`; rejects when it cannot be opened. */
    async openMic({ micId, micGain, noise }) {
      const lent = platform.takeMicContext?.() ?? null;
      mic = createMicPipeline({
        gain: micGain,
        mode: noise ?? 'strong',
        getUserMedia: (c) => mediaDevices.getUserMedia(c),
        AudioContextImpl: platform.AudioContextImpl,
        context: lent ?? undefined,
        release: lent ? (c) => platform.releaseMicContext?.(c) : null,
        createDenoiser: platform.createDenoiser,
      });
      try {
        await mic.useMicrophone(micId ?? null);
      } catch (error) {
        mic.close();
        mic = null;
        throw error;
      }
    },

    /** Opens the camera of `cameraId` (with the background mode); rejects without one. */
    async startCamera({ cameraId, camBg }) {
      const stream = await mediaDevices.getUserMedia(cameraConstraints(cameraId ?? null));
      const [raw] = stream.getVideoTracks();
      if (!raw) {
        stream.getTracks().forEach((t) => t.stop());
        throw new DOMException('no video track', 'NotFoundError');
      }
      const track = (await platform.applyBackground?.(raw, camBg ?? 'none')) ?? raw;
      cam?.stop();
      cam = track;
      track.addEventListener('ended', () => {
        if (cam === track) onCameraEnded();
      });
      return track;
    },

    stopCamera() {
      cam?.stop();
      cam = null;
    },

    /** Asks the web view for a screen; resolves to its track, or null when none came. */
    async startScreen() {
      const stream = await mediaDevices.getDisplayMedia(SCREEN_CONSTRAINTS);
      const [track] = stream.getVideoTracks();
      stream.getAudioTracks().forEach((t) => t.stop());
      if (!track) return null;
      track.contentHint = 'detail';
      track.addEventListener('ended', () => {
        if (screen === track) {
          screen = null;
          onScreenEnded();
        }
      });
      screen = track;
      return track;
    },

    stopScreen() {
      screen?.stop();
      screen = null;
    },

    /** What the connections send as video: the screen, else a live enabled camera, else nothing. */
    videoSource() {
      if (screen) return screen;
      return cam && cam.readyState === 'live' && cam.enabled ? cam : null;
    },

    /** The own preview: one stream object for as long as its track stays the same. */
    preview() {
      const track = media.videoSource();
      if (!track) return (preview = null);
      if (preview?.getVideoTracks()[0] !== track) preview = new MediaStreamImpl([track]);
      return preview;
    },

    stopAll() {
      media.stopCamera();
      media.stopScreen();
      mic?.close();
      mic = null;
      preview = null;
    },
  };
  return media;
}
