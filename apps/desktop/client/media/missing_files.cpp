/*
 * Walks the contacts' conversations, compares each message's downloaded mark with the disk and
 * stores the message again where the file is absent. A conversation that cannot be read is passed
 * over, while unreadable contacts end the scan.
 */
#include "apps/desktop/client/media/missing_files.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"

#include <system_error>

namespace lumbrio::client::media {
namespace {

constexpr std::uint32_t SCAN_MESSAGES_PER_CONVERSATION = 100'000;

bool file_present(const std::filesystem::path& account_dir, std::string_view message_id) {
  auto path = attachment_file_path(account_dir, message_id);
  if (!path) return false;
  std::error_code error;
  const bool exists = std::filesystem::exists(*path, error);
  // A file whose state cannot be determined counts as absent.
  return exists && !error;
}

}  // namespace

void scan_missing_files(store::Store& store, const std::filesystem::path& account_dir) {
  auto contacts = store::load_contacts(store);
  if (!contacts) return;
  for (const auto& contact : contacts->contacts) {
    auto messages = store::load_messages_before(store, contact.user_id, std::nullopt, SCAN_MESSAGES_PER_CONVERSATION);
    if (!messages) continue;
    for (auto& message : *messages) {
      // The disk is asked last, only for messages that claim a local file.
      if (!message.file || !message.file->local || file_present(account_dir, message.id)) continue;
      message.file->local = false;
      (void)store::update_message(store, message);
    }
  }
}

}  // namespace lumbrio::client::media
