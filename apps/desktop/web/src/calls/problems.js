// The call engine's log lines. Only the error's name is written, never its
// message: a failed description's message can quote its lines, and so the
// candidates and addresses that a hidden IP must keep to itself.
export function logProblem(text, error, sink = globalThis.console) {
  sink.warn(`${text}: ${error?.name ?? 'Error'}`);
}
