// The tray's menu and handlers.
#include "apps/desktop/main/tray.h"

#include "apps/desktop/main/texts.h"

namespace lumbrio::desktop {

// Builds the tray's menu and turns item ids and clicks into shell calls; captions are copied when
// the menu is built, so a language change shows only in a newly built one.
TrayMenu tray_menu() {
  return {
      {std::string(TRAY_OPEN_ITEM), std::string(texts::TRAY_OPEN.shown())},
      {std::string(TRAY_QUIT_ITEM), std::string(texts::TRAY_QUIT.shown())},
  };
}

void on_tray_menu_event(Shell& shell, std::string_view item) {
  if (item == TRAY_QUIT_ITEM) {
    shell.quit(0);
  } else if (item == TRAY_OPEN_ITEM) {
    shell.show_main_window();
  }
}

void on_tray_icon_event(Shell& shell, TrayClick click) {
  if (click == TrayClick::left) shell.show_main_window();
}

}  // namespace lumbrio::desktop
