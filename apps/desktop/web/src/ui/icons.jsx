// Line icons on a 24-unit grid, drawn in the current text colour.
export function Icon({ path, size = 20 }) {
  return (
    <svg
      class="icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="1.8"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <path d={path} />
    </svg>
  );
}

export const CLOSE = 'M6 6l12 12M18 6L6 18';
export const BOOKMARK = 'M7 4h10a1 1 0 0 1 1 1v15l-6-4-6 4V5a1 1 0 0 1 1-1z';
export const GROUP = 'M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7zM2.5 20a6.5 6.5 0 0 1 13 0M16 4.5a3.5 3.5 0 0 1 0 6.5M18.5 14.5A6.5 6.5 0 0 1 21.5 20';
export const PIN = 'M9 4h6l-1 5 4 4H6l4-4-1-5zM12 13v7';
export const MUTED = 'M11 5 6 9H3v6h3l5 4V5zM16 9l5 6M21 9l-5 6';
export const SEARCH = 'M11 18a7 7 0 1 0 0-14 7 7 0 0 0 0 14zM20 20l-4-4';
export const PLUS = 'M12 5v14M5 12h14';
export const MINIMIZE = 'M6 17h12';
export const EXPAND = 'M14 4h6v6M10 20H4v-6M20 4l-7 7M4 20l7-7';
export const PEN = 'M4 20h4L19 9l-4-4L4 16v4zM14 6l4 4';
export const GEAR = 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19 12a7 7 0 0 0-.1-1.2l2-1.6-2-3.4-2.4 1a7 7 0 0 0-2-1.2L14 3h-4l-.5 2.6a7 7 0 0 0-2 1.2l-2.4-1-2 3.4 2 1.6a7 7 0 0 0 0 2.4l-2 1.6 2 3.4 2.4-1a7 7 0 0 0 2 1.2L10 21h4l.5-2.6a7 7 0 0 0 2-1.2l2.4 1 2-3.4-2-1.6c.1-.4.1-.8.1-1.2z';
export const ARCHIVE = 'M3 5h18v4H3zM5 9v10h14V9M10 13h4';
export const BACK = 'M15 5l-7 7 7 7';
export const CHECK = 'M5 12l5 5 9-10';
