// Plugs the media composer into the chat: files chosen, dropped or pasted
// go to it instead of straight out, and it is loaded when first needed.
import { h } from 'preact';
import { lazy, Suspense } from 'preact/compat';
import { paneSlots } from '../pane/ChatPane.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';

const MediaComposer = lazy(() => import('./MediaComposer.jsx'));

function MediaLayer() {
  const media = useField(mainStore, 'media');
  if (!media) return null;
  return h(Suspense, { fallback: null }, h(MediaComposer, { media }));
}

mainStore.attachMediaComposer();
paneSlots.layers.push(() => h(MediaLayer, { key: 'media' }));
