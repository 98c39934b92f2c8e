// Message search hits under the chat list: the conversation, the time and an
// excerpt with the match in a mark element between plain text nodes.
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { excerpt } from '../text/fold.js';
import { listTime } from '../text/list_time.js';
import { displayName, userLabel } from '../text/names.js';

function authorOf(hit, convs, ownId) {
  if (hit.fromMe) return tr('Sen');
  if (hit.sender) return userLabel(hit.sender, convs, ownId);
  return null;
}

export function HitExcerpt({ text, query, author }) {
  const part = excerpt(text, query);
  return (
    <span class="hit-excerpt">
      {author !== null && author + ': '}
      {part.cut && '…'}
      {part.before}
      {part.match && <mark>{part.match}</mark>}
      {part.after}
    </span>
  );
}

export function Hits({ hits, query, convs, ownId, now, onPick }) {
  if (!hits.length) return null;
  return (
    <div class="hits">
      <div class="list-label">{tr('Mesajlar')}</div>
      {hits.map((hit) => {
        const view = convs.get(hit.conv) ?? { userId: hit.conv };
        const name = displayName(view, ownId);
        return (
          <button type="button" class="hit-row" key={hit.id} data-hit={hit.id} onClick={() => onPick(hit)}>
            <Avatar id={hit.conv} name={name} ver={view.avatarVer ?? null} size={38} group={!!view.group} saved={hit.conv === ownId} />
            <span class="row-main">
              <span class="row-top">
                <span class="row-name">{name}</span>
                <span class="row-time">{listTime(hit.ts, now)}</span>
              </span>
              <HitExcerpt text={hit.body || hit.file?.name || ''} query={query} author={authorOf(hit, convs, ownId)} />
            </span>
          </button>
        );
      })}
    </div>
  );
}
