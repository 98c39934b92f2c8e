// The footer of the chat pane where the user writes: the field, the bar of a
// reply or an edit, the mention list, the preview of the first link, the bar
// of scheduled messages and the dialogs the attach menu opens. What is typed
// lives only in the conversation's draft (`drafts.js`), so it outlasts this
// component, which goes whenever the footer shows something else.
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { ComposerPreview } from '../previews/PreviewCard.jsx';
import { openScheduleDialog } from '../scheduled/schedule_door.jsx';
import { ScheduledBar } from '../scheduled/ScheduledBar.jsx';
import { openMenu } from '../ui/menu_store.js';
import { AttachButton } from './AttachButton.jsx';
import { composerSlots } from './composer_slots.js';
import { createPreviewState } from '../previews/preview_state.js';
import { barHeading, barQuote, newestOwnText } from './compose_bar.js';
import { draftOf, editFailed, editRetried, endEdit, keepDraft, startEdit, useDraft } from './drafts.js';
import { insertMention, matchingMembers, mentionCandidates, mentionedIds, mentionQuery } from './mentions.js';
import { pastedFiles, pastedSeeds } from './pasted_files.js';
import { fitEdit } from './text_limit.js';
import { createTypingNotices } from './typing_notices.js';

const FIELD_MAX_PX = 180;

function extrasFor(body, picked, previews) {
  const mentions = mentionedIds(body, picked);
  const preview = previews.forSend(body);
  if (!mentions.length && !preview) return null;
  return { ...(mentions.length ? { mentions } : {}), ...(preview ? { preview } : {}) };
}

function MentionList({ list, onPick }) {
  return (
    <div class="mention-list" role="listbox">
      {list.items.map((member, i) => (
        <button
          key={member.id}
          type="button"
          tabIndex={-1}
          role="option"
          aria-selected={i === list.index}
          class={i === list.index ? 'mention-item selected' : 'mention-item'}
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(member);
          }}
        >
          @{member.name}
        </button>
      ))}
    </div>
  );
}

function ComposeBar({ target, editing, error, conv, ownId, convs, onCancel }) {
  return (
    <div class="compose-bar">
      <span class="compose-bar-icon">{editing ? '✎' : '↩'}</span>
      <span class="compose-bar-text">
        <strong>{barHeading(target, editing, conv, ownId, convs)}</strong>
        <span class="compose-bar-quote">{barQuote(target)}</span>
        {error ? (
          <span class="compose-bar-error" role="alert">
            {error}
          </span>
        ) : null}
      </span>
      <button type="button" onMouseDown={(event) => event.preventDefault()} onClick={onCancel}>
        {tr('Vazgeç (Esc)')}
      </button>
    </div>
  );
}

