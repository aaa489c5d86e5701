#pragma once

#include "zvmetagui_global.h"

#include "fieldedits/fieldedit.h"

#include <QPointer>

class AdvancedTextEdit;
class ObjectWidget;
class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ScriptEditButtonsFrame;

// Formatted text stored as HTML ("html", "formatted_text"). A value whose
// text is only blanks is no value.
class ZVMETAGUI_EXPORT FieldHtmlEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldHtmlEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldHtmlEdit() override;

    AdvancedTextEdit *getTextEdit() const { return textEdit.data(); }
    QString getHyperlinkTemplate() const { return hyperlinkTemplate; }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;
    void setGostMode(bool _isGostMode) override;
    void setAdjustHeightToContent(bool needAdjust) override;
    void setHyperlinkTemplate(QString templateClass, QString templateName);

private slots:
    void adjustHeightToContent();
    void setChanges(bool isHaveChanges);

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    QPointer<QFrame> frame;
    QVBoxLayout *layout = nullptr;
    QPointer<AdvancedTextEdit> textEdit;
    QString hyperlinkTemplate;
};

// The text of a script ("script"): shown on demand, edited in place or in
// the script editor procedure, opened in the program of its file type and
// read back, cleared, run and debugged (the last two in the debug mode).
class ZVMETAGUI_EXPORT FieldScriptEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldScriptEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldScriptEdit() override;

    AdvancedTextEdit *getTextEdit() const { return textEdit.data(); }
    QToolButton *getViewButton() const { return viewButton.data(); }
    QToolButton *getLoadButton() const { return loadButton.data(); }
    // The buttons by object name ("viewButton", "editButton", "openButton",
    // "loadButton", "clearButton", "runButton", "debugButton") and the
    // console's caption ("consoleLabel") live in the editor's widget.
    QString getFilePath() const { return filePath; }
    int getMode() const { return mode; }
    // The extension of the file the text is opened in: "qtscript", or the
    // one named in the view format "Пользовательский#<extension>" when it
    // is letters and digits only.
    QString fileExtension() const;
    QVariant executeScript(bool debug);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setGostMode(bool _isGostMode) override;
    bool isBigEditor() const override;
    void setTabStopWidth(int width);
    void insertValue(QVariant value) override;
    void setExecFormat(QString _execFormat) override;
    QString getExecFormat() const override;

private slots:
    void viewTextButtonSlot();
    void editButtonSlot();
    void openButtonSlot();
    void loadButtonSlot();
    void clearButtonSlot();

public slots:
    QVariant execScript();
    QVariant debugScript();

public:
    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    void showViewButtonState(const QString &text) const;

    QPointer<QFrame> frame;
    QPointer<AdvancedTextEdit> textEdit;
    QPointer<ScriptEditButtonsFrame> buttonsFrame;
    QPointer<QToolButton> viewButton;
    QPointer<QToolButton> editButton;
    QPointer<QToolButton> openButton;
    QPointer<QToolButton> loadButton;
    QPointer<QToolButton> clearButton;
    QPointer<QToolButton> runButton;
    QPointer<QToolButton> debugButton;
    QPointer<QLabel> consoleLabel;
    QPointer<QLabel> separatorLabel;
    int mode = 0;
    QString filePath;
    QString execFormat;
};

// A value edited by a QML component of the platform's templates
// ("qmledit"). The component's form object answers "getData()",
// "setData(QVariant)" and the signal "dataChanged(bool)"; without one the
// editor has no widget and keeps the value it was given.
class ZVMETAGUI_EXPORT FieldQmlEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldQmlEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldQmlEdit() override;

    QString getQmlComponentPath(const QString &name) const;
    ObjectWidget *getObjectWidget() const { return objectWidget.data(); }
    // The component name of the field's settings, or an empty text when it
    // is missing or names a path outside the templates.
    static QString qmlComponentName(const FieldInfo &field);

public slots:
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void setReadOnly(bool _isReadOnly) override;

public:
    QWidget *widget() const override;

private:
    QPointer<ObjectWidget> objectWidget;
};
