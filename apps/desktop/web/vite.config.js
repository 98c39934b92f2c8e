// Build of the page both windows load from the program's own scheme; the
// Vitest suite shares the JSX settings so tests compile what ships.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// The background blur's runtime and model, served from the page's own
// files as the package ships them (nothing is fetched from elsewhere).
const SEGMENTATION = fileURLToPath(new URL('node_modules/@mediapipe/selfie_segmentation', import.meta.url));
const SEGMENTATION_MODEL = 'selfie_segmentation_landscape.tflite';

const TYPES = { js: 'text/javascript', wasm: 'application/wasm' };

function segmentationFiles() {
  return {
    name: 'segmentation-files',
    // The same files under the development server.
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = req.url.split('?')[0];
        const name = path === '/models/selfie_segmenter.tflite' ? SEGMENTATION_MODEL : path.startsWith('/mediapipe/') ? path.slice(11) : null;
        if (!name || !/^[\w.]+$/.test(name)) return next();
        try {
          const body = readFileSync(join(SEGMENTATION, name));
          res.setHeader('Content-Type', TYPES[name.split('.').pop()] ?? 'application/octet-stream');
          res.end(body);
        } catch {
          next();
        }
      });
    },
    generateBundle() {
      for (const name of readdirSync(SEGMENTATION)) {
        if (!/\.(js|wasm|data|binarypb)$/.test(name)) continue;
        this.emitFile({ type: 'asset', fileName: `mediapipe/${name}`, source: readFileSync(join(SEGMENTATION, name)) });
      }
      this.emitFile({ type: 'asset', fileName: 'models/selfie_segmenter.tflite', source: readFileSync(join(SEGMENTATION, SEGMENTATION_MODEL)) });
    },
  };
}

export default defineConfig({
  base: './',
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  plugins: [segmentationFiles()],
  // The default server list is one file that the back end embeds too.
  server: { fs: { allow: ['.', '../net/default_servers.txt'] } },
  // The noise suppression's worklet is a module of its own (it imports the
  // WebAssembly build, inlined).
  worker: { format: 'es' },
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
