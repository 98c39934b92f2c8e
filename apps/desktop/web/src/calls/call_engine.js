// Where call signals and parked calls go. Until the call engine exists it
// takes them and keeps no call, so nothing is ever in progress.
export function handleCallEvent(_event) {}

export function callInProgress() {
  return false;
}
