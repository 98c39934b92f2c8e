// How guessable a password is: zxcvbn's estimate (0 to 4) with its common
// password lists and keyboard layouts, shipped in the bundle and loaded on
// first use. The user's own name, username and id count as guessable words.
let loading = null;

export const STRONG_ENOUGH = 3;

/** Resolves to `score(password, userWords)`. */
export function loadStrength() {
  loading ??= Promise.all([import('@zxcvbn-ts/core'), import('@zxcvbn-ts/language-common')]).then(([core, common]) => {
    const checker = new core.ZxcvbnFactory({
      dictionary: { ...common.dictionary },
      graphs: common.adjacencyGraphs,
    });
    return (password, userWords = []) => checker.check(password, userWords.filter(Boolean)).score;
  });
  return loading;
}
