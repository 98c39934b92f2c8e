// Saving and restoring the state: the account pickle, and per device a JSON
// array of session pickles, newest first.
#include "e2ee/e2ee_state.h"

#include "proto/json_codec.h"

namespace lumbrio::e2ee {
namespace {

// The session list of one row, all sessions or the first failure. Both the
// row's text and the pickles read from it are zeroed on every path.
Result<E2eeState::SessionList, E2eeError> read_session_list(std::string& blob, PickleKey key) {
  auto pickles = proto::json::from_json<std::vector<std::string>>(blob);
  wipe(blob);
  if (!pickles) return E2eeError::pickle(pickles.error().text());
  struct WipePickles {
    std::vector<std::string>& pickles;
    ~WipePickles() {
      for (auto& pickle : pickles) wipe(pickle);
    }
  } wipe_pickles{*pickles};

  E2eeState::SessionList list;
  list.reserve(pickles->size());
  for (const auto& pickle : *pickles) {
    auto session = Session::unpickle(pickle, key);
    if (!session) return session.error();
    list.push_back(std::move(*session));
  }
  return list;
}

}  // namespace

Result<E2eeState, E2eeError> restore_e2ee_state(std::string_view account_pickle, std::vector<SessionRow> rows,
                                                PickleKey key, Random& random) {
  // Rows left unread when the restore stops early are zeroed all the same.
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
  proto::json::Writer out;
  out.begin_array();
  for (const auto& session : *list) out.string(session.pickle(key));
  out.end_array();
  return std::move(out).take();
}

}  // namespace lumbrio::e2ee
