#pragma once

#include "zvgui_global.h"

#include <QDialog>
#include <QFrame>
#include <QVariant>

class AdvancedLineEdit;
class AdvancedTextEdit;
class FlowLayout;
class HtmlHighLighter;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class ScriptHighlighter;

// Zoom and search tools for an AdvancedTextEdit, in a flowing row. In the
// compact (GOST) mode the search comes first and the zoom tools are hidden.
class ZVGUI_EXPORT ScriptEditButtonsFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ScriptEditButtonsFrame(QWidget *parent = nullptr, AdvancedTextEdit *textEdit = nullptr);

    void setGostMode(bool on);
    void setComponentsIsVisible(bool visible);
    // The flow of the frame's controls and its first control: an editor
    // that embeds the frame places its own buttons in the same flow.
    FlowLayout *getLayout() const { return layout; }
    QToolButton *getZoomInButton() const { return zoomInButton; }
    QToolButton *getZoomOutButton() const { return zoomOutButton; }

private slots:
    void zoomIn();
    void zoomOut();
    void zoomOriginal();
    void searchLineEditTextChanged(QString text);
    void search();

private:
    FlowLayout *layout = nullptr;
    QToolButton *zoomInButton = nullptr;
    QToolButton *zoomOutButton = nullptr;
    QToolButton *zoomOriginalButton = nullptr;
    AdvancedLineEdit *searchLineEdit = nullptr;
    QToolButton *searchButton = nullptr;
    AdvancedTextEdit *textEdit = nullptr;
    bool gostMode = false;
    int initialFontPointSize = 10;
};

// A modal editor for a script or an HTML page with highlighting, search and
// zoom, a save button and, in the debug mode, buttons that run the script or
// run it under the debugger; in the HTML mode a button shows the page.
class ZVGUI_EXPORT ScriptEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScriptEditDialog(QWidget *parent = nullptr);

    void setScript(const QString &script);
    QString getScript() const;
    void setHtml(const QString &html);
    QString getHtml() const;
    void setHtmlMode();
    AdvancedTextEdit *getTextEdit() const { return textEdit; }

public slots:
    QVariant execScript();
    QVariant debugScript();
    void viewHtml();

private:
    QVariant executeScript(bool debug);

    QVBoxLayout *layout = nullptr;
    QFrame *topFrame = nullptr;
    QHBoxLayout *topFrameLayout = nullptr;
    QToolButton *saveButton = nullptr;
    QToolButton *execButton = nullptr;
    QToolButton *debugButton = nullptr;
    QToolButton *viewButton = nullptr;
    ScriptHighlighter *scriptHighlighter = nullptr;
    HtmlHighLighter *htmlHighLighter = nullptr;
    AdvancedTextEdit *textEdit = nullptr;
    ScriptEditButtonsFrame *buttonsFrame = nullptr;
};
