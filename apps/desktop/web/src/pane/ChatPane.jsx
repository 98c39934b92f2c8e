// The right-hand column for the open conversation: header, bars, the message
// list and the footer (selection bar, a notice why the user cannot write, or
// the composer). The ongoing-call bar and the file drop zone belong to their
// own screens, which fill them in `paneSlots`.
import { useEffect, useMemo, useState } from 'preact/hooks';
import { api } from '../api/index.js';
import { Composer } from '../composer/Composer.jsx';
import { tr } from '../i18n/translate.js';
import { SelectionBar } from '../rows/SelectionBar.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useNow } from '../store/use_now.js';
import { dialogEntry } from '../ui/dialogs.js';
import { createChatSearch } from './chat_search.js';
import { groupPermissions } from '../store/group_permissions.js';
import { Calendar } from './Calendar.jsx';
import { Header } from './Header.jsx';
import { CategoryBar, ChannelBar, PinBar, SafetyBar, SearchBar } from './Bars.jsx';
import { inCategory } from './message_list.js';
import { MessageList } from './MessageList.jsx';

const REDRAW_MS = 30000;
const SAVED_FETCH = 5000;

/**
 * Filled by other screens: the footer's buttons, voice channels, the bar of a
 * group call going on (a group not left), the drop zone for files (where
 * the user may post), each taking the contact view, and the layers drawn
 * over the pane (`layers`, a list of functions drawing each: the attachment
 * viewers, the media composer).
 */
export const paneSlots = { unblock: null, deleteGroup: null, voiceChannel: null, callBar: null, dropZone: null, layers: [] };

// Up to 5000 newest messages of Saved Messages, fetched again when the loaded count changes.
function useSavedAll(conv, active, loadedCount) {
  const [all, setAll] = useState(null);
  useEffect(() => {
    if (!active) return undefined;
    let live = true;
    api.messages(conv, null, SAVED_FETCH, null).then(
      (list) => live && setAll(Array.isArray(list) ? list : []),
      () => live && setAll([]),
    );
    return () => {
      live = false;
    };
  }, [conv, active, loadedCount]);
  return active ? all ?? [] : null;
}

/** The footer notice, or null for the composer. */
export function footerNotice(conv, perms) {
  if (conv.blocked) return { text: tr('Bu kişiyi engelledin. Mesajları ve aramaları sana ulaşmaz.'), button: tr('Engeli kaldır'), slot: 'unblock' };
  if (!perms) return null;
  if (!perms.member) return { text: tr('Bu grubun üyesi olmadığın için mesaj gönderemezsin.'), button: tr('Grubu sil'), slot: 'deleteGroup' };
  if (perms.canPost) return null;
  if (perms.muted) return { text: tr('Bu grupta sessize alındın; şimdilik yazamazsın.') };
  if (perms.channel) return { text: tr('Bu kanala yazma iznin yok (yalnızca yöneticiler ya da seçili üyeler yazabilir).') };
  return { text: tr('Bu grupta yalnızca yöneticiler mesaj gönderebilir.') };
}

function Footer({ conv, notice, selected, msgs }) {
  if (selected) return <SelectionBar ids={selected} msgs={msgs} conv={conv} />;
  if (!notice) return <Composer key={conv.userId} conv={conv} />;
  // The button only once its screen has filled the slot.
  const act = notice.slot ? paneSlots[notice.slot] : null;
  return (
    <div class="footer-notice">
      <span>{notice.text}</span>
      {act ? (
        <button type="button" onClick={() => act(conv)}>
          {notice.button}
        </button>
      ) : null}
    </div>
  );
}

export function ChatPane() {
  const active = useField(mainStore, 'active');
  const convs = useField(mainStore, 'convs');
  const allMsgs = useField(mainStore, 'msgs');
  const hasMoreMap = useField(mainStore, 'hasMore');
  const chanMore = useField(mainStore, 'chanMore');
  useField(mainStore, 'pageError');
  const chanMap = useField(mainStore, 'chan');
  const typingMap = useField(mainStore, 'typing');
  const typingWho = useField(mainStore, 'typingWho');
  const presenceMap = useField(mainStore, 'presence');
  const selected = useField(mainStore, 'selected');
  const search = useMemo(() => createChatSearch(), []);
  const searchOpen = useField(search, 'open');
  const [cat, setCat] = useState('all');
  const [calendarAt, setCalendarAt] = useState(null);
  const now = useNow(REDRAW_MS);
  const ownId = mainStore.ownId();
  const conv = convs.get(active);
  const saved = active === ownId;
  const loaded = allMsgs.get(active) ?? [];
  const savedAll = useSavedAll(active, saved && cat !== 'all', loaded.length);

  useEffect(() => {
    setCat('all');
    setCalendarAt(null);
    search.setOpen(false);
  }, [active]);
  useEffect(() => {
    const onKey = (event) => {
      if (event.ctrlKey && (event.key === 'f' || event.key === 'F')) {
        event.preventDefault();
        search.show();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [search]);

  if (!conv) return <main class="pane" />;
  const group = conv.group;
  const withChannels = !!group && !group.left && (group.channels?.length ?? 0) > 0;
  const chan = withChannels ? chanMap.get(active) || '' : '';
  const perms = group ? groupPermissions(conv, ownId, chan || null, now) : null;
  let msgs = loaded;
  if (savedAll) msgs = inCategory(savedAll, cat);
  else if (withChannels) msgs = loaded.filter((m) => (m.ch ?? '') === chan);
  const hasMore = withChannels && chan ? chanMore.get(active + '#' + chan) !== false : hasMoreMap.get(active) === true;
  const notice = footerNotice(conv, perms);
  const joined = !!group && !group.left;

  return (
    <main class="pane chat-pane">
      <Header conv={conv} ownId={ownId} convs={convs} typing={typingMap.get(active) ?? false} typist={typingWho.get(active) ?? null} presence={presenceMap.get(active)} now={now} search={search} />
      {searchOpen ? <SearchBar conv={conv} search={search} now={now} /> : null}
      {saved ? <CategoryBar cat={cat} setCat={setCat} /> : null}
      {withChannels ? <ChannelBar conv={conv} chan={chan} perms={(id) => groupPermissions(conv, ownId, id, now)} voiceSlot={paneSlots.voiceChannel} /> : null}
      {joined ? <PinBar conv={conv} chan={chan} canPin={perms?.can('pin') ?? false} /> : null}
      {joined ? paneSlots.callBar?.(conv) ?? null : null}
      {!group && conv.keysChanged && dialogEntry('safety') ? <SafetyBar conv={conv} ownId={ownId} /> : null}
      <MessageList
        key={active}
        conv={conv}
        msgs={msgs}
        saved={saved}
        ownId={ownId}
        convs={convs}
        now={now}
        hasMore={!savedAll && hasMore}
        failed={savedAll ? null : mainStore.pageFailed(active)}
        onDay={setCalendarAt}
        emptyText={savedAll && msgs.length === 0 ? tr('Bu kategoride bir şey yok') : null}
      />
      <Footer conv={conv} notice={notice} selected={selected} msgs={loaded} />
      {notice ? null : paneSlots.dropZone?.(conv) ?? null}
      {calendarAt !== null ? <Calendar conv={active} ch={withChannels ? chan : null} at={calendarAt} onClose={() => setCalendarAt(null)} /> : null}
      {paneSlots.layers.map((layer) => layer())}
    </main>
  );
}
