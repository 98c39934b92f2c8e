// The sidebar's calls view: a new call with one or several people, the
// calls without a group one may join, and the call log with its filters,
// rows and menu. It starts calls only through the call engine.
import { useEffect, useRef } from 'preact/hooks';
import { api } from '../api/commands.js';
import { errorText } from '../api/errors.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { callEngine } from '../calls/engine.js';
import { callStore, useInCall } from '../calls/call_store.js';
import { MAX_PEOPLE } from '../calls/call_rules.js';
import { tr } from '../i18n/translate.js';
import { ContactPicker } from '../sidebar/ContactPicker.jsx';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useNow } from '../store/use_now.js';
import { displayName, groupedId, userLabel } from '../text/names.js';
import { Icon, PLUS } from '../ui/icons.jsx';
import { ask, menuPoint, openMenu } from '../ui/menu_store.js';
import { Rows } from '../ui/WindowRows.jsx';
import { callRefusal, isMarked, outcomeText, recordTime, shownRecords } from './call_log_rules.js';
import { callLogStore } from './call_log_store.js';

const REDRAW_MS = 15_000;

function refusal(view) {
  return callRefusal({
    online: mainStore.get().app?.conn === 'online',
    inCall: callStore.get().call !== null,
    blocked: !!view?.blocked,
  });
}

/** Calls `peer` back: the group's call for a group, else a one-to-one call. */
function callBack(peer, video) {
  const view = mainStore.get().convs.get(peer);
  const why = refusal(view);
  if (why) return mainStore.showToast(why);
  if (view?.group) callEngine.startGroupCall(peer, video);
  else callEngine.startCall(peer, video);
}

