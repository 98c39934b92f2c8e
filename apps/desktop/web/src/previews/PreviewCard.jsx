// The link preview card: compact above the composer with its remove button,
// or in a message, where a click opens the address.
import { api, errorText } from '../api/index.js';
import { drawableJpeg } from '../pictures/frames.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { textHoldsLink } from './preview_state.js';

function CardBody({ preview }) {
  const image = drawableJpeg(preview.image);
  return (
    <>
      {image ? <img class="preview-image" alt="" src={image} /> : null}
      <span class="preview-text">
        {preview.site ? <small class="preview-site">{preview.site}</small> : null}
        {preview.title ? <strong class="preview-title">{preview.title}</strong> : null}
        {preview.desc ? <span class="preview-desc">{preview.desc}</span> : null}
      </span>
    </>
  );
}

export function ComposerPreview({ preview, onRemove }) {
  return (
    <div class="link-preview compact" title={preview.url}>
      <CardBody preview={preview} />
      <button type="button" class="preview-remove" title={tr('Önizlemeyi kaldır')} onMouseDown={(event) => event.preventDefault()} onClick={onRemove}>
        ✕
      </button>
    </div>
  );
}

/** Opens a web address of a message; a failure is shown as a toast. */
export function openLink(url) {
  api.openLink(url).catch((error) => mainStore.showToast(errorText(error)));
}

/**
 * The card of message `m` (a read view). The preview comes from the sender,
 * so it is shown only for an address the body itself shows: a card never
 * opens a link the reader cannot see.
 */
export function MessagePreview({ m }) {
  const preview = m.x?.preview;
  if (!preview || !textHoldsLink(m.body ?? '', preview.url)) return null;
  return (
    <button type="button" class="link-preview" title={preview.url} onClick={() => openLink(preview.url)}>
      <CardBody preview={preview} />
    </button>
  );
}
