// The field frame of generated forms: construction, template properties,
// refresh and placement, the connection to the component's data source,
// values by name, the caption icon, changes, focus and keys.
#include "fieldframes/basefieldframe.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldframes/fieldframe_p.h"
#include "objects/objectdatasource.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "log.h"
#include "objecthelper.h"
#include "objecttemplateproperties.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

using zvcontroller::codecText;

namespace {

// The constructor of this object runs when the library is loaded and hands over the function that
// makes the creator. It has to stay although nothing else here mentions its name.
const zvcontainers::CreatorPlace fieldFramePlace(false, 16, &zvcontainers::makeCreator<BaseFieldFrameCreator>);

// The context string is part of the lookup key for translations. Renaming it would detach the
// texts below from their entries, and they would appear untranslated.
QString translated(const char *text)
{
    return QCoreApplication::translate("BaseFieldFrame", text);
}

} // namespace

// ---- the designer form ---------------------------------------------------------------------------

void BaseFieldFrameForm::setupUi(QFrame *frame)
{
    // A name already given to the frame is kept.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("BaseFieldFrame"));
    frame->resize(484, 28);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mainLayout = new QVBoxLayout(frame);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // The nesting is frame, centralFrame, captionFrame, and the caption row holds the paste
    // button, the alias box and the label. The widgets are children of the frame directly or
    // through one another, so deleting the frame deletes them and leaves the ui pointers dangling.
    centralFrame = new QFrame(frame);
    centralFrame->setObjectName(QStringLiteral("centralFrame"));
    centralFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    centralFrame->setFrameShape(QFrame::StyledPanel);
    centralFrame->setFrameShadow(QFrame::Raised);
    centralFrameLayout = new QGridLayout(centralFrame);
    centralFrameLayout->setObjectName(QStringLiteral("centralFrameLayout"));
    centralFrameLayout->setContentsMargins(0, 0, 0, 0);
    captionFrame = new QFrame(centralFrame);
    captionFrame->setObjectName(QStringLiteral("captionFrame"));
    captionFrameLayout = new QHBoxLayout(captionFrame);
    captionFrameLayout->setObjectName(QStringLiteral("captionFrameLayout"));
    captionFrameLayout->setContentsMargins(0, 0, 0, 0);
    pasteButton = new QToolButton(captionFrame);
    pasteButton->setObjectName(QStringLiteral("pasteButton"));
    pasteButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pasteButton->setAutoRaise(true);
    captionFrameLayout->addWidget(pasteButton);
    fieldMetaAliasFrame = new QFrame(captionFrame);
    fieldMetaAliasFrame->setObjectName(QStringLiteral("fieldMetaAliasFrame"));
    fieldMetaAliasFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fieldMetaAliasFrame->setFrameShape(QFrame::StyledPanel);
    fieldMetaAliasFrame->setFrameShadow(QFrame::Raised);
    fieldMetaAliasFrameLayout = new QHBoxLayout(fieldMetaAliasFrame);
    fieldMetaAliasFrameLayout->setObjectName(QStringLiteral("fieldMetaAliasFrameLayout"));
    fieldMetaAliasFrameLayout->setSpacing(0);
    fieldMetaAliasFrameLayout->setContentsMargins(0, 0, 0, 0);
    fieldMetaAliasLineEdit = new AdvancedLineEdit(fieldMetaAliasFrame);
    fieldMetaAliasLineEdit->setObjectName(QStringLiteral("fieldMetaAliasLineEdit"));
    fieldMetaAliasLineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fieldMetaAliasLineEdit->setMinimumSize(300, 0);
    fieldMetaAliasLineEdit->setMaximumSize(300, 16777215);
    // The alias is there to be read and copied, not typed; setProperties fills it from the field
    // description.
    fieldMetaAliasLineEdit->setProperty("readOnly", true);
    fieldMetaAliasFrameLayout->addWidget(fieldMetaAliasLineEdit);
    fieldMetaAliasCopyButton = new QToolButton(fieldMetaAliasFrame);
    fieldMetaAliasCopyButton->setObjectName(QStringLiteral("fieldMetaAliasCopyButton"));
    fieldMetaAliasCopyButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fieldMetaAliasCopyButton->setAutoRaise(true);
    fieldMetaAliasFrameLayout->addWidget(fieldMetaAliasCopyButton);
    captionFrameLayout->addWidget(fieldMetaAliasFrame);
    fieldCaptionLabel = new QLabel(captionFrame);
    fieldCaptionLabel->setObjectName(QStringLiteral("fieldCaptionLabel"));
    fieldCaptionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    fieldCaptionLabel->setWordWrap(true);
    captionFrameLayout->addWidget(fieldCaptionLabel);
    // A provisional cell. placeEditor adds the caption again in the cell that suits the
    // orientation, and the layout then moves it instead of holding it twice.
    centralFrameLayout->addWidget(captionFrame, 0, 0, 1, 1);
    mainLayout->addWidget(centralFrame);
    frame->setWindowTitle(translated("Dialog"));
    pasteButton->setText(translated("->"));
    fieldMetaAliasCopyButton->setToolTip(codecText("Копировать в буфер обмена"));
    fieldMetaAliasCopyButton->setText(QString());
    fieldCaptionLabel->setText(codecText("Описание"));
    // Matches slots by object name, so it has to run after the names above are set.
    QMetaObject::connectSlotsByName(frame);
}

// ---- construction --------------------------------------------------------------------------------

