#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>
#include <QStringList>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Entries of a list editor: the field's "vs" list, replaced by the parts of
// the edit format "ve" split at ";" when that gives at least one entry.
// `editFormatHead` keeps only the part of "ve" before the first "|".
ZVMETAGUI_EXPORT QStringList listEditEntries(const FieldInfo &field, bool editFormatHead);

// The view text of an option with a delete button. Pressing the button only
// reports the field's type text; the receiver decides what goes.
class ZVMETAGUI_EXPORT FieldOptionEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldOptionEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldOptionEdit() override;

    QLabel *captionLabel() const { return caption.data(); }
    QPushButton *deleteButton() const { return button.data(); }

signals:
    void optionDeleted(QVariant optionInfo);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void deleteOptionSlot();

public:
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

protected:
    FieldOptionEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent,
                    const char *objectName, const char *deleteSlot);
    // The delete slot is connected by the constructor when given.
    void connectDeleted(QObject *parent, const QMap<QString, QString> &parentSignals, const char *ownSignal);

    QPointer<QFrame> frame;
    QPointer<QLabel> caption;
    QPointer<QPushButton> button;
};

// The twin of the option editor for a saved query filter.
class ZVMETAGUI_EXPORT FieldFilterQueryEdit : public FieldOptionEdit
{
    Q_OBJECT

public:
    FieldFilterQueryEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

signals:
    void filterQueryDeleted(QVariant filterQueryInfo);

public slots:
    void deleteFilterQuerySlot();

public:
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
};

// A drop-down list of fixed entries ("value#text", "###heading", "evl").
class ZVMETAGUI_EXPORT FieldListEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldListEdit() override;

    QComboBox *comboBox() const { return combo.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setValues(QStringList values);

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    QPointer<QFrame> frame;
    QPointer<QComboBox> combo;
};

// An editable drop-down with completion and a clear button. Free text is a
// value unless the edit format restricts it to the list. The completion
// lists the entries that begin with the typed text; a click outside its
// list reaches the widget clicked.
class ZVMETAGUI_EXPORT FieldEditableListEdit : public FieldEdit
{
    Q_OBJECT

public:
    // Role of the flag that marks a heading entry.
    static constexpr int HeadingRole = Qt::UserRole + 100;

    FieldEditableListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldEditableListEdit() override;

    QComboBox *comboBox() const { return combo.data(); }
    QToolButton *clearToolButton() const { return clearButton.data(); }
    bool isListOnly() const { return listOnly; }
    QStringList entries() const { return values; }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setValues(QStringList _values);
    void setValuesEditable(bool _editable);

private slots:
    void clearButtonSlot();
    void lineEditTextChanged(QString text);

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QFrame> frame;
    QPointer<QComboBox> combo;
    QPointer<QFrame> buttonFrame;
    QPointer<QToolButton> clearButton;
    QStringList values;
    bool listOnly = false;
};
