// The screens that plug into the pane (bubble content, message menu, attach
// menu, pane slots), loaded by the shell before the pane, so their entries
// are there before it first draws.
import '../attachments/register.js';
import '../pickers/index.jsx';
import '../plans/index.jsx';
import '../polls/index.jsx';
import '../scheduled/index.jsx';
import '../media_composer/index.jsx';
import '../voice/index.jsx';
import '../call_screen/register.js';
import '../conversation_dialogs/index.js';
import '../groups/pane.js';
