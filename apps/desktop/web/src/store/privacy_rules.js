// The privacy rules as the dialog edits them, and the story audience. A rule
// is {who, allow, deny}; an absent rule or an empty `who` reads as everyone.
export const WHO = ['everyone', 'contacts', 'nobody'];
const list = (value) => (Array.isArray(value) ? value.filter((id) => typeof id === 'string') : []);

export function readRule(privacy, key) {
  const rule = privacy?.[key];
  return { who: WHO.includes(rule?.who) ? rule.who : 'everyone', allow: list(rule?.allow), deny: list(rule?.deny) };
}

/** `privacy` with rule `key` replaced. */
export const withRule = (privacy, key, rule) => ({ ...privacy, [key]: rule });

/** Adds or removes `user` in the rule's `side` ("allow" or "deny"); it always leaves the other side. */
export function toggleUser(rule, side, user) {
  const other = side === 'allow' ? 'deny' : 'allow';
  const inSide = rule[side].includes(user);
  return {
    ...rule,
    [side]: inSide ? rule[side].filter((id) => id !== user) : [...rule[side], user],
    [other]: rule[other].filter((id) => id !== user),
  };
}

/** Which list buttons a rule offers: allow unless everyone, deny unless nobody. */
export const offeredSides = (who) => ['allow', 'deny'].filter((side) => (side === 'allow' ? who !== 'everyone' : who !== 'nobody'));

export const STORY_CHOICES = ['contacts', 'except', 'only'];

/** The settings patch of choosing story audience `choice`: the list stays only when the choice does. */
export function storyChoice(settings, choice) {
  const same = settings.storyPrivacy === choice;
  return { storyPrivacy: choice, storyList: same ? list(settings.storyList) : [] };
}

/** `storyList` with `user` added or removed. */
export function toggleStoryUser(settings, user) {
  const current = list(settings.storyList);
  return { storyList: current.includes(user) ? current.filter((id) => id !== user) : [...current, user] };
}
