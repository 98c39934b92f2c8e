// The strip of story rings above the chat list: the user's own first, then
// one ring per other author, those with something unseen first.
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { memoLast } from '../sidebar/chat_list.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { openAddMenu } from './add_story.js';
import { groupStories, ringLabel } from './story_rules.js';

const grouping = memoLast(groupStories);
const AVATAR_PX = 46;

function Ring({ state, label, title, onClick, children }) {
  return (
    <button type="button" class="story-cell" title={title} onClick={onClick}>
      <span class={'story-ring ' + state}>{children}</span>
      <bdi class="story-label">{label}</bdi>
    </button>
  );
}

export function StoryStrip() {
  const stories = useField(mainStore, 'stories');
  const convs = useField(mainStore, 'convs');
  const app = useField(mainStore, 'app');
  const ownId = mainStore.ownId();
  const { mine, groups } = grouping(stories);
  const own = mine.length > 0;
  return (
    <div class="story-strip" role="list" aria-label={tr('Hikayeler')}>
      <div class="story-own" role="listitem">
        <Ring
          state={own ? 'seen mine' : 'none'}
          label={tr('Hikayem')}
          onClick={(event) => (own ? mainStore.setStoryOpen(ownId) : openAddMenu(event))}
        >
          <Avatar id={ownId} user={null} name={app?.name} ver={app?.avatarVer} size={AVATAR_PX} />
        </Ring>
        <button type="button" class="story-add" title={tr('Hikaye ekle')} aria-label={tr('Hikaye ekle')} onClick={openAddMenu}>
          +
        </button>
      </div>
      {groups.map((group) => {
        const view = convs.get(group.author);
        const label = ringLabel(group.author, convs, ownId);
        return (
          <div role="listitem" key={group.author} data-author={group.author}>
            <Ring state={group.unseen ? 'unseen' : 'seen'} label={label} title={label} onClick={() => mainStore.setStoryOpen(group.author)}>
              <Avatar id={group.author} name={view?.name ?? label} ver={view?.avatarVer ?? null} size={AVATAR_PX} />
            </Ring>
          </div>
        );
      })}
    </div>
  );
}
