import { describe, expect, it } from 'vitest';
import { NICKNAME_MAX_CHARS } from '../../src/contacts/add_rules.js';
import { CHANNEL_NAME_MAX_CHARS } from '../../src/groups/channel_rules.js';
import { GROUP_ABOUT_MAX_CHARS, GROUP_MEMBERS_MAX, GROUP_NAME_MAX_CHARS } from '../../src/groups/info_rules.js';
import { ABOUT_MAX_CHARS, NAME_MAX_CHARS } from '../../src/settings/profile_rules.js';
import LIMITS from './shared_limits.json';

// The page's copies of the back end's limits; bridge_tests holds the back
// end's to the same table.
const PAGE_LIMITS = {
  PROFILE_NAME_MAX_CHARS: NAME_MAX_CHARS,
  PROFILE_ABOUT_MAX_CHARS: ABOUT_MAX_CHARS,
  NICKNAME_MAX_CHARS,
  GROUP_NAME_MAX_CHARS,
  GROUP_ABOUT_MAX_CHARS,
  GROUP_MEMBERS_MAX,
  CHANNEL_NAME_MAX_CHARS,
};

describe('limits shared with the back end', () => {
  it.each(LIMITS.map((row) => [row.limit, row.value, row.proves]))('%s is %s (%s)', (limit, value) => {
    expect(PAGE_LIMITS[limit]).toBe(value);
  });

  it('names every copy the page keeps', () => {
    expect(LIMITS.map((row) => row.limit).sort()).toEqual(Object.keys(PAGE_LIMITS).sort());
  });
});
