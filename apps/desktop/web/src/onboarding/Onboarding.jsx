// First screen of an account that is not registered yet.
import { tr } from '../i18n/translate.js';

export default function Onboarding() {
  return (
    <div class="onboarding">
      <h1>{tr("Lumbrio'a hoş geldin")}</h1>
    </div>
  );
}
