// The left column: header with the chats and calls tabs, connection banner,
// then either the calls view or search, chips, the archived row, the chat
// list and message hits; the update banner and the width handle.
import { useEffect, useRef, useState } from 'preact/hooks';
import { AccountsMenu } from '../accounts/AccountsMenu.jsx';
import { CallLog } from '../call_log/CallLog.jsx';
import { SidebarTabs } from '../call_log/Tabs.jsx';
import { api } from '../api/commands.js';
import { openChatMenu } from '../conversation_dialogs/menus.js';
import { errorText } from '../api/errors.js';
import { FolderDialog } from '../folders/FolderDialog.jsx';
import { readFolders } from '../folders/folders.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { dialogEntry } from '../ui/dialogs.js';
import { ARCHIVE, BACK, GEAR, Icon, PEN, PLUS, SEARCH } from '../ui/icons.jsx';
import { archivedCounts, listConversations, memoLast } from './chat_list.js';
import { ChatRow } from './ChatRow.jsx';
import { Rows } from '../ui/WindowRows.jsx';
import { Chips } from './Chips.jsx';
import { Hits } from './Hits.jsx';
import { sidebarStore } from './sidebar.js';
import { WidthHandle } from './WidthHandle.jsx';
import { userLabel } from '../text/names.js';

const MINUTE_MS = 60_000;

const chosenList = memoLast((convs, active, view, filter, search, folders, ownId) =>
  listConversations({ convs, active, view, filter, search, folders, ownId }),
);
const chosenFolders = memoLast(readFolders);

/** The time rows are drawn at, moved on once a minute. */
function useMinute() {
  const [now, setNow] = useState(clock.now());
  useEffect(() => {
    const id = clock.every(MINUTE_MS, () => setNow(clock.now()));
    return () => clock.stopEvery(id);
  }, []);
  return now;
}

const HEADER_BUTTONS = [
  ['newgroup', 'Yeni grup', PLUS],
  ['new', 'Yeni sohbet (Ctrl+N)', PEN],
  ['settings', 'Ayarlar (Ctrl+,)', GEAR],
];

function Header() {
  const conn = useField(mainStore, 'app')?.conn;
  return (
    <>
      <header class="sidebar-head">
        <SidebarTabs />
        {HEADER_BUTTONS.filter(([name]) => dialogEntry(name)).map(([name, title, icon]) => (
          <button type="button" key={name} class="icon-btn" title={tr(title)} onClick={() => mainStore.setModal(name)}>
            <Icon path={icon} />
          </button>
        ))}
        <AccountsMenu />
      </header>
      {conn && conn !== 'online' && (
        <div class="conn-banner">
          <span class="spinner" />
          {conn === 'connecting' ? tr('Bağlanıyor…') : tr('Çevrimdışı')}
        </div>
      )}
    </>
  );
}

function SearchField({ value }) {
  return (
    <label class="search-field">
      <Icon path={SEARCH} size={18} />
      <input
        type="search"
        placeholder={tr('Sohbetlerde ara')}
        value={value}
        spellcheck={false}
        onInput={(event) => sidebarStore.setSearch(event.currentTarget.value)}
      />
    </label>
  );
}

function ArchivedRow({ convs, now }) {
  const { unread, total } = archivedCounts(convs, now);
  if (!total) return null;
  return (
    <button type="button" class="archived-row" onClick={() => mainStore.setView('archived')}>
      <Icon path={ARCHIVE} />
      <span class="row-name">{tr('Arşivlenmiş')}</span>
      <span class={unread ? 'archived-count accent' : 'archived-count muted'}>{unread || total}</span>
    </button>
  );
}

function emptyText(view, filter, search) {
  if (search.trim()) return tr('Sonuç yok');
  if (view === 'archived') return tr('Arşivde sohbet yok');
  switch (filter) {
    case 'all':
      return tr('Henüz sohbet yok.');
    case 'unread':
      return tr('Okunmamış sohbet yok 🎉');
    case 'people':
      return tr('Henüz birebir sohbetin yok');
    case 'groups':
      return tr('Henüz grubun yok');
    default:
      return tr('Bu klasörde sohbet yok');
  }
}

