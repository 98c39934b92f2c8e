// A second `lumbrio-headless` driven from Node over its bridge, with the
// program's own command table: the other side of a conversation.
import WebSocket from 'ws';
import { createTestTransport } from '../../src/bridge/test_transport.js';
import { startHost, within } from './harness.js';

export async function startPeer() {
  const host = await startHost();
  const { origin } = host;
  // The bridge takes only its own page's origin.
  class PageSocket extends WebSocket {
    constructor(url) {
      super(url, { origin });
    }
  }
  const transport = createTestTransport({
    url: origin.replace('http:', 'ws:') + '/_bridge',
    token: host.token,
    WebSocketImpl: PageSocket,
  });
  return {
    invoke: (cmd, args) => within(transport.invoke(cmd, args), cmd),
    /** A raw-body command: `bytes` the body, `headers` its `x-` headers. */
    invokeRaw: (cmd, bytes, headers) => within(transport.invokeRaw(cmd, bytes, headers), cmd),
    /** Resolves with the payload of the first event `name` from now on that `test` accepts. */
    nextEvent(name, test = () => true) {
      let off;
      const seen = new Promise((resolve) => {
        off = transport.subscribe((event, payload) => {
          if (event === name && test(payload)) resolve(payload);
        });
      });
      return within(seen, `peer event ${name}`).finally(() => off());
    },
    stop: () => host.stop(),
  };
}
