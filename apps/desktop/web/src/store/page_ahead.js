// The next older page of the conversation being scrolled, fetched while the
// page before it is drawn, so that reaching the top puts it in front at once
// instead of after a round trip to the back end. The answer serves only the
// very request it was fetched for, over the same loaded list; an event that
// touches the conversation meanwhile throws it away.

/** `fetch(conv, request)` answers the page of `request` ({list, ch, before, limit}). */
export function createPageAhead(fetch) {
  let ahead = null; // {conv, list, ch, before, limit, page, promise}

  const serves = (entry, conv, r) => entry.conv === conv && entry.list === r.list && entry.ch === r.ch && entry.before === r.before && entry.limit === r.limit;

  return {
    /** Starts fetching `request` of `conv`, in place of whatever was ahead. */
    start(conv, request) {
      const entry = { conv, ...request, page: null, promise: null };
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
  };
}