function UpdateBanner() {
  const update = useField(mainStore, 'update');
  if (update?.phase !== 'ready') return null;
  const install = () => {
    mainStore.showToast(tr('Güncelleniyor… Lumbrio birkaç saniye içinde yeni sürümle açılacak'));
    api.installUpdate().catch((error) => mainStore.showToast(errorText(error)));
  };
  return (
    <div class="update-banner">
      <div>
        <strong>{tr('Yeni sürüm hazır')}</strong>
        <div class="muted">{tr('Sürüm {v} · birkaç saniye sürer', { v: update.version })}</div>
      </div>
      <button type="button" class="btn primary" onClick={install}>
        {tr('Güncelle')}
      </button>
    </div>
  );
}

const openHit = (hit) => mainStore.open(hit.conv).then(() => mainStore.jumpTo(hit.conv, hit.id));
const openConv = (id) => mainStore.open(id);

function ChatList({ now }) {
  const convs = useField(mainStore, 'convs');
  const active = useField(mainStore, 'active');
  const view = useField(mainStore, 'view');
  const typing = useField(mainStore, 'typing');
  const typingWho = useField(mainStore, 'typingWho');
  const presence = useField(mainStore, 'presence');
  const search = useField(sidebarStore, 'search');
  const hits = useField(sidebarStore, 'hits');
  const filter = useField(sidebarStore, 'filter');
  const editing = useField(sidebarStore, 'editing');
  const settings = useField(settingsStore, 's');
  const ownId = mainStore.ownId();
  const folders = chosenFolders(settings.folders);
  const listed = chosenList(convs, active, view, filter, search, folders, ownId);
  const searching = search.trim() !== '';
  const at = clock.now();
  const scroller = useRef(null);

  return (
    <>
      {view === 'chats' && !searching && <Chips filter={filter} folders={folders} sidebar={sidebarStore} />}
      <div class="chat-list" role="list" ref={scroller}>
        {view === 'archived' ? (
          <button type="button" class="archived-row head" onClick={() => mainStore.setView('chats')}>
            <Icon path={BACK} />
            <span class="row-name">{tr('Arşivlenmiş sohbetler')}</span>
          </button>
        ) : (
          !searching && <ArchivedRow convs={convs} now={now} />
        )}
        <Rows
          items={listed}
          scroller={scroller}
          renderRow={(c) => {
            const typist = typingWho.get(c.userId);
            return (
            <ChatRow
              key={c.userId}
              view={c}
              ownId={ownId}
              open={c.userId === active}
              now={now}
              typing={(typing.get(c.userId) ?? 0) > at}
              typist={c.group && typist ? userLabel(typist, convs, ownId) : null}
              online={presence.get(c.userId)?.online === true}
              onOpen={openConv}
              onMenu={openChatMenu}
            />
            );
          }}
        />
        {searching && <Hits hits={hits} query={search.trim()} convs={convs} ownId={ownId} now={now} onPick={openHit} />}
        {!listed.length && !hits.length && (
          <div class="empty-list">
            <p class="muted">{emptyText(view, filter, search)}</p>
            {view === 'chats' && filter === 'all' && !searching && dialogEntry('new') && (
              <button type="button" class="btn primary" onClick={() => mainStore.setModal('new')}>
                {tr('Yeni sohbet başlat')}
              </button>
            )}
          </div>
        )}
      </div>
      {editing && (
        <FolderDialog
          folder={editing.folder}
          convs={convs}
          ownId={ownId}
          onSave={(draft) => sidebarStore.saveFolder(editing.folder, draft)}
          onDelete={() => sidebarStore.deleteFolder(editing.folder.id).then((ok) => ok && sidebarStore.setEditing(null))}
          onClose={() => sidebarStore.setEditing(null)}
        />
      )}
    </>
  );
}

export function Sidebar() {
  const ref = useRef(null);
  const now = useMinute();
  const search = useField(sidebarStore, 'search');
  const calls = useField(mainStore, 'view') === 'calls';
  return (
    <aside class="sidebar" ref={ref}>
      <Header />
      {calls ? <CallLog /> : <SearchField value={search} />}
      {calls ? null : <ChatList now={now} />}
      <UpdateBanner />
      <WidthHandle sidebar={ref} />
    </aside>
  );
}