BaseFieldFrame::BaseFieldFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseFieldFrame"));
    // Created without a parent. Whoever places the frame takes it over, and until then the
    // destructor is responsible for it.
    frame = new QFrame();
    ui.setupUi(frame);
    // The global helpers may be null, and the frame then simply lacks what they would add, here
    // the button's icon.
    if (styleHelper)
        styleHelper->setObjectIcon(ui.fieldMetaAliasCopyButton, QStringLiteral("menu/list_paste"));
    // The member keeps a full copy of the label's font, so that refreshWidget can later change the
    // size alone and keep the family and the style.
    captionFont = ui.fieldCaptionLabel->font();
    captionFont.setPointSize(10);
    ui.fieldCaptionLabel->setFont(captionFont);
    const Qt::Alignment alignment = Qt::Alignment(5);
    ui.mainLayout->setAlignment(alignment);
    ui.centralFrameLayout->setAlignment(alignment);
    ui.captionFrameLayout->setAlignment(alignment);
    ui.mainLayout->setContentsMargins(0, 0, 0, 0);
    ui.centralFrameLayout->setContentsMargins(1, 1, 1, 1);
    ui.captionFrameLayout->setContentsMargins(0, 0, 0, 0);
    frame->setFocusPolicy(Qt::NoFocus);
    // Has to exist before setProperties runs, because the editor is created there and receives the
    // checker.
    changesChecker = new ChangesChecker();
    changesChecker->setParent(this);
    // The connection is direct, so fieldChanged runs inside the call that reports the change.
    // setProperties relies on this when it switches useDataChangedSignal off around setField.
    connect(changesChecker, SIGNAL(changed(bool,QString,QString)), this, SLOT(fieldChanged(bool,QString,QString)),
            Qt::DirectConnection);
    // The call is qualified because a constructor does not dispatch to overrides of derived
    // classes. If the list describes a field, the editor exists from here on.
    BaseFieldFrame::setProperties(properties);
    // Stays hidden until setPasteTextEnabled(true) is called; a click is passed on as the
    // pasteText signal.
    ui.pasteButton->hide();
    ui.fieldMetaAliasFrame->setVisible(guiHelper && guiHelper->isShowDebugWidgets());
    connect(ui.pasteButton, SIGNAL(clicked()), this, SIGNAL(pasteText()));
    connect(ui.fieldMetaAliasCopyButton, SIGNAL(clicked()), this, SLOT(fieldMetaAliasCopyButtonClicked()));
    // The label has no click signal of its own; eventFilter turns a mouse press on it into
    // fieldCaptionLabelClicked.
    ui.fieldCaptionLabel->installEventFilter(this);
}

// The editor is taken out of the layout and deleted first, while the frame and its layouts can
// still exist.
BaseFieldFrame::~BaseFieldFrame()
{
    BaseFieldFrame::destructWidget();
    // The frame goes with the widget that holds it; one never placed goes
    // with the frame.
    if (frame && !frame->parent())
        delete frame.data();
}

// Detaches and deletes the editor but leaves the frame and the caption in place. A second call
// finds no editor and returns, so the destructor may run it again after an explicit call.
void BaseFieldFrame::destructWidget()
{
    if (!editor)
        return;
    // The filter goes before the deletion, so that focus events sent while the widgets are torn
    // down do not come back to this object.
    if (QWidget *focus = editor->focusWidget())
        focus->removeEventFilter(this);
    if (QWidget *widget = editor->widget()) {
        // The layout belongs to the frame, and its pointer is not cleared when the frame is
        // destroyed. The test of the frame is what keeps a stale layout from being used.
        if (ui.centralFrameLayout && frame)
            ui.centralFrameLayout->removeWidget(widget);
    }
    delete editor.data();
    editor = nullptr;
}

// Null before a field has been described, after destructWidget, and when no editor could be made
// for the field type.
FieldEdit *BaseFieldFrame::getEditor() const
{
    return editor.data();
}

QString BaseFieldFrame::getObjectClassAlias() const
{
    return codecText("ФреймПоля");
}

// Gives null both for a missing property and for one of another class, since the cast checks the
// type. The callers test the result and keep their present setting when it is null.
QSharedPointer<ObjectQVariantProperty> BaseFieldFrame::ownValue(const char *name) const
{
    return qSharedPointerObjectCast<ObjectQVariantProperty>(ownProperty(name));
}

// The lookup uses the object name as well as the property name, so it depends on the name set at
// the start of the constructor or given by the template.
ObjectPropertyPointer BaseFieldFrame::ownProperty(const char *name) const
{
    return ObjectProperty::findInList(getAllProperties(), QLatin1String(name), getObjectName());
}

// The necessary switch and the text properties of the formats, with one
// more text property that the caller names.
void BaseFieldFrame::readFormatProperties(const char *extraName, QString *extraMember)
{
    // A property that is absent leaves the member untouched, so a partial list changes what it
    // mentions and nothing else. The same holds for the extra text.
    if (const auto p = ownValue("necessaryField"))
        necessaryField = p->value.toBool();
    formats.read([this](const char *name) { return ownValue(name); });
    if (const auto p = ownValue(extraName))
        *extraMember = p->value.toString();
}

