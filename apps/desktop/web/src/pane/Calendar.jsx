// The jump-to-date calendar dialog.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { DialogFrame } from '../ui/DialogFrame.jsx';
import { dayNumber, midnightOf, monthButtons, monthGrid, monthTitle, offsetMinutes, weekdayNames } from './calendar.js';

/** `at` is the time whose month opens first; `ch` the shown channel or null. */
export function Calendar({ conv, ch, at, onClose }) {
  const start = new Date(at);
  const [month, setMonth] = useState({ year: start.getFullYear(), month: start.getMonth() });
  const [days, setDays] = useState(null);
  useEffect(() => {
    let live = true;
    api.messageDays(conv, ch, offsetMinutes(clock.now())).then(
      (list) => live && setDays(new Set(Array.isArray(list) ? list.filter(Number.isInteger) : [])),
      () => live && setDays(new Set()),
    );
    return () => {
      live = false;
    };
  }, [conv, ch]);

  const now = clock.now();
  const today = dayNumber(new Date(now));
  const known = days ?? new Set();
  const buttons = monthButtons(month.year, month.month, known, now);
  const shift = (by) => {
    const d = new Date(month.year, month.month + by, 1);
    setMonth({ year: d.getFullYear(), month: d.getMonth() });
  };
  const jump = (ts) => {
    onClose();
    mainStore.jumpToDate(conv, ts);
  };
  return (
    <DialogFrame title={tr('Tarihe git')} onClose={onClose}>
      <div class="calendar">
        <div class="calendar-head">
          <button type="button" title={tr('Önceki ay')} disabled={buttons.prev} onClick={() => shift(-1)}>
            ‹
          </button>
          <span class="calendar-title">{monthTitle(month.year, month.month)}</span>
          <button type="button" title={tr('Sonraki ay')} disabled={buttons.next} onClick={() => shift(1)}>
            ›
          </button>
        </div>
        <div class="calendar-grid">
          {weekdayNames().map((name, i) => (
            <span key={'w' + i} class="weekday">
              {name}
            </span>
          ))}
          {monthGrid(month.year, month.month)
            .flat()
            .map((day, i) =>
              day === null ? (
                <span key={'e' + i} />
              ) : (
                <button key={day} type="button" class={day === today ? 'day today' : 'day'} disabled={!known.has(day)} onClick={() => jump(midnightOf(day))}>
                  {new Date(midnightOf(day)).getDate()}
                </button>
              ),
            )}
        </div>
        <div class="calendar-foot">
          {days === null ? (
            <span class="muted">{tr('Yükleniyor…')}</span>
          ) : days.size === 0 ? (
            <span class="muted">{tr('Bu sohbette henüz mesaj yok')}</span>
          ) : (
            <button type="button" class="link-button" onClick={() => jump(0)}>
              {tr('İlk mesaja git')}
            </button>
          )}
          <span class="muted">{tr('Vurgulu günlerde mesaj var')}</span>
        </div>
      </div>
    </DialogFrame>
  );
}
