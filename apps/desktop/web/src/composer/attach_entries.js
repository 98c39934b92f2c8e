// The attach menu's entries that belong to other screens (polls, call plans,
// scheduling). Each screen adds its own with an order number; the menu shows
// them after its file items, by that number. `make(doors)` gives an entry
// ({label, onClick}) or null, where `doors` is what the composer lends:
// {conv, hasText(), scheduleText(at), showDialog(node), closeDialog()}.
const entries = [];

export function addAttachEntry(order, make) {
  entries.push({ order, make });
  entries.sort((a, b) => a.order - b.order);
}

export function attachEntries(doors) {
  return entries.map((entry) => entry.make(doors)).filter(Boolean);
}
