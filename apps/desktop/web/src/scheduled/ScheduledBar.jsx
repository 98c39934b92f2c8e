// The bar of the open conversation's scheduled messages above the composer,
// and the list behind it with "Şimdi gönder" and "İptal et". The list is
// fetched when the bar appears, for each conversation and on every
// "scheduled" event; a failed fetch keeps what was shown.
import { useEffect, useState } from 'preact/hooks';
import { api, errorText, onEvent } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { formatWhen } from '../text/when.js';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { byTime } from './schedule_rules.js';

function useScheduled(conv) {
  const [list, setList] = useState([]);
  useEffect(() => {
    let asked = 0;
    let live = true;
    const load = () => {
      const mine = ++asked;
      api.scheduledList(conv).then(
        (answer) => {
          // Only the newest answer counts: an older one may predate a change.
          if (live && mine === asked && Array.isArray(answer)) setList(byTime(answer));
        },
        () => {},
      );
    };
    setList([]);
    load();
    const off = onEvent('scheduled', load);
    return () => {
      live = false;
      off.then((end) => end());
    };
  }, [conv]);
  return list;
}

const run = (work) => work.catch((error) => mainStore.showToast(errorText(error)));

function ScheduledList({ list, onClose }) {
  return (
    <DialogFrame title={tr('Zamanlanmış mesajlar')} onClose={onClose}>
      <ul class="scheduled-list">
        {list.map((entry) => (
          <li class="scheduled-entry" key={entry.id}>
            <span class="scheduled-when">{formatWhen(entry.at)}</span>
            <span class="scheduled-body">
              {entry.x?.poll ? '📊 ' : ''}
              {entry.body}
            </span>
            <span class="scheduled-actions">
              <button type="button" onClick={() => run(api.scheduledSendNow(entry.id))}>
                {tr('Şimdi gönder')}
              </button>
              <button type="button" onClick={() => run(api.scheduledCancel(entry.id))}>
                {tr('İptal et')}
              </button>
            </span>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}

export function ScheduledBar({ conv }) {
  const list = useScheduled(conv);
  const [open, setOpen] = useState(false);
  // The list closes with its last entry, and does not come back by itself with the next one.
  useEffect(() => {
    if (!list.length) setOpen(false);
  }, [list.length]);
  if (!list.length) return null;
  return (
    <>
      <button type="button" class="scheduled-bar" onClick={() => setOpen(true)}>
        <span>🕓 {tr('{n} zamanlanmış mesaj', { n: list.length })}</span>
        <span class="scheduled-first"> · {tr('ilki {when}', { when: formatWhen(list[0].at) })}</span>
      </button>
      {open ? <ScheduledList list={list} onClose={() => setOpen(false)} /> : null}
    </>
  );
}
