#include "fieldedits/fieldcodeedits.h"

#include "fieldedits/fieldtextedit.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "widgets/texteditor.h"

#include "advancedtextedit.h"
#include "changeschecker.h"
#include "documenttext.h"
#include "flowlayout.h"
#include "guihelper.h"
#include "highlighters.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectproperty.h"
#include "scripteditor.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void setProperties(QWidget *widget, bool isReadOnly, bool isNecessary)
{
    if (widget && guiHelper)
        guiHelper->setWidgetProperties(widget, isReadOnly, isNecessary, true);
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::ArrowCursor);
    if (styleHelper && !icon.isEmpty())
        styleHelper->setObjectIcon(button, icon);
    return button;
}

QVariantMap jsonSettings(const FieldInfo &field)
{
    return QJsonDocument::fromJson(field.properties.value(QStringLiteral("ve")).toString().toUtf8())
        .object()
        .toVariantMap();
}

} // namespace

// ---- FieldHtmlEdit ---------------------------------------------------------------------------------

FieldHtmlEdit::FieldHtmlEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldHtmlEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fieldHtmlEdit"));
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    textEdit = new AdvancedTextEdit(frame, changesChecker.data());
    textEdit->setAcceptRichText(true);
    // The formatting toolbar takes the edit below itself into the frame.
    TextEditor::initTextEditor(textEdit, true, frame, layout);
    if (TextEditor *toolbar = TextEditor::getTextEditor(textEdit))
        connect(toolbar, &TextEditor::setChanges, this, &FieldHtmlEdit::setChanges);
    if (isSpellCheckField(fieldInfo)) {
        const int interval =
            objectHelper ? objectHelper
                               ->getOptionValue(QStringLiteral("ИнтервалОжиданияИзмененияПоляПользователем"),
                                                QVariant())
                               .toInt()
                         : 0;
        textEdit->setSpellCheckEnable(true, interval > 0 ? interval : 2);
    }
    if (changesChecker)
        changesChecker->addTextEdit(textEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    setReadOnly(!getEditable());
}

FieldHtmlEdit::~FieldHtmlEdit()
{
    TextEditor::freeTextEditor(textEdit.data());
    if (changesChecker && textEdit)
        changesChecker->removeObject(textEdit);
    delete frame.data();
}

QWidget *FieldHtmlEdit::widget() const
{
    return frame.data();
}

QWidget *FieldHtmlEdit::focusWidget() const
{
    return textEdit.data();
}

QList<QWidget *> FieldHtmlEdit::widgets() const
{
    return {frame.data(), textEdit.data()};
}

void FieldHtmlEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!textEdit)
        return;
    const QString text = fieldInfo.currentValue.toString();
    if (text.isEmpty() && textEdit->toPlainText().isEmpty())
        return;
    // The same HTML keeps the cursor.
    if (textEdit->toHtml() == text)
        return;
    textEdit->setHtml(text);
}

FieldInfo FieldHtmlEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString plain = textEdit ? textEdit->toPlainText().trimmed() : QString();
    field.currentValue = plain.isEmpty() ? QVariant(QString()) : QVariant(textEdit->toHtml());
    field.currentView = plain;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldHtmlEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (textEdit)
        textEdit->setReadOnly(readOnly);
    if (TextEditor *toolbar = TextEditor::getTextEditor(textEdit.data()))
        toolbar->setReadOnly(readOnly);
    setProperties(textEdit, readOnly, fieldInfo.necessaryField);
}

bool FieldHtmlEdit::isBigEditor() const
{
    return true;
}

void FieldHtmlEdit::setGostMode(bool _isGostMode)
{
    FieldEdit::setGostMode(_isGostMode);
    if (TextEditor *toolbar = TextEditor::getTextEditor(textEdit.data()))
        toolbar->setGostMode(_isGostMode);
}

void FieldHtmlEdit::setAdjustHeightToContent(bool needAdjust)
{
    FieldEdit::setAdjustHeightToContent(needAdjust);
    if (!textEdit)
        return;
    if (needAdjust)
        connect(textEdit, SIGNAL(textChanged()), this, SLOT(adjustHeightToContent()), Qt::UniqueConnection);
    else
        disconnect(textEdit, SIGNAL(textChanged()), this, SLOT(adjustHeightToContent()));
}

void FieldHtmlEdit::setHyperlinkTemplate(QString templateClass, QString templateName)
{
    hyperlinkTemplate = templateClass + QLatin1Char('.') + templateName;
    if (TextEditor *toolbar = TextEditor::getTextEditor(textEdit.data()))
        toolbar->setHyperlinkTemplate(templateClass, templateName);
}

