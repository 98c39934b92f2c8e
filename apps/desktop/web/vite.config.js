// Build of the page both windows load from the program's own scheme; the
// Vitest suite shares the JSX settings so tests compile what ships.
import { defineConfig } from 'vite';

export default defineConfig({
  base: './',
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  // The default server list is one file that the back end embeds too.
  server: { fs: { allow: ['.', '../net/default_servers.txt'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'chrome102',
    // The polyfill's fallback fetches modules, which the program's scheme refuses.
    modulePreload: { polyfill: false },
    rollupOptions: { input: 'index.html' },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/unit/**/*.test.{js,jsx}'],
    restoreMocks: true,
    // Generous guards: a busy machine (CI on two cores) loads the lazy
    // screens slowly, and a guard that trips there says nothing about the code.
    testTimeout: 20000,
  },
});
