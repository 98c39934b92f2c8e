// "Görüşmeye kişi ekle": the people the main window offered, at most `max`
// of them ticked; a click beside the panel closes it.
import { tr } from '../i18n/translate.js';
import { PersonAvatar } from './parts.jsx';

export function AddPanel({ panel, ticked, actions }) {
  const { list, max } = panel;
  const full = ticked.length >= max;
  let body;
  if (max <= 0) body = <p class="muted">{tr('Görüşme dolu (en fazla 8 kişi)')}</p>;
  else if (list.length === 0) body = <p class="muted">{tr('Eklenebilecek kimse yok')}</p>;
  else {
    body = (
      <ul class="cam-add-list">
        {list.map((p) => {
          const on = ticked.includes(p.user);
          return (
            <li key={p.user}>
              <label>
                <input type="checkbox" checked={on} disabled={!on && full} onChange={() => actions.tick(p.user)} />
                <PersonAvatar user={p.user} name={p.name} ver={p.ver} size={28} />
                <bdi>{p.name}</bdi>
              </label>
            </li>
          );
        })}
      </ul>
    );
  }
  return (
    <div class="cam-add-layer" onClick={(event) => event.target === event.currentTarget && actions.closePanel()}>
      <div class="cam-add" role="dialog" aria-label={tr('Görüşmeye kişi ekle')}>
        <h3>{tr('Görüşmeye kişi ekle')}</h3>
        {body}
        <div class="cam-add-buttons">
          <button type="button" onClick={actions.closePanel}>
            {tr('Kapat')}
          </button>
          {max > 0 && list.length > 0 ? (
            <button type="button" class="primary" disabled={ticked.length === 0} onClick={actions.add}>
              {tr('Ekle')}
              {ticked.length ? ` (${ticked.length})` : ''}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}
