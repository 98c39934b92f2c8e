// A planned call inside its message bubble: its kind, title, time and how far
// off it is, redrawn every 30 s. "Katıl" shows only where the call screen's
// `planSlots.join(conv)` gives a way to start the plan's call (plan -> void).
import { useInCall } from '../calls/call_store.js';
import { tr } from '../i18n/translate.js';
import { useNow } from '../store/use_now.js';
import { formatWhen } from '../text/when.js';
import { joinable, relativeText } from './plan_rules.js';

const REDRAW_MS = 30_000;

export const planSlots = { join: null };

export function PlanCard({ m, conv }) {
  const now = useNow(REDRAW_MS);
  const { at, video } = m.x.plan;
  const d = at - now;
  const join = planSlots.join?.(conv) ?? null;
  const inCall = useInCall();
  return (
    <div class="plan">
      <div class="plan-head">📅 {video ? tr('Planlanmış görüntülü görüşme') : tr('Planlanmış sesli görüşme')}</div>
      <strong class="plan-title text">
        <bdi>{m.body}</bdi>
      </strong>
      <div class="plan-when">
        {formatWhen(at)} · {relativeText(d)}
      </div>
      {join && joinable(d) && !inCall ? (
        <button type="button" class="btn primary plan-join" onClick={() => join(m.x.plan)}>
          {tr('Katıl')}
        </button>
      ) : null}
    </div>
  );
}
