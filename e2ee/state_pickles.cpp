// Saving and restoring the state: the account pickle, and per device a JSON
// array of session pickles, newest first.
#include "e2ee/e2ee_state.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

namespace lumbrio::e2ee {
namespace {

// Accepts exactly one array whose elements are all strings. Strings are read
// in place, so they stay inside the caller's buffer, which it zeroes.
class StringArray : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, StringArray> {
 public:
  std::vector<std::string_view> items;
  const char* type_error = nullptr;

  bool Default() { return refuse("invalid type: expected a string"); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ != 1) return Default();
    items.emplace_back(text, length);
    return true;
  }
  bool StartArray() {
    if (depth_ != 0) return Default();
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  bool StartObject() { return Default(); }

 private:
  bool refuse(const char* text) {
    type_error = depth_ == 0 ? "invalid type: expected an array of strings" : text;
    return false;
  }

  int depth_ = 0;
};

// The session list of one row, all sessions or the first failure.
Result<E2eeState::SessionList, E2eeError> read_session_list(std::string& blob, PickleKey key) {
  // In-place parsing wants a terminated, writable buffer: a zeroing copy.
  SecretBytes buffer(blob.size() + 1);
  std::copy(blob.begin(), blob.end(), buffer.data());
  buffer.data()[blob.size()] = 0;
  wipe(blob);

  StringArray handler;
  rapidjson::Reader reader;
  rapidjson::InsituStringStream stream(reinterpret_cast<char*>(buffer.data()));
  if (!reader.Parse<rapidjson::kParseInsituFlag>(stream, handler)) {
    std::string what = handler.type_error ? handler.type_error : rapidjson::GetParseError_En(reader.GetParseErrorCode());
    if (what.ends_with('.')) what.pop_back();
    return E2eeError::pickle(what + " at offset " + std::to_string(reader.GetErrorOffset()));
  }

  E2eeState::SessionList list;
  list.reserve(handler.items.size());
  for (const auto pickle : handler.items) {
    auto session = Session::unpickle(pickle, key);
    if (!session) return session.error();
    list.push_back(std::move(*session));
  }
  return list;
}

}  // namespace

Result<E2eeState, E2eeError> restore_e2ee_state(std::string_view account_pickle, std::vector<SessionRow> rows,
                                                PickleKey key, Random& random) {
  // Wipes whatever rows are left unread when the restore stops early.
  struct WipeRows {
    std::vector<SessionRow>& rows;
    ~WipeRows() {
      for (auto& row : rows) wipe(row.second);
    }
  } wipe_rows{rows};

  auto account = Account::unpickle(account_pickle, key);
  if (!account) return account.error();

  E2eeState::SessionMap sessions;
  for (auto& [identity_key, blob] : rows) {
    auto list = read_session_list(blob, key);
    if (!list) return list.error();
    sessions.insert_or_assign(std::move(identity_key), std::move(*list));
  }
  return E2eeState(std::move(*account), std::move(sessions), random);
}

std::string pickle_account(const Account& account, PickleKey key) { return account.pickle(key); }

std::optional<std::string> pickle_sessions(const E2eeState& state, std::string_view identity_key, PickleKey key) {
  const auto* list = state.session_list(identity_key);
  if (!list) return std::nullopt;
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  bool written = writer.StartArray();
  for (const auto& session : *list) {
    const auto pickle = session.pickle(key);
    written = written && writer.String(pickle.data(), static_cast<rapidjson::SizeType>(pickle.size()));
  }
  written = written && writer.EndArray();
  if (!written) throw std::logic_error("dizi serileştirilebilir");
  return std::string(out.GetString(), out.GetSize());
}

}  // namespace lumbrio::e2ee