// Takes the template properties and, the first time they describe a field, builds its editor. A
// list without a field description ends early with the frame still empty, and a later call can
// then supply it.
void BaseFieldFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    readFormatProperties("fieldEditType", &fieldEditType);
    const auto described = qSharedPointerObjectCast<ObjectFieldInfoProperty>(ownProperty("fieldFrameFieldInfo"));
    if (!described)
        return;
    fieldInfo = described->fieldInfo;
    const QString kind = fieldInfo.fieldType.fieldKind;
    // The field kind overrules the editable state that came with the description. This comes
    // before the editor is created, so the editor already receives the field as not editable.
    if (kind == QLatin1String("readonlyfield") || kind == QLatin1String("readonlyeditfield"))
        fieldInfo.setEditable(false);
    const bool multiLine = fieldInfo.properties.value(QStringLiteral("ml")).toBool();
    ui.fieldMetaAliasLineEdit->setText(fieldInfo.fieldMetaAlias);
    // The editor is created once. Later calls update the stored description, and refreshWidget
    // carries changed formats and the placeholder to the existing editor.
    if (editor)
        return;
    // The formats and the edit type have to be in the description before the editor is created,
    // because both the choice of the editor and setField below work from it.
    formats.writeInto(fieldInfo.properties);
    // An empty property keeps the type from the description. With the property set to label, for
    // example, a field described with another edit type gets a label editor.
    if (!fieldEditType.isEmpty())
        fieldInfo.fieldType.editType = fieldEditType;
    editor = FieldEditCreator::createFieldEdit(fieldInfo, changesChecker, ui.centralFrame, multiLine);
    if (!editor && !multiLine && FieldEditCreator::getFieldEditCreator(QStringLiteral("label"))) {
        // A type without an editor of its own (a file among the uploads)
        // is shown read-only, so that the rest of the form can be used.
        ZV_LOG(Log::ErrorMessages) << "BaseFieldFrame::No field editor of type" << fieldInfo.fieldType.editType
                                   << "for" << fieldInfo.fieldMetaAlias << ", shown as a label";
        // The changes are made to a copy, so fieldInfo keeps its own edit type. The properties,
        // the refresh and the setField call below go on working with the original description.
        FieldInfo shown = fieldInfo;
        shown.fieldType.editType = QStringLiteral("label");
        shown.setEditable(false);
        editor = FieldEditCreator::createFieldEdit(shown, changesChecker, ui.centralFrame, false);
    }
    if (!editor) {
        // Without the helper nothing is shown. In both cases the frame remains with its caption
        // but without an editor, isValid() returns false, and the methods that need an editor do
        // nothing or return an empty value.
        if (systemUtils) {
            systemUtils->hideWaitDialog(QString(), true);
            systemUtils->showErrorMessage(
                codecText("Ошибка разбора шаблона графического интерфейса"), QString(),
                codecText("Для поля \"%1\" (%2) не найден компонент редактора поля типа \"%3\" (%4)")
                    .arg(fieldInfo.comment, fieldInfo.fieldMetaAlias, fieldInfo.fieldType.typeAlias,
                         fieldInfo.fieldType.editType),
                QString(), 0, 3);
        }
        return;
    }
    // Giving the new editor its field is no edit of the user.
    const bool wasUsingDataChanged = useDataChangedSignal;
    // Covers the reports that come directly out of setField: fieldChanged then sends neither
    // updateField nor dataChanged. The former state is put back afterwards, so a switch that was
    // already off stays off.
    useDataChangedSignal = false;
    editor->setRootWidget(getRootWidget());
    editor->setParentWidget(this);
    editor->setField(fieldInfo);
    // A line edit's text is reported on the checker's timer, after this
    // call: the text given here is dropped with the reports still waiting.
    changesChecker->clear();
    useDataChangedSignal = wasUsingDataChanged;
    // Focus events of the editor now pass through eventFilter. If the editor later replaces its
    // widgets, onWidgetsChanged renews this filter.
    if (QWidget *focus = editor->focusWidget())
        focus->installEventFilter(this);
    editor->connectSignals(this, getSignals());
    // Qt calls direct connections in the order they were made, so outside listeners hear of the
    // new widgets before the focus filter is moved to them.
    connect(editor, SIGNAL(widgetsChanged()), this, SIGNAL(widgetsChanged()), Qt::DirectConnection);
    connect(editor, SIGNAL(widgetsChanged()), this, SLOT(onWidgetsChanged()), Qt::DirectConnection);
}

// Extends the base list with the current state of the frame. Each entry pairs the present value
// with a default, and several defaults come from the field description.
ObjectPropertyList BaseFieldFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    using zvcontroller::addValueProperty;
    const QString comment = fieldInfo.comment;
    // The default caption is the field's comment with a colon: a comment of Amount gives Amount:.
    // The present value is read from the label, so it also reflects texts set by setCaption.
    addValueProperty(this, list, "fieldFrameCaption", ui.fieldCaptionLabel->text(), "Подпись поля",
                     QStringLiteral("%1:").arg(comment), group, "string");
    addValueProperty(this, list, "fieldFrameDescription", ui.fieldCaptionLabel->toolTip(), "Описание поля",
                     QStringLiteral("%1").arg(fieldInfo.description), group, "string");
    addValueProperty(this, list, "fieldFrameOrientation", captionOrientation, "Положение подписи",
                     QStringLiteral("horizontal"), group, "list",
                     QStringList{zvcontainers::choice("horizontal", "Слева"), zvcontainers::choice("vertical", "Сверху"),
                                 zvcontainers::choice("right", "Справа"), zvcontainers::choice("bottom", "Снизу"),
                                 zvcontainers::choice("hidden", "Скрыта")});
    // Reports the width including the icon, the same measure that refreshWidget takes, so reading
    // the property and applying it again does not shrink the label.
    addValueProperty(this, list, "fieldFrameLabelSize", getFieldFrameLabelSize(), "Минимальная ширина подписи", 200,
                     group, "integer");
    const QVariantMap icon = getCaptionIcon();
    // The icon travels as JSON text. With no icon, or without the helper that does the conversion,
    // the text is empty.
    addValueProperty(this, list, "fieldFrameIconProperty",
                     icon.isEmpty() || !systemUtils ? QString() : systemUtils->variantMapToJson(icon, true),
                     "Настройка иконки подписи (JSON)", QString(), group, "json");
    addValueProperty(this, list, "fieldFrameEditSize", QStringLiteral("allSpace"), "Растяжение",
                     QStringLiteral("allSpace"), group, "list",
                     QStringList{zvcontainers::choice("allSpace", "На все доступное место")});
    addValueProperty(this, list, "useAutoConnection", useAutoConnection, "Автоподключение к источнику данных", true,
                     group, "bool");
    const QVariantMap &map = fieldInfo.properties;
    // The defaults of the four format texts are what the field description holds under its short
    // keys; the present values are the ones kept in formats.
    addValueProperty(this, list, "editFormat", formats.editFormat, "Формат ввода", map.value(QStringLiteral("ve")),
                     group, "string");
    addValueProperty(this, list, "viewFormat", formats.viewFormat, "Формат отображения",
                     map.value(QStringLiteral("vf")), group, "viewFormat");
    addValueProperty(this, list, "execFormat", formats.execFormat, "Формат выполнения", map.value(QStringLiteral("ef")),
                     group, "string");
    addValueProperty(this, list, "logicParams", formats.logicParams, "Дополнительные параметры бизнес-логики",
                     map.value(QStringLiteral("lp")), group, "json");
    addValueProperty(this, list, "fontSize", ui.fieldCaptionLabel->font().pointSize(), "Высота шрифта подписи", 10,
                     group, "integer");
    // This is the override from the template, empty when there is none. getValue with the same
    // name answers differently, with the type the editor really uses.
    addValueProperty(this, list, "fieldEditType", fieldEditType, "Тип редактора поля", QString(), group,
                     "editablelist", FieldEditCreator::getAllFieldEditTypes());
    addValueProperty(this, list, "placeholder", placeholder, "Текст плейсхолдера", QString(), group, "string");
    addValueProperty(this, list, "necessaryField", necessaryField, "Поле обязательно к заполнению", false, group,
                     "bool");
    // Offered for the big edit types alone, matching refreshWidget, which applies the setting
    // under the same condition.
    if (zvfieldframe::isBigEditType(fieldInfo.fieldType.editType))
        addValueProperty(this, list, "adjustSizeToContent", adjustSizeToContent, "Растягивать по содержимому", false,
                         group, "bool");
    return list;
}

