// The clock of a picture or text story: 50 ms of progress every 50 ms while
// it runs and nothing holds it, the end reported once. A held timer keeps
// its progress and goes on from there when released.
import * as clock from '../store/clock.js';

export const TICK_MS = 50;

export function createProgressTimer({ onProgress, onEnd }) {
  let progress = 0;
  let duration = 0;
  let held = false;
  let interval = null;

  const stop = () => {
    if (interval !== null) clock.stopEvery(interval);
    interval = null;
  };

  const tick = () => {
    if (held) return;
    progress = Math.min(duration, progress + TICK_MS);
    onProgress(progress);
    if (progress >= duration) {
      stop();
      onEnd();
    }
  };

  return {
    /** Runs from 0 to `ms`. */
    start(ms) {
      stop();
      progress = 0;
      duration = ms;
      onProgress(0);
      interval = clock.every(TICK_MS, tick);
    },
    /** Back to 0; a timer that had ended runs again. */
    restart() {
      if (interval === null && duration > 0) this.start(duration);
      else {
        progress = 0;
        onProgress(0);
      }
    },
    hold(on) {
      held = on;
    },
    stop() {
      stop();
      duration = 0;
    },
    progress: () => progress,
    running: () => interval !== null,
  };
}
