// The story viewer's state and steps: the author and item on screen, its
// progress and media, and what holds it. While the viewer is shown it
// follows the main store: `storyOpen` chooses the author, and every reload
// of the story list refreshes the items (a download done, a view counted,
// a story deleted). An answer for an item no longer on screen is dropped.
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { createStore } from '../store/store.js';
import { ask } from '../ui/menu_store.js';
import { createProgressTimer } from './progress_timer.js';
import { createStoryMedia, warmPicture } from './story_media.js';
import { ITEM_MS, authorStories, groupStories, isPaused, nextAuthor, startIndex } from './story_rules.js';

const ignore = () => {};

export const initialViewer = () => ({
  author: null,
  items: [],
  index: 0,
  progress: 0,
  duration: ITEM_MS,
  media: null,
  ready: false,
  held: false,
  viewsOpen: false,
  reply: '',
  sending: false,
  asking: false,
  // Moves on at each restart of a video from its start.
  restarts: 0,
});

export function createStoryViewer({ main = mainStore, media = createStoryMedia(), warm = warmPicture } = {}) {
  const store = createStore(initialViewer());
  const { get, set } = store;
  let shown = 0; // the item on screen: answers carrying an older count are stale
  const timer = createProgressTimer({
    onProgress: (progress) => set({ progress }),
    onEnd: () => ops.next(),
  });

  const grouped = () => groupStories(main.get().stories);
  const current = () => get().items[get().index] ?? null;
  const applyHold = () => timer.hold(isPaused(get()));

  function begin(ms) {
    set({ ready: true, duration: ms });
    timer.start(ms);
    applyHold();
  }

  function load(story, token) {
    media.get(story.id).then(
      (entry) => {
        if (token !== shown) return;
        set({ media: entry });
        // A video runs on its own clock and reports it.
        if (entry.type.startsWith('video/')) set({ ready: true });
        else begin(ITEM_MS);
      },
      () => {
        if (token === shown) ops.skipBroken();
      },
    );
  }

  // The next item's media is fetched (and a picture decoded) while this one shows.
  function prefetch(story) {
    if (!story || story.kind === 'text' || !story.local) return;
    media.get(story.id).then(warm, ignore);
  }

  function showItem(items, index) {
    const story = items[index];
    const token = ++shown;
    timer.stop();
    set({ items, index, progress: 0, duration: ITEM_MS, media: null, ready: false });
    if (!story.mine && !story.seen) api.viewStory(story.id).catch(ignore);
    if (story.kind === 'text') begin(ITEM_MS);
    else if (story.local) load(story, token);
    else {
      // The reload after the download brings it local.
      api.downloadStory(story.id).catch((error) => {
        if (token === shown) main.showToast(errorText(error));
      });
    }
    prefetch(items[index + 1]);
  }

  function openAuthor(author) {
    const items = authorStories(grouped(), author, main.ownId());
    if (!items.length) {
      main.setStoryOpen(null);
      return;
    }
    set({ author, reply: '', viewsOpen: false, held: false, asking: false });
    showItem(items, startIndex(items));
  }

  function refresh() {
    const { author, items: before, index } = get();
    const was = before[index];
    const items = authorStories(grouped(), author, main.ownId());
    if (!items.length) {
      main.setStoryOpen(null);
      return;
    }
    const at = items.findIndex((story) => story.id === was?.id);
    if (at < 0) {
      showItem(items, Math.min(index, items.length - 1));
      return;
    }
    set({ items, index: at });
    const story = items[at];
    if (story.kind !== 'text' && story.local && !was.local) load(story, shown);
  }

  // Closed, the viewer gives back its decrypted pictures and videos: they can be tens of MB each.
  function reset() {
    shown++;
    timer.stop();
    set(initialViewer());
    media.retain(() => false);
  }

  function sync(state, prev) {
    const open = state.storyOpen;
    if (open === null) {
      if (get().author !== null) reset();
      return;
    }
    if (prev && state.stories !== prev.stories) {
      const ids = new Set(state.stories.map((story) => story.id));
      media.retain((id) => ids.has(id));
    }
    if (open !== get().author) openAuthor(open);
    else if (prev && state.stories !== prev.stories) refresh();
  }

  const ops = {
    /** Follows the main store until the returned function is called. */
    follow() {
      const off = main.subscribe(sync);
      sync(main.get(), null);
      return () => {
        off();
        reset();
      };
    },

    current,
    close: () => main.setStoryOpen(null),

    next() {
      const { items, index, author } = get();
      if (!items.length) return;
      if (index < items.length - 1) {
        showItem(items, index + 1);
        return;
      }
      const after = nextAuthor(grouped(), author, main.ownId());
      if (after) main.setStoryOpen(after);
      else ops.close();
    },

    prev() {
      const { items, index } = get();
      if (!items.length) return;
      if (index > 0) showItem(items, index - 1);
      else if (get().media?.type.startsWith('video/')) set((s) => ({ restarts: s.restarts + 1, progress: 0 }));
      else timer.restart();
    },

    /** Media that turned out not to be a picture or video it can show: said, and passed over. */
    skipBroken() {
      main.showToast(tr('Bu hikaye gösterilemiyor, sıradakine geçildi'));
      ops.next();
    },

    setHeld(held) {
      set({ held });
      applyHold();
    },
    setViewsOpen(viewsOpen) {
      set({ viewsOpen });
      applyHold();
    },
    setReply(reply) {
      set({ reply });
      applyHold();
    },

    /** A video's own length in seconds (not finite or 0: the default). */
    videoLength(seconds) {
      set({ duration: Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : ITEM_MS });
    },
    videoTime(seconds) {
      set({ progress: seconds * 1000 });
    },

    async sendReply() {
      const story = current();
      const text = get().reply.trim();
      if (!story || story.mine || !text || get().sending) return;
      set({ sending: true });
      try {
        main.onContact(await api.openConversation(story.author, null));
        main.onMessage(await api.sendMessage(story.author, text, null, story.id, null, null));
        set({ reply: '' });
        applyHold();
        main.showToast(tr('Yanıt gönderildi'));
      } catch (error) {
        main.showToast(errorText(error));
      } finally {
        set({ sending: false });
      }
    },

    async remove() {
      const story = current();
      if (!story?.mine) return;
      set({ asking: true });
      applyHold();
      const yes = await ask(tr('Hikaye silinsin mi?'), tr('Gördüğün kişilerin uygulamasından da kaldırılır.'), [
        { label: tr('Sil'), value: true, danger: true },
      ]);
      set({ asking: false });
      applyHold();
      if (!yes) return;
      try {
        await api.deleteStory(story.id);
      } catch (error) {
        main.showToast(errorText(error));
        return;
      }
      await main.loadStories();
    },
  };

  return { ...store, ...ops, media };
}

export const storyViewer = createStoryViewer();
