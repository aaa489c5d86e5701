#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>
#include <QString>

#include "advancedlineedit.h"
#include <QFrame>
class QHBoxLayout;
#include <QToolButton>

// The widgets and the behaviour shared by the two meta-query field editors
// (the "query" editor and the "querycondition" editor): a one-line entry
// with the query text and two small buttons, "Выбрать", which opens the
// meta-query constructor (the form component "QueryConstructDialog") with
// the entry's text, and "Очистить". The editors own one each and differ
// only in names and button texts.
class MetaQueryEntry
{
public:
    struct Names {
        const char *entryObjectName;
        bool buttonTexts; // the buttons carry their captions besides the tool tips
        // The text is a condition (the where part of a query): the
        // constructor checks and accepts it as one.
        bool conditionOnly = false;
    };

    // Builds the widgets under parent for the editor's field and registers
    // the entry with the changes checker, when there is one. The buttons'
    // clicked() signals are the editor's to connect.
    MetaQueryEntry(FieldEdit *edit, const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent,
                   const Names &names);
    // Removes the entry from the changes checker and deletes the widgets.
    void destroy(ChangesChecker *changesChecker);

    QFrame *container() const { return containerFrame.data(); }
    AdvancedLineEdit *entry() const { return lineEdit.data(); }
    QToolButton *chooseButton() const { return choose.data(); }
    QToolButton *clearButton() const { return clear.data(); }
    QList<QWidget *> widgets() const;

    void connectTextChanged(QObject *receiver, const QMap<QString, QString> &parentSignals);
    void load(const FieldInfo &field);
    FieldInfo read(FieldInfo field, bool alwaysValid) const;
    void setReadOnly(bool readOnly, bool necessary);
    void accept(const QString &queryText);
    void clearText();
    // Opens the constructor dialog for the entry's text; its accepted text
    // comes back through the receiver's acceptMetaQuerySlot(QString). The
    // dialog made, or none when the component cannot be made.
    ObjectWidget *openConstructor(QObject *receiver) const;

private:
    QPointer<QFrame> containerFrame;
    QHBoxLayout *row = nullptr;
    QPointer<AdvancedLineEdit> lineEdit;
    QPointer<QToolButton> choose;
    QPointer<QToolButton> clear;
    bool conditionOnly = false;
};

// The field editor both meta-query editors are: the editor around one
// MetaQueryEntry. It has no meta-object of its own (no Q_OBJECT) and
// declares no slots: each editor declares its slots itself and forwards
// them here, so that its meta-object stays a FieldEdit's with the editor's
// own slots after it, as scripts and the constructor dialog's connection see
// them.
class MetaQueryEntryFieldEdit : public FieldEdit
{
public:
    MetaQueryEntryFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent,
                            const MetaQueryEntry::Names &names);
    ~MetaQueryEntryFieldEdit() override;

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setReadOnly(bool _isReadOnly) override;

    AdvancedLineEdit *entry() const { return parts.entry(); }
    QToolButton *chooseButton() const { return parts.chooseButton(); }
    QToolButton *clearButton() const { return parts.clearButton(); }

protected:
    // The constructor's accepted text in the entry, reported as a change.
    void acceptQueryText(const QString &queryText);

    MetaQueryEntry parts;
};
