#include "htmleditdialog.h"

#include "guihelper.h"
#include "stylehelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (styleHelper)
        styleHelper->setObjectIcon(button, QLatin1String(icon));
    return button;
}

} // namespace

HtmlEditDialog::HtmlEditDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("HtmlEditDialog"));
    layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layout"));
    layout->setContentsMargins(0, 0, 0, 0);
    textBrowser = new QTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("htmlTextBrowser"));
    textBrowser->setOpenExternalLinks(true);
    topFrame = new QFrame(this);
    topFrame->setObjectName(QStringLiteral("topFrame"));
    topFrame->setFrameShape(QFrame::StyledPanel);
    topFrame->setFrameShadow(QFrame::Raised);
    topFrameLayout = new QHBoxLayout(topFrame);
    topFrameLayout->setObjectName(QStringLiteral("topFrameLayout"));
    topFrameLayout->setContentsMargins(0, 0, 0, 0);
    execButton = makeButton(topFrame, "execButton", QStringLiteral("Выполнить"), "menu/play");
    execButton->hide();
    closeButton = makeButton(topFrame, "closeButton", QStringLiteral("Закрыть"), "editor/close");
    topFrameLayout->addStretch();
    topFrameLayout->addWidget(closeButton);
    layout->addWidget(topFrame);
    layout->addWidget(textBrowser);
    if (guiHelper)
        guiHelper->initTopFrame(topFrame, topFrameLayout);
    resize(800, 600);

    connect(execButton, &QToolButton::clicked, this, &HtmlEditDialog::onExecButtonClicked);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::accept);
}

void HtmlEditDialog::setHtml(const QString &html, int fontSize)
{
    textBrowser->setHtml(html);
    if (fontSize > 0) {
        const QTextCursor saved = textBrowser->textCursor();
        textBrowser->selectAll();
        textBrowser->setFontPointSize(fontSize);
        textBrowser->setTextCursor(saved);
    }
}

QString HtmlEditDialog::getHtml() const
{
    return textBrowser->toHtml();
}

QString HtmlEditDialog::toPlainText() const
{
    return textBrowser->toPlainText();
}

void HtmlEditDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void HtmlEditDialog::setExecButtonVisible(bool visible)
{
    execButton->setVisible(visible);
}

void HtmlEditDialog::onExecButtonClicked()
{
    execButtonClicked = true;
    accept();
}
