#include "codeeditorfieldedit.h"
#include "webview/basewebview.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "log.h"
#include "objectproperty.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

using zvwebfieldedit::WaitEnd;

namespace {

const char bootstrapScript[] =
    "new QWebChannel(qt.webChannelTransport, function(channel){"
    "    window.fieldEdit = channel.objects.fieldEdit;"
    "    window.fieldEdit.textChanged.connect(function(text) {"
    "       editor.setValue(text,-1); "
    "    });"
    "    window.fieldEdit.refreshText();"
    "    window.fieldEdit.setChanges(false);"
    " });";

// The pull script hands the text back through the channel as the page
// contract has it, and also as its own result: the result reaches the
// waiting editor for certain, the channel message may come later. A page
// that has not yet shown the field's text (window.fieldEditShown, set by
// the page when a textChanged text is in its editor) gives nothing back:
// its empty editor must not wipe the value out.
const char pullScript[] =
    "(function(){ if (!window.fieldEditShown || !window.fieldEdit) return null;"
    " var t = editor.getValue(); window.fieldEdit.setText(t); return t; })()";

QVariantMap editorSettings(const FieldInfo &info)
{
    const QString settings = info.properties.value(QStringLiteral("ve")).toString();
    if (settings.trimmed().isEmpty() || !systemUtils)
        return QVariantMap();
    return systemUtils->variantMapFromJson(settings);
}

// A definition file the page may have read: a JSON file inside one of the
// data storages (the page is platform content, but its requests are not
// allowed to read anything else of the user's files). Relative paths are
// those of the page's directory.
QString definitionFilePath(const QString &path)
{
    if (path.isEmpty() || !systemUtils)
        return QString();
    const QString pageDir = systemUtils->getDataDir(0) + QStringLiteral("/templates/scripteditor");
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir(pageDir).absoluteFilePath(path);
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    for (int storage = 0; storage < 2; ++storage) {
        const QString root = QFileInfo(systemUtils->getDataDir(storage)).canonicalFilePath();
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return canonical;
    }
    ZV_LOG(Log::ErrorMessages) << "CodeEditorFieldEdit::definition file outside the data storages refused:" << path;
    return QString();
}

QJsonDocument definitionFile(const QString &path)
{
    const QString file = definitionFilePath(path);
    if (file.isEmpty())
        return QJsonDocument();
    return QJsonDocument::fromJson(systemUtils->readTextFromFile(file, QStringLiteral("UTF-8")).toUtf8());
}

} // namespace

CodeEditorFieldEdit::CodeEditorFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent)
    : PageFieldEdit(fieldInfo, changesChecker, parent, "CodeEditorFieldEdit")
{
    setObjectName(QStringLiteral("CodeEditorFieldEdit"));
    frame = new QFrame(parent);
    frame->setMinimumHeight(300);
    frame->setMinimumWidth(400);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The button row above the page: the script editor window.
    auto *buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    editButton = new QToolButton(frame);
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setText(QStringLiteral("Редактировать"));
    editButton->setToolTip(QStringLiteral("Редактировать в окне редактора скриптов"));
    editButton->setAccessibleName(QStringLiteral("Редактировать"));
    editButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editButton->setAutoRaise(true);
    editButton->setCursor(Qt::ArrowCursor);
    if (styleHelper)
        editButton->setIcon(styleHelper->getIcon(QStringLiteral("menu/edit_edit")));
    connect(editButton, &QToolButton::clicked, this, &CodeEditorFieldEdit::editButtonSlot);
    buttonRow->addWidget(editButton);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(frame);
    webView->installEventFilter(this);

    zvwebfieldedit::prepareDefaultProfile();

    webPage = new QWebEnginePage();
    BaseWebPage::addChannelScript(webPage);
    scripts.setPage(webPage);
    webView->setPage(webPage);
    channel = new QWebChannel(webPage);
    webPage->setWebChannel(channel);
    channel->registerObject(QStringLiteral("fieldEdit"), this);

    const QString pagePath = (systemUtils ? systemUtils->getDataDir(0) : QString())
                             + QStringLiteral("/templates/scripteditor/scripteditor_WE.html");
    webView->load(QUrl::fromLocalFile(pagePath));

    const QVariantMap settings = editorSettings(fieldInfo);
    editorStyleName = settings.value(QStringLiteral("styleName")).toString();
    if (editorStyleName.isEmpty())
        editorStyleName = QStringLiteral("chrome");

    scripts.setLoadEnd(zvwebfieldedit::waitForLoad(webView));
    if (!webView)
        return;
    scripts.run(QString::fromLatin1(bootstrapScript));
    watchFocusProxy();

    webView->show();
    layout->addWidget(webView);
    changesFlag = false;

    setThemeEditor(editorStyleName);
    setReadOnly(!FieldEdit::getEditable());
    if (webView)
        webView->setFocus(Qt::TabFocusReason);
}

CodeEditorFieldEdit::~CodeEditorFieldEdit()
{
    releasePage();
}

void CodeEditorFieldEdit::watchFocusProxy()
{
    // Keys go to the engine's render widget, the view's focus proxy, not to
    // the view itself.
    if (webView && webView->focusProxy())
        webView->focusProxy()->installEventFilter(this);
}

bool CodeEditorFieldEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (webView && (watched == webView || watched == webView->focusProxy())) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        if (watched == webView && event->type() == QEvent::ChildAdded)
            watchFocusProxy();
    }
    return FieldEdit::eventFilter(watched, event);
}

