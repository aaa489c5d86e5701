#pragma once

// Drives modal dialogs from tests: the action runs once the next modal
// widget is up (polled from the event loop that the dialog's exec runs).

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zvtest {

inline void whenModal(std::function<void(QWidget *)> action, QWidget *notThis = nullptr)
{
    auto *timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, notThis]() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == notThis)
            return;
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

inline QPushButton *findButton(QWidget *w, const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box)
        return nullptr;
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

inline void clickWhenModal(const QString &text)
{
    whenModal([text](QWidget *w) {
        if (QPushButton *b = findButton(w, text))
            b->click();
        else
            w->close();
    });
}

} // namespace zvtest
