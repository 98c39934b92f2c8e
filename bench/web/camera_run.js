// The camera shown one way in a fixture page of Debian's Chromium, shared by
// the media benchmarks: "copy" (a bare canvas copy), "none" or "blur".

// The blur's per-frame costs on the page's side, as `applyBackground` reports them
// (the keys again in `runVideo`, which runs in the page on its own).
const COSTS = [
  ['grabMs', "the model's copy"],
  ['segmentMs', 'segmentation'],
  ['maskMs', 'the mask taken in'],
  ['blendMs', 'drawing the output'],
];

/** The blur's costs of a `runVideo` result, as a line's end. */
export const costsText = (result) => COSTS.map(([key, name]) => `${name} ${result[key].toFixed(1)}`).join(', ') + ' ms per frame';

// In the page: one way of showing the camera for `seconds`; its frames per second and per-frame costs.
export async function runVideo({ way, seconds }) {
  const camera = await navigator.mediaDevices.getUserMedia({ video: { width: 640, height: 360, frameRate: 30 } });
  let [track] = camera.getVideoTracks();
  const costs = [];
  if (way === 'blur') {
    const { applyBackground, loadSegmenter } = await import('/src/calls/background_blur.js');
    await loadSegmenter().catch((error) => {
      throw new Error('no segmentation model: ' + (error?.message ?? error));
    });
    const blurred = await applyBackground(track, 'blur', { onStep: (c) => costs.push(c) });
    if (blurred === track) throw new Error('no segmentation model');
    track = blurred;
  } else if (way === 'copy') {
    const video = Object.assign(document.createElement('video'), { muted: true, srcObject: camera });
    await video.play();
    const canvas = Object.assign(document.createElement('canvas'), { width: 640, height: 360 });
    const ctx = canvas.getContext('2d', { alpha: false });
    const copy = () => {
      ctx.drawImage(video, 0, 0);
      video.requestVideoFrameCallback(copy);
    };
    video.requestVideoFrameCallback(copy);
    [track] = canvas.captureStream(30).getVideoTracks();
  }
  const shown = Object.assign(document.createElement('video'), { muted: true, srcObject: new MediaStream([track]) });
  document.body.append(shown);
  await shown.play();
  // The first frames of the model warm it up: measured from the tenth frame on.
  await new Promise((resolve) => {
    let n = 0;
    const on = () => (++n >= 10 ? resolve() : shown.requestVideoFrameCallback(on));
    shown.requestVideoFrameCallback(on);
  });
  costs.length = 0;
  window.benchStart = performance.now();
  return new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = () => {
      frames++;
      if (performance.now() - start < seconds * 1000) return shown.requestVideoFrameCallback(count);
      const avg = (key) => costs.reduce((sum, c) => sum + c[key], 0) / Math.max(1, costs.length);
      track.stop();
      camera.getTracks().forEach((t) => t.stop());
      shown.remove();
      resolve({ fps: frames / seconds, ...Object.fromEntries(['grabMs', 'segmentMs', 'maskMs', 'blendMs'].map((key) => [key, avg(key)])) });
    };
    shown.requestVideoFrameCallback(count);
  });
}