void FieldHtmlEdit::adjustHeightToContent()
{
    if (textEdit)
        textEdit->setMinimumHeight(int(textEdit->document()->size().height()));
}

void FieldHtmlEdit::setChanges(bool isHaveChanges)
{
    setChanged(isHaveChanges);
}

// ---- FieldScriptEdit -------------------------------------------------------------------------------

FieldScriptEdit::FieldScriptEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldScriptEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fieldScriptEdit"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    textEdit = new AdvancedTextEdit(frame, changesChecker.data());
    textEdit->setObjectName(QStringLiteral("scriptTextEdit"));
    textEdit->setAcceptRichText(false);
    textEdit->setMinimumHeight(300);
    textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new ScriptHighlighter(textEdit->document());

    // One flow of controls above the text: the console's caption, the
    // editor's own buttons, the frame's zoom and search, then run and debug.
    buttonsFrame = new ScriptEditButtonsFrame(frame, textEdit);
    buttonsFrame->setMinimumHeight(50);
    buttonsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewButton = toolButton(buttonsFrame, QStringLiteral("viewButton"), QStringLiteral("Отобразить"),
                            QStringLiteral("editor/script-view"));
    viewButton->setCheckable(true);
    viewButton->setChecked(false);
    viewButton->setMinimumWidth(100);
    editButton = toolButton(buttonsFrame, QStringLiteral("editButton"), QStringLiteral("Редактировать"),
                            QStringLiteral("editor/script-edit"));
    openButton = toolButton(buttonsFrame, QStringLiteral("openButton"), QStringLiteral("Открыть в редакторе"),
                            QStringLiteral("editor/script-open"));
    loadButton = toolButton(buttonsFrame, QStringLiteral("loadButton"), QStringLiteral("Загрузить"),
                            QStringLiteral("editor/script-load"));
    loadButton->setEnabled(false);
    clearButton = toolButton(buttonsFrame, QStringLiteral("clearButton"), QStringLiteral("Очистить"),
                             QStringLiteral("editor/loadscript_del"));
    consoleLabel = new QLabel(QStringLiteral("Консоль"), buttonsFrame);
    consoleLabel->setObjectName(QStringLiteral("consoleLabel"));
    consoleLabel->hide();
    separatorLabel = new QLabel(QString(), buttonsFrame);
    separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
    separatorLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (styleHelper)
        styleHelper->setStyleSheet(separatorLabel, QStringLiteral("separatorLabel"));
    separatorLabel->hide();
    runButton = toolButton(buttonsFrame, QStringLiteral("runButton"), QStringLiteral("Запустить скрипт"),
                           QStringLiteral("editor/exec_script"));
    debugButton = toolButton(buttonsFrame, QStringLiteral("debugButton"), QStringLiteral("Отладить"),
                             QStringLiteral("editor/debug_script"));
    FlowLayout *flow = buttonsFrame->getLayout();
    int place = flow->indexOf(buttonsFrame->getZoomInButton());
    if (place < 0)
        place = 0;
    for (QWidget *own : std::initializer_list<QWidget *>{consoleLabel, separatorLabel, viewButton, editButton,
                                                         openButton, loadButton, clearButton})
        flow->insertWidget(place++, own);
    flow->addWidget(runButton);
    flow->addWidget(debugButton);
    const bool debugMode = systemUtils && systemUtils->isDebugMode();
    runButton->setVisible(debugMode);
    debugButton->setVisible(debugMode);
    layout->addWidget(buttonsFrame);
    layout->addWidget(textEdit);

    connect(viewButton, SIGNAL(clicked()), this, SLOT(viewTextButtonSlot()));
    connect(editButton, SIGNAL(clicked()), this, SLOT(editButtonSlot()));
    connect(openButton, SIGNAL(clicked()), this, SLOT(openButtonSlot()));
    connect(loadButton, SIGNAL(clicked()), this, SLOT(loadButtonSlot()));
    connect(clearButton, SIGNAL(clicked()), this, SLOT(clearButtonSlot()));
    connect(runButton, SIGNAL(clicked(bool)), this, SLOT(execScript()));
    connect(debugButton, SIGNAL(clicked(bool)), this, SLOT(debugScript()));

    const QString settings = fieldInfo.properties.value(QStringLiteral("ve")).toString();
    if (settings.contains(QStringLiteral("РежимРедактора"))) {
        // The editor mode: the text always shown, run and debug offered.
        mode = 1;
        viewButton->setChecked(true);
        viewButton->hide();
        editButton->hide();
        runButton->show();
        debugButton->show();
    } else if (settings.contains(QStringLiteral("РежимКонсоли"))) {
        // The console: a caption, the text and a small clear button.
        mode = 2;
        consoleLabel->show();
        separatorLabel->show();
        viewButton->setChecked(true);
        for (QToolButton *button : {viewButton.data(), editButton.data(), openButton.data(), loadButton.data(),
                                    runButton.data(), debugButton.data()})
            button->hide();
        clearButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (QToolButton *zoomIn = buttonsFrame->getZoomInButton()) {
            clearButton->setMinimumSize(zoomIn->minimumSize());
            clearButton->setMaximumSize(zoomIn->maximumSize());
        }
        textEdit->setMinimumHeight(0);
        frame->setMinimumSize(100, 100);
    }
    if (settings.contains(QStringLiteral("ОтображатьПриОткрытии")))
        viewButton->setChecked(true);
    if (settings.contains(QStringLiteral("СкрытьКнопкуОтобразить")))
        viewButton->hide();
    const int pointSize = jsonSettings(fieldInfo).value(QStringLiteral("РазмерШрифта")).toInt();
    if (pointSize > 0) {
        QFont font = textEdit->font();
        font.setPointSize(pointSize);
        textEdit->setFont(font);
    }
    viewTextButtonSlot();
    if (changesChecker)
        changesChecker->addTextEdit(textEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    setReadOnly(!getEditable());
}

