// Lint rules that keep peer text out of markup and the code within what
// Chromium 102 (Qt 6.4's web engine) runs.
import noUnsanitized from 'eslint-plugin-no-unsanitized';

const newerThanChromium102 = [
  ['toSorted', 'Array.prototype.toSorted needs Chromium 110'],
  ['toReversed', 'Array.prototype.toReversed needs Chromium 110'],
  ['toSpliced', 'Array.prototype.toSpliced needs Chromium 110'],
  ['groupBy', 'Object.groupBy and Map.groupBy need Chromium 117'],
  ['withResolvers', 'Promise.withResolvers needs Chromium 119'],
  ['fromAsync', 'Array.fromAsync needs Chromium 121'],
  ['union', 'Set methods need Chromium 122'],
  ['intersection', 'Set methods need Chromium 122'],
  ['isWellFormed', 'String.prototype.isWellFormed needs Chromium 111'],
].map(([property, message]) => ({ property, message }));

export default [
  { ignores: ['dist/**', 'node_modules/**'] },
  {
    files: ['**/*.{js,jsx}'],
    plugins: { 'no-unsanitized': noUnsanitized },
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    rules: {
      'no-unsanitized/method': 'error',
      'no-unsanitized/property': 'error',
      'no-alert': 'error',
      'no-dupe-keys': 'error',
      'no-unused-vars': ['error', { args: 'none', varsIgnorePattern: '^_' }],
      'no-restricted-syntax': [
        'error',
        {
          selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
          message: 'Peer text is drawn as text nodes only.',
        },
      ],
      'no-restricted-properties': ['error', ...newerThanChromium102],
    },
  },
];
