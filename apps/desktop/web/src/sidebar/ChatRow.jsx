// One chat-list row. Drawn again only when one of its props changes, so a
// "contact" event redraws the one row whose view it replaced.
import { memo } from 'preact/compat';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr, trBackend } from '../i18n/translate.js';
import { listTime } from '../text/list_time.js';
import { displayName } from '../text/names.js';
import { Icon, MUTED, PIN } from '../ui/icons.jsx';
import { isMuted, isUnread } from '../store/conversation_marks.js';

export const unreadBadge = (count) => (count > 99 ? '99+' : String(count));

/** What the preview line says: `typist` is the typing group member's label, `typing` whether anyone types. */
export function previewOf(view, { typing, typist }) {
  if (typing) return { text: view.group && typist ? tr('{name} yazıyor…', { name: typist }) : tr('yazıyor…'), kind: 'typing' };
  if (view.lastBody === null || view.lastBody === undefined) return { text: tr('Uçtan uca şifreli sohbet'), kind: 'muted' };
  const body = trBackend(view.lastBody);
  return { text: view.lastFromMe && body ? tr('Sen') + ': ' + body : body, kind: 'plain' };
}

function Marks({ view, muted, unread }) {
  const subdued = muted ? ' subdued' : '';
  return (
    <span class="row-marks">
      {muted && <Icon path={MUTED} size={15} />}
      {view.pinnedAt > 0 && <Icon path={PIN} size={15} />}
      {view.mentioned && unread && (
        <span class={'badge mention' + subdued} title={tr('Senden bahsedildi')}>
          @
        </span>
      )}
      {view.unread > 0 ? (
        <span class={'badge count' + subdued}>{unreadBadge(view.unread)}</span>
      ) : (
        view.markedUnread && <span class={'badge dot' + subdued} />
      )}
    </span>
  );
}

function ChatRowView({ view, ownId, open, now, typing, typist, online, onOpen, onMenu }) {
  const muted = isMuted(view, now);
  const unread = isUnread(view);
  const bold = unread && !muted;
  const preview = previewOf(view, { typing, typist });
  return (
    <button
      type="button"
      class={'chat-row' + (open ? ' open' : '') + (bold ? ' unread' : '')}
      data-conv={view.userId}
      onClick={() => onOpen(view.userId)}
      onContextMenu={onMenu ? (event) => onMenu(event, view) : undefined}
    >
      <Avatar
        id={view.userId}
        name={displayName(view, ownId)}
        ver={view.avatarVer}
        size="list"
        group={!!view.group}
        saved={view.userId === ownId}
        online={online && !view.blocked}
      />
      <span class="row-main">
        <span class="row-top">
          <span class="row-name">{displayName(view, ownId)}</span>
          {view.blocked && <span class="tag">{tr('Engelli')}</span>}
          <span class={'row-time' + (bold ? ' accent' : '')}>{listTime(view.lastTs, now)}</span>
        </span>
        <span class="row-bottom">
          <span class={'row-preview ' + preview.kind}>{preview.text}</span>
          <Marks view={view} muted={muted} unread={unread} />
        </span>
      </span>
    </button>
  );
}

export const ChatRow = memo(ChatRowView);