ObjectPropertyList BaseFieldFrame::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectWidget::getFastConnectionSignalProperties();
    // The leading 2 is the code that Qt's SIGNAL macro puts before a signature. Without it the
    // text would not be accepted as a signal in a string-based connection.
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("2fieldChanged()"),
                                            codecText("Сигнал изменения поля"),
                                            codecText("Возникает при изменении данных поля"), getObjectClassAlias(),
                                            true, true);
    return list;
}

// ---- refresh -------------------------------------------------------------------------------------

void BaseFieldFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // The frame may have been deleted with the widget that held it, and the ui pointers are then
    // unusable. The finishing call is made on this path too, so the base class sees the refresh
    // end.
    if (!frame) {
        ObjectWidget::refreshWidgetFinished();
        return;
    }
    if (const auto p = ownValue("fieldFrameCaption"))
        ui.fieldCaptionLabel->setText(p->value.toString());
    if (const auto p = ownValue("fieldFrameDescription"))
        ui.fieldCaptionLabel->setToolTip(p->value.toString());
    // Has to come before placeEditor and the visibility of the caption, which both depend on the
    // orientation read here.
    readFormatProperties("fieldFrameOrientation", &captionOrientation);
    if (const auto p = ownValue("horizontalSizePolicy")) {
        // The policy is read, changed in one direction and written back, so the setting for the
        // other direction survives.
        QSizePolicy policy = ui.centralFrame->sizePolicy();
        policy.setHorizontalPolicy(getSizePolicy(p->value.toString()));
        ui.centralFrame->setSizePolicy(policy);
    }
    if (const auto p = ownValue("verticalSizePolicy")) {
        QSizePolicy policy = ui.centralFrame->sizePolicy();
        policy.setVerticalPolicy(getSizePolicy(p->value.toString()));
        ui.centralFrame->setSizePolicy(policy);
    }
    if (editor) {
        if (const auto p = ownValue("placeholder"))
            placeholder = p->value.toString();
        editor->setPlaceholder(placeholder);
        // Works on a copy of the editor's description, because the editor takes changes only
        // through setFieldInfo. Other properties in that description are kept.
        FieldInfo described = editor->getFieldInfo();
        // The logic parameters go in even when empty.
        formats.writeInto(described.properties);
        described.properties.insert(QStringLiteral("lp"), formats.logicParams);
        editor->setFieldInfo(described);
        placeEditor();
    }
    // The whole caption row is hidden, with its button and icon. placeEditor still gives it a
    // cell, which takes no room while the row is invisible.
    ui.captionFrame->setVisible(captionOrientation != QLatin1String("hidden"));
    if (const auto p = ownValue("fieldFrameEditSize")) {
        if (p->value.toString() != QLatin1String("allSpace")) {
            // placeEditor uses rows and columns 0 and 1. The stretch goes to an empty row or
            // column beyond them, which then takes up spare room instead of the editor.
            if (captionOrientation == QLatin1String("vertical"))
                ui.centralFrameLayout->setRowStretch(2, 10);
            else
                ui.centralFrameLayout->setColumnStretch(4, 10);
        }
    }
    if (const auto p = ownValue("useAutoConnection"))
        useAutoConnection = p->value.toBool();
    // makeOwnConnections sets autoConnected, so repeated refreshes do not search for the data
    // source again. Switching the property off later does not undo connections already made.
    if (useAutoConnection && !autoConnected)
        makeOwnConnections();
    if (zvfieldframe::isBigEditType(fieldInfo.fieldType.editType)) {
        if (const auto p = ownValue("adjustSizeToContent"))
            adjustSizeToContent = p->value.toBool();
        if (editor)
            editor->setAdjustHeightToContent(adjustSizeToContent);
    }
    if (const auto p = ownValue("fontSize")) {
        // Qt takes no point size below 1: 0 is shown as 1.
        if (p->value.toInt() >= 0) {
            captionFont.setPointSize(qMax(1, p->value.toInt()));
            ui.fieldCaptionLabel->setFont(captionFont);
        }
    }
    const auto icon = ownValue("fieldFrameIconProperty");
    // Without the property an empty map is passed, so an icon from an earlier refresh is removed.
    // This has to come before the label width, which depends on the icon's width.
    setCaptionIcon(icon && systemUtils ? systemUtils->variantMapFromJson(icon->value.toString()) : QVariantMap());
    if (const auto p = ownValue("fieldFrameLabelSize")) {
        // The property means icon and label together. With a size of 200, an icon 16 wide and a
        // spacing of 6, the label gets a minimum of 178, and getFieldFrameLabelSize gives 178 + 22
        // = 200 again.
        const int iconPart = captionIcon ? captionIcon->width() + ui.captionFrameLayout->spacing() : 0;
        ui.fieldCaptionLabel->setMinimumWidth(p->value.toInt() - iconPart);
    }
    // Comes after the text, the font and the minimum width are set, since all three influence the
    // room the caption needs.
    zvfieldframe::fitCaptionWidth(ui.fieldCaptionLabel, editor ? editor->widget() : nullptr,
                                  captionOrientation == QLatin1String("horizontal")
                                      || captionOrientation == QLatin1String("right"));
    ObjectWidget::refreshWidgetFinished();
}

