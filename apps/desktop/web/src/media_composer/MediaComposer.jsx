// The full-window editor files pass through before they are sent: every
// chosen file previewed, still pictures edited and always re-encoded as JPEG
// (which leaves their metadata behind), a caption per file, view-once and HD
// for the batch. It opens on the main store's `media` and clears it on close.
import { useEffect, useRef } from 'preact/hooks';
import { chooseFiles, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { displayName } from '../text/names.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { extensionOf, isEdited, onceAllowed } from './edit_rules.js';
import { mediaStore } from './media_store.js';
import { Stage } from './Stage.jsx';
import { Tools } from './Tools.jsx';

const inTextInput = (el) => el?.tagName === 'TEXTAREA' || (el?.tagName === 'INPUT' && !['range', 'checkbox', 'button'].includes(el.type));

const FIELDS = ['items', 'index', 'tool', 'once', 'hd', 'pen', 'textId', 'aspect', 'sending', 'conv'];

// Every field of the composer's state, each redrawing on its own change.
const useComposerState = () => Object.fromEntries(FIELDS.map((key) => [key, useField(mediaStore, key)]));

function Thumb({ item, index, current }) {
  return (
    <div class={index === current ? 'mc-thumb on' : 'mc-thumb'}>
      <button type="button" class="mc-thumb-pick" title={item.name} onClick={() => mediaStore.select(index)}>
        {item.url && (item.image || item.kind === 'gif') ? <img src={item.url} alt="" draggable={false} /> : null}
        {item.url && item.kind === 'video' ? <video src={item.url} muted preload="metadata" /> : null}
        {!item.url ? <span class="mc-ext">{extensionOf(item.name).slice(0, 4).toUpperCase() || '?'}</span> : null}
      </button>
      {isEdited(item.edits) ? <span class="mc-dot" title={tr('Düzenlendi')} /> : null}
      <button type="button" class="mc-remove" title={tr('Çıkar')} aria-label={tr('Çıkar')} onClick={() => mediaStore.remove(index)}>
        ×
      </button>
    </div>
  );
}

async function addFiles() {
  let paths;
  try {
    paths = await chooseFiles({ title: tr('Dosya ekle') });
  } catch (error) {
    mainStore.showToast(errorText(error));
    return;
  }
  if (paths?.length) mediaStore.add(paths.map((path) => ({ path })));
}

export default function MediaComposer({ media }) {
  const state = useComposerState();
  const caption = useRef(null);
  const convs = useField(mainStore, 'convs');
  useEffect(() => {
    mediaStore.open(media);
  }, [media]);
  useEffect(() => () => mediaStore.release(), []);
  useFocusOnMount(caption);

  useEffect(() => {
    const onKey = (event) => {
      const s = mediaStore.get();
      const typing = inTextInput(event.target);
      if (event.key === 'Escape') {
        if (s.tool !== 'none') mediaStore.setTool('none');
        else mediaStore.close();
      } else if (event.key.toLowerCase() === 'z' && event.ctrlKey && !typing) mediaStore.undo();
      // The caption is one line: Enter there sends too.
      else if (event.key === 'Enter' && !event.shiftKey && s.tool === 'none' && (!typing || event.target === caption.current)) mediaStore.send();
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const item = state.items[state.index] ?? null;
  const view = convs.get(state.conv);
  const onceOk = onceAllowed(state.items);
  return (
    <div class="media-composer" role="dialog" aria-modal="true" aria-label={tr('Göndermeden önce düzenle')}>
      <header class="mc-head">
        <button type="button" class="btn" onClick={() => mediaStore.close()}>
          {tr('Vazgeç (Esc)')}
        </button>
        <div class="mc-title">
          <bdi class="mc-conv">{view ? displayName(view, mainStore.ownId()) : ''}</bdi>
          <span class="muted">
            {tr('{n} dosya', { n: state.items.length })}
            {item ? ' · ' : ''}
            {item ? <bdi>{item.name}</bdi> : null}
          </span>
        </div>
      </header>
      <Stage item={item} state={state} />
      <Tools item={item} state={state} />
      <footer class="mc-foot">
        <input
          ref={caption}
          class="mc-caption"
          placeholder={tr('Açıklama ekle…')}
          maxLength={4000}
          value={item?.caption ?? ''}
          disabled={!item}
          onInput={(e) => mediaStore.setCaption(e.currentTarget.value)}
        />
        <div class="mc-thumbs">
          {state.items.map((it, i) => (
            <Thumb key={it.id} item={it} index={i} current={state.index} />
          ))}
          <button type="button" class="btn" onClick={addFiles}>
            {tr('Dosya ekle')}
          </button>
        </div>
        <div class="mc-switches">
          <label class="mc-switch" title={tr('Alıcı bir kez açabilir, sonra silinir')}>
            <input type="checkbox" checked={state.once && onceOk} disabled={!onceOk} onChange={() => mediaStore.toggleOnce()} />
            {tr('Tek gösterim')}
          </label>
          <label class="mc-switch" title={tr('Daha yüksek çözünürlük (dosya büyür)')}>
            <input type="checkbox" checked={state.hd} onChange={() => mediaStore.toggleHd()} />
            HD
          </label>
          <span class="mc-note">{tr('Fotoğraflardaki konum ve cihaz bilgileri (EXIF) gönderilmeden önce silinir.')}</span>
          <button type="button" class="btn primary mc-send" disabled={state.sending || !state.items.length} onClick={() => mediaStore.send()}>
            {tr('Gönder (Enter)')}
          </button>
        </div>
      </footer>
    </div>
  );
}
