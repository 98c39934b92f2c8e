// Object URLs made and not yet revoked, counted from a page's first script
// (`window.benchLiveUrls()`): what a closed screen left behind. Shared by the
// screens benchmarks of Chromium and of the program.
export const LIVE_URLS = `(() => {
  const live = new Set();
  const make = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (object) => {
    const url = make(object);
    live.add(url);
    return url;
  };
  URL.revokeObjectURL = (url) => {
    live.delete(url);
    revoke(url);
  };
  window.benchLiveUrls = () => live.size;
})();`;
