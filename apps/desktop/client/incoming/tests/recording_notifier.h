// A notifier that records what the account would show.
#pragma once

#include "apps/desktop/client/session/notifier.h"
#include "tests/support/client_fixture.h"

#include <string>

namespace lumbrio::client::testing {

class RecordingNotifier final : public Notifier {
 public:
  void notify_for_account(Client&, std::string_view title, std::string_view body, NoticeKind) override {
    shown.add(std::string(title) + " | " + std::string(body));
  }
  Notebook<std::string> shown;
};

}  // namespace lumbrio::client::testing
