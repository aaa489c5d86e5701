/*
 * Shows a field's HTML in a TinyMCE page inside a web-engine view and keeps the two in step over a
 * QWebChannel. The constructor loads the page, waits for it and runs bootstrapScript, which
 * connects the page to this object's signals and then asks for the text and the link list. Content
 * goes to the page with textChanged and comes back through setText and the result of pullScript.
 * Scripts that address the editor must follow the load, and handlers running during a wait may
 * destroy the view or this object.
 */
#include "richhtmlfieldedit.h"

#include "basewebview.h"
#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QFrame>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineView>

using zvwebfieldedit::WaitEnd;

namespace {

// The connects come before the refresh calls because refreshText and refreshLinkList answer by
// signal, not by return value. setChanges(false) comes last so that filling the page does not
// count as an edit. The name "fieldEdit" has to match the one given to registerObject.
const char bootstrapScript[] =
    "var webChannel = new QWebChannel(qt.webChannelTransport, function(channel){"
    "    window.fieldEdit = channel.objects.fieldEdit;"
    "    window.fieldEdit.textChanged.connect(function(text) {"
    "        tinyMCE.activeEditor.setContent(text);"
    "    });"
    "    window.fieldEdit.linkListChanged.connect(function(text) {"
    "        tinyMCE.activeEditor.settings.link_list = text;"
    "        tinyMCE.activeEditor.link_list = text;"
    "    });"
    "    /* set content*/"
    "    window.fieldEdit.refreshText();"
    "    window.fieldEdit.refreshLinkList();"
    "    window.fieldEdit.setChanges(false);"
    "});";

// As in the script editor: the text comes back as the result too, and a
// page that has not yet shown the field's HTML gives nothing back.
const char pullScript[] =
    "(function(){ if (!window.fieldEditShown || !window.fieldEdit || !tinyMCE.activeEditor) return null;"
    " var t = tinyMCE.activeEditor.getContent(); window.fieldEdit.setText(t); return t; })()";

// A link script is named by its bare file name: a name that could reach
// outside qtscripts/templates is refused.
bool isPlainScriptName(const QString &name)
{
    // The pattern wants at least one character and no slash or backslash: "links.js" passes, while
    // "", "../links.js" and "a\b.js" do not. "." and ".." hold no separator, so they are compared
    // separately.
    static const QRegularExpression plain(QStringLiteral("^[^/\\\\]+$"));
    return plain.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

RichHtmlFieldEdit::RichHtmlFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent)
    : PageFieldEdit(fieldInfo, changesChecker, parent, "RichHtmlFieldEdit")
{
    setObjectName(QStringLiteral("RichHtmlFieldEdit"));
    frame = new QFrame(parent);
    frame->setMinimumHeight(500);
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(frame);

    // Read before the page is loaded, because bootstrapScript already asks for the link list. With
    // {"СкриптПолученияСсылок": "links.js"} getLinkList runs "/templates/links.js"; without the
    // key linkScript stays empty and the list is empty.
    const QString settings = fieldInfo.properties.value(QStringLiteral("ve")).toString();
    if (!settings.trimmed().isEmpty() && systemUtils) {
        const QVariantMap map = systemUtils->variantMapFromJson(settings);
        const QString key = QStringLiteral("СкриптПолученияСсылок");
        if (map.contains(key))
            linkScript = map.value(key).toString();
    }

    zvwebfieldedit::prepareDefaultProfile();

    webPage = new BaseWebPage();
    BaseWebPage::addChannelScript(webPage);
    scripts.setPage(webPage);
    webView->setPage(webPage);
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    channel = new QWebChannel(webView->page());
    // Registered before the load starts, so the object is in the channel when the page's script
    // looks it up.
    channel->registerObject(QStringLiteral("fieldEdit"), this);
    webPage->setWebChannel(channel);

    const QString pagePath = (systemUtils ? systemUtils->getDataDir(0) : QString())
                             + QStringLiteral("/templates/htmleditor4/htmleditor_engine.html");
    webView->load(QUrl::fromLocalFile(pagePath));

    scripts.setLoadEnd(zvwebfieldedit::waitForLoad(webView));
    // The view may be gone once the wait returns, and the steps below need it.
    if (!webView)
        return;
    scripts.run(QString::fromUtf8(bootstrapScript));

    layout->addWidget(webView);
    changesFlag = false;
    // Must follow the bootstrap, since it also runs a script in the loaded editor.
    setReadOnly(!FieldEdit::getEditable());
}

RichHtmlFieldEdit::~RichHtmlFieldEdit()
{
    releasePage();
}

void RichHtmlFieldEdit::applyMode()
{
    scripts.run(FieldEdit::getReadOnly() ? QStringLiteral("tinymce.activeEditor.setMode('readonly')")
                                       : QStringLiteral("tinymce.activeEditor.setMode('design')"));
}

// The base state is set first because applyMode reads it back through getReadOnly.
void RichHtmlFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    applyMode();
}

bool RichHtmlFieldEdit::isBigEditor() const
{
    return true;
}

// Called by the page with its own content, so textChanged is not emitted here: that would set the
// same content in the page again.
void RichHtmlFieldEdit::setText(QString text)
{
    storeText(text);
}

QString RichHtmlFieldEdit::getText()
{
    return storedText();
}

void RichHtmlFieldEdit::refreshText()
{
    emit textChanged(getText());
}

void RichHtmlFieldEdit::setChanges(bool _isHaveChanges)
{
    takePageChanges(_isHaveChanges);
}

QVariantList RichHtmlFieldEdit::getLinkList()
{
    if (linkScript.isEmpty() || !scriptHelper)
        return QVariantList();
    if (!isPlainScriptName(linkScript)) {
        ZV_LOG(Log::ErrorMessages) << "RichHtmlFieldEdit::link script name refused:" << linkScript;
        return QVariantList();
    }
    const QVariant result = scriptHelper->executeScriptFromFile(QStringLiteral("/templates/%1").arg(linkScript),
                                                                QStringLiteral("getLinkList"));
    // A list, or a value convertible to one such as a QStringList, is passed on; anything else
    // becomes an empty list, so the page still gets a list.
    return result.type() == QVariant::List || result.canConvert<QVariantList>() ? result.toList() : QVariantList();
}

void RichHtmlFieldEdit::refreshLinkList()
{
    emit linkListChanged(getLinkList());
}

QWidget *RichHtmlFieldEdit::widget() const
{
    return PageFieldEdit::widget();
}

QList<QWidget *> RichHtmlFieldEdit::widgets() const
{
    return PageFieldEdit::widgets();
}

void RichHtmlFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    emit textChanged(fieldInfo.currentValue.toString());
    // The mode script is waited for; a handler in the wait may delete the
    // editor.
    const QPointer<RichHtmlFieldEdit> self(this);
    applyMode();
    if (!self)
        return;
    // Cleared after the wait, so that loading a value does not leave the field marked as changed.
    changesFlag = false;
}

FieldInfo RichHtmlFieldEdit::getField() const
{
    return fieldWithPageText(pullScript);
}

void RichHtmlFieldEdit::prepare()
{
    PageFieldEdit::prepare();
}
