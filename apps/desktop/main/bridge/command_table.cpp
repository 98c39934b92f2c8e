// The program's command table, in the order of its sections, every command
// with its body.
#include "apps/desktop/main/bridge/command_table.h"

#include "apps/desktop/main/bridge/account_commands.h"
#include "apps/desktop/main/bridge/avatar_commands.h"
#include "apps/desktop/main/bridge/call_commands.h"
#include "apps/desktop/main/bridge/contact_commands.h"
#include "apps/desktop/main/bridge/conversation_commands.h"
#include "apps/desktop/main/bridge/dialog_commands.h"
#include "apps/desktop/main/bridge/file_commands.h"
#include "apps/desktop/main/bridge/group_commands.h"
#include "apps/desktop/main/bridge/inline_commands.h"
#include "apps/desktop/main/bridge/message_commands.h"
#include "apps/desktop/main/bridge/park_commands.h"
#include "apps/desktop/main/bridge/plan_commands.h"
#include "apps/desktop/main/bridge/profile_commands.h"
#include "apps/desktop/main/bridge/schedule_commands.h"
#include "apps/desktop/main/bridge/settings_commands.h"
#include "apps/desktop/main/bridge/shell_commands.h"
#include "apps/desktop/main/bridge/sticker_commands.h"
#include "apps/desktop/main/bridge/story_commands.h"
#include "apps/desktop/main/bridge/update_commands.h"
#include "apps/desktop/main/bridge/window_commands.h"

