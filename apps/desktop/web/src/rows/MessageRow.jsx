// One row of the chat pane: a system line, a call line or a bubble. Each row
// sits in its own error boundary, so one unreadable message draws an empty
// line instead of taking the window down. A fast scroll draws a screenful of
// new rows at every step, so a row is few components and nodes: the bubble,
// its status and a plain text are drawn inline, not as components of their own.
import { Component } from 'preact';
import { hueOf } from '../appearance/Avatar.jsx';
import { localeTag } from '../i18n/lang.js';
import { tr, trBackend } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { displayName, groupedId, userLabel } from '../text/names.js';
import { closeMenu, menuPoint, openMenu } from '../ui/menu_store.js';
import { callLine } from './call_line.js';
import { content } from './content.jsx';
import { deletedText } from './deleted_text.js';
import { jumboSize } from './jumbo.js';
import { retrySend, toggleReaction } from './message_actions.js';
import { hasQuickReactions, messageMenuItems, QUICK_REACTIONS } from './message_menu.js';
import { reactionGroups, readView } from './read_view.js';
import { systemText } from './system_text.js';

// One formatter for every row: building one per call dominates a long history's first render.
const CLOCK = new Intl.DateTimeFormat(localeTag, { hour: '2-digit', minute: '2-digit' });
// Formatting is the dearer part of drawing a plain row; a minute's rows share one text.
const clockTexts = new Map();
const CLOCK_TEXTS_LIMIT = 4096;
function clockTime(ts) {
  const minute = Math.floor(ts / 60000);
  let text = clockTexts.get(minute);
  if (text === undefined) {
    text = CLOCK.format(ts);
    if (clockTexts.size >= CLOCK_TEXTS_LIMIT) clockTexts.clear();
    clockTexts.set(minute, text);
  }
  return text;
}

function QuickReactions({ m, ownId }) {
  return (
    <div class="quick-reactions">
      {QUICK_REACTIONS.map((emoji) => (
        <button
          key={emoji}
          type="button"
          class={m.reactions[ownId] === emoji ? 'quick on' : 'quick'}
          onClick={() => {
            closeMenu();
            toggleReaction(m, emoji, ownId);
          }}
        >
          {emoji}
        </button>
      ))}
    </div>
  );
}

export function openMessageMenu(point, m, raw, conv, ownId) {
  const ctx = { m, raw, conv, ownId, point };
  const header = hasQuickReactions(ctx) ? <QuickReactions m={m} ownId={ownId} /> : null;
  openMenu(point, messageMenuItems(ctx), header, m.id);
}

function replyAuthor(reply, conv, ownId, convs) {
  if (reply.author === ownId) return tr('Sen');
  const known = convs?.get(reply.author);
  if (known) return displayName(known, ownId);
  if (!conv?.group) return displayName(conv, ownId);
  return groupedId(reply.author);
}

// Drawn inline: called, not mounted as a component.
function status(m) {
  switch (m.status) {
    case 'sending':
      return <span class="status sending">🕓</span>;
    case 'sent':
      return <span class="status sent">✓</span>;
    case 'delivered':
      return <span class="status delivered">✓✓</span>;
    case 'read':
      return <span class="status read">✓✓</span>;
    case 'failed':
      return (
        <button
          type="button"
          class="status failed"
          title={tr('Gönderilemedi — tekrar dene')}
          onClick={(event) => {
            event.stopPropagation();
            retrySend(m);
          }}
        >
          !
        </button>
      );
    default:
      return null;
  }
}

function Reactions({ m, ownId }) {
  return (
    <div class="reactions">
      {reactionGroups(m.reactions).map(([emoji, users]) => {
        const mine = m.reactions[ownId] === emoji;
        return (
          <button
            key={emoji}
            type="button"
            class={mine ? 'reaction mine' : 'reaction'}
            title={mine ? tr('Tepkini kaldır') : tr('Sen de tepki ver')}
            onClick={(event) => {
              event.stopPropagation();
              toggleReaction(m, emoji, ownId);
            }}
          >
            {emoji}
            {users.length > 1 ? <span class="count">{users.length}</span> : null}
          </button>
        );
      })}
    </div>
  );
}