// Puts the caption and the editor into their grid cells. It runs on each refresh with an editor;
// adding a widget that is already in the grid moves it, so the orientation can change at any time.
void BaseFieldFrame::placeEditor()
{
    QWidget *widget = editor ? editor->widget() : nullptr;
    if (!widget)
        return;
    QGridLayout *grid = ui.centralFrameLayout;
    if (captionOrientation == QLatin1String("vertical") || captionOrientation == QLatin1String("bottom")) {
        // The spacer is made once and kept while the caption stands above or below the editor, so
        // repeated refreshes do not add further ones.
        if (!captionSpacer) {
            captionSpacer = new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
            ui.captionFrameLayout->addItem(captionSpacer);
        }
        // For vertical the caption takes row 0 and the editor row 1; for bottom the two rows are
        // swapped.
        const bool vertical = captionOrientation == QLatin1String("vertical");
        grid->addWidget(ui.captionFrame, vertical ? 0 : 1, 0);
        grid->addWidget(widget, vertical ? 1 : 0, 0);
        return;
    }
    if (captionSpacer) {
        // removeItem hands the spacer back without deleting it, so it is deleted here. The pointer
        // is cleared so that a later change to vertical creates a new one.
        ui.captionFrameLayout->removeItem(captionSpacer);
        delete captionSpacer;
        captionSpacer = nullptr;
    }
    // For horizontal the caption takes column 0 and the editor column 1. The remaining values,
    // right and hidden as well as an unknown text, put the editor first.
    const bool horizontal = captionOrientation == QLatin1String("horizontal");
    grid->addWidget(ui.captionFrame, 0, horizontal ? 0 : 1);
    grid->addWidget(widget, 0, horizontal ? 1 : 0);
}

// Links the frame with the data source that the component names in its mainDataSourceTemplate
// property. If the component, the property or the source is missing, the frame stays unconnected.
void BaseFieldFrame::makeOwnConnections()
{
    // Set before the search, so a failed search is not repeated by later refreshes.
    autoConnected = true;
    ObjectBase *component = getComponentObject();
    if (!component)
        return;
    const ObjectPropertyList properties = component->getAllProperties();
    const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("mainDataSourceTemplate")));
    if (!name)
        return;
    auto *source = qobject_cast<BaseDataSource *>(ObjectDataSource::findDataSource(this, name->value.toString(), true, false));
    if (!source)
        return;
    // UniqueConnection refuses a second identical connection, so a link that already exists does
    // not make a slot run twice. The direct type makes the exchange with the source happen within
    // the emitting call.
    const auto unique = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);
    connect(source, SIGNAL(initialized(QString,QVariantMap)), this, SLOT(initialized(QString,QVariantMap)), unique);
    connect(source, SIGNAL(refreshedField(FieldInfo)), this, SLOT(refreshedField(FieldInfo)), unique);
    connect(source, SIGNAL(focusedField(FieldInfo)), this, SLOT(focusedField(FieldInfo)), unique);
    connect(source, SIGNAL(dataChanged(bool)), this, SLOT(setDataChanged(bool)), unique);
    // The way out: refreshField asks the source for the field, and the answer arrives through
    // refreshedField above. updateField carries edited values to the source.
    connect(this, SIGNAL(refreshField(FieldInfo)), source, SLOT(refreshField(FieldInfo)), unique);
    connect(this, SIGNAL(updateField(FieldInfo)), source, SLOT(updateField(FieldInfo)), unique);
}

// Sends a request and changes nothing itself; new data comes in when the source answers with
// refreshedField. Without an editor there is nothing to fill, so no request is sent.
void BaseFieldFrame::reloadWidget()
{
    if (editor)
        emit refreshField(fieldInfo);
}

void BaseFieldFrame::reload()
{
    reloadWidget();
}

// ---- the caption icon ----------------------------------------------------------------------------

void BaseFieldFrame::setCaptionIcon(const QVariantMap &captionIconProperties)
{
    // The old icon goes first, so repeated refreshes do not collect icons in the caption. Clearing
    // the pointer matters when the frame is gone and no new icon is made.
    delete captionIcon;
    captionIcon = nullptr;
    if (frame)
        captionIcon = zvfieldframe::createCaptionIcon(ui.captionFrame, ui.captionFrameLayout, captionIconProperties);
}

QVariantMap BaseFieldFrame::getCaptionIcon() const
{
    return zvfieldframe::captionIconMap(captionIcon);
}

