// The current time for a component, renewed every `everyMs` through the clock.
import { useEffect, useState } from 'preact/hooks';
import * as clock from './clock.js';

export function useNow(everyMs) {
  const [now, setNow] = useState(clock.now);
  useEffect(() => {
    const id = clock.every(everyMs, () => setNow(clock.now()));
    return () => clock.stopEvery(id);
  }, [everyMs]);
  return now;
}
