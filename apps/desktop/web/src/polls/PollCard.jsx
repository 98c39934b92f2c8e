// A poll inside its message bubble: the options to vote on, the results once
// the user voted or the poll closed, and the foot with the vote count.
import { useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { userLabel } from '../text/names.js';
import { nextChoice, pollResults } from './poll_rules.js';

const percentText = (percent) =>
  new Intl.NumberFormat(localeTag, { style: 'percent', maximumFractionDigits: 0 }).format(percent / 100);

function useVote(m) {
  const [busy, setBusy] = useState(false);
  const vote = async (choices, close = false) => {
    setBusy(true);
    try {
      mainStore.onMsgUpdate(await api.vote(m.id, choices, close));
    } catch (error) {
      mainStore.showToast(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return [busy, vote];
}

export function PollCard({ m }) {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  const [busy, vote] = useVote(m);
  const { multi } = m.x.poll;
  const results = pollResults(m, ownId);
  const closed = m.pollClosed;

  return (
    <div class={multi ? 'poll multi' : 'poll'}>
      <div class="poll-head">📊 {multi ? tr('Çoklu seçim anketi') : tr('Anket')}</div>
      <strong class="poll-question text">
        <bdi>{m.body}</bdi>
      </strong>
      <div class="poll-options">
        {results.options.map((option) => {
          const chosen = results.mine.includes(option.index);
          return (
            <button
              type="button"
              key={option.index}
              class={chosen ? 'poll-option chosen' : 'poll-option'}
              aria-pressed={chosen}
              disabled={closed || busy}
              title={option.by.map((user) => userLabel(user, convs, ownId)).join(', ')}
              onClick={() => vote(nextChoice(results.mine, option.index, multi))}
            >
              <span class="poll-mark">{chosen ? '✓' : ''}</span>
              <bdi class="poll-text">{option.text}</bdi>
              {results.shown ? <span class="poll-percent">{percentText(option.percent)}</span> : null}
              {results.shown ? <span class="poll-bar" style={{ width: `${option.percent}%` }} /> : null}
            </button>
          );
        })}
      </div>
      <div class="poll-foot">
        <span>
          {tr('{n} oy', { n: results.voters })}
          {closed ? ' · ' + tr('Anket kapandı') : ''}
        </span>
        {!closed && results.voted ? (
          <button type="button" class="link-button" disabled={busy} onClick={() => vote([])}>
            {tr('Oyu geri al')}
          </button>
        ) : null}
        {!closed && m.fromMe ? (
          <button type="button" class="link-button" disabled={busy} onClick={() => vote([], true)}>
            {tr('Anketi kapat')}
          </button>
        ) : null}
      </div>
    </div>
  );
}
