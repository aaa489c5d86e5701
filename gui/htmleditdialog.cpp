#include "htmleditdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

HtmlEditDialog::HtmlEditDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HtmlEditDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("htmlTextBrowser"));
    browser->setOpenExternalLinks(true);
    execButton = new QPushButton(QStringLiteral("Выполнить"), this);
    execButton->setObjectName(QStringLiteral("execButton"));
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(execButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addLayout(buttons);
    resize(640, 480);

    connect(execButton, &QPushButton::clicked, this, &HtmlEditDialog::execButton_clicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void HtmlEditDialog::setHtml(const QString &html, int fontSize)
{
    browser->setHtml(html);
    if (fontSize > 0) {
        QTextCursor cursor(browser->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setFontPointSize(fontSize);
        cursor.mergeCharFormat(format);
    }
}

QString HtmlEditDialog::toHtml() const
{
    return browser->toHtml();
}

QString HtmlEditDialog::toPlainText() const
{
    return browser->toPlainText();
}

void HtmlEditDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void HtmlEditDialog::setExecButtonVisible(bool visible)
{
    execButton->setVisible(visible);
}

void HtmlEditDialog::execButton_clicked()
{
    execButtonClicked = true;
    accept();
}
