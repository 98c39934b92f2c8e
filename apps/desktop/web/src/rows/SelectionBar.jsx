// The footer while messages are selected.
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useEscape } from '../ui/escape.js';
import { copyText } from './message_actions.js';
import { readView } from './read_view.js';

/** What the bar offers for `selected` messages (read views): the copied bodies and the forwardable ids in time order. */
export function selectionActions(selected) {
  const copyable = selected.filter((m) => !m.deleted && m.body !== '' && m.kind !== 'pack');
  const forwardable = selected.filter((m) => (m.kind === 'text' || m.kind === 'file') && !m.deleted && !m.once).sort((a, b) => a.ts - b.ts);
  return { copy: copyable.map((m) => m.body), forward: forwardable.map((m) => m.id) };
}

/** Set by the delete dialog: `(conv, ids)` resolves true when deleted. */
export const selectionSlots = { deleteMessages: null };

export function SelectionBar({ ids, msgs, conv }) {
  const end = () => mainStore.set({ selected: null });
  useEscape('frame', end);
  const chosen = msgs.filter((m) => ids.includes(m.id)).map(readView);
  const { copy, forward } = selectionActions(chosen);
  const onCopy = async () => {
    await copyText(copy.join('\n'), copy.length > 1 ? tr('{n} mesaj kopyalandı', { n: copy.length }) : tr('Kopyalandı'));
    end();
  };
  const onDelete = async () => {
    if (await selectionSlots.deleteMessages(conv.userId, ids)) end();
  };
  return (
    <div class="selection-bar">
      <button type="button" onClick={end}>
        {tr('Vazgeç (Esc)')}
      </button>
      <span>{tr('{n} mesaj seçildi', { n: ids.length })}</span>
      <button type="button" disabled={!copy.length} onClick={onCopy}>
        {tr('Kopyala')}
      </button>
      <button type="button" disabled={!forward.length} onClick={() => mainStore.set({ forwarding: forward })}>
        {tr('İlet')}
      </button>
      {selectionSlots.deleteMessages ? (
        <button type="button" class="danger" onClick={onDelete}>
          {tr('Sil')}
        </button>
      ) : null}
    </div>
  );
}
