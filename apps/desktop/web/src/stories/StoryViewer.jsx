// The full-window story viewer: one author's stories one after another, with
// progress bars, hold to pause, arrows and keys, delete and the viewers for
// the user's own stories, and a reply field for someone else's.
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { listTime } from '../text/list_time.js';
import { displayName, userLabel } from '../text/names.js';
import { useDialogFocus } from '../ui/dialog_focus.js';
import { useEscape } from '../ui/escape.js';
import { CLOSE, Icon } from '../ui/icons.jsx';
import { WindowedList } from '../ui/WindowRows.jsx';
import { REPLY_MAX_CHARS, groupStories, hasNext, isPaused, storyBackground } from './story_rules.js';
import { storyViewer as viewer } from './viewer_store.js';

const EYE = 'M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12zM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6z';
const PREV = 'M15 5l-7 7 7 7';
const NEXT = 'M9 5l7 7-7 7';
// A press longer than this is a hold, not a tap on a half.
const HOLD_MS = 250;

const typing = (target) => target instanceof HTMLElement && target.matches('input, textarea, [contenteditable="true"]');

// Reads the progress itself: its ticks redraw the bars alone.
function Bars({ count, index }) {
  const progress = useField(viewer, 'progress');
  const duration = useField(viewer, 'duration');
  const part = duration > 0 ? Math.min(1, progress / duration) : 0;
  return (
    <div class="story-bars">
      {Array.from({ length: count }, (_, i) => (
        <span class="story-bar" key={i}>
          <span class="story-bar-fill" style={{ width: `${(i < index ? 1 : i > index ? 0 : part) * 100}%` }} />
        </span>
      ))}
    </div>
  );
}

function Video({ url, paused }) {
  const ref = useRef(null);
  const restarts = useField(viewer, 'restarts');
  useEffect(() => {
    const video = ref.current;
    if (!video) return;
    if (paused) video.pause();
    else video.play().catch(() => {});
  }, [paused, url]);
  useEffect(() => {
    if (restarts && ref.current) ref.current.currentTime = 0;
  }, [restarts]);
  return (
    <video
      ref={ref}
      class="story-picture"
      src={url}
      playsInline
      disablePictureInPicture
      onLoadedMetadata={(event) => viewer.videoLength(event.currentTarget.duration)}
      onTimeUpdate={(event) => viewer.videoTime(event.currentTarget.currentTime)}
      onEnded={() => viewer.next()}
      onError={() => viewer.skipBroken()}
    />
  );
}

function Media({ story, media, paused }) {
  if (story.kind === 'text') {
    return (
      <div class="story-text" style={{ background: storyBackground(story.bg) }}>
        <p>{story.text}</p>
      </div>
    );
  }
  if (!media) {
    return (
      <div class="story-waiting">
        {story.thumb ? <img class="story-thumb" src={`data:image/jpeg;base64,${story.thumb}`} alt="" draggable={false} /> : null}
        <span class="spinner" />
      </div>
    );
  }
  if (media.type.startsWith('video/')) return <Video url={media.url} paused={paused} />;
  return <img class="story-picture" src={media.url} alt="" draggable={false} onError={() => viewer.skipBroken()} />;
}

function ViewsPanel({ story, convs, ownId, now }) {
  return (
    <aside class="story-views" role="dialog" aria-label={tr('Görenler')}>
      <header class="story-views-head">
        <strong>{tr('Görenler')}</strong>
        <button type="button" class="icon-btn" title={tr('Kapat')} onClick={() => viewer.setViewsOpen(false)}>
          <Icon path={CLOSE} />
        </button>
      </header>
      <p class="muted">{tr('{n} kişiyle paylaşıldı', { n: story.audience })}</p>
      {story.views.length ? (
        <WindowedList
          class="story-views-list"
          items={story.views}
          renderRow={([user, at]) => (
            <div class="story-view-row" key={user}>
              <Avatar id={user} name={userLabel(user, convs, ownId)} ver={convs.get(user)?.avatarVer ?? null} size={36} />
              <bdi class="row-name">{userLabel(user, convs, ownId)}</bdi>
              <span class="muted">{listTime(at, now)}</span>
            </div>
          )}
        />
      ) : (
        <p class="muted">{tr('Henüz kimse görmedi')}</p>
      )}
    </aside>
  );
}

function OwnFooter({ story, convs, ownId }) {
  const n = story.views.length;
  return (
    <footer class="story-foot">
      <button type="button" class="story-seen" onClick={() => viewer.setViewsOpen(true)}>
        <Icon path={EYE} size={18} />
        <span class="story-faces">
          {story.views.slice(0, 3).map(([user]) => (
            <Avatar key={user} id={user} name={userLabel(user, convs, ownId)} ver={convs.get(user)?.avatarVer ?? null} size={22} />
          ))}
        </span>
        <span>{n ? tr('{n} kişi gördü', { n }) : tr('Henüz gören yok')}</span>
      </button>
    </footer>
  );
}