FieldScriptEdit::~FieldScriptEdit()
{
    if (changesChecker && textEdit)
        changesChecker->removeObject(textEdit);
    delete frame.data();
}

QWidget *FieldScriptEdit::widget() const
{
    return frame.data();
}

QWidget *FieldScriptEdit::focusWidget() const
{
    return textEdit.data();
}

QList<QWidget *> FieldScriptEdit::widgets() const
{
    // The tab chain runs on through the zoom buttons of the buttons frame.
    return {frame.data(),      textEdit.data(),   viewButton.data(),
            editButton.data(), openButton.data(), loadButton.data(),
            buttonsFrame ? buttonsFrame->getZoomInButton() : nullptr,
            buttonsFrame ? buttonsFrame->getZoomOutButton() : nullptr};
}

void FieldScriptEdit::viewTextButtonSlot()
{
    if (!viewButton || !frame)
        return;
    const bool shown = viewButton->isChecked();
    if (buttonsFrame)
        buttonsFrame->setComponentsIsVisible(shown);
    if (textEdit)
        textEdit->setVisible(shown || readOnly);
    if (mode != 2)
        frame->setMinimumSize(shown ? QSize(500, 350) : QSize(300, 50));
    emit widgetsChanged();
}

void FieldScriptEdit::showViewButtonState(const QString &text) const
{
    if (!viewButton)
        return;
    const bool empty = text.isEmpty();
    viewButton->setText(empty ? QStringLiteral("Создать") : QStringLiteral("Отобразить"));
    if (styleHelper)
        styleHelper->setObjectIcon(viewButton,
                                   empty ? QStringLiteral("editor/script-add") : QStringLiteral("editor/script-view"));
}

FieldInfo FieldScriptEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    QString text = textEdit ? DocumentText::of(textEdit->document()) : QString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    showViewButtonState(text);
    field.currentValue = text;
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldScriptEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    const QString text = fieldInfo.currentValue.toString();
    showViewButtonState(text);
    if (textEdit && !(text.isEmpty() && textEdit->toPlainText().isEmpty()))
        textEdit->setPlainText(text);
}

void FieldScriptEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (textEdit) {
        textEdit->setReadOnly(readOnly);
        setProperties(textEdit, readOnly, fieldInfo.necessaryField);
        textEdit->setVisible(readOnly || (viewButton && viewButton->isChecked()));
    }
    if (buttonsFrame)
        buttonsFrame->setVisible(!readOnly);
}

void FieldScriptEdit::setGostMode(bool _isGostMode)
{
    FieldEdit::setGostMode(_isGostMode);
    if (gostMode && buttonsFrame)
        buttonsFrame->setGostMode(true);
}

bool FieldScriptEdit::isBigEditor() const
{
    return true;
}

void FieldScriptEdit::setTabStopWidth(int width)
{
    if (textEdit)
        textEdit->setTabStopDistance(width);
}

void FieldScriptEdit::insertValue(QVariant value)
{
    if (textEdit)
        textEdit->insertPlainText(value.toString());
}

void FieldScriptEdit::setExecFormat(QString _execFormat)
{
    execFormat = _execFormat;
}

