#pragma once

#include "zvgui_global.h"

#include <QDialog>

class QTextBrowser;
class QPushButton;

// The dialog that shows an HTML text, with an optional execute button that
// closes it and is remembered as the answer.
class ZVGUI_EXPORT HtmlEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HtmlEditDialog(QWidget *parent = nullptr);

    // A font size above 0 is applied to the whole text.
    void setHtml(const QString &html, int fontSize = 0);
    QString toHtml() const;
    QString toPlainText() const;
    void setTitle(const QString &title);
    void setExecButtonVisible(bool visible);
    bool isExecButtonClicked() const { return execButtonClicked; }

private slots:
    void execButton_clicked();

private:
    QTextBrowser *browser = nullptr;
    QPushButton *execButton = nullptr;
    QPushButton *closeButton = nullptr;
    bool execButtonClicked = false;
};