function ReplyFooter({ name }) {
  const reply = useField(viewer, 'reply');
  const sending = useField(viewer, 'sending');
  return (
    <footer class="story-foot">
      <form
        class="story-reply"
        onSubmit={(event) => {
          event.preventDefault();
          viewer.sendReply();
        }}
      >
        <input
          class="text story-reply-field"
          maxLength={REPLY_MAX_CHARS}
          placeholder={tr('{name} kişisine yanıt ver', { name })}
          value={reply}
          onInput={(event) => viewer.setReply(event.currentTarget.value)}
        />
        <button type="submit" class="btn primary" disabled={!reply.trim() || sending}>
          {tr('Gönder')}
        </button>
      </form>
    </footer>
  );
}

function OpenViewer() {
  const box = useRef(null);
  const closer = useRef(null);
  const pressed = useRef(0);
  const author = useField(viewer, 'author');
  const items = useField(viewer, 'items');
  const index = useField(viewer, 'index');
  const media = useField(viewer, 'media');
  const held = useField(viewer, 'held');
  const viewsOpen = useField(viewer, 'viewsOpen');
  const reply = useField(viewer, 'reply');
  const asking = useField(viewer, 'asking');
  const stories = useField(mainStore, 'stories');
  const convs = useField(mainStore, 'convs');
  const app = useField(mainStore, 'app');
  const ownId = mainStore.ownId();

  useDialogFocus(box, closer);
  // Escape empties a reply being typed, else closes.
  useEscape('frame', () => {
    if (viewer.get().reply && typing(document.activeElement)) viewer.setReply('');
    else viewer.close();
  });
  useEffect(() => {
    const onKey = (event) => {
      if (typing(event.target) || viewer.get().asking || event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key === 'ArrowRight') viewer.next();
      else if (event.key === 'ArrowLeft') viewer.prev();
      else return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const story = items[index];
  if (!story) return null;
  const own = author === ownId;
  const paused = isPaused({ held, viewsOpen, reply, asking });
  const canNext = hasNext(groupStories(stories), author, ownId, items, index);
  const name = own ? tr('Hikayem') : displayName(convs.get(author), ownId) || userLabel(author, convs, ownId);
  const now = clock.now();

  const press = (event) => {
    if (event.button !== 0) return;
    pressed.current = clock.now();
    viewer.setHeld(true);
  };
  const release = () => viewer.get().held && viewer.setHeld(false);
  // A tap on a half steps; the end of a hold does not.
  const tap = (step) => () => {
    if (clock.now() - pressed.current < HOLD_MS) step();
  };

  return (
    <div ref={box} class="story-viewer" role="dialog" aria-modal="true" aria-label={name} onContextMenu={(event) => event.preventDefault()}>
      <button type="button" class="story-arrow" title={tr('Önceki (←)')} aria-label={tr('Önceki')} onClick={() => viewer.prev()}>
        <Icon path={PREV} size={28} />
      </button>
      <div class="story-box">
        <Bars count={items.length} index={index} />
        <header class="story-head">
          <Avatar
            id={author}
            user={own ? null : author}
            name={own ? app?.name : name}
            ver={own ? app?.avatarVer : convs.get(author)?.avatarVer ?? null}
            size={36}
          />
          <div class="story-who">
            <bdi class="story-name">{name}</bdi>
            <span class="muted">{listTime(story.ts, now)}</span>
          </div>
          {own && (
            <button type="button" class="btn secondary" onClick={() => viewer.remove()}>
              {tr('Sil')}
            </button>
          )}
          <button ref={closer} type="button" class="icon-btn" title={tr('Kapat (Esc)')} aria-label={tr('Kapat (Esc)')} onClick={() => viewer.close()}>
            <Icon path={CLOSE} />
          </button>
        </header>
        <div
          class={paused ? 'story-media paused' : 'story-media'}
          data-story={story.id}
          onPointerDown={press}
          onPointerUp={release}
          onPointerCancel={release}
          onPointerLeave={release}
        >
          <Media story={story} media={media} paused={paused} />
          <button type="button" tabIndex={-1} class="story-half prev" aria-label={tr('Önceki')} onClick={tap(() => viewer.prev())} />
          <button type="button" tabIndex={-1} class="story-half next" aria-label={tr('Sonraki')} onClick={tap(() => viewer.next())} />
        </div>
        {story.caption ? <p class="story-caption">{story.caption}</p> : null}
        {own ? <OwnFooter story={story} convs={convs} ownId={ownId} /> : <ReplyFooter name={name} />}
      </div>
      <button type="button" class="story-arrow" title={tr('Sonraki (→)')} aria-label={tr('Sonraki')} disabled={!canNext} onClick={() => viewer.next()}>
        <Icon path={NEXT} size={28} />
      </button>
      {own && viewsOpen && <ViewsPanel story={story} convs={convs} ownId={ownId} now={now} />}
    </div>
  );
}

/** Shown while `storyOpen` is set; follows the store from before its first drawing. */
export default function StoryViewer() {
  useLayoutEffect(() => viewer.follow(), []);
  const items = useField(viewer, 'items');
  return items.length ? <OpenViewer /> : null;
}
