// The message commands through the dispatcher, with their arguments as the
// page sends them, between real clients of the loopback server whose peers
// record what they decrypt.
#include "apps/desktop/main/bridge/tests/device_bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"
#include "proto/json_codec.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing::message_commands_test {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;
using client::testing::Device;

const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

// Finishes at once. Running it gives the client's other pending work a turn, which the receipt
// test uses to let a command go as far as it can.
asio::awaitable<void> nothing() { co_return; }

// Takes a string and not a char, so a letter of several bytes is repeated whole: "ş" twice is four
// bytes.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The body equals the id, so a text arriving at a peer shows which stored message it came from.
store::ChatMessage own(std::string id, std::string conv, std::string status, std::int64_t ts = 1'000) {
  store::ChatMessage m;
  m.id = std::move(id);
  m.conv = std::move(conv);
  m.from_me = true;
  m.body = m.id;
  m.ts = ts;
  m.status = std::move(status);
  return m;
}

// A file already on the server.
proto::FileRef uploaded(std::string blob, std::string name) {
  proto::FileRef r;
  r.blob = std::move(blob);
  r.size = 3;
  r.name = std::move(name);
  return r;
}

// A snapshot in order of arrival that does not wait. To show that something was not sent, first
// wait for a payload queued later, then call this.
template <class Kind>
std::vector<Kind> all_of(const Device& d) {
  std::vector<Kind> out;
  for (const auto& p : d.inbox->entries())
    if (const auto* k = std::get_if<Kind>(&p)) out.push_back(*k);
  return out;
}

template <class Kind>
bool arrives(const Device& d, const std::function<bool(const Kind&)>& match) {
  return d.inbox->wait_count([&](const proto::Payload& p) {
    const auto* k = std::get_if<Kind>(&p);
    return k && match(*k);
  });
}

bool text_arrives(const Device& d, const std::string& body) {
  return arrives<pl::Text>(d, [&](const pl::Text& t) { return t.body == body; });
}

class MessageCommands : public DeviceBridgeTest {
 protected:
  // Commands go to `d`'s account; `peers` have its current profile, so what
  // they count is the commands' own sends.
  void use(Device& d, std::initializer_list<const Device*> peers = {}) {
    // A contact stands in the store before the first command runs; without the flag, a first send
    // could bring a profile along.
    for (const Device* p : peers) {
      store::Contact c;
      c.user_id = p->user();
      c.profile_sent = true;
      save(d, c);
    }
    activate(d.client);
    start(command_table());
  }

