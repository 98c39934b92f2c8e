// The call screen's parts of the chat pane, registered when the pane loads:
// the header's call buttons.
import { h } from 'preact';
import { headerSlots } from '../pane/Header.jsx';
import { CallButtons } from './CallButtons.jsx';

headerSlots.calls = (conv) => h(CallButtons, { conv });