async function openChat(peer) {
  try {
    if (!mainStore.get().convs.get(peer)?.group) mainStore.onContact(await api.openConversation(peer, null));
    mainStore.setView('chats');
    await mainStore.open(peer);
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
}

async function deleteRecord(id) {
  try {
    await api.deleteCallRecords([id]);
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
  mainStore.loadCalls();
}

async function clearHistory() {
  const yes = await ask(tr('Arama geçmişi temizlensin mi?'), tr('Kayıtlar yalnızca bu cihazdan silinir; sohbetlerdeki arama satırları kalır.'), [
    { label: tr('Temizle'), value: true, danger: true },
  ]);
  if (!yes) return;
  try {
    await api.deleteCallRecords([]);
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
  mainStore.loadCalls();
}

function recordMenu(event, record) {
  event.preventDefault();
  openMenu(menuPoint(event), [
    { label: tr('Mesaj gönder'), onClick: () => openChat(record.peer) },
    { label: tr('Sesli ara'), onClick: () => callBack(record.peer, false) },
    { label: tr('Görüntülü ara'), onClick: () => callBack(record.peer, true) },
    { label: tr('Kayıttan sil'), danger: true, onClick: () => deleteRecord(record.id) },
  ]);
}

function CallRow({ record, view, ownId, now }) {
  const name = view ? displayName(view, ownId) : groupedId(record.peer);
  const marked = isMarked(record);
  return (
    <div class="call-record" role="listitem" data-record={record.id} onContextMenu={(event) => recordMenu(event, record)}>
      <button type="button" class="call-record-main" onClick={() => openChat(record.peer)}>
        <Avatar id={record.peer} name={name} ver={view?.avatarVer} group={!!view?.group} size="list" />
        <span class="row-main">
          <span class={marked ? 'row-name marked' : 'row-name'}>
            <bdi>{name}</bdi>
          </span>
          <span class="row-sub muted">
            <span class={marked ? 'call-arrow marked' : 'call-arrow'}>{record.out ? '↗' : '↙'}</span> {record.video ? '📹' : '📞'}{' '}
            {record.video ? tr('Görüntülü') : tr('Sesli')} · {outcomeText(record)}
          </span>
        </span>
        <span class="row-time">{recordTime(record.ts, now)}</span>
      </button>
      <button type="button" class="icon-btn" title={record.video ? tr('Görüntülü ara') : tr('Sesli ara')} onClick={() => callBack(record.peer, record.video)}>
        {record.video ? '📹' : '📞'}
      </button>
    </div>
  );
}

/** One bar per call without a group that goes on without the user. */
function OngoingBars({ convs, ownId, inCall }) {
  useField(callStore, 'ongoing');
  useNow(REDRAW_MS);
  const calls = callEngine.listOngoingCalls().filter((entry) => !entry.room.group);
  return calls.map(({ id, room }) => (
    <div class="call-ongoing" key={id}>
      <span class="live-dot" />
      <span class="row-main">
        <strong>{tr('Görüşme sürüyor')}</strong>
        <span class="muted row-sub">
          <bdi>
            {room.participants
              .filter((p) => p.user !== ownId)
              .map((p) => userLabel(p.user, convs, ownId))
              .join(', ')}
          </bdi>
        </span>
      </span>
      <button type="button" class="btn primary" disabled={inCall} onClick={() => callEngine.joinOngoingCall(id, !!room.video)}>
        {tr('Katıl')}
      </button>
    </div>
  ));
}

function ListMode() {
  const log = useField(mainStore, 'callLog');
  const convs = useField(mainStore, 'convs');
  const filter = useField(callLogStore, 'filter');
  const inCall = useInCall();
  const now = useNow(60_000);
  const scroller = useRef(null);
  const ownId = mainStore.ownId();
  const shown = shownRecords(log, filter);
  return (
    <div class="call-log-list" ref={scroller}>
      <button type="button" class="call-new" onClick={() => callLogStore.startPicking()}>
        <span class="call-new-icon">
          <Icon path={PLUS} />
        </span>
        <span class="row-main">
          <strong>{tr('Yeni görüşme')}</strong>
          <span class="muted row-sub">{tr('bir ya da birden fazla kişiyle')}</span>
        </span>
      </button>
      <OngoingBars convs={convs} ownId={ownId} inCall={inCall} />
      <div class="chips call-filters">
        <button type="button" class={filter === 'all' ? 'chip on' : 'chip'} onClick={() => callLogStore.setFilter('all')}>
          {tr('Tümü')}
        </button>
        <button type="button" class={filter === 'missed' ? 'chip on' : 'chip'} onClick={() => callLogStore.setFilter('missed')}>
          {tr('Cevapsız')}
        </button>
        {log.length ? (
          <button type="button" class="link-button call-clear" onClick={clearHistory}>
            {tr('Geçmişi temizle')}
          </button>
        ) : null}
      </div>
      {shown.length ? (
        <div role="list">
          <Rows
            items={shown}
            scroller={scroller}
            renderRow={(record) => <CallRow key={record.id} record={record} view={convs.get(record.peer)} ownId={ownId} now={now} />}
          />
        </div>
      ) : (
        <div class="empty-list call-empty">
          <span class="call-empty-icon">📞</span>
          <p>{filter === 'missed' ? tr('Cevapsız arama yok 🎉') : tr('Henüz arama yok')}</p>
          <p class="muted">{tr("Aramaların burada görünür. Bir sohbette 📞 ya da 📹'ye basarak arayabilirsin.")}</p>
        </div>
      )}
    </div>
  );
}

function PickMode() {
  const convs = useField(mainStore, 'convs');
  const picked = useField(callLogStore, 'picked');
  const start = (video) => {
    const why = refusal(null);
    if (why) return mainStore.showToast(why);
    callEngine.startMultiCall(picked, video);
    callLogStore.stopPicking();
  };
  return (
    <div class="call-pick">
      <div class="call-pick-head">
        <strong>{tr('Yeni görüşme')}</strong>
        <button type="button" class="link-button" onClick={() => callLogStore.stopPicking()}>
          {tr('Vazgeç')}
        </button>
      </div>
      <p class="muted call-pick-note">{tr('Birden fazla kişi seçersen grup kurmadan birlikte görüşürsünüz (en fazla {n} kişi).', { n: MAX_PEOPLE })}</p>
      <ContactPicker convs={convs} ownId={mainStore.ownId()} picked={picked} onToggle={(user) => callLogStore.toggle(user)} />
      <div class="call-pick-buttons">
        <button type="button" class="btn secondary" disabled={!picked.length} onClick={() => start(false)}>
          📞 {tr('Sesli')}
        </button>
        <button type="button" class="btn primary" disabled={!picked.length} onClick={() => start(true)}>
          📹 {tr('Görüntülü')}
        </button>
      </div>
    </div>
  );
}

export function CallLog() {
  const log = useField(mainStore, 'callLog');
  const picking = useField(callLogStore, 'picking');
  useEffect(() => {
    mainStore.loadCalls();
  }, []);
  // Seen while shown: a missed call that comes in meanwhile raises no badge.
  useEffect(() => callLogStore.markSeen(clock.now()), [log]);
  return <section class="call-log">{picking ? <PickMode /> : <ListMode />}</section>;
}