  static store::Store& store(Device& d) { return *d.client->store; }
  void save(Device& d, const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(store(d), m)); }
  void save(Device& d, const store::Contact& c) { ASSERT_TRUE(store::save_contact(store(d), c)); }
  void save_group(Device& on, std::initializer_list<const Device*> members) {
    store::Contact c;
    c.user_id = GROUP;
    c.group.emplace();
    c.group->state.id = GROUP;
    for (const Device* d : members) {
      proto::GroupMember m;
      m.user = d->user();
      c.group->state.members.push_back(m);
    }
    save(on, c);
  }
  // A failed load or a missing message is reported here, and a default message is returned so the
  // test can go on.
  store::ChatMessage stored(Device& d, const std::string& id) {
    auto m = store::load_message(store(d), id);
    EXPECT_TRUE(m && *m) << id;
    return m && *m ? **m : store::ChatMessage{};
  }
  // The statuses "status" events gave the message, in order.
  static std::vector<std::string> statuses(const std::vector<client::testing::Event>& events, const std::string& id) {
    // Works on the event's JSON text. The closing quote is part of what is searched for, so
    // "ttl-3" would not match an event about "ttl-300", nor "sent" a longer status. Events without
    // a payload are skipped.
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.name != "status" || !e.payload || e.payload->find("\"id\":\"" + id + "\"") == std::string::npos)
        continue;
      for (const auto s : {"sending", "sent", "delivered", "read", "failed"})
        if (e.payload->find(std::string("\"status\":\"") + s + "\"") != std::string::npos) out.push_back(s);
    }
    return out;
  }
  static std::vector<std::string> statuses(const Device& d, const std::string& id) {
    return statuses(d.events->log.entries(), id);
  }
  // Waits until the latest status is the wanted one, not until it has merely been seen. The empty
  // check must come first, since back() on an empty vector is undefined.
  static bool ends(const Device& d, const std::string& id, const std::string& status) {
    return d.events->log.wait_until([&](const std::vector<client::testing::Event>& events) {
      const auto seen = statuses(events, id);
      return !seen.empty() && seen.back() == status;
    });
  }

  // Ids and bodies are pasted into the JSON unescaped, here and in the helpers below, so they must
  // hold no quotes, backslashes or line breaks.
  std::string edit(const std::string& id, const std::string& body) {
    return answer("edit_message", R"({"id":")" + id + R"(","body":")" + body + "\"}");
  }
  std::string retry(const std::string& id) { return answer("retry_message", R"({"id":")" + id + "\"}"); }
  std::string typing(const std::string& conv) { return answer("send_typing", R"({"conv":")" + conv + "\"}"); }
  // A plain text: each optional part of a message is given as null and not left out.
  std::string send(const std::string& conv, const std::string& body) {
    return answer("send_message", R"({"conv":")" + conv + R"(","body":")" + body +
                                      R"(","replyTo":null,"story":null,"ch":null,"x":null})");
  }
};

TEST_F(MessageCommands, SendAndEditReachEveryDeviceOfThePeerAndTheOwnOthers) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  Device& b1 = device("b1");
  Device& b2 = device("b2", b1.user());
  use(a1, {&b1});

  const std::string sent = send(b1.user(), "  merhaba  ");
  // The blanks around the body are trimmed, and the command answers while the message is still on
  // its way.
  EXPECT_NE(sent.find(R"("body":"merhaba")"), std::string::npos) << sent;
  EXPECT_NE(sent.find(R"("status":"sending")"), std::string::npos) << sent;
  std::smatch found;
  // The raw string needs its own delimiter, because the pattern contains a parenthesis followed by
  // a quote, which would end a plain one. The id is made by the command, so the answer is where
  // the test learns it.
  ASSERT_TRUE(std::regex_search(sent, found, std::regex(R"re("id":"([0-9a-f]{32})")re"))) << sent;
  const std::string id = found[1];
  ASSERT_TRUE(text_arrives(b1, "merhaba"));
  // A text that is too long is refused when sent, while an edit of the same length, below, is cut
  // and kept.
  EXPECT_EQ(send(b1.user(), repeat("a", 20000)), "error: mesaj çok uzun");

  // Code points, not bytes: 16,000 of a two-byte letter are kept.
  const std::string edited = edit(id, "  " + repeat("ş", 20000) + " ");
  EXPECT_NE(edited.find(R"("edited":true)"), std::string::npos);
  // 20,000 letters are 40,000 bytes; the 16,000 kept are 32,000 bytes. A limit counted in bytes
  // would have left fewer letters or split one.
  EXPECT_EQ(stored(a1, id).body, repeat("ş", 16000));
  EXPECT_TRUE(stored(a1, id).edited);
  // The user's other device gets the edit as well, still addressed to the peer, which tells it the
  // chat the message is in.
  for (const Device* d : {&b1, &b2, &a2})
    EXPECT_TRUE(arrives<pl::Edit>(*d, [&](const pl::Edit& e) {
      return e.id == id && e.to == b1.user() && e.body == repeat("ş", 16000);
    })) << d->client->profile;
  // The device that made the edit has the new message in its answer and gets no event for it.
  for (const auto& e : a1.events->log.entries()) EXPECT_NE(e.name, "msgupdate");

  EXPECT_EQ(edit("nope", "   "), "error: boş mesaj") << "before any lookup";
  EXPECT_EQ(edit("nope", "x"), "error: mesaj yok");
  // Three messages that fail for different reasons, each otherwise editable: not the user's own,
  // deleted, and not a text. They share one error.
  store::ChatMessage theirs = own("theirs", b1.user(), "received");
  theirs.from_me = false;
  save(a1, theirs);
  store::ChatMessage gone = own("gone", b1.user(), "sent");
  gone.deleted = true;
  save(a1, gone);
  store::ChatMessage file = own("file", b1.user(), "sent");
  file.kind = "file";
  save(a1, file);
  for (const auto* other : {"theirs", "gone", "file"})
    EXPECT_EQ(edit(other, "x"), "error: yalnızca kendi yazı mesajlarını düzenleyebilirsin") << other;
}