int BaseFieldFrame::getFieldFrameLabelSize() const
{
    // The label's minimum was reduced by the icon part in refreshWidget, so the same part is added
    // back here.
    return ui.fieldCaptionLabel->minimumWidth()
           + (captionIcon ? captionIcon->width() + ui.captionFrameLayout->spacing() : 0);
}

// ---- values --------------------------------------------------------------------------------------

QVariant BaseFieldFrame::getValue(const QString &name, const QString &param) const
{
    // A missing editor and a missing key both give an invalid QVariant, which a caller can tell
    // from a stored empty value.
    const auto fromMap = [this](const char *key) -> QVariant {
        if (!editor || !editor->getFieldInfo().properties.contains(QLatin1String(key)))
            return QVariant();
        return editor->getFieldInfo().properties.value(QLatin1String(key));
    };
    if (name == QLatin1String("fieldFrameCaption"))
        return ui.fieldCaptionLabel->text();
    // Value, view and type come from getField, the editor's field with its content; the settings
    // further down come from getFieldInfo, its description.
    if (name == QLatin1String("fieldEditCurrentValue"))
        return editor ? editor->getField().currentValue : QVariant();
    if (name == QLatin1String("fieldEditCurrentView"))
        return editor ? QVariant(editor->getField().currentView) : QVariant();
    if (name == QLatin1String("fieldEditCurrentType"))
        return editor ? QVariant(editor->getField().currentType) : QVariant();
    if (name == QLatin1String("fieldEditType"))
        return editor ? QVariant(editor->getFieldInfo().fieldType.editType) : QVariant();
    if (name == QLatin1String("fieldEditSelectionConstraintQuery"))
        return fromMap("scq");
    if (name == QLatin1String("fieldEditItems"))
        return fromMap("vs");
    QVariant format;
    // get tells whether the name belongs to a format, so a format text that is empty still ends
    // the search here.
    if (formats.get(name, editor.data(), &format))
        return format;
    // The type of this expression is a string, so without an editor the answer is an empty text
    // and not an invalid value as in the cases above.
    if (name == QLatin1String("calcFormula"))
        return editor ? editor->getFieldInfo().formula : QString();
    if (name == QLatin1String("necessaryField"))
        return necessaryField;
    if (name == QLatin1String("fieldFrameIconProperty"))
        return getCaptionIcon();
    // Names not handled above go to the base class.
    return ObjectWidget::getValue(name, param);
}

void BaseFieldFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    // Two names lead to the same label when writing, while getValue above answers to
    // fieldFrameCaption here and leaves fieldCaption to the base class.
    if (name == QLatin1String("fieldCaption") || name == QLatin1String("fieldFrameCaption")) {
        ui.fieldCaptionLabel->setText(value.toString());
    } else if (name == QLatin1String("fieldEditCurrentValue")) {
        if (editor)
            editor->setValue(value);
    } else if (name == QLatin1String("fieldEditCurrentView") || name == QLatin1String("fieldEditCurrentType")) {
        if (editor) {
            // The field is read, changed in one member and set again as a whole, so that setting
            // the view leaves the value and the type as they were, and the reverse.
            FieldInfo field = editor->getField();
            if (name == QLatin1String("fieldEditCurrentView"))
                field.currentView = value.toString();
            else
                field.currentType = value.toString();
            editor->setField(field);
        }
    } else if (name == QLatin1String("fieldEditSelectionConstraintQuery")) {
        if (editor) {
            FieldInfo described = editor->getFieldInfo();
            described.properties.insert(QStringLiteral("scq"), value);
            editor->setFieldInfo(described);
        }
    } else if (name == QLatin1String("fieldEditItems")) {
        if (editor) {
            FieldInfo field = editor->getField();
            // The list arrives as one text split at semicolons, and empty parts are dropped: A;;B;
            // gives the two items A and B. An item can therefore neither be empty nor contain a
            // semicolon.
            field.properties.insert(QStringLiteral("vs"), value.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts));
            editor->setField(field);
        }
    } else if (formats.set(name, value, editor.data())) {
        // a format text, given to the editor's description too
    } else if (name == QLatin1String("calcFormula")) {
        if (editor) {
            FieldInfo described = editor->getFieldInfo();
            described.formula = value.toString();
            editor->setFieldInfo(described);
        }
    } else if (name == QLatin1String("necessaryField")) {
        // Goes through the setter, so the editor is switched without reporting an edit, and the
        // data source still gets the field.
        setNecessaryField(value.toBool());
    } else if (name == QLatin1String("fieldFrameIconProperty")) {
        setCaptionIcon(value.toMap());
    }
    // Runs for the names handled above as well, unlike in getValue, where a handled name never
    // reaches the base class. This also means that a call without an editor is still seen by the
    // base class.
    ObjectWidget::setValue(name, param, value);
}

QVariantMap BaseFieldFrame::getAvailableValues() const
{
    QVariantMap map = ObjectWidget::getAvailableValues();
    zvfieldframe::addAvailableValues(map, true);
    return map;
}

QVariant BaseFieldFrame::getValue() const
{
    // The short forms go through the access by name, so the handling of a missing editor is kept
    // in one place.
    return getValue(QStringLiteral("fieldEditCurrentValue"), QString());
}

QString BaseFieldFrame::getView() const
{
    return getValue(QStringLiteral("fieldEditCurrentView"), QString()).toString();
}

QString BaseFieldFrame::getType() const
{
    return getValue(QStringLiteral("fieldEditCurrentType"), QString()).toString();
}

void BaseFieldFrame::setValue(const QVariant &value)
{
    // Takes the route by name, so the base class hears of the value as it does for a call with the
    // full argument list.
    setValue(QStringLiteral("fieldEditCurrentValue"), QString(), value);
}

void BaseFieldFrame::setView(const QString &view)
{
    setValue(QStringLiteral("fieldEditCurrentView"), QString(), view);
}

