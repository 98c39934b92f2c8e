// The call screen's parts of the chat pane: the header's call buttons.
import { h } from 'preact';
import { headerSlots } from '../pane/Header.jsx';
import { CallButtons } from './CallButtons.jsx';

export function fillPaneSlots() {
  headerSlots.calls = (conv) => h(CallButtons, { conv });
}
