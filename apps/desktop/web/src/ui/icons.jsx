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