void BaseFieldFrame::setType(const QString &type)
{
    setValue(QStringLiteral("fieldEditCurrentType"), QString(), type);
}

void BaseFieldFrame::setFont(const QVariantMap &fontMap)
{
    if (editor)
        editor->setFont(fontMap);
}

void BaseFieldFrame::setBackgroundColor(const QString &color)
{
    if (editor)
        editor->setBackgroundColor(color);
}

void BaseFieldFrame::insertValue(const QVariant &value)
{
    if (editor)
        editor->insertValue(value);
}

void BaseFieldFrame::setExecFormat(const QString &_execFormat)
{
    if (editor)
        editor->setExecFormat(_execFormat);
}

QString BaseFieldFrame::getExecFormat() const
{
    return editor ? editor->getExecFormat() : QString();
}

void BaseFieldFrame::setCaption(const QString &text)
{
    // Changes the label alone. A later refreshWidget puts back the text of the fieldFrameCaption
    // property if the object has one.
    ui.fieldCaptionLabel->setText(text);
}

void BaseFieldFrame::setPasteTextEnabled(bool _enabled)
{
    ui.pasteButton->setVisible(_enabled);
}

// Null when there is no editor or when its widget is of another class. The text methods below then
// do nothing or return an empty text.
AdvancedLineEdit *BaseFieldFrame::lineEditOfEditor() const
{
    return editor ? qobject_cast<AdvancedLineEdit *>(editor->widget()) : nullptr;
}

void BaseFieldFrame::setText(const QString &text)
{
    AdvancedLineEdit *line = lineEditOfEditor();
    // A read-only line is left alone, so this call cannot change a field that the user may not
    // edit.
    if (line && !line->isReadOnly())
        line->setText(text);
}

QString BaseFieldFrame::getText() const
{
    AdvancedLineEdit *line = lineEditOfEditor();
    // An empty result has several causes: an empty line, a read-only line, or an editor that is
    // not a line edit.
    return line && !line->isReadOnly() ? line->text() : QString();
}

FieldInfo BaseFieldFrame::getFieldInfo() const
{
    // Asks the editor and not the member fieldInfo, so it includes changes made to the description
    // since the editor was created.
    return editor ? editor->getFieldInfo() : FieldInfo();
}

QString BaseFieldFrame::getFieldMetaAlias() const
{
    return getFieldInfo().fieldMetaAlias;
}

FieldInfo BaseFieldFrame::getFieldFromFieldEdit() const
{
    return editor ? editor->getField() : FieldInfo();
}

DBSerial BaseFieldFrame::getIdFromFieldEdit() const
{
    AdvancedLineEdit *line = lineEditOfEditor();
    // 0 stands for no selection. It is also what the conversion gives when the selected entry is
    // not a number, so the two cases look alike to the caller.
    if (!line || !guiHelper)
        return 0;
    return guiHelper->getSelectedFromLineEdit(line).toULongLong();
}

bool BaseFieldFrame::isValid() const
{
    return !editor.isNull();
}

// ---- necessary and always valid ------------------------------------------------------------------

template<class Switch>
void BaseFieldFrame::switchQuietly(Switch apply)
{
    if (!editor)
        return;
    // The former state is kept and put back, so a caller that had switched the signal off itself
    // finds it still off afterwards.
    const bool was = useDataChangedSignal;
    useDataChangedSignal = false;
    apply(editor.data());
    FieldInfo field = editor->getField();
    // The mark goes into the copy sent to the source; the editor's own field does not get it.
    field.properties.insert(QStringLiteral("ncd"), true);
    // Emitted directly, so the field reaches the data source although fieldChanged is held back by
    // the switch. No dataChanged is sent.
    emit updateField(field);
    useDataChangedSignal = was;
}

void BaseFieldFrame::setNecessaryField(bool isNecessaryField)
{
    // Remembered even without an editor, so getValue and getProperties report the new state.
    necessaryField = isNecessaryField;
    switchQuietly([isNecessaryField](FieldEdit *edit) { edit->setNecessaryField(isNecessaryField); });
}

void BaseFieldFrame::setAlwaysValid(bool isAlwaysValid)
{
    switchQuietly([isAlwaysValid](FieldEdit *edit) { edit->setAlwaysValid(isAlwaysValid); });
}

// ---- the data source -----------------------------------------------------------------------------

void BaseFieldFrame::initialized(QString dataPurpose, QVariantMap params)
{
    // A source that reports itself initialized with reinitialize set to true gets no request from
    // this field. In the other cases the field asks for its data, provided it has an editor.
    Q_UNUSED(dataPurpose)
    if (params.value(QStringLiteral("reinitialize")).toBool())
        return;
    if (editor)
        emit refreshField(fieldInfo);
}

void BaseFieldFrame::refreshedField(FieldInfo _fieldInfo)
{
    // The signal carries a field description, and the frame reacts only to its own alias; without
    // this test the editor would take over the data of other fields of the same source.
    if (!editor || _fieldInfo.fieldMetaAlias != fieldInfo.fieldMetaAlias)
        return;
    // The checker must not take data from the source for an edit of the user. Checking stays off
    // during fieldRefreshed too, so what its listeners do to the editor is covered, and the former
    // state is then put back.
    const bool checking = editor->isCheckingEnabled();
    editor->setCheckingEnabled(false);
    editor->setField(_fieldInfo);
    emit editor->fieldRefreshed();
    editor->setCheckingEnabled(checking);
}

void BaseFieldFrame::focusedField(FieldInfo _fieldInfo)
{
    // An editor may have no widget that takes the focus, and the request is then ignored.
    if (editor && editor->focusWidget() && _fieldInfo.fieldMetaAlias == fieldInfo.fieldMetaAlias)
        editor->focusWidget()->setFocus(Qt::OtherFocusReason);
}