function bubble(m, { msg: raw, conv, first, last, lit, ownId, convs, selecting, selected, menuOpen }) {
  const jumbo = m.kind === 'text' && !m.deleted ? jumboSize(m.body) : 0;
  const hasReactions = Object.keys(m.reactions).length > 0;
  const media = !!m.file && !m.once && /^(image|video)\//.test(m.file.mime) && !m.body;
  const rowClass = ['row', 'bubble-row', m.fromMe ? 'own' : 'other', first && 'first', last && 'last', lit && 'lit', hasReactions && 'reacted', menuOpen && 'menu-open', selecting && 'selecting', selected && 'selected']
    .filter(Boolean)
    .join(' ');
  const bubbleClass = ['bubble', jumbo && `jumbo jumbo-${jumbo}`, m.file && 'has-file', media && 'media', m.file?.sticker && 'sticker', m.kind === 'pack' && 'pack', m.deleted && 'deleted']
    .filter(Boolean)
    .join(' ');
  const menu = (event) => {
    event.preventDefault();
    if (selecting) return mainStore.toggleSelect(m.id);
    openMessageMenu(menuPoint(event), m, raw, conv, ownId);
  };
  const onClick = selecting
    ? (event) => {
        event.preventDefault();
        event.stopPropagation();
        mainStore.toggleSelect(m.id);
      }
    : undefined;
  const showSender = !m.fromMe && conv?.group && first && m.sender;
  return (
    <div class={rowClass} data-id={m.id} onContextMenu={menu} onClickCapture={onClick}>
      <div class={bubbleClass}>
        <button type="button" class="bubble-menu" title={tr('Seçenekler')} onClick={menu}>
          ⋯
        </button>
        {showSender ? (
          <div class="sender" style={{ color: `hsl(${hueOf(m.sender)}, 62%, var(--sender-l))` }}>
            {userLabel(m.sender, convs, ownId)}
          </div>
        ) : null}
        {m.reply && !m.deleted ? (
          <button type="button" class="quote" onClick={() => mainStore.jumpTo(m.conv, m.reply.id)}>
            <span class="quote-author">{replyAuthor(m.reply, conv, ownId, convs)}</span>
            <span class="quote-snippet">{trBackend(m.reply.snippet)}</span>
          </button>
        ) : null}
        {m.deleted ? <span class="text deleted-text">{deletedText(m, conv, ownId, convs)}</span> : content(m, conv)}
        <div class="meta">
          {m.expiresAt !== null ? <span class="timer">⏱</span> : null}
          {m.edited && !m.deleted ? <span class="edited">{tr('düzenlendi')}</span> : null}
          <span class="time">{clockTime(m.ts)}</span>
          {m.fromMe && !m.deleted ? status(m) : null}
        </div>
      </div>
      {hasReactions ? <Reactions m={m} ownId={ownId} /> : null}
    </div>
  );
}

function RowBody(props) {
  const m = readView(props.msg);
  if (m.kind === 'system') {
    return (
      <div class="row system-line" data-id={m.id}>
        {systemText(m.body, { convs: props.convs, ownId: props.ownId, now: clock.now() })}
      </div>
    );
  }
  if (m.kind === 'call') {
    const call = callLine(m.body);
    return (
      <div class={call.missed ? 'row call-line missed' : 'row call-line'} data-id={m.id} onContextMenu={(event) => {
        event.preventDefault();
        if (props.selecting) return;
        openMessageMenu(menuPoint(event), m, props.msg, props.conv, props.ownId);
      }}>
        <span class="call-icon">{call.video ? '🎥' : '📞'}</span>
        <span class="call-text">{call.text}</span>
        <span class="time">{clockTime(m.ts)}</span>
      </div>
    );
  }
  return bubble(m, props);
}

const sameProps = (a, b) => {
  for (const key in a) if (a[key] !== b[key]) return false;
  for (const key in b) if (!(key in a)) return false;
  return true;
};

/**
 * One message row. Props: msg (the view), conv (contact view), first, last,
 * lit, selecting, selected, menuOpen, ownId, convs. Redrawn only when one of
 * them changes; it is also the row's error boundary, so it catches what its
 * body throws.
 */
export class MessageRow extends Component {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  shouldComponentUpdate(next, state) {
    return state.failed !== this.state.failed || !sameProps(this.props, next);
  }
  componentDidCatch() {
    // The empty line is the whole answer; the other rows stay.
  }
  render(props) {
    return this.state.failed ? <div class="row empty-row" data-id={props.msg?.id} /> : <RowBody {...props} />;
  }
}
