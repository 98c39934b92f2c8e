// The user's six privacy rules, kept inside the settings record. A missing
// rule, or a missing member of a rule, admits everyone.
#pragma once

#include "proto/json_codec.h"

#include <string>
#include <tuple>
#include <vector>

namespace lumbrio::store {

struct PrivacyRule {
  std::string who;  // "nobody", "contacts"; any other text admits everyone
  std::vector<std::string> allow;
  std::vector<std::string> deny;

  friend bool operator==(const PrivacyRule&, const PrivacyRule&) = default;
};

struct Privacy {
  PrivacyRule messages;
  PrivacyRule calls;
  PrivacyRule groups;
  PrivacyRule presence;
  PrivacyRule photo;
  PrivacyRule about;

  friend bool operator==(const Privacy&, const Privacy&) = default;
};

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::PrivacyRule> {
  using R = store::PrivacyRule;
  static constexpr std::string_view name = "PrivacyRule";
  static constexpr auto fields = std::tuple{field("who", &R::who, defaulted), field("allow", &R::allow, defaulted),
                                            field("deny", &R::deny, defaulted)};
};

template <>
struct Record<store::Privacy> {
  using R = store::Privacy;
  static constexpr std::string_view name = "Privacy";
  static constexpr auto fields =
      std::tuple{field("messages", &R::messages, defaulted), field("calls", &R::calls, defaulted),
                 field("groups", &R::groups, defaulted),     field("presence", &R::presence, defaulted),
                 field("photo", &R::photo, defaulted),       field("about", &R::about, defaulted)};
};

}  // namespace lumbrio::proto::json
