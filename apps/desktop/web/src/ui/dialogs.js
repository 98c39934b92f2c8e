// Dialogs the main store opens by name (`modal`). Each screen registers its
// own: {title (Turkish, translated when shown; or a function of the main
// store's state giving it), component} or, for one loaded
// on first use, {title, load: () => import(...)} whose module exports `default`;
// `wide`, `className` and `bare` (the content draws its own head and close
// button) shape the frame.
const registry = new Map();

/** Returns the removal of the entry (tests, screens that go). */
export function registerDialog(name, entry) {
  registry.set(name, entry);
  return () => {
    if (registry.get(name) === entry) registry.delete(name);
  };
}

export function dialogEntry(name) {
  return name ? registry.get(name) ?? null : null;
}
