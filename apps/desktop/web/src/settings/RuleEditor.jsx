// One privacy rule: who (everyone, contacts, nobody) and the lists that
// always or never admit someone, each edited in the user picker.
import { useState } from 'preact/hooks';
import { t, tr } from '../i18n/translate.js';
import { ContactPicker } from '../sidebar/ContactPicker.jsx';
import { mainStore } from '../store/main_store.js';
import { settingsStore } from '../store/settings_store.js';
import { useField } from '../store/store.js';
import { Choice } from './Choice.jsx';
import { offeredSides, readRule, toggleUser, withRule } from '../store/privacy_rules.js';

const WHO_OPTIONS = [
  { id: 'everyone', label: t('Herkes') },
  { id: 'contacts', label: t('Kişilerim') },
  { id: 'nobody', label: t('Hiç kimse') },
];
const SIDE_LABELS = { allow: t('Her zaman izin ver'), deny: t('Asla izin verme') };

export function RuleEditor({ ruleKey, title, note }) {
  const settings = useField(settingsStore, 's');
  const convs = useField(mainStore, 'convs');
  const [picking, setPicking] = useState(null);
  const rule = readRule(settings.privacy, ruleKey);
  const store = (next) => settingsStore.update({ privacy: withRule(settingsStore.get().s.privacy, ruleKey, next) });
  const options = ruleKey === 'messages' ? WHO_OPTIONS.filter((o) => o.id !== 'nobody') : WHO_OPTIONS;
  const sides = offeredSides(rule.who);
  const shownPicker = sides.includes(picking) ? picking : null;
  return (
    <div class="rule-editor" data-rule={ruleKey}>
      <div class="rule-head">
        <strong>{title}</strong>
        <Choice options={options} value={rule.who} label={title} onChange={(who) => store({ ...rule, who })} />
      </div>
      {sides.length > 0 && (
        <div class="row-buttons">
          {sides.map((side) => (
            <button type="button" key={side} data-side={side} aria-expanded={shownPicker === side} onClick={() => setPicking(shownPicker === side ? null : side)}>
              {tr(SIDE_LABELS[side])}
              {rule[side].length ? ` (${rule[side].length})` : ''} {shownPicker === side ? '▲' : '▼'}
            </button>
          ))}
        </div>
      )}
      {shownPicker && (
        <ContactPicker
          convs={convs}
          ownId={mainStore.ownId()}
          picked={rule[shownPicker]}
          onToggle={(user) => store(toggleUser(readRule(settingsStore.get().s.privacy, ruleKey), shownPicker, user))}
        />
      )}
      {note && <p class="field-note">{note}</p>}
    </div>
  );
}
