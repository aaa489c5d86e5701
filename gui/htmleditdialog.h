#pragma once

#include "zvgui_global.h"

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QTextBrowser;
class QToolButton;
class QVBoxLayout;

// Shows an HTML text in a read-only browser with a close button and an
// optional run button; the caller learns afterwards whether the run button
// closed it. The GUI helper's HTML message box is built on it.
class ZVGUI_EXPORT HtmlEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HtmlEditDialog(QWidget *parent = nullptr);

    // A font size above 0 is given to the whole text.
    void setHtml(const QString &html, int fontSize = 0);
    QString getHtml() const;
    QString toPlainText() const;
    void setTitle(const QString &title);
    void setExecButtonVisible(bool visible);
    bool isExecButtonClicked() const { return execButtonClicked; }

private slots:
    void onExecButtonClicked();

private:
    QVBoxLayout *layout = nullptr;
    QTextBrowser *textBrowser = nullptr;
    QFrame *topFrame = nullptr;
    QHBoxLayout *topFrameLayout = nullptr;
    QToolButton *execButton = nullptr;
    QToolButton *closeButton = nullptr;
    bool execButtonClicked = false;
};