TEST_F(MessageCommands, RetrySendsTheStoredMessageAgainAndNothingElse) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  use(a1, {&b1});
  const std::string b = b1.user();

  // Disappearing messages keep the time left at their own time, not now's.
  store::ChatMessage short_lived = own("ttl-1", b, "failed", 1'000);
  // 500 ms are left at the message's own time, which is sent as 1 second and not as 0. The other
  // message has 300,000 ms, sent as 300. Counted from the present, both would have run out long
  // ago.
  short_lived.expires_at = 1'500;
  save(a1, short_lived);
  store::ChatMessage five_minutes = own("ttl-300", b, "failed", 2'000);
  five_minutes.expires_at = 2'000 + 300'000;
  save(a1, five_minutes);
  store::ChatMessage pack = own("pack", b, "failed");
  const proto::StickerPackRef ref{"p1", "Kediler", {uploaded("b1", "k.webp")}};
  pack.kind = "pack";
  pack.body = proto::json::to_json(ref);
  save(a1, pack);
  store::ChatMessage file = own("file", b, "failed");
  file.kind = "file";
  // The file already has its blob on the server, and the resend refers to that same blob.
  file.file = store::Attachment{uploaded("uploaded", "a.txt"), true};
  save(a1, file);
  store::ChatMessage call = own("call", b, "failed");
  call.kind = "call";
  save(a1, call);
  store::ChatMessage theirs = own("theirs", b, "failed");
  theirs.from_me = false;
  save(a1, theirs);
  save(a1, own("sent", b, "sent"));

  // Those never resent go first: anything they sent would arrive first.
  for (const auto* id : {"call", "theirs", "sent"}) {
    // The whole message is compared, so a status that changed on the way would show as well.
    const store::ChatMessage before = stored(a1, id);
    EXPECT_EQ(retry(id), "null") << id;
    EXPECT_EQ(stored(a1, id), before) << id;
  }
  EXPECT_EQ(retry("nope"), "error: mesaj yok");
  // Queued in this order, which the checks on arrival below depend on.
  for (const auto* id : {"ttl-1", "ttl-300", "pack", "file"}) EXPECT_EQ(retry(id), "null") << id;

  for (const auto* id : {"ttl-1", "ttl-300", "pack", "file"}) {
    EXPECT_TRUE(ends(a1, id, "sent")) << id;
    // The resend is shown as started before it is shown as sent.
    EXPECT_EQ(statuses(a1, id).front(), "sending") << id;
  }
  // The file was queued last, so once it is here the texts and the pack can be counted without
  // further waiting.
  ASSERT_TRUE(arrives<pl::File>(b1, [](const pl::File& f) { return f.id == "file"; }));
  EXPECT_EQ(all_of<pl::File>(b1).at(0).file.blob, "uploaded");
  const auto texts = all_of<pl::Text>(b1);
  ASSERT_EQ(texts.size(), 2u) << "a pack is no text";
  EXPECT_EQ(texts[0].id, "ttl-1");
  EXPECT_EQ(texts[0].ts, 1'000);
  EXPECT_EQ(texts[0].ttl, 1u);
  EXPECT_EQ(texts[1].ttl, 300u);
  const auto packs = all_of<pl::Pack>(b1);
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0].pack, ref) << "the pack as shared, ready to install";
  EXPECT_EQ(packs[0].id, "pack");
}

