// What a conversation's marks mean, for every screen that draws, filters or
// offers actions by them.

/** Unread: messages not yet read, or marked unread by the user. */
export const isUnread = (view) => view.unread > 0 || view.markedUnread === true;

/** Muted while `mutedUntil` is later than `now`. */
export const isMuted = (view, now) => (view.mutedUntil ?? 0) > now;
