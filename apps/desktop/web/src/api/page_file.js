// Reading the page's own files (the built-in stickers, the background
// blur's runtime and model).

/**
 * The page's own file at `path` as an ArrayBuffer, or null. XHR, since fetch
 * fails on the program's scheme; there a good answer has the status 0.
 */
export function readPageFile(path, type = 'arraybuffer') {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', path);
    xhr.responseType = type;
    xhr.onload = () => {
      const ours = xhr.status === 0 && location.protocol === 'lumbrio:';
      resolve((xhr.status === 200 || ours) && xhr.response ? xhr.response : null);
    };
    xhr.onerror = () => resolve(null);
    xhr.send();
  });
}
