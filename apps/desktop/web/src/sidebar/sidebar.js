// The main window's sidebar state.
import { settingsStore } from '../store/settings_store.js';
import { createSidebarStore } from './sidebar_store.js';

export const sidebarStore = createSidebarStore({ settings: settingsStore });