namespace lumbrio::bridge {
namespace {

using enum ArgType;
using namespace table;

// The place of an argument is a contract with the body, which fetches it by index and type:
// `messages` reads conv as 0, before as 1, limit as 2 and ch as 3. Reordering, inserting or
// retyping an argument here means changing the body as well. The builders throw on a name outside
// 4 to 25 characters, more than 6 arguments or more than 7 headers. `vote` and
// `sticker_save_from_message` sit at the two name limits, `send_message` has all 6 arguments and
// `send_file_bytes` all 7 headers, so a further one needs the constant raised first.
const Command COMMANDS[] = {
    // Accounts, profile and avatars.
    at_once("app_state", Bound::account).with(app_state),
    task("register", Bound::account, {{"name", text}, {"serverUrl", text}}).with(register_profile),
    task("login_account", Bound::account, {{"query", text}, {"password", secret_text}, {"serverUrl", text}}).with(login_account),
    task("logout", Bound::account, {{"password", secret_text}}).with(logout),
    at_once("accounts_list", Bound::accounts).with(accounts_list),
    at_once("account_switch", Bound::accounts, {{"profile", text}}).with(account_switch),
    at_once("account_add", Bound::accounts).with(account_add),
    at_once("account_discard", Bound::accounts, {{"profile", text}}).with(account_discard),
    task("set_name", Bound::account, {{"name", text}}).with(set_name),
    task("set_username", Bound::account, {{"username", opt_text}}).with(set_username),
    task("lookup", Bound::account, {{"query", text}}).with(lookup),
    at_once("set_profile", Bound::account, {{"name", opt_text}, {"about", opt_text}}).with(set_profile),
    task("set_active", Bound::account, {{"active", boolean}}).with(set_active),
    task("apply_presence", Bound::account).with(apply_presence),
    task("set_avatar", Bound::account, {{"path", text}}).with(set_avatar),
    raw("set_avatar_bytes", Bound::account, {"x-group"}).with(set_avatar_bytes),
    at_once("remove_avatar", Bound::account).with(remove_avatar),
    at_once("avatar_data", Bound::account, {{"user", opt_text}}).with(avatar_data).for_kamera_page(),
    task("set_group_avatar", Bound::account, {{"conv", text}, {"path", text}}).with(set_group_avatar),
    // Desktop shell, settings and updates.
    at_once("set_language", Bound::none, {{"lang", text}}).with(set_language),
    at_once("set_locked", Bound::none, {{"locked", boolean}}).with(set_locked),
    at_once("open_link", Bound::none, {{"url", text}}).with(open_link),
    at_once("set_in_call", Bound::update, {{"on", boolean}}).with(set_in_call),
    at_once("get_autostart", Bound::none).with(get_autostart),
    at_once("set_autostart", Bound::none, {{"on", boolean}}).with(set_autostart),
    at_once("set_capture_protection", Bound::account, {{"on", boolean}}).with(set_capture_protection),
    at_once("get_settings", Bound::account).with(get_settings),
    at_once("set_settings", Bound::account, {{"settings", settings}}).with(set_settings),
    at_once("update_state", Bound::update).with(update_state),
    task("check_update", Bound::account_update).with(check_update),
    at_once("install_update", Bound::update).with(install_update),
    // Conversations, messages, contacts.
    at_once("conversations", Bound::account).with(conversations),
    at_once("open_conversation", Bound::account, {{"userId", text}, {"username", opt_text}}).with(open_conversation),
    at_once("messages", Bound::account, {{"conv", text}, {"before", opt_i64}, {"limit", opt_u32}, {"ch", opt_text}}).with(messages),
    at_once("message_days", Bound::account, {{"conv", text}, {"ch", opt_text}, {"offsetMin", i64}}).with(message_days),
    at_once("first_message_at", Bound::account, {{"conv", text}, {"ch", opt_text}, {"ts", i64}}).with(first_message_at),
    at_once("search_messages", Bound::account, {{"conv", text}, {"query", text}}).with(search_messages),
    task("search_all", Bound::account, {{"query", text}}).with(search_all),
    at_once("send_message", Bound::account, {{"conv", text}, {"body", text}, {"replyTo", opt_text}, {"story", opt_text}, {"ch", opt_text}, {"x", opt_text_extra}}).with(send_message),
    at_once("edit_message", Bound::account, {{"id", text}, {"body", text}}).with(edit_message),
    at_once("delete_messages", Bound::account, {{"conv", text}, {"ids", texts}, {"everyone", boolean}}).with(delete_messages),
    at_once("retry_message", Bound::account, {{"id", text}}).with(retry_message),
    at_once("mark_read", Bound::account, {{"conv", text}}).with(mark_read),
    at_once("clear_chat", Bound::account, {{"conv", text}, {"everyone", boolean}, {"remove", boolean}}).with(clear_chat),
    task("send_typing", Bound::account, {{"conv", text}}).with(send_typing),
    task("forward_message", Bound::account, {{"id", text}, {"to", text}}).with(forward_message),
    at_once("react", Bound::account, {{"id", text}, {"emoji", opt_text}}).with(react),
    at_once("vote", Bound::account, {{"id", text}, {"choices", small_uints}, {"close", boolean}}).with(vote),
    task("link_preview", Bound::account, {{"url", text}}).with(link_preview),
    at_once("set_contact", Bound::account, {{"conv", text}, {"patch", contact_patch}}).with(set_contact),
    at_once("set_verified", Bound::account, {{"conv", text}, {"verified", boolean}}).with(set_verified),
    task("safety_number", Bound::account, {{"conv", text}}).with(safety_number),
    at_once("schedule_message", Bound::account, {{"conv", text}, {"body", text}, {"replyTo", opt_text}, {"ch", opt_text}, {"x", opt_text_extra}, {"at", i64}}).with(schedule_message),
    at_once("scheduled_list", Bound::account, {{"conv", opt_text}}).with(scheduled_list),
    at_once("scheduled_cancel", Bound::account, {{"id", text}}).with(scheduled_cancel),
    at_once("scheduled_send_now", Bound::account, {{"id", text}}).with(scheduled_send_now),
    at_once("remind", Bound::account, {{"id", text}, {"at", i64}}).with(remind),
    at_once("reminders_list", Bound::account).with(reminders_list),
    at_once("reminder_cancel", Bound::account, {{"id", text}}).with(reminder_cancel),
    // Files and view-once media.
    task("send_files", Bound::account, {{"conv", text}, {"paths", texts}, {"once", opt_boolean}, {"caption", opt_text}, {"ch", opt_text}}).with(send_files),
    raw("send_file_bytes", Bound::account, {"x-conv", "x-name", "x-voice-ms", "x-wave", "x-once", "x-caption", "x-ch"}).with(send_file_bytes),
    task("read_local_file", Bound::none, {{"path", text}}).with(read_local_file),
    task("download_file", Bound::account, {{"id", text}}).with(download_file),
    at_once("file_data", Bound::account, {{"id", text}}).with(file_data),
    at_once("save_file", Bound::account, {{"id", text}, {"dest", text}}).with(save_file),
    at_once("open_file", Bound::account, {{"id", text}}).with(open_file),
    task("open_once", Bound::account, {{"id", text}}).with(open_once),
    // Groups and stories.
    at_once("create_group", Bound::account, {{"name", text}, {"members", texts}}).with(create_group),
    at_once("update_group", Bound::account, {{"conv", text}, {"patch", group_patch}}).with(update_group),
    at_once("leave_group", Bound::account, {{"conv", text}, {"delete", boolean}}).with(leave_group),
    at_once("set_disappear", Bound::account, {{"conv", text}, {"secs", u32}}).with(set_disappear),
    at_once("deny_join", Bound::account, {{"conv", text}, {"user", text}}).with(deny_join),
    at_once("join_by_link", Bound::account, {{"link", text}}).with(join_by_link),
    at_once("stories", Bound::account).with(stories),
    task("post_story_file", Bound::account, {{"path", text}, {"caption", opt_text}}).with(post_story_file),
    task("post_story_text", Bound::account, {{"text", text}, {"bg", opt_text}}).with(post_story_text),
    at_once("story_data", Bound::account, {{"id", text}}).with(story_data),
    task("download_story", Bound::account, {{"id", text}}).with(download_story),
    at_once("view_story", Bound::account, {{"id", text}}).with(view_story),
    at_once("delete_story", Bound::account, {{"id", text}}).with(delete_story),
    // Stickers.
    at_once("sticker_lib", Bound::account).with(sticker_lib),
    at_once("sticker_remove", Bound::account, {{"id", text}}).with(sticker_remove),
    at_once("sticker_favorite", Bound::account, {{"id", text}, {"on", boolean}}).with(sticker_favorite),
    at_once("sticker_rename", Bound::account, {{"id", text}, {"name", text}}).with(sticker_rename),
    at_once("pack_delete", Bound::account, {{"id", text}}).with(pack_delete),
    at_once("sticker_save_from_message", Bound::account, {{"id", text}, {"target", text}}).with(sticker_save_from_message),
    task("sticker_data", Bound::account, {{"id", text}}).with(sticker_data),
    raw("sticker_add", Bound::account, {"x-target", "x-name"}).with(sticker_add),
    task("sticker_send", Bound::account, {{"conv", text}, {"id", text}, {"ch", opt_text}}).with(sticker_send),
    raw("sticker_builtin", Bound::account, {"x-conv", "x-key", "x-ch"}).with(sticker_builtin),
    task("pack_share", Bound::account, {{"conv", text}, {"id", text}}).with(pack_share),
    task("pack_install", Bound::account, {{"id", text}}).with(pack_install),
    // Calls and windows.
    task("call_signal", Bound::account, {{"peer", text}, {"device", opt_text}, {"callId", text}, {"signal", call_signal}}).with(relay_call_signal),
    task("call_sync_own", Bound::account, {{"callId", text}, {"signal", call_signal}}).with(call_sync_own),
    task("ice_servers", Bound::account).with(ice_servers),
    at_once("log_call", Bound::account, {{"conv", text}, {"body", text}, {"fromMe", boolean}, {"meta", opt_call_meta}})
        .with(log_call),
    at_once("call_history", Bound::account).with(call_history),
    at_once("take_parked_calls", Bound::account).with(take_parked_calls),
    at_once("delete_call_records", Bound::account, {{"ids", texts}}).with(delete_call_records),
    task("camera_window_open", Bound::none, {{"x", f64}, {"y", f64}, {"w", f64}, {"h", f64}}).with(camera_window_open),
    task("camera_window_move", Bound::none, {{"x", f64}, {"y", f64}}).with(camera_window_move),
    task("camera_window_close", Bound::none).with(camera_window_close),
    task("camera_window_drag", Bound::none).with(camera_window_drag).for_kamera_page(),
    task("call_window_open", Bound::none, {{"video", boolean}, {"ringing", boolean}}).with(call_window_open),
    task("call_window_top", Bound::none, {{"on", boolean}}).with(call_window_top).for_kamera_page(),
    task("call_window_compact", Bound::none, {{"on", boolean}, {"w", f64}, {"h", f64}, {"top", boolean}})
        .with(call_window_compact).for_kamera_page(),
    task("call_window_focus", Bound::none).with(call_window_focus),
    task("main_window_focus", Bound::none).with(main_window_focus),
    // Dialogs over the main window.
    task("dialog_open", Bound::none, {{"title", text}, {"filters", opt_file_filters}, {"multiple", boolean}}).with(dialog_open),
    task("dialog_save", Bound::none, {{"title", text}, {"name", opt_text}, {"filters", opt_file_filters}}).with(dialog_save),
    task("dialog_message", Bound::none, {{"title", text}, {"message", text}}).with(dialog_message),
    task("dialog_confirm", Bound::none, {{"title", text}, {"message", text}, {"ok", opt_text}}).with(dialog_confirm),
};

}  // namespace

// The span views the static array without copying, so it and the pointers into it stay valid while
// the program runs. Its length comes from the array's type: a new entry needs no count to be
// updated.
std::span<const Command> command_table() { return COMMANDS; }

}  // namespace lumbrio::bridge
