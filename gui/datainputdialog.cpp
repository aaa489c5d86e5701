/*
 * A base for editing dialogs that ties a changes checker to a save button and to the question
 * asked about unsaved changes. The checker's changed(bool) signal reaches the virtual slot
 * changed(), which enables or disables the button given to setParams(). execAcceptDialog() reads
 * the checker's flag, asks the user and calls the virtual save() where needed. Closing is decided
 * by the listeners of closed(), which share one bool. The virtual methods here are plain defaults
 * for subclasses to replace.
 */
#include "datainputdialog.h"

#include "changeschecker.h"
#include "datahelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

DataInputDialog::DataInputDialog(const QString &purpose, bool modal, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      purpose(purpose), modal(modal)
{
    if (modal)
        setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Загрузка данных..."));
    checker = new ChangesChecker();
    connect(checker, SIGNAL(changed(bool)), this, SLOT(changed(bool)));
}

// The changes checker has no Qt parent; the dialog that made it ends it.
DataInputDialog::~DataInputDialog()
{
    delete checker;
}

// Meant to be called once per button: each call builds another menu and connects clicked again.
// Call it before setId(), which passes the id on to the button known at that time.
void DataInputDialog::setParams(QToolButton *_saveButton)
{
    titleSuffix = dataHelper ? dataHelper->fillDataTitle(purpose, false, false) : QString();
    saveButton = _saveButton;
    if (!saveButton)
        return;
    auto *menu = new QMenu(saveButton);
    QAction *action = menu->addAction(QStringLiteral("Сохранить и закрыть"));
    if (styleHelper) {
        styleHelper->setObjectIcon(action, QStringLiteral("menu/save"));
        styleHelper->setStyleSheet(menu, QStringLiteral("topFrame"));
    }
    connect(action, &QAction::triggered, this, &DataInputDialog::saveAndCloseButton_clicked);
    // A click on the button itself saves, while its arrow opens the menu with the save-and-close
    // action.
    saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    saveButton->setMenu(menu);
    connect(saveButton, &QToolButton::clicked, this, &DataInputDialog::saveButton_clicked);
}

void DataInputDialog::setId(DBSerial id)
{
    setProperty("dialog_id", QVariant::fromValue<quint64>(id));
    if (saveButton)
        saveButton->setProperty("dialog_id", QVariant::fromValue<quint64>(id));
}

DataInputDialog::execAcceptDialogReturnState DataInputDialog::execAcceptDialog(bool withCancel)
{
    if (!checker->haveChanged())
        return NothingOrSaved;
    // With the title "X" the question ends in " в <b>X</b>?"; with no title it is just "Сохранить
    // изменения?".
    const QString suffix = titleSuffix.isEmpty() ? QString() : QStringLiteral(" в <b>%1</b>").arg(titleSuffix);
    QStringList buttons{QStringLiteral("Да#default"), QStringLiteral("Нет#escape")};
    if (withCancel)
        buttons << QStringLiteral("Отмена#escape");
    // The new object is not kept here: the call below relies on the constructor to set
    // systemUtils.
    if (!systemUtils)
        new SystemUtils();
    const int answer = systemUtils->showQuestionMessage(
        QStringLiteral("Сохранить изменения%1?").arg(suffix),
        QStringLiteral("При выборе варианта \"Нет\" внесённые изменения не будут сохранены."), QString(), QString(),
        buttons, 0, 4);
    // The answer is the index in buttons: 0 is yes, 1 is no, and anything else counts as a cancel.
    // A save() that returns false also gives Cancelled.
    switch (answer) {
    case 0:
        if (saveButton && saveButton->isVisible() && !save())
            return Cancelled;
        return NothingOrSaved;
    case 1:
        if (withCancel)
            checker->setChanged(false);
        return ChangesDiscarded;
    default:
        return Cancelled;
    }
}

bool DataInputDialog::checkAndSave()
{
    return execAcceptDialog(false) != ChangesDiscarded;
}

void DataInputDialog::refreshAndRaise()
{
    refresh();
    // Sets the whole window state anew, which drops the minimized flag: a minimized dialog comes
    // back, and a maximized one stays maximized.
    setWindowState(isMaximized() ? Qt::WindowMaximized : Qt::WindowActive);
    activateWindowAndRaise();
}

void DataInputDialog::showAndRaise()
{
    if (!isVisible())
        show();
    setWindowState(isMaximized() ? Qt::WindowMaximized : Qt::WindowActive);
    activateWindowAndRaise();
}

void DataInputDialog::activateWindowAndRaise()
{
    activateWindow();
    raise();
}

bool DataInputDialog::check(DBSerial, DBSerial)
{
    return false;
}

void DataInputDialog::refresh()
{
}

void DataInputDialog::updateCaptions()
{
}

bool DataInputDialog::save()
{
    return true;
}

void DataInputDialog::saveButton_clicked()
{
}

void DataInputDialog::saveAndCloseButton_clicked()
{
    checker->setChanged(false);
    saveButton_clicked();
    // Goes through closeEvent(), so listeners can still refuse the close.
    close();
}

void DataInputDialog::changed(bool haveChanges)
{
    if (saveButton)
        saveButton->setEnabled(haveChanges);
}

void DataInputDialog::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}

// The event is not passed to QDialog, so Escape and Enter don't get their usual dialog handling;
// listeners of keyPressed() must act on them.
void DataInputDialog::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), int(event->modifiers()));
}

void DataInputDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Emitted from the event loop, after the current resize handling has finished; if the dialog
    // is destroyed first, nothing is emitted.
    QTimer::singleShot(0, this, &DataInputDialog::resized);
}

void DataInputDialog::closeEvent(QCloseEvent *event)
{
    // With no listener the dialog closes. Listeners write through a pointer to this local
    // variable, so they must be connected directly, not queued; with several, the last value
    // written counts.
    bool canClose = true;
    emit closed(&canClose);
    if (canClose) {
        emit closeCompleted();
        event->accept();
    } else {
        emit closeIgnored();
        event->ignore();
    }
}
