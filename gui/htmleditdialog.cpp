/*
 * Shows HTML in a text browser under a bar with a close and a run button. The click handler
 * scrolls within the page or passes the address to zvgui::openClickedLink, and pictures are read
 * through BoundedImage. Both buttons accept the dialog, so its result does not tell them apart;
 * isExecButtonClicked does.
 */
#include "htmleditdialog.h"

#include "boundedimage.h"
#include "guihelper.h"
#include "guistyle_p.h"
#include "stylehelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The page's pictures are read within BoundedImage's bounds; other
// resources as a text browser reads them.
class BoundedTextBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextBrowser::loadResource(type, name);
        // A page given through setHtml has no source address, so the document's base URL is what
        // relative picture names are resolved against.
        QUrl base = source();
        if (!base.isValid())
            base = document()->baseUrl();
        const QImage image = BoundedImage::richTextImage(name, base);
        // Stored in the document, so that the picture can be taken from there instead of being
        // read again.
        document()->addResource(type, name, image);
        return image;
    }
};

} // namespace

HtmlEditDialog::HtmlEditDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("HtmlEditDialog"));
    layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layout"));
    layout->setContentsMargins(0, 0, 0, 0);
    textBrowser = new BoundedTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("htmlTextBrowser"));
    // Links go through the one policy of the library's link cells: a page
    // shown here may come from a script or from data, and a click must not
    // start a program or load a local file into the box.
    textBrowser->setOpenLinks(false);
    textBrowser->setOpenExternalLinks(false);
    connect(textBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // An address that is only a fragment, such as "#part", scrolls the shown page;
        // "page.html#part" has a path and goes to the link policy.
        if (url.scheme().isEmpty() && url.path().isEmpty() && !url.fragment().isEmpty())
            textBrowser->scrollToAnchor(url.fragment());
        else
            zvgui::openClickedLink(url, url.toString());
    });
    topFrame = zvgui::makeTopFrame(this, topFrameLayout);
    topFrameLayout->setContentsMargins(0, 0, 0, 0);
    execButton = zvgui::makeToolButton(topFrame, "execButton", "Выполнить", nullptr, "menu/play",
                                       Qt::ToolButtonTextBesideIcon);
    // Stays hidden until the caller asks for it with setExecButtonVisible.
    execButton->hide();
    closeButton = zvgui::makeToolButton(topFrame, "closeButton", "Закрыть", nullptr, "editor/close",
                                        Qt::ToolButtonTextBesideIcon);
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

// The size is laid over the finished document, so headings and body text alike end up at it; 0 or
// less keeps the sizes of the HTML. The cursor is put back because selectAll would leave the whole
// page selected.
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

// Returns the document as Qt writes it out, not the string given to setHtml; a font size applied
// there is included.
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

// The flag is set before accept, so that code reacting to the closing already reads it.
void HtmlEditDialog::onExecButtonClicked()
{
    execButtonClicked = true;
    accept();
}
