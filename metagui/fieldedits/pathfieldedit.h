#pragma once

#include "fieldedits/fieldedit.h"

#include <QPointer>

#include "advancedlineedit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

// The path of a file or a directory ("pathedit"): a line edit with buttons
// to choose the path in a dialog, to clear it and to search for it.
//
// Settings: "ve" = kind;AUTO;start dirs;search description;wait text;
// error title;not-found message (kind "К"/"C" for a directory), "vf" =
// #filter#caption#SAVE (the file dialog).
class ZVMETAGUI_EXPORT PathFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    PathFieldEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~PathFieldEdit() override;

    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }
    QToolButton *getSelectButton() const { return selectButton.data(); }
    QToolButton *getClearButton() const { return clearButton.data(); }
    QToolButton *getAutomaticButton() const { return automaticButton.data(); }

signals:
    void dataChangedBySelectionButton(QVariant pathEditProperty);
    void clearDataByClearButton(QVariant pathEditProperty);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void automaticFindPathButtonSlot();

private slots:
    void selectPathButtonSlot();
    void clearPathButtonSlot();

public:
    void setFieldInfo(FieldInfo _fieldInfo) override;
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    void updateAutomaticButton();
    void updateButtons();

    QPointer<QFrame> mainFrame;
    QPointer<QHBoxLayout> mainLayout;
    QPointer<AdvancedLineEdit> lineEdit;
    QPointer<QToolButton> selectButton;
    QPointer<QToolButton> clearButton;
    QPointer<QToolButton> automaticButton;
};
