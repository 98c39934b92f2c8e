// A transport for tests and the fixture page: answers each command from a
// table (a value, or a function of the arguments), records every call, and
// lets the test raise back-end events.
export function createFakeTransport(answers = {}) {
  const listeners = new Set();
  const calls = [];
  const answer = (cmd, input) => {
    if (!(cmd in answers)) return Promise.reject(`Command ${cmd} not found`);
    const entry = answers[cmd];
    try {
      return Promise.resolve(typeof entry === 'function' ? entry(input) : entry);
    } catch (error) {
      return Promise.reject(error);
    }
  };
  return {
    kind: 'fake',
    answers,
    calls,
    invoke(cmd, args) {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
    invokeRaw(cmd, bytes, headers) {
      calls.push({ cmd, bytes, headers });
      return answer(cmd, { bytes, headers });
    },
    emitTo(to, name, payload) {
      calls.push({ cmd: 'emit', to, name, payload });
      return Promise.resolve(null);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    emit(name, payload = null) {
      listeners.forEach((listener) => listener(name, payload));
    },
    callsOf(cmd) {
      return calls.filter((call) => call.cmd === cmd);
    },
  };
}

/** A promise with its settle functions, for answers a test releases later. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Answers for everything the main window asks while it starts. */
export const startupAnswers = () => ({
  accounts_list: [],
  set_language: null,
  set_active: null,
  mark_read: null,
  stories: [],
  call_history: [],
  update_state: null,
  get_settings: {},
  conversations: [],
  take_parked_calls: [],
});
