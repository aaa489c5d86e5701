#pragma once

#include "fieldedits/fieldedit.h"

#include "objectproperty.h"

#include <QPointer>

#include "advancedlineedit.h"

#include <QListWidget>
#include <QTimer>

// A link field ("link"): the id of a record of a dictionary, shown as that
// record's view. The user types part of a view into the line edit; a second
// after the last key, on request or when the focus leaves, the text is
// looked up among the dictionary's records (as a bound LIKE pattern, never
// as query text) and the single match is taken or a pop-up list offers the
// matches. Buttons beside the line edit list all records, choose in the
// dictionary's form, add, open the chosen record and clear the value.
//
// The choice lives on the line edit as dynamic properties, so the buttons of
// every dictionary line edit are served by one shared editor
// (getFieldEditForSlots) that reads the line edit that sent the signal.
class ZVMETAGUI_EXPORT FieldDictTextEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldDictTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldDictTextEdit() override;

    using FieldEdit::getValue;
    using FieldEdit::setValue;

    static FieldDictTextEdit *getFieldEditForSlots();
    // The data unit of the table a link field leads to: the field's own,
    // else the table's found by its id, else by its alias; empty if none.
    static QString linkedDataUnit(const FieldInfo &field);
    static void setIdToLineEdit(AdvancedLineEdit *lineEdit, quint64 id, bool setFocus);
    static void setUseMetaBaseUtilsForLineEdit(AdvancedLineEdit *lineEdit);

    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    bool hasSelectRight() const { return selectRight; }
    bool hasViewRight() const { return viewRight; }
    QTimer *getTypingTimer() const { return typingTimer.data(); }
    // The pop-up list of the last search that showed one (null once closed).
    QListWidget *getPopupList() const { return popupList.data(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void valueSelected();
    void valueSelected(QVariantMap selectedParams);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool getEditable() const override;
    QVariant getValue(QString name, QString param = QString()) override;
    void setValue(QVariant value) override;
    void setValue(QString name, QString param, QVariant value) override;
    void setFont(QVariantMap fontMap) override;
    void lineEdit_editButton_clicked();
    void lineEdit_addButton_clicked();
    void lineEdit_viewButton_clicked();
    void lineEdit_clearButton_clicked();
    void lineEdit_showListButton_clicked();
    bool lineEditList(AdvancedLineEdit *lineEdit, QString text = QString(), bool doNotShowList = false);
    void onItemSelection(QListWidgetItem *listWidgetItem);
    void updateLineEditAfterAdd(ObjectPropertyList properties);
    void fieldLineEditTextEdited(QString text);
    void fieldLineEditTextChanged(QString text);
    void lineEditTimeoutEdited();
    void moveCursorToBegin();
    void moveCursorToEnd();

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void addProperty(QString name, QVariant value) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    // A name that no record has stops the form's save: kept, the field
    // would hold the record before it and what was typed would be dropped.
    QString saveRefusal() const override;
    void prepare() override;
    void setRootWidget(ObjectWidget *_rootWidget) override;
    void setFocusIn(int reason) override;
    void setFocusOut(int reason) override;

    // Fills the "#field#" and "#widget.field#" placeholders of selection
    // filters from the form's other fields (as quoted literals).
    static void fillFiltersWithFieldValues(QList<FieldInfo> &filters, ObjectWidget *rootWidget);

private:
    AdvancedLineEdit *senderLineEdit() const;
    ObjectHelper::ObjectInfo linkedObjectOf(AdvancedLineEdit *lineEdit) const;
    void showPopupList(AdvancedLineEdit *lineEdit, const QList<QPair<quint64, QString>> &items, int total,
                       const QString &text);
    void closePopupList(QListWidget *list);
    // The line edit marked for a text that names no record (with the hint
    // why), or cleared of that mark.
    void markUnmatched(bool unmatched);

    QPointer<QWidget> container;
    QPointer<AdvancedLineEdit> lineEdit;
    bool selectRight = true;
    bool viewRight = true;
    QPointer<QTimer> typingTimer;
    QPointer<AdvancedLineEdit> editedLineEdit;
    bool lineEditEdited = false;
    // The text left in the field names no record: it is no value, and the
    // view of the record held before is the field's view.
    bool unmatchedText = false;
    QString heldView;
    QPointer<QListWidget> popupList;
};

// The record view marked for the pop-up list: whitespace simplified, HTML
// escaped, and every occurrence of the search text (any letter case) in bold.
ZVMETAGUI_EXPORT QString markSearchText(const QString &view, const QString &text);
