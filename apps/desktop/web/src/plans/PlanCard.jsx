// A planned call inside its message bubble: its kind, title, time and how far
// off it is, redrawn every 30 s. "Katıl" shows only once the call engine has
// filled `planSlots.join` (plan, conversation view).
import { callInProgress } from '../calls/call_engine.js';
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
  const join = planSlots.join;
  return (
    <div class="plan">
      <div class="plan-head">📅 {video ? tr('Planlanmış görüntülü görüşme') : tr('Planlanmış sesli görüşme')}</div>
      <strong class="plan-title text">
        <bdi>{m.body}</bdi>
      </strong>
      <div class="plan-when">
        {formatWhen(at)} · {relativeText(d)}
      </div>
      {join && joinable(d) && !callInProgress() ? (
        <button type="button" class="btn primary plan-join" onClick={() => join(m.x.plan, conv)}>
          {tr('Katıl')}
        </button>
      ) : null}
    </div>
  );
}
