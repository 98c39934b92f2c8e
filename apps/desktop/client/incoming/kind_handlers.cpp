// The one registration point of the kind handlers: a kind built later gets
// its line here.
#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/incoming/message_kinds.h"
#include "apps/desktop/client/incoming/payload_kinds.h"

namespace lumbrio::client::incoming {

// Each line finds its slot from the payload type at compile time, so the order of the lines is
// free and a type outside `proto::Payload` does not build. A second line for the same type would
// replace the first, its staging handler included.
KindTable kind_handlers() {
  namespace pl = proto::payload;
  KindTable table;
  // The one kind here with a staging function. Each of the others makes the batch write its staged
  // messages before its handler runs.
  table.set<pl::Text>(handle_text, stage_text);
  table.set<pl::Receipt>(handle_receipt);
  table.set<pl::File>(handle_file);
  table.set<pl::Edit>(handle_edit);
  table.set<pl::Delete>(handle_delete);
  table.set<pl::React>(handle_react);
  table.set<pl::Vote>(handle_vote);
  table.set<pl::Opened>(handle_opened);
  table.set<pl::Typing>(handle_typing);
  table.set<pl::Timer>(handle_timer);
  table.set<pl::ClearChat>(handle_clear_chat);
  table.set<pl::Refused>(handle_refused);
  table.set<pl::SessionReset>(handle_session_reset);
  table.set<pl::GroupUpdate>(handle_group_update);
  table.set<pl::JoinRequest>(handle_join_request);
  table.set<pl::Story>(handle_story);
  table.set<pl::StoryView>(handle_story_view);
  table.set<pl::StoryDelete>(handle_story_delete);
  table.set<pl::Profile>(handle_profile);
  table.set<pl::Pack>(handle_pack);
  table.set<pl::Call>(handle_call);
  return table;
}

}  // namespace lumbrio::client::incoming
