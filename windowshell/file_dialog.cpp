/*
 * Lets a worker thread ask the user for a file while the dialog lives on the application's thread.
 * The caller posts the dialog's creation to the event loop, then blocks on a future; the dialog's
 * signals fulfil the matching promise with a path or with nothing. The promise sits on the blocked
 * caller's stack, so it may be touched once and not after that.
 */
#include "windowshell/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>
#include <future>

namespace windowshell {

std::optional<std::string> askUserForFile(const FileDialogRequest& request) {
  std::promise<std::optional<std::string>> answer;
  auto answered = answer.get_future();
  // Capturing by reference works because this call stays in `get()` until the dialog has answered.
  QMetaObject::invokeMethod(qApp, [&request, &answer] {
    auto* dialog =
        new QFileDialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                        QString::fromStdString(request.nameFilter));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (request.kind == FileDialogRequest::Kind::Save) {
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->setFileMode(QFileDialog::AnyFile);
      dialog->selectFile(QString::fromStdString(request.suggestedName));
    } else {
      dialog->setAcceptMode(QFileDialog::AcceptOpen);
      dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Exactly one of the two answers arrives: accepting emits fileSelected before finished.
    auto settled = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&answer, settled](const QString& path) {
                       *settled = true;
                       answer.set_value(path.toStdString());
                     });
    // Runs for `finished` and again for `destroyed`, which can come after the caller has returned;
    // the shared flag then keeps it away from the promise, which is gone.
    const auto cancelled = [&answer, settled] {
      if (!*settled) answer.set_value(std::nullopt);
      *settled = true;
    };
    QObject::connect(dialog, &QDialog::finished, dialog, cancelled);
    // Closed with its window as the program ends: the waiting call must not wait forever.
    QObject::connect(dialog, &QObject::destroyed, cancelled);
    // Returns at once, unlike `exec()`, so no nested event loop is started.
    dialog->open();
  });
  return answered.get();
}

}  // namespace windowshell
