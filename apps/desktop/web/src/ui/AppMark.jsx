// The program's mark: a speech bubble with a padlock on a rounded square.
export function AppMark({ size = 64 }) {
  return (
    <svg class="app-mark" width={size} height={size} viewBox="0 0 1024 1024" aria-hidden="true">
      <defs>
        <linearGradient id="mark-grad" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stop-color="#8b7bff" />
          <stop offset="1" stop-color="#4f46e5" />
        </linearGradient>
      </defs>
      <rect width="1024" height="1024" rx="232" fill="url(#mark-grad)" />
      <path d="M262 300h500a70 70 0 0 1 70 70v260a70 70 0 0 1-70 70H470l-150 110v-110h-58a70 70 0 0 1-70-70V370a70 70 0 0 1 70-70z" fill="#fff" />
      <rect x="430" y="470" width="164" height="130" rx="24" fill="#5b4ff0" />
      <path d="M462 470v-40a50 50 0 0 1 100 0v40" fill="none" stroke="#5b4ff0" stroke-width="32" />
    </svg>
  );
}
