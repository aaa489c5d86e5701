#pragma once

#include "fieldedits/fieldedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

// Hands the focus changes of a field editor's input widget to the editor
// (setFocusIn, setFocusOut), as the platform's forms and delegates do: the
// number editors read what was typed only while they know they have the
// focus, so an editor placed in a dialog of its own would otherwise keep its
// old value.
class FieldEditFocusRouter : public QObject
{
public:
    static void attach(FieldEdit *edit)
    {
        QWidget *input = edit ? edit->focusWidget() : nullptr;
        if (input)
            input->installEventFilter(new FieldEditFocusRouter(edit));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (edit && event->type() == QEvent::FocusIn)
            edit->setFocusIn(int(static_cast<QFocusEvent *>(event)->reason()));
        else if (edit && event->type() == QEvent::FocusOut)
            edit->setFocusOut(int(static_cast<QFocusEvent *>(event)->reason()));
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FieldEditFocusRouter(FieldEdit *fieldEdit) : QObject(fieldEdit), edit(fieldEdit) {}
    QPointer<FieldEdit> edit;
};
