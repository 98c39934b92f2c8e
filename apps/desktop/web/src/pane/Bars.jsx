// The bars under the header: in-chat search, Saved Messages categories,
// channels, pinned items and a changed safety number.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { tr, trBackend } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { displayName } from '../text/names.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { listTime } from '../text/list_time.js';
import { dialogEntry } from '../ui/dialogs.js';
import { hitExcerpt } from './chat_search.js';
import { CATEGORIES } from './message_list.js';

export function SearchBar({ conv, search, now }) {
  const text = useField(search, 'text');
  const hits = useField(search, 'hits');
  const asked = useField(search, 'asked');
  const field = useRef(null);
  useFocusOnMount(field, asked);
  const close = () => search.setOpen(false);
  const query = text.trim();
  return (
    <div class="chat-search">
      <input
        ref={field}
        placeholder={tr('Bu sohbette ara')}
        value={text}
        onInput={(event) => search.setText(conv.userId, event.currentTarget.value)}
        onKeyDown={(event) => event.key === 'Escape' && close()}
      />
      <button type="button" title={tr('Kapat (Esc)')} onClick={close}>
        ✕
      </button>
      {query ? (
        <div class="chat-hits">
          {hits.length === 0 ? <p class="muted">{tr('Sonuç yok')}</p> : null}
          {hits.map((hit) => {
            const cut = hitExcerpt(hit.body || hit.file?.name || '', query);
            return (
              <button key={hit.id} type="button" class="chat-hit" onClick={() => mainStore.jumpTo(conv.userId, hit.id)}>
                <span class="time">{listTime(hit.ts, now)}</span>
                {hit.fromMe ? tr('Sen') + ': ' : null}
                {cut.cut ? '…' : null}
                {cut.before}
                <mark>{cut.match}</mark>
                {cut.after}
              </button>
            );
          })}
          {hits.length ? <p class="muted">{tr('{n} sonuç', { n: hits.length })}</p> : null}
        </div>
      ) : null}
    </div>
  );
}

export function CategoryBar({ cat, setCat }) {
  return (
    <div class="chips categories">
      {CATEGORIES.map(([key, label]) => (
        <button key={key} type="button" class={cat === key ? 'chip on' : 'chip'} onClick={() => setCat(key)}>
          {tr(label)}
        </button>
      ))}
    </div>
  );
}

const CHANNEL_MARK = (c) => (c.admins_only ? '🔒' : c.kind === 'announce' ? '📣' : '#');

/** Channels the user can view; voice channels are left to the call engine's slot. */
export function ChannelBar({ conv, chan, perms, voiceSlot }) {
  const channels = conv.group.channels.filter((c) => perms(c.id).canView);
  return (
    <div class="chips channels">
      <button type="button" class={chan ? 'chip' : 'chip on'} onClick={() => mainStore.setChan(conv.userId, '')}>
        # {tr('Genel')}
      </button>
      {channels.map((c) =>
        c.kind === 'voice' ? (
          voiceSlot?.(conv, c) ?? null
        ) : (
          <button key={c.id} type="button" class={chan === c.id ? 'chip on' : 'chip'} onClick={() => mainStore.setChan(conv.userId, c.id)}>
            {CHANNEL_MARK(c)} {c.name}
          </button>
        ),
      )}
    </div>
  );
}

export function PinBar({ conv, chan, canPin }) {
  const group = conv.group;
  const pins = (group.pins ?? []).filter((p) => (p.ch ?? '') === (chan ?? '')).sort((a, b) => b.ts - a.ts);
  const [at, setAt] = useState(0);
  const [busy, setBusy] = useState(false);
  useEffect(() => setAt(0), [conv.userId, chan, pins.length]);
  const rules = group.rulesPinned && group.rules?.trim() ? group.rules.trim().split('\n')[0] : null;
  const pin = pins.length ? pins[at % pins.length] : null;
  const unpin = async () => {
    setBusy(true);
    try {
      await api.updateGroup(conv.userId, { unpin: pin.id });
    } catch (error) {
      mainStore.showToast(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const rulesText = (
    <>
      📜 {tr('Grup kuralları')} <span class="muted">{rules}</span>
    </>
  );
  return (
    <>
      {rules && dialogEntry('contact') ? (
        <button type="button" class="pin-bar" onClick={() => mainStore.setModal('contact')}>
          {rulesText}
        </button>
      ) : null}
      {rules && !dialogEntry('contact') ? <div class="pin-bar">{rulesText}</div> : null}
      {pin ? (
        <div class="pin-bar">
          <button
            type="button"
            class="pin-jump"
            onClick={() => {
              mainStore.jumpTo(conv.userId, pin.id);
              setAt((i) => i + 1);
            }}
          >
            <span class="pin-head">
              {tr('Sabitlenen mesaj')}
              {pins.length > 1 ? ' · ' + pins.length : ''}
            </span>
            <span class="pin-text">{trBackend(pin.snippet)}</span>
          </button>
          {canPin ? (
            <button type="button" class="pin-unpin" disabled={busy} onClick={unpin}>
              {tr('Sabitlemeyi kaldır')}
            </button>
          ) : null}
        </div>
      ) : null}
    </>
  );
}

export function SafetyBar({ conv, ownId }) {
  return (
    <button type="button" class="safety-bar" onClick={() => mainStore.setModal('safety')}>
      {tr('{name} kişisinin güvenlik numarası değişti. Doğrulamak için dokunun.', { name: displayName(conv, ownId) })}
    </button>
  );
}
