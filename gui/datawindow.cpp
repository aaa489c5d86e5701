/*
 * Wraps a central frame in a main window and turns its mouse, key, resize and close events into
 * signals. A close first asks through closed(bool *), whose listeners must answer before the emit
 * returns; the plain closed() and closeCompleted() follow only if the bool is still true.
 */
#include "datawindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>

DataWindow::DataWindow(QWidget *parent) : QMainWindow(parent)
{
    centralFrame = new QFrame(this);
    centralFrame->setObjectName(QStringLiteral("centralFrame"));
    setCentralWidget(centralFrame);
    setWindowTitle(QStringLiteral("Загрузка данных..."));
}

void DataWindow::showAndRaise()
{
    if (!isVisible())
        show();
    // Replacing the state restores a minimized window but keeps a maximized one maximized.
    setWindowState(isMaximized() ? Qt::WindowMaximized : Qt::WindowActive);
    activateWindowAndRaise();
}

void DataWindow::activateWindowAndRaise()
{
    activateWindow();
    raise();
}

void DataWindow::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}

void DataWindow::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), int(event->modifiers()));
}

void DataWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    emit resized();
}

void DataWindow::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    emit closed(&canClose);
    if (canClose) {
        emit closed();
        emit closeCompleted();
        event->accept();
    } else {
        emit closeIgnored();
        event->ignore();
    }
}
