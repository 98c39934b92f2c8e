// The one registration point of the kind handlers: a kind built later gets
// its line here.
#include "apps/desktop/client/incoming/kind_table.h"
#include "apps/desktop/client/incoming/message_kinds.h"

namespace lumbrio::client::incoming {

KindTable kind_handlers() {
  namespace pl = proto::payload;
  KindTable table;
  table.set<pl::Text>(handle_text);
  table.set<pl::Receipt>(handle_receipt);
  return table;
}

}  // namespace lumbrio::client::incoming