TEST_F(MessageCommands, ARetryThatCannotBeQueuedStaysFailed) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  use(a1, {&b1});
  save(a1, own("m", b1.user(), "failed"));
  // From here on any insert into the outbox fails, while the rest of the database works as usual.
  // That singles out the step that queues the message.
  ASSERT_TRUE(store::sqlite::run(store(a1).lock().conn(),
                                 "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));

  // rfind with position 0 looks at the start alone, so 0 means the answer begins with "error: ".
  EXPECT_EQ(retry("m").rfind("error: ", 0), 0u);
  EXPECT_EQ(stored(a1, "m").status, "failed") << "offered again";
  EXPECT_TRUE(statuses(a1, "m").empty()) << "never \"sending\" without its row";
}

// A change and the row that tells the others are one transaction: when the
// row cannot be written (where a kill between two steps would have stopped),
// nothing of the change is kept or shown, and making it again reaches the peer.
TEST_F(MessageCommands, AChangeWhoseRowCannotBeWrittenKeepsNothing) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  use(a1, {&b1});
  const std::string b = b1.user();
  save(a1, own("e", b, "sent", 1'000));
  save(a1, own("d", b, "sent", 2'000));
  // Each row names a command, its arguments and the payload that proves the peer heard of it. The
  // rows run in turn on the same chat, so clearing it comes last: the edit and the deletion need
  // their messages.
  const struct {
    const char* command;
    std::string args;
    std::function<bool(const proto::Payload&)> sent;
  } cases[] = {
      {"edit_message", R"({"id":"e","body":"yeni"})",
       [](const proto::Payload& p) {
         const auto* e = std::get_if<pl::Edit>(&p);
         return e && e->id == "e" && e->body == "yeni";
       }},
      {"delete_messages", R"({"conv":")" + b + R"(","ids":["d"],"everyone":true})",
       [](const proto::Payload& p) {
         const auto* d = std::get_if<pl::Delete>(&p);
         return d && d->ids == std::vector<std::string>{"d"};
       }},
      {"set_disappear", R"({"conv":")" + b + R"(","secs":3600})",
       [](const proto::Payload& p) {
         const auto* t = std::get_if<pl::Timer>(&p);
         return t && t->secs == 3600;
       }},
      {"clear_chat", R"({"conv":")" + b + R"(","everyone":true,"remove":false})",
       [](const proto::Payload& p) { return std::holds_alternative<pl::ClearChat>(p); }},
  };
  // Counts the events that would show one of these changes on the page; others, such as connection
  // news, are left out.
  const auto told = [&] {
    std::size_t n = 0;
    for (const auto& e : a1.events->log.entries())
      n += e.name == "message" || e.name == "msgupdate" || e.name == "contact" || e.name == "convcleared";
    return n;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The state before the command. The limit of 100 is far above the two messages, so this is the
    // whole chat.
    const auto messages = *store::load_messages_before(store(a1), b, std::nullopt, 100);
    const auto timer = store::load_contact(store(a1), b).value()->disappear;
    const std::size_t events = told();
    // In SQLite, RAISE(FAIL) stops the insert but neither undoes earlier statements nor ends the
    // transaction. The change is therefore gone afterwards only if the command's own transaction
    // is rolled back.
    ASSERT_TRUE(store::sqlite::run(
        store(a1).lock().conn(),
        "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));

    EXPECT_EQ(answer(c.command, c.args).rfind("error: ", 0), 0u);
    EXPECT_EQ(*store::load_messages_before(store(a1), b, std::nullopt, 100), messages);
    EXPECT_EQ(store::load_contact(store(a1), b).value()->disappear, timer);
    EXPECT_EQ(told(), events) << "nothing shown that is not stored";

    // The same command with the same arguments must now go through, which it could not if the
    // failed attempt had left the message half changed.
    ASSERT_TRUE(store::sqlite::run(store(a1).lock().conn(), "DROP TRIGGER no_rows"));
    EXPECT_EQ(answer(c.command, c.args).rfind("error: ", 0), std::string::npos);
    EXPECT_TRUE(b1.inbox->wait_count(c.sent));
  }
}

TEST_F(MessageCommands, AReceiptSavedDuringAnEditKeepsBoth) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  use(a1, {&b1});
  save(a1, own("m", b1.user(), "sent"));

  // A receipt's handling holds the message lock between its load and its save.
  auto held = run(*a1.client, account(*a1.client).messaging->message_lock.lock());
  store::ChatMessage receipt = stored(a1, "m");
  // Starts the command without waiting for its answer; the number returned is used to fetch it
  // later. Waiting here would never end, since the edit needs the lock the test holds.
  const std::uint64_t edited = invoke_json("edit_message", R"({"id":"m","body":"yeni"})");
  // Twenty turns let the edit run up to the lock. Without them it might not have begun before the
  // receipt is saved, and the test would pass without any overlap.
  for (int i = 0; i < 20; ++i) run(*a1.client, nothing());
  // The copy was loaded before the edit and is written back whole, old body included. An edit that
  // had not waited for the lock would be overwritten here; one that loaded early and saved late
  // would undo "delivered".
  receipt.status = "delivered";
  ASSERT_TRUE(store::update_message(store(a1), receipt));
  // Must come before the answer is awaited, since the edit can finish only once it has the lock.
  held.release();

  EXPECT_EQ(answer_of(edited).kind, Answer::Kind::json);
  const store::ChatMessage m = stored(a1, "m");
  EXPECT_EQ(m.body, "yeni");
  EXPECT_EQ(m.status, "delivered");
}

TEST_F(MessageCommands, TypingGoesOnlyWhereTheUserMayWrite) {
  Device& a1 = device("a1");
  Device& a2 = device("a2", a1.user());
  Device& b1 = device("b1");
  use(a1, {&b1});
  // Saving replaces the contact that use() wrote, so the profile flag has to be set again.
  store::Contact blocked;
  blocked.user_id = b1.user();
  blocked.profile_sent = true;
  blocked.blocked = true;
  save(a1, blocked);

  EXPECT_EQ(typing(a1.user()), "null") << "the chat with oneself";
  EXPECT_EQ(typing(b1.user()), "null") << "blocked";
  blocked.blocked = false;
  save(a1, blocked);
  EXPECT_EQ(typing(b1.user()), "null");
  // A marker sent after the three typing commands: once it has arrived at both devices, any typing
  // queued before it has too, and the counts below are final.
  send(b1.user(), "son");
  ASSERT_TRUE(text_arrives(b1, "son"));
  ASSERT_TRUE(text_arrives(a2, "son"));
  EXPECT_EQ(all_of<pl::Typing>(b1), std::vector<pl::Typing>{pl::Typing{}}) << "one, while not blocked";
  EXPECT_TRUE(all_of<pl::Typing>(a2).empty()) << "never to the own devices";

  // The command table stays in place and the active account changes. Typing while offline is
  // dropped quietly and is no error.
  register_offline("off");
  activate(open("off"));
  EXPECT_EQ(typing(b1.user()), "null") << "offline";
}

TEST_F(MessageCommands, GroupTypingAndReadReceiptsReachEachMember) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  Device& c1 = device("c1");
  use(a1, {&b1, &c1});
  save_group(a1, {&a1, &b1, &c1});
  store::Settings settings;
  // Switched off to show that receipts in a group do not follow this setting.
  settings.read_receipts = false;
  ASSERT_TRUE(store::kv_put(store(a1), store::kv_keys::SETTINGS, settings));

  EXPECT_EQ(typing(GROUP), "null");
  // The payload carries the group id, so a member can tell typing in the group from typing in a
  // direct chat.
  for (const Device* d : {&b1, &c1})
    EXPECT_TRUE(arrives<pl::Typing>(*d, [](const pl::Typing& t) { return t.to == GROUP; })) << d->client->profile;

  store::Contact chat = *store::load_contact(store(a1), GROUP).value();
  // The list of unread ids decides what is acknowledged; the author of each is found through the
  // stored message, so both have to be saved.
  chat.unread_ids = {"from-b", "from-c", "from-b-2"};
  save(a1, chat);
  const std::vector<std::pair<std::string, const Device*>> authors{{"from-b", &b1}, {"from-c", &c1}, {"from-b-2", &b1}};
  for (const auto& [id, sender] : authors) {
    store::ChatMessage m = own(id, GROUP, "received");
    m.from_me = false;
    m.sender = sender->user();
    save(a1, m);
  }
  // The three ids become one receipt for each author, in unread order: b gets "from-b" and
  // "from-b-2" together, c gets "from-c".
  EXPECT_EQ(answer("mark_read", R"({"conv":")" + GROUP + "\"}"), "null");
  EXPECT_TRUE(arrives<pl::Receipt>(b1, [](const pl::Receipt& r) {
    return r.read && r.ids == std::vector<std::string>{"from-b", "from-b-2"};
  })) << "whatever the setting says";
  EXPECT_TRUE(arrives<pl::Receipt>(c1, [](const pl::Receipt& r) {
    return r.read && r.ids == std::vector<std::string>{"from-c"};
  }));
  EXPECT_TRUE(store::load_contact(store(a1), GROUP).value()->unread_ids.empty());
}

TEST_F(MessageCommands, DeletesAndClearsReachThePeerOnlyWhereAllowed) {
  Device& a1 = device("a1");
  Device& b1 = device("b1");
  use(a1, {&b1});
  const std::string b = b1.user();
  save(a1, own("mine", b, "sent"));
  store::ChatMessage theirs = own("theirs", b, "received");
  theirs.from_me = false;
  save(a1, theirs);

  // One id of each sort: the user's own, the peer's and an unknown one. The last two do not make
  // the command fail; they are missing from what the peer is told.
  EXPECT_EQ(answer("delete_messages", R"({"conv":")" + b + R"(","ids":["mine","theirs","nope"],"everyone":true})"),
            "null");
  EXPECT_TRUE(stored(a1, "mine").deleted);
  EXPECT_FALSE(stored(a1, "theirs").deleted) << "only the user's own, for everyone";
  EXPECT_TRUE(arrives<pl::Delete>(b1, [&](const pl::Delete& d) {
    return d.to == b && d.ids == std::vector<std::string>{"mine"};
  }));

  // The group is refused before anything is deleted, so this message must outlive the command.
  save(a1, own("in-group", GROUP, "sent"));
  save_group(a1, {&a1, &b1});
  EXPECT_EQ(answer("clear_chat", R"({"conv":")" + GROUP + R"(","everyone":true,"remove":false})"),
            "error: grup sohbeti yalnızca senden temizlenebilir");
  EXPECT_EQ(stored(a1, "in-group").id, "in-group") << "nothing deleted";

  EXPECT_EQ(answer("clear_chat", R"({"conv":")" + b + R"(","everyone":true,"remove":true})"), "null");
  EXPECT_TRUE(arrives<pl::ClearChat>(b1, [&](const pl::ClearChat& c) { return c.to == b && c.remove; }));
  // After a clear the rows themselves are gone, the peer's message included, whereas a deletion
  // for everyone kept the row and marked it.
  for (const auto* id : {"mine", "theirs"}) EXPECT_FALSE(store::load_message(store(a1), id).value()) << id;
}

}  // namespace
}  // namespace lumbrio::bridge::testing::message_commands_test
