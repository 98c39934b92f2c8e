// Under the test host only, the page hands its command table and stores to
// the browser tests; inside the program nothing is exposed.
let exposed = null;

export function enableTestHooks(win) {
  exposed = win.lumbrioTest = {};
}

export function exposeForTests(values) {
  if (exposed) Object.assign(exposed, values);
}
