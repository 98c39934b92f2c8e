// The chat-list entry of a conversation (the contact view) as the front end
// receives it: camelCase keys in a fixed order, absent texts as null, and for
// a group its state, whose lists keep the snake_case keys of the group model.
// Built from the stored record alone.
#pragma once

#include "apps/desktop/store/contact.h"
#include "proto/json_writer.h"

#include <string>

namespace lumbrio::client::people {

// Writes the view as one object value.
void write_contact_view(proto::json::Writer& w, const store::Contact& contact);
std::string contact_view_json(const store::Contact& contact);

}  // namespace lumbrio::client::people
