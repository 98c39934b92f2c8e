// Shows the dialog named by `modal` in the shared frame.
import { useEffect, useState } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { DialogFrame } from './DialogFrame.jsx';
import { dialogEntry } from './dialogs.js';

export function DialogHost() {
  const modal = useField(mainStore, 'modal');
  const entry = dialogEntry(modal);
  // Redraws once an on-demand dialog's module has arrived.
  const [, setLoaded] = useState(null);

  useEffect(() => {
    if (!entry?.load || entry.component) return;
    let current = true;
    entry
      .load()
      .then((module) => {
        entry.component = module.default;
        if (current) setLoaded(modal);
      })
      .catch(() => {
        // A dialog whose module cannot load stays unshown.
        if (current) mainStore.setModal(null);
      });
    return () => {
      current = false;
    };
  }, [entry]);

  if (!entry?.component) return null;
  const Content = entry.component;
  const close = () => mainStore.setModal(null);
  const title = typeof entry.title === 'function' ? entry.title(mainStore.get()) : entry.title;
  return (
    <DialogFrame title={tr(title)} onClose={close} wide={entry.wide} bare={entry.bare} className={entry.className}>
      <Content onClose={close} />
    </DialogFrame>
  );
}