QString FieldScriptEdit::getExecFormat() const
{
    return execFormat;
}

void FieldScriptEdit::editButtonSlot()
{
    if (!objectGuiHelper || !textEdit)
        return;
    ObjectPropertyList properties = objectGuiHelper->getSimpleSyntaxProperties(QStringLiteral("scriptEditor"));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dialogMode"), QStringLiteral("edit"))));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true)));
    properties.append(
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("fileText"), DocumentText::of(textEdit->document()))));
    auto *connector = new IntermediateRefreshMethodConnector(this);
    QPointer<AdvancedTextEdit> target = textEdit;
    connect(connector, &IntermediateRefreshMethodConnector::onRefreshMethodActivated, this,
            [target](const QVariant &data) {
                if (target)
                    target->setPlainText(data.toMap().value(QStringLiteral("fileText")).toString());
            });
    connect(connector, &IntermediateRefreshMethodConnector::finishWork, connector, &QObject::deleteLater);
    objectGuiHelper->showScriptEditor(properties, connector);
}

QString FieldScriptEdit::fileExtension() const
{
    const QStringList parts =
        fieldInfo.properties.value(QStringLiteral("vf")).toString().split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (parts.size() == 2 && parts.at(0) == QStringLiteral("Пользовательский")) {
        const QString extension = parts.at(1).trimmed();
        // Only a plain extension: a path in it would place the file outside
        // the temporary directory.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
        if (plain.match(extension).hasMatch())
            return extension;
        if (!extension.isEmpty())
            ZV_LOG(Log::ObjectsErrors) << "FieldScriptEdit::File extension refused" << extension;
    }
    return QStringLiteral("qtscript");
}

void FieldScriptEdit::openButtonSlot()
{
    if (!systemUtils || !textEdit)
        return;
    filePath = systemUtils->generateTmpPath(QStringLiteral("script@.") + fileExtension(), true);
    if (!systemUtils->writeTextToFile(filePath, DocumentText::of(textEdit->document()), true))
        return;
    systemUtils->viewFile(filePath);
    if (loadButton)
        loadButton->setEnabled(true);
}

void FieldScriptEdit::loadButtonSlot()
{
    if (filePath.isEmpty() || !systemUtils || !textEdit)
        return;
    // A file that is gone or cannot be read (the outside editor saved
    // elsewhere and removed it, the temporary directory was cleaned) is no
    // empty script: the text stays and the user is told. Read as an empty
    // text, it replaced the script and was saved so.
    QFile file(filePath);
    QByteArray data;
    if (QFileInfo(filePath).isFile() && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ZV_LOG(Log::ObjectsErrors) << "FieldScriptEdit::File not read" << filePath << file.errorString();
        systemUtils->showErrorMessage(QStringLiteral("Файл скрипта не прочитан"), filePath, file.errorString(),
                                      QString(), 0, 3);
        return;
    }
    textEdit->setPlainText(QString::fromUtf8(data));
}

void FieldScriptEdit::clearButtonSlot()
{
    if (textEdit)
        textEdit->clear();
}

QVariant FieldScriptEdit::execScript()
{
    return executeScript(false);
}

QVariant FieldScriptEdit::debugScript()
{
    return executeScript(true);
}

QVariant FieldScriptEdit::executeScript(bool debug)
{
    if (!scriptHelper || !textEdit)
        return QVariant();
    const bool onExec = scriptHelper->getEnableScriptDebuggerOnExec();
    const bool onErrors = scriptHelper->getEnableScriptDebuggerOnErrors();
    QVariantMap properties;
    properties.insert(QStringLiteral("rootObjectWidget"), QVariant::fromValue<QObject *>(rootWidget.data()));
    scriptHelper->enableScriptDebuggerOnExec(debug);
    scriptHelper->enableScriptDebuggerOnErrors(true);
    QString text = DocumentText::of(textEdit->document());
    if (!execFormat.isEmpty() && execFormat.contains(QLatin1String("@scriptText@"))) {
        QString wrapped = execFormat;
        wrapped.replace(QLatin1String("@scriptText@"), text);
        text = wrapped;
    }
    const QVariant result = scriptHelper->executeScript(QString(), text, QVariantMap(), properties, QVariantMap());
    scriptHelper->enableScriptDebuggerOnExec(onExec);
    scriptHelper->enableScriptDebuggerOnErrors(onErrors);
    return result;
}

// ---- FieldQmlEdit ----------------------------------------------------------------------------------