QVariantMap CodeEditorFieldEdit::getHintsFromJson(QString path)
{
    const QJsonDocument document = definitionFile(path);
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

QVariantList CodeEditorFieldEdit::getTypesFromJson(QString path)
{
    const QJsonDocument document = definitionFile(path);
    return document.isArray() ? document.array().toVariantList() : QVariantList();
}

void CodeEditorFieldEdit::addTypesFromFile(QString path)
{
    scripts.run(zvwebfieldedit::scriptWithText(QStringLiteral("addTypes('%1');"), path));
}

void CodeEditorFieldEdit::addHintsFromFile(QString path)
{
    scripts.run(zvwebfieldedit::scriptWithText(QStringLiteral("addDefs('%1');"), path));
}

void CodeEditorFieldEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    const QVariantMap settings = editorSettings(_fieldInfo);
    if (settings.isEmpty())
        return;
    const auto texts = [](const QVariant &value) {
        // A list, or a text standing for a list of one.
        return value.type() == QVariant::String ? QStringList{value.toString()} : value.toStringList();
    };
    // Each script is waited for; a handler in a wait may delete the editor.
    const QPointer<CodeEditorFieldEdit> self(this);
    if (settings.contains(QStringLiteral("hintFilePaths")))
        for (const QString &path : texts(settings.value(QStringLiteral("hintFilePaths")))) {
            addHintsFromFile(path);
            if (!self)
                return;
        }
    if (settings.contains(QStringLiteral("typesFilePaths")))
        for (const QString &path : texts(settings.value(QStringLiteral("typesFilePaths")))) {
            addTypesFromFile(path);
            if (!self)
                return;
        }
    if (settings.contains(QStringLiteral("styleName"))) {
        const QStringList names = texts(settings.value(QStringLiteral("styleName")));
        if (!names.isEmpty() && !names.first().isEmpty())
            setThemeEditor(names.first());
    }
}

void CodeEditorFieldEdit::setThemeEditor(QString theme)
{
    scripts.run(zvwebfieldedit::scriptWithText(QStringLiteral("editor.setTheme('ace/theme/%1');"), theme));
}

void CodeEditorFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (editButton)
        editButton->setVisible(!_isReadOnly);
    scripts.run(_isReadOnly ? QStringLiteral("editor.setReadOnly(true)") : QStringLiteral("editor.setReadOnly(false)"));
}

void CodeEditorFieldEdit::setFindProperty(QString text)
{
    Q_UNUSED(text)
    scripts.run(QStringLiteral("addDefs('./defs/vorn.json');"));
}

void CodeEditorFieldEdit::setFocus(Qt::FocusReason reason)
{
    if (webView)
        webView->setFocus(reason);
}

void CodeEditorFieldEdit::setFocus()
{
    setFocus(Qt::TabFocusReason);
}

void CodeEditorFieldEdit::setText(QString text)
{
    storeText(text);
}

QString CodeEditorFieldEdit::getText()
{
    return storedText();
}

void CodeEditorFieldEdit::refreshText()
{
    emit textChanged(getText());
}

void CodeEditorFieldEdit::search(QVariant param)
{
    const QString text = param.toString();
    if (text.isEmpty())
        return;
    scripts.run(zvwebfieldedit::scriptWithText(QStringLiteral("letSearch('%1');"), text));
}

void CodeEditorFieldEdit::setHaveChanged(bool _haveChanges)
{
    changesFlag = _haveChanges;
}

void CodeEditorFieldEdit::setChanges(bool _isHaveChanges)
{
    takePageChanges(_isHaveChanges);
}

void CodeEditorFieldEdit::editButtonSlot()
{
    if (!objectGuiHelper || readOnly)
        return;
    // The text is pulled from the page first: a handler run in that wait
    // may delete the editor, and then no window is asked for.
    QPointer<CodeEditorFieldEdit> self(this);
    const QString text = getField().currentValue.toString();
    if (!self)
        return;
    ObjectPropertyList properties = objectGuiHelper->getSimpleSyntaxProperties(QStringLiteral("scriptEditor"));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dialogMode"), QStringLiteral("edit"))));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("fileText"), text)));
    // The connector lives until the window ends its work; an answer after
    // the editor is gone reaches nobody.
    auto *connector = new IntermediateRefreshMethodConnector(this);
    connect(connector, &IntermediateRefreshMethodConnector::onRefreshMethodActivated, this,
            [self](const QVariant &data) {
                if (self)
                    self->takeEditedText(data.toMap().value(QStringLiteral("fileText")).toString());
            });
    connect(connector, &IntermediateRefreshMethodConnector::finishWork, connector, &QObject::deleteLater);
    objectGuiHelper->showScriptEditor(properties, connector);
}

void CodeEditorFieldEdit::takeEditedText(const QString &text)
{
    if (readOnly || text == storedText())
        return;
    storeText(text);
    emit textChanged(text);
    // The page shows a field text as no edit of its own: the change is the
    // editor's to report.
    changesFlag = true;
    FieldEdit::setChanged(true);
}

QWidget *CodeEditorFieldEdit::widget() const
{
    return PageFieldEdit::widget();
}

QWidget *CodeEditorFieldEdit::focusWidget() const
{
    return webView.data();
}

QList<QWidget *> CodeEditorFieldEdit::widgets() const
{
    QList<QWidget *> list = PageFieldEdit::widgets();
    if (editButton)
        list.append(editButton.data());
    return list;
}

void CodeEditorFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    emit textChanged(fieldInfo.currentValue.toString());
    changesFlag = false;
}

FieldInfo CodeEditorFieldEdit::getField() const
{
    return fieldWithPageText(pullScript);
}

void CodeEditorFieldEdit::prepare()
{
    PageFieldEdit::prepare();
}
