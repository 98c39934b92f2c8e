// The screens that plug into the chat pane (its slots, the bubble content,
// the attach menu), loaded with the pane and before it is first drawn. A
// screen adds its registering module here.
export const PANE_PLUGINS = [() => import('../attachments/register.js')];

export const loadPanePlugins = () => Promise.all(PANE_PLUGINS.map((load) => load()));
