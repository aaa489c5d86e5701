#pragma once

// The records of the GUI helper's widget registries.

#include "guihelper.h"

#include <QList>
#include <QPointer>
#include <QString>

class AdvancedLineEdit;
class CalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QValidator;
class QWidget;

namespace GuiHelperPrivate {
// The file-open failure's "Сохранить как…": asks for a name and copies the
// file there; a copy the system refuses is told in a box with its reason.
ZVGUI_EXPORT void saveCopyAs(const QString &fileName);
} // namespace GuiHelperPrivate

// The first record of the registry whose member holds that widget; none for
// no widget.
template <typename Record, typename Widget>
Record *findRecordBy(const QList<Record *> &records, Widget *Record::*member, const QObject *widget)
{
    if (!widget)
        return nullptr;
    for (Record *record : records)
        if (record->*member == widget)
            return record;
    return nullptr;
}

struct GuiHelper::ComboBoxRecord
{
    QComboBox *box = nullptr;
    QLabel *placeholder = nullptr;
};

// The widget is watched: a linked widget deleted before its box was reached
// through a dangling pointer at the next toggle.
struct GuiHelper::CheckBoxLinkRecord
{
    QCheckBox *box = nullptr;
    QPointer<QWidget> widget;
};

struct GuiHelper::LineEditRecord
{
    QWidget *container = nullptr;
    AdvancedLineEdit *edit = nullptr;
    AdvancedLineEdit *secondEdit = nullptr;
    QList<AdvancedLineEdit *> furtherEdits;
    QToolButton *showListButton = nullptr;
    QToolButton *selectButton = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *viewButton = nullptr;
    QToolButton *clearButton = nullptr;
};

struct GuiHelper::DateTimeRecord
{
    QWidget *container = nullptr;
    bool hasDate = false;
    bool hasTime = false;
    QValidator *validator = nullptr;
    QString format;
    int valueType = 0;
    QHBoxLayout *layout = nullptr;
    AdvancedLineEdit *edit = nullptr;
    QToolButton *selectButton = nullptr;
    QToolButton *clearButton = nullptr;
    CalendarWidget *calendar = nullptr;
};

struct GuiHelper::FrameRecord
{
    QFrame *frame = nullptr;
    QLabel *label = nullptr;
    QFrame *childFrame = nullptr;
};
