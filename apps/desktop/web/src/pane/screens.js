// The screens that plug into the pane (bubble content, message menu, attach
// menu), loaded with it so their entries are there before it first draws.
import '../plans/index.jsx';
import '../polls/index.jsx';
import '../scheduled/index.jsx';
