#pragma once

#include "zvmetagui_global.h"

#include <QLabel>
#include <QPointer>
#include <QString>

class FieldEdit;
class HierarchicalTreeWidget;
class QToolButton;
class QTreeWidgetItem;

// The caption cell of a property row of the properties editor: a
// word-wrapped label whose height follows its text, with an optional help
// button and an optional small marker icon at its right edge.
class ZVMETAGUI_EXPORT PropertyLabel : public QLabel
{
    Q_OBJECT

public:
    PropertyLabel(HierarchicalTreeWidget *_tree, QTreeWidgetItem *_row, const QString &text);
    ~PropertyLabel() override;

    void createHelpButton(const QString &_helpKey, FieldEdit *_linkedFieldEdit, const QString &_helpQuery);
    void createIcon(const QString &imageName);
    void setIconVisible(bool visible);
    void resizeToContents();

    QToolButton *getHelpButton() const { return helpButton; }
    QLabel *getIcon() const { return icon; }
    // The help text of a key: for the format keys the page of the interface
    // component type, for the option and feature keys their page; empty when
    // the key has none.
    static QString helpPage(const QString &helpKey, const QString &typeName);
    // What the help button shows now (empty: nothing is shown).
    QString currentHelpText();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void helpButtonClicked();

private:
    QPointer<HierarchicalTreeWidget> tree;
    QTreeWidgetItem *row = nullptr;
    QToolButton *helpButton = nullptr;
    QLabel *icon = nullptr;
    QString helpKey;
    QPointer<FieldEdit> linkedFieldEdit;
    QString helpQuery;
};
