// The bare WebRTC pages the call benchmarks measure the windows against:
// served on 127.0.0.1 by a throw-away HTTP server, talking over the same relay.
import { createServer } from 'node:http';

/** Serves `html` on 127.0.0.1; resolves with its `url`, the relay's `ice` servers and `close()`. */
export async function serveBare(html, relay) {
  const server = createServer((_, res) => res.writeHead(200, { 'content-type': 'text/html' }).end(html)).listen(0, '127.0.0.1');
  await new Promise((resolve) => server.once('listening', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    ice: [{ urls: relay.url, username: relay.username, credential: relay.credential }],
    close: () => server.close(),
  };
}
