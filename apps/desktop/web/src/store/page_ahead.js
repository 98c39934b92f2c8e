// The next older page of the conversation being scrolled, fetched while the
// page before it is drawn, so that reaching the top puts it in front at once
// instead of after a round trip to the back end. The answer serves only the
// very request it was fetched for (the same conversation, channel, bound and
// size); an event about a message it may hold (one older than its bound, or
// one not loaded) throws it away, while receipts and changes of the loaded
// messages above it, which a busy chat brings all the time, leave it.

/** `fetch(conv, request)` answers the page of `request` ({list, ch, before, limit}). */
export function createPageAhead(fetch) {
  let ahead = null; // {conv, ch, before, limit, page, promise}

  const serves = (entry, conv, r) => entry.conv === conv && entry.ch === r.ch && entry.before === r.before && entry.limit === r.limit;

  return {
    /** Starts fetching `request` of `conv`, in place of whatever was ahead. */
    start(conv, request) {
      const entry = { conv, ch: request.ch, before: request.before, limit: request.limit, page: null, promise: null };
      entry.promise = fetch(conv, request).then((page) => (entry.page = page));
      // A failure is the taker's to see; one never taken is dropped quietly.
      entry.promise.catch(() => {
        if (ahead === entry) ahead = null;
      });
      ahead = entry;
    },
    /** The page fetched for `request` (an array once here, else its promise), or null; taken once. */
    take(conv, request) {
      const entry = ahead;
      if (!entry || entry.conv !== conv) return null;
      ahead = null;
      if (!serves(entry, conv, request)) return null;
      return entry.page ?? entry.promise;
    },
    drop(conv) {
      if (ahead?.conv === conv) ahead = null;
    },
    /**
     * An event about a message of `conv` at the times `times` (null: a
     * message not loaded, whose time is not known): the page is thrown away
     * when it may hold that message.
     */
    touch(conv, times) {
      if (ahead?.conv !== conv) return;
      if (times === null || times.some((ts) => typeof ts !== 'number' || ts < ahead.before)) ahead = null;
    },
  };
}
