#pragma once

#include "fieldeditplugin.h"
#include "webpagescript.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <QFrame>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

// The editor of "scripteditor" fields, the fields that hold script text.
// The text is edited in the code-editor page of the platform storage
// ("templates/scripteditor/scripteditor_WE.html") shown in a web-engine
// view; the editor is the page's channel object "fieldEdit". The editor
// pushes the field's text to the page with textChanged, pulls it back when
// the field is read, forwards read-only state, theme, search and the
// definition files of completion hints and types as short page scripts, and
// takes the page's word on unsaved changes (setChanges). The button
// "Редактировать" above the page opens the text in the script editor
// window (the procedure "ScriptEditor"); the text saved there comes back
// into the field as a change.
//
// Every waited page script and the wait for the page load end on the page's
// answer, on the end of its render process, or after a time limit
// (webpagescript.h), so a dead or hanging page cannot freeze the form; the
// editor then works on with the value it holds.
class CodeEditorFieldEdit : public zvwebfieldedit::PageFieldEdit
{
    Q_OBJECT

public:
    CodeEditorFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent);
    ~CodeEditorFieldEdit() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QWebEnginePage *page() const { return webPage.data(); }
    QString styleName() const { return editorStyleName; }
    QToolButton *getEditButton() const { return editButton.data(); }

signals:
    void textChanged(QString text);

public slots:
    QVariantMap getHintsFromJson(QString path);
    QVariantList getTypesFromJson(QString path);
    void addTypesFromFile(QString path);
    void addHintsFromFile(QString path);
    void setFieldInfo(FieldInfo _fieldInfo) override;
    void setThemeEditor(QString theme);
    void setReadOnly(bool _isReadOnly) override;
    void setFindProperty(QString text);
    void setFocus(Qt::FocusReason reason) override;
    void setFocus();
    void setText(QString text);
    QString getText();
    void refreshText();
    void search(QVariant param) override;
    void setHaveChanged(bool _haveChanges) override;
    void setChanges(bool _isHaveChanges);

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;

private slots:
    void editButtonSlot();

private:
    void watchFocusProxy();
    // The text the script editor window saved: shown in the page and
    // reported as a change of the field.
    void takeEditedText(const QString &text);

    QPointer<QToolButton> editButton;

    QString editorStyleName;
};

class CodeEditorFieldEditCreator : public FieldEditPluginCreator<CodeEditorFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.CodeEditorFieldEditCreator" FILE "codeeditorfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("scripteditor"); }
    QStringList getEditTypes() const override { return {QStringLiteral("scripteditor")}; }
};