void BaseFieldFrame::setDataChanged(bool haveChanges)
{
    // Passes the state of the source's data to the editor; nothing is emitted from here, so it
    // does not echo back to the source.
    if (editor)
        editor->setHaveChanged(haveChanges);
}

void BaseFieldFrame::reportPendingChanges()
{
    // Reports that wait on the timer are sent now and arrive in fieldChanged through the direct
    // connection. Call it before data is read or saved, or the last typed text may be missing.
    if (changesChecker)
        changesChecker->reportPendingChanges();
}

void BaseFieldFrame::fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    // Both aliases have to match: fields of two tables can share a field alias, and a report about
    // another one is not passed on as a change of this field.
    if (tableMetaAlias != fieldInfo.tableMetaAlias || fieldMetaAlias != fieldInfo.fieldMetaAlias)
        return;
    if (useDataChangedSignal) {
        // The value goes to the source before dataChanged announces the change, so listeners of
        // dataChanged find it already delivered.
        emit updateField(getFieldFromFieldEdit());
        // Tested a second time because a receiver of updateField may have switched the signal off
        // in the meantime, through the direct connection.
        if (useDataChangedSignal)
            emit dataChanged(haveChanges);
    }
    // Independent of the other switch: with useDataChangedSignal off, a change is still announced
    // here but the source gets no value.
    if (useFieldChangedSignal)
        emit fieldChanged();
}

void BaseFieldFrame::setUseDataChangedSignal(bool _useDataChangedSignal)
{
    // Governs updateField as well as dataChanged, so while it is off, changes of the editor are
    // not written to the data source by fieldChanged.
    useDataChangedSignal = _useDataChangedSignal;
}

void BaseFieldFrame::setUseFieldChangedSignal(bool _useFieldChangedSignal)
{
    useFieldChangedSignal = _useFieldChangedSignal;
}

// ---- focus, events, keys -------------------------------------------------------------------------

bool BaseFieldFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == ui.fieldCaptionLabel && event->type() == QEvent::MouseButtonPress) {
        // A handler of the click may delete the frame with its form.
        const QPointer<BaseFieldFrame> self(this);
        emit fieldCaptionLabelClicked();
        // The object is gone, so neither members nor the base class may be used. Returning true
        // also stops Qt from handing the press on to the label.
        if (!self)
            return true;
    } else {
        // Reached for events of the editor's focus widget and for the label's other events. The
        // object is passed along so that the helper can tell the two apart.
        zvfieldframe::passFocusEvent(editor.data(), obj, event);
    }
    return ObjectWidget::eventFilter(obj, event);
}

void BaseFieldFrame::onWidgetsChanged()
{
    // The editor has replaced its widgets, and the new focus widget does not have this object's
    // filter yet. Without this step its focus events would no longer be passed on.
    zvfieldframe::refilterFocusWidget(editor.data(), this);
}

void BaseFieldFrame::fieldMetaAliasCopyButtonClicked()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(ui.fieldMetaAliasLineEdit->text());
}

int BaseFieldFrame::processKeyPress(int key, int modifiers)
{
    Q_UNUSED(key)
    return zvfieldframe::keyAnswer(getWidgets(), modifiers);
}

void BaseFieldFrame::setReadOnly(bool _isReadOnly)
{
    ObjectWidget::setReadOnly(_isReadOnly);
    // The base class keeps the state and the editor applies it to its widgets, so both have to be
    // told.
    zvfieldframe::passReadOnly(editor.data(), _isReadOnly);
}

void BaseFieldFrame::setRootWidget(ObjectWidget *_rootWidget)
{
    ObjectWidget::setRootWidget(_rootWidget);
    // Reads the root back from the base class instead of using the argument, so the editor gets
    // the one that the frame itself now reports.
    zvfieldframe::passRootWidget(editor.data(), getRootWidget());
}

// ---- widgets -------------------------------------------------------------------------------------

QWidget *BaseFieldFrame::getWidget() const
{
    // Null once the frame has been deleted together with the widget that held it.
    return frame.data();
}

QWidget *BaseFieldFrame::getFocusWidget() const
{
    // Both the editor and the frame are passed, so the helper has the frame at hand when there is
    // no editor.
    return zvfieldframe::focusWidgetOf(editor.data(), frame.data());
}

QWidget *BaseFieldFrame::getEffectWidget() const
{
    return zvfieldframe::effectWidgetOf(editor.data(), frame.data());
}

QList<QWidget *> BaseFieldFrame::getWidgets() const
{
    // The list of the base class is extended with the editor's widgets; processKeyPress above uses
    // the same combined list.
    return zvfieldframe::withEditorWidgets(ObjectWidget::getWidgets(), editor.data());
}

QList<FieldEditPointer> BaseFieldFrame::getFieldEdits() const
{
    // Without an editor the list is empty, so callers can loop over it and never meet a null
    // entry.
    if (!editor)
        return QList<FieldEditPointer>();
    return QList<FieldEditPointer>{editor.data()};
}

// ---- the creator ---------------------------------------------------------------------------------

BaseFieldFrameCreator::BaseFieldFrameCreator()
{
    objectClass = QStringLiteral("baseFieldFrame");
    objectDescription = codecText("Поле ввода");
    objectIconName = QStringLiteral("components/components_base_field_frame");
    objectGroup = codecText("Поля");
}

bool BaseFieldFrameCreator::isContainerRequired() const
{
    return true;
}

ObjectBase *BaseFieldFrameCreator::construct(const ObjectPropertyList &properties)
{
    // The caller owns the new object, as no parent is set here. The properties go straight to the
    // constructor, so a list that describes a field normally gives a frame with its editor in
    // place; isValid tells whether that worked.
    return new BaseFieldFrame(properties);
}
