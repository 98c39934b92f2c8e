/*
 * Splits the query at each & and each part at its first =, and collects the known keys as views
 * into the caller's text. They are copied into the result only after the checks pass.
 */
#include "apps/desktop/main/bridge/invite_link.h"

#include "apps/desktop/main/bridge/percent_decode.h"
#include "apps/desktop/main/bridge/texts.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <optional>

namespace lumbrio::bridge {

Result<InviteLink> parse_invite_link(std::string_view link) {
  link = trim(link);
  const auto question = link.find('?');
  if (question == std::string_view::npos) return fail(INVALID_INVITE_TEXT);
  std::string_view query = link.substr(question + 1);

  std::optional<std::string_view> group, token, inviter, name;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    const auto eq = part.find('=');
    const std::string_view key = part.substr(0, eq);
    // A part without = is a key with an empty value: a bare n gives an empty name, a bare a is
    // refused below.
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
    // A repeated key overwrites the earlier one, so g=x&g=y leaves y; unknown keys are skipped.
    if (key == "g") group = value;
    else if (key == "t") token = value;
    else if (key == "a") inviter = value;
    else if (key == "n") name = value;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }

  if (!group || !token || !inviter || !proto::is_group_id(*group) || token->size() != INVITE_TOKEN_BYTES ||
      inviter->empty() || inviter->size() > INVITER_MAX_BYTES)
    return fail(INVALID_INVITE_TEXT);
  InviteLink out{std::string(*group), std::string(*token), std::string(*inviter), {}};
  // Decoded before the cut, so the limit applies to the readable name and no escape is cut in
  // half.
  if (name) out.name = std::string(cut_chars(percent_decode(*name, Plus::blank), INVITE_NAME_MAX_CHARS));
  return out;
}

}  // namespace lumbrio::bridge
