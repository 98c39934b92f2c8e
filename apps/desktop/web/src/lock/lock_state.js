// Whether the app lock is shown; the lock screen sets it.
let locked = false;

export function appLocked() {
  return locked;
}

export function setAppLocked(value) {
  locked = value;
}
