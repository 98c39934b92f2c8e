// Same-origin fetch for the program's own scheme. Qt 6.4's custom schemes
// answer script loads and XHR but not fetch, and the segmentation runtime
// fetches its graph, model and WebAssembly: on that scheme, a same-origin
// GET goes over XHR and comes back as a Response with the served type.
import { readPageFile } from '../api/page_file.js';

const served = new Map([
  ['wasm', 'application/wasm'],
  ['js', 'text/javascript'],
]);

function typeOf(url) {
  const ext = url.pathname.split('.').pop().toLowerCase();
  return served.get(ext) ?? 'application/octet-stream';
}

let installed = false;

/** Installs the fallback once, on the program's scheme only. */
export function serveSameOriginFetch(scope = globalThis) {
  if (installed || scope.location?.protocol !== 'lumbrio:') return;
  installed = true;
  const original = scope.fetch.bind(scope);
  scope.fetch = async (input, init) => {
    const url = new URL(typeof input === 'string' ? input : input.url, scope.location.href);
    const method = (init?.method ?? input?.method ?? 'GET').toUpperCase();
    const own = url.protocol === scope.location.protocol && url.host === scope.location.host;
    if (!own || method !== 'GET') return original(input, init);
    const body = await readPageFile(url.pathname);
    if (body === null) throw new TypeError('Failed to fetch');
    return new Response(body, { status: 200, headers: { 'Content-Type': typeOf(url) } });
  };
}