// Memoised: a page of messages merged into the pane does not draw it again;
// what it shows beyond `conv` it reads through its own subscriptions.
export const Composer = memo(function Composer({ conv }) {
  const ownId = mainStore.ownId();
  const editingAny = useField(mainStore, 'editing');
  const replyAny = useField(mainStore, 'replyTo');
  const convs = useField(mainStore, 'convs');
  const settings = useField(settingsStore, 's');
  const editing = editingAny?.conv === conv.userId ? editingAny : null;
  const replyTo = replyAny?.conv === conv.userId ? replyAny : null;
  const id = conv.userId;
  const draft = useDraft(id);
  const text = draft.text;
  const [mention, setMention] = useState(null);
  const [dialog, setDialog] = useState(null);
  // What stands in for the whole footer meanwhile (the voice recorder).
  const [takeover, setTakeover] = useState(null);
  const field = useRef(null);
  const own = useRef(null);
  if (!own.current) {
    own.current = {
      picked: new Map(draftOf(id).picked),
      typing: createTypingNotices(id),
      previews: createPreviewState(),
    };
  }
  const state = own.current;
  const current = () => draftOf(id).text;
  const keep = (value) => keepDraft(id, { text: value, picked: new Map(state.picked) });
  const card = useField(state.previews, 'card');
  const mentionsOn = !!conv.group && conv.group.left !== true;

  const examine = (value, caret) => {
    const found = mentionsOn ? mentionQuery(value, caret) : null;
    const items = found ? matchingMembers(mentionCandidates(conv, convs, ownId), found.query) : [];
    setMention(items.length ? { ...found, caret, items, index: 0 } : null);
  };

  /** Puts `value` into the field with the caret at `caret` (default: the end). */
  const put = (value, caret = value.length) => {
    keep(value);
    const el = field.current;
    if (el) {
      el.value = value;
      el.setSelectionRange(caret, caret);
    }
    examine(value, caret);
  };

  // Before the paint: the field is focused as it appears and when a reply is chosen, and the edit bar never shows over the old text.
  useFocusOnMount(field, replyTo?.id ?? null);
  useLayoutEffect(() => {
    const before = draftOf(id).editing;
    if (editing) {
      // Drawn again in the middle of this edit: the field holds it as it was left.
      if (before === editing.id) return;
      startEdit(id, editing);
      put(current());
      field.current?.focus();
    } else if (before !== null) {
      // An edit ends by a save, Escape, the bar's button, the message going or another chat: the draft comes back.
      endEdit(id);
      put(current());
    }
  }, [editing]);
  useEffect(() => {
    state.previews.update(settings.linkPreviews !== false && !editing ? text : '');
  }, [text, editing, settings.linkPreviews]);
  useEffect(() => () => state.previews.reset(), []);
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.style.height = 'auto';
    // scrollHeight leaves the border out; without it the field scrolls by those pixels.
    el.style.height = Math.min(el.scrollHeight + el.offsetHeight - el.clientHeight, FIELD_MAX_PX) + 'px';
  }, [text]);

  const onInput = (event) => {
    const el = event.currentTarget;
    const fitted = fitEdit(current(), el.value);
    if (fitted.caret !== null) {
      el.value = fitted.text;
      el.setSelectionRange(fitted.caret, fitted.caret);
    }
    keep(fitted.text);
    examine(fitted.text, el.selectionStart ?? fitted.text.length);
    state.typing.changed(fitted.text, !!editing);
  };

  // Files on the clipboard go to the media composer; text is pasted as usual.
  const onPaste = (event) => {
    const files = pastedFiles(event.clipboardData);
    if (!files.length) return;
    event.preventDefault();
    pastedSeeds(files, clock.now()).then(
      (seeds) => mainStore.openMedia(seeds),
      (error) => mainStore.showToast(errorText(error)),
    );
  };

  const pick = (member) => {
    const next = insertMention(current(), mention.at, mention.caret, member.name);
    state.picked.set(member.name, member.id);
    put(next.text, next.caret);
    field.current?.focus();
  };

  /** Clears the field for sending its text; null when it is blank. */
  const takeDraft = () => {
    const body = current().trim();
    if (!body) return null;
    const picked = new Map(state.picked);
    const x = extrasFor(body, picked, state.previews);
    state.picked.clear();
    put('');
    state.typing.reset();
    state.previews.reset();
    return { body, picked, x };
  };

  const putBack = (draft, error) => {
    // Nothing typed meanwhile is lost: the failed text goes back in front of it.
    for (const [name, user] of draft.picked) state.picked.set(name, user);
    const typed = current();
    put(typed ? draft.body + '\n' + typed : draft.body);
    mainStore.showToast(errorText(error));
  };

  async function submit() {
    if (editing) {
      // The edit and its text stay until the save is done; a failure keeps them with its reason.
      editRetried(id);
      const failure = await mainStore.saveEdit(current().trim());
      if (failure) editFailed(id, failure);
      return;
    }
    const draft = takeDraft();
    if (!draft) return;
    try {
      await mainStore.send(draft.body, draft.x);
    } catch (error) {
      putBack(draft, error);
    }
  }

  async function scheduleText(at) {
    const draft = takeDraft();
    if (!draft) return;
    try {
      await mainStore.schedule(draft.body, at, draft.x);
      mainStore.showToast(tr('Mesaj zamanlandı'));
    } catch (error) {
      putBack(draft, error);
    }
  }

  /** Puts `piece` in place of the selection; the field keeps the focus with the cursor after it. */
  const insertText = (piece) => {
    const el = field.current;
    const value = current();
    const start = el?.selectionStart ?? value.length;
    const end = el?.selectionEnd ?? start;
    const fitted = fitEdit(value, value.slice(0, start) + piece + value.slice(end));
    put(fitted.text, fitted.caret ?? start + piece.length);
    el?.focus();
    state.typing.changed(fitted.text, !!editing);
  };

  // What the attach menu's entries, the composer's slots and the send button's menu may use.
  const doors = {
    conv,
    hasText: () => current().trim() !== '',
    scheduleText,
    insertText,
    showDialog: setDialog,
    closeDialog: () => setDialog(null),
    takeOver: setTakeover,
  };

  const onSendMenu = (event) => {
    event.preventDefault();
    if (editing || !doors.hasText()) return;
    openMenu({ x: event.clientX, y: event.clientY }, [{ label: tr('Mesajı zamanla'), onClick: () => openScheduleDialog(doors) }]);
  };

  const endEditOrReply = () => {
    if (editing) mainStore.setEditing(null);
    else if (replyTo) mainStore.setReply(null);
  };

  const onKeyDown = (event) => {
    if (mention) {
      const count = mention.items.length;
      const move = { ArrowDown: 1, ArrowUp: count - 1 }[event.key];
      if (move !== undefined) {
        event.preventDefault();
        setMention({ ...mention, index: (mention.index + move) % count });
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        pick(mention.items[mention.index]);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        setMention(null);
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey && !event.isComposing && event.keyCode !== 229) {
      event.preventDefault();
      submit();
    } else if (event.key === 'Escape' && (editing || replyTo)) {
      event.preventDefault();
      endEditOrReply();
    } else if (event.key === 'ArrowUp' && current() === '' && !editing) {
      const own = newestOwnText(mainStore.get().msgs.get(id), mainStore.channelOf(id));
      if (own) {
        event.preventDefault();
        mainStore.setEditing(own);
      }
    }
  };

  const target = editing ?? replyTo;
  const blank = !text.trim();
  if (takeover) return <div class="composer">{takeover}</div>;
  const sendButton = (
    <button
      type="button"
      class="send-button"
      disabled={blank}
      onMouseDown={(event) => event.preventDefault()}
      title={editing ? tr('Kaydet (Enter)') : tr('Gönder (Enter) · sağ tık: zamanla')}
      onClick={submit}
      onContextMenu={onSendMenu}
    >
      ➤
    </button>
  );
  return (
    <div class="composer">
      <ScheduledBar conv={conv.userId} />
      {target ? <ComposeBar target={target} editing={!!editing} error={editing ? draft.editError : null} conv={conv} ownId={ownId} convs={convs} onCancel={endEditOrReply} /> : null}
      {card ? <ComposerPreview preview={card} onRemove={() => state.previews.dismiss()} /> : null}
      {mention ? <MentionList list={mention} onPick={pick} /> : null}
      <div class="composer-row">
        {editing ? null : <AttachButton doors={doors} />}
        {composerSlots.emoji ? composerSlots.emoji(doors) : null}
        <textarea
          ref={field}
          class="composer-field"
          rows={1}
          placeholder={editing ? tr('Mesajı düzenle') : tr('Mesaj yaz')}
          value={text}
          onInput={onInput}
          onPaste={onPaste}
          onKeyDown={onKeyDown}
        />
        {blank && !editing && composerSlots.voice ? composerSlots.voice(doors) : sendButton}
      </div>
      {dialog}
    </div>
  );
});
