#pragma once

// Answers a file dialog as a user who types the whole path into its name
// field and presses its button: in one step, so that nothing of the
// dialog's own (its directory model still loading the proposed folder) runs
// in between and puts another name back.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTimer>

#include <functional>

namespace zvtest {

inline void answerFileDialog(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Runs the action on the next file dialog that comes up, polled from the
// event loop that the dialog's exec runs: however late it comes on a loaded
// machine (a single shot after a fixed time found no dialog there and left
// it open for ever).
inline void whenFileDialog(std::function<void(QFileDialog *)> action)
{
    auto *timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

} // namespace zvtest
