// The file dialogs and message boxes of the shell: Qt's own, window-modal
// over `parent` and never blocking the event loop; each answers once, when
// the user closes it (a dialog destroyed unanswered, with its window, answers
// nothing).
#pragma once

#include "apps/desktop/main/shell.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace lumbrio::desktop {

// "Name (*.jpg *.JPG *.png *.PNG)" per filter.
QStringList name_filters(const std::vector<FileFilter>& filters);

void open_file_dialog(QWidget* parent, const FileDialog& dialog, ChosenPaths done);
void open_message_box(QWidget* parent, const MessageBox& box, BoxAnswer done);

}  // namespace lumbrio::desktop
