#pragma once

#include "fieldeditplugin.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

// The editor of link fields named "СПК_…": a value of one of several
// classifiers, the id of a record of "ПозицииКлассификаторов". The field's
// classifiers (representation aliases, the part of the view text between
// the first and the second ";", split at ",") are offered in a menu behind
// a choose button, read from "КаталогКлассификаторов" (groups skipped; with
// several aliases only classifiers kept in "ПозицииКлассификаторов"). For
// the current classifier an inner editor from the registry edits the link
// to the classifier's representation table; value, view and validity are
// the inner editor's. Without a usable classifier the editor says
// "Отсутствуют назначенные классификаторы".
class ClassValueFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    ClassValueFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~ClassValueFieldEdit() override;

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;

    // The classifiers a view text names.
    static QStringList classifiersOfView(const QString &view);
    // The catalogue condition for a list of aliases (each as a quoted
    // literal); empty for an empty list.
    static QString catalogueCondition(const QStringList &aliases);

    QToolButton *getChooseButton() const { return chooseButton.data(); }
    QLabel *getClassifierLabel() const { return classifierLabel.data(); }
    QLabel *getMessageLabel() const { return messageLabel.data(); }
    QMenu *getMenu() const { return menu.data(); }
    QList<QAction *> getActions() const { return actions; }
    QStringList getClassifiers() const { return classifiers; }
    QString getCurrentClassifier() const { return currentClassifier; }
    FieldEdit *getInnerFieldEdit() const { return innerEdit.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setEditValue();
    void classifierSelectButtonClicked();
    void classifierSelectActionTriggered(bool checked);
    void fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void setClassifierNames();
    void setCurrentClassifierByView(QString _currentClassifierView);
    void setCurrentClassifier(QString _currentClassifier);
    void setClassifiers(QStringList _classifiers);

private:
    void chooseAction(QAction *chosen);

    QPointer<QFrame> container;
    QHBoxLayout *layout = nullptr;
    QPointer<QToolButton> chooseButton;
    QPointer<QLabel> classifierLabel;
    QPointer<QLabel> messageLabel;
    QPointer<QMenu> menu;
    QList<QAction *> actions;
    QStringList classifiers;
    QString currentClassifier;
    QPointer<FieldEdit> innerEdit;
    QPointer<ChangesChecker> ownChecker;
};

class ClassValueFieldEditCreator : public FieldEditPluginCreator<ClassValueFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ClassValueFieldEditCreator" FILE "classvaluefieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return zvfieldeditplugin::compositeKey(QStringLiteral("link"), ".СПК_*"); }
};
