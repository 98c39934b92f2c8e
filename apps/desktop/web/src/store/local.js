// The web view's local storage, for preferences that may be missing: a value
// that cannot be read is absent, and a write that fails is dropped (each
// caller keeps its value for the page anyway).
export function readLocal(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** The stored JSON under `key`, or null when absent or unreadable. */
export function readLocalJson(key) {
  try {
    return JSON.parse(readLocal(key));
  } catch {
    return null;
  }
}

export function writeLocal(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Kept for this page only.
  }
}

export function removeLocal(key) {
  try {
    localStorage.removeItem(key);
  } catch {
    // Nothing to keep.
  }
}
