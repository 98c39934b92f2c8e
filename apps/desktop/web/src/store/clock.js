// Time for the stores, reached through one module so tests can drive it with
// fake timers; nothing here reads the globals before it is called.
export const now = () => Date.now();
export const after = (ms, fn) => setTimeout(fn, ms);
export const cancel = (id) => clearTimeout(id);
export const every = (ms, fn) => setInterval(fn, ms);
export const stopEvery = (id) => clearInterval(id);
