// The page's own reload, one place for tests to replace.
let reload = () => window.location.reload();

export function reloadPage() {
  reload();
}

export function replacePageReload(fn) {
  reload = fn;
}