QString FieldQmlEdit::qmlComponentName(const FieldInfo &field)
{
    const QString name = jsonSettings(field).value(QStringLiteral("КомпонентQml")).toString();
    // A name, not a path: the component is read from the templates only.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String(".."))) {
        if (!name.isEmpty())
            ZV_LOG(Log::ObjectsErrors) << "FieldQmlEdit::Component name refused" << name;
        return QString();
    }
    return name;
}

FieldQmlEdit::FieldQmlEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldQmlEdit"));
    // The scene is given the component's name: it looks the name up in the
    // "qml" folders of the templates (and the database's templates) itself
    // and refuses a whole path as unsafe, so handed the path of
    // getQmlComponentPath it never loaded the component. Without a usable
    // name it is given none and loads nothing.
    const QString name = qmlComponentName(fieldInfo);
    // The QML widget plug-in registers its class as "quickSceneWidget";
    // the exact name is tried first.
    for (const QString &objectClass : {QStringLiteral("QuickSceneWidget"), QStringLiteral("quickSceneWidget")}) {
        // Only a class that has a creator: asking for another shows the
        // user an error about the template.
        if (!ObjectBaseCreator::getObjectCreator(objectClass))
            continue;
        const QString body =
            QStringLiteral("<widget class=\"%1\" name=\"ФреймРедактораQml\"><property name=\"qmlPath\"><string>%2"
                           "</string></property></widget>")
                .arg(objectClass, name.toHtmlEscaped());
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n")
                             + body + QStringLiteral("\n</gui>");
        ObjectBaseTemplate *objectTemplate = ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
        if (!objectTemplate)
            continue;
        objectWidget =
            ObjectWidgetCreator::createObjectWidget(objectTemplate, ObjectPropertyList(), nullptr, nullptr, true);
        if (!objectWidget) {
            ObjectBaseTemplate::deleteTree(objectTemplate);
            continue;
        }
        break;
    }
    if (objectWidget) {
        connect(objectWidget, SIGNAL(dataChanged(bool)), this, SLOT(setChanged(bool)));
        // The scene's widget is the editor's own, a child of the owner's
        // widget as every editor's is, before the scene loads and shows it:
        // without a parent it opened as a window of its own until the
        // owner's layout took it. The scene then shows itself.
        if (QWidget *sceneWidget = objectWidget->getWidget()) {
            if (parent)
                sceneWidget->setParent(parent);
            objectWidget->refreshWidget();
            objectWidget->showWidget();
        }
    } else {
        ZV_LOG(Log::ObjectsErrors) << "FieldQmlEdit::No QML widget for" << fieldInfo.fieldMetaAlias;
    }
    if (!getEditable())
        setReadOnly(true);
}

FieldQmlEdit::~FieldQmlEdit()
{
    if (objectWidget && objectGuiHelper)
        objectGuiHelper->deleteObject(objectWidget.data());
    else
        delete objectWidget.data();
}

QString FieldQmlEdit::getQmlComponentPath(const QString &name) const
{
    const QString templates = systemUtils ? systemUtils->getTemplatesDir(0) : QString();
    return templates + QStringLiteral("/qml/") + name + QStringLiteral(".qml");
}

QWidget *FieldQmlEdit::widget() const
{
    return objectWidget ? objectWidget->getWidget() : nullptr;
}

namespace {

bool hasMethod(const QObject *object, const char *signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

// The value passes through the object's "getData()" and "setData(QVariant)";
// an object without them (the QML scene of the widget plug-in) is given and
// asked its value "qmlData", which its scene's setValue and getValue keep.
void FieldQmlEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!objectWidget)
        return;
    if (hasMethod(objectWidget.data(), "setData(QVariant)"))
        QMetaObject::invokeMethod(objectWidget.data(), "setData", Q_ARG(QVariant, _fieldInfo.currentValue));
    else
        objectWidget->setValue(QStringLiteral("qmlData"), QString(), _fieldInfo.currentValue);
}

FieldInfo FieldQmlEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    if (objectWidget) {
        QVariant data;
        if (hasMethod(objectWidget.data(), "getData()")) {
            if (!QMetaObject::invokeMethod(objectWidget.data(), "getData", Q_RETURN_ARG(QVariant, data)))
                data = QVariant();
        } else {
            data = objectWidget->getValue(QStringLiteral("qmlData"), QString());
        }
        // No answer at all (no component loaded, none that keeps a value)
        // leaves the value the field was given: read as empty, it was
        // saved over the stored one.
        if (data.isValid()) {
            field.currentValue = data;
            field.currentView = data.toString();
        }
    }
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldQmlEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (objectWidget)
        objectWidget->setReadOnly(readOnly);
}
