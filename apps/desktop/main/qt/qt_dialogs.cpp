// Paths go to the page as the file system names them (QFile::encodeName),
// so what it hands back is the same file.
#include "apps/desktop/main/qt/qt_dialogs.h"

#include "apps/desktop/main/qt/qt_text.h"
#include "apps/desktop/main/texts.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace lumbrio::desktop {

// Turns the shell's dialog requests into Qt dialogs that are opened without waiting. Each dialog
// lives on the heap, deletes itself on close, and passes the user's choice to `done` from its
// finished signal. File filters are written out first in Qt's one-string form.
QStringList name_filters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const auto& e : f.extensions) {
      const QString lower = qtext(e).toLower();
      // Both cases are listed: "Jpg" gives "*.jpg *.JPG".
      patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    out << qtext(f.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

void open_file_dialog(QWidget* parent, const FileDialog& dialog, ChosenPaths done) {
  auto* d = new QFileDialog(parent, qtext(dialog.title));
  d->setAttribute(Qt::WA_DeleteOnClose);
  switch (dialog.kind) {
    case FileDialog::Kind::open_one: d->setFileMode(QFileDialog::ExistingFile); break;
    case FileDialog::Kind::open_many: d->setFileMode(QFileDialog::ExistingFiles); break;
    case FileDialog::Kind::save:
      d->setFileMode(QFileDialog::AnyFile);
      d->setAcceptMode(QFileDialog::AcceptSave);
      d->selectFile(qtext(dialog.proposed_name));
      break;
  }
  if (!dialog.filters.empty()) d->setNameFilters(name_filters(dialog.filters));
  // Cancelling also calls `done`, with an empty list. The dialog is the connection's context, so
  // it is still there when its files are read.
  QObject::connect(d, &QDialog::finished, d, [d, done = std::move(done)](int result) {
    std::vector<std::string> paths;
    if (result == QDialog::Accepted)
      for (const QString& file : d->selectedFiles()) paths.push_back(QFile::encodeName(file).toStdString());
    done(std::move(paths));
  });
  d->open();
}

void open_message_box(QWidget* parent, const MessageBox& box, BoxAnswer done) {
  auto* b = new QMessageBox(box.ok_cancel ? QMessageBox::Question : QMessageBox::Information, qtext(box.title),
                            qtext(box.text), QMessageBox::NoButton, parent);
  b->setAttribute(Qt::WA_DeleteOnClose);
  // An empty `ok_text` means the program's standard caption.
  QPushButton* ok = b->addButton(qtext(box.ok_text.empty() ? std::string(texts::BOX_OK.shown()) : box.ok_text),
                                 QMessageBox::AcceptRole);
  // Escape then counts as pressing Cancel and answers false.
  if (box.ok_cancel) b->setEscapeButton(b->addButton(qtext(texts::BOX_CANCEL.shown()), QMessageBox::RejectRole));
  b->setDefaultButton(ok);
  // The clicked button is compared because Qt's result number is not meaningful for buttons added
  // this way.
  QObject::connect(b, &QDialog::finished, b, [b, ok, done = std::move(done)](int) { done(b->clickedButton() == ok); });
  b->open();
}

}  // namespace lumbrio::desktop
