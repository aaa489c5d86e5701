/*
 * Shows one field as a caption and an editor inside nested frames and turns edits into signals of
 * the frame. setProperties reads only what the automatic connections need; refreshWidget reads the
 * rest, has createFieldEdit make an editor for the field and then setFieldEditProperties place it
 * beside the caption. A ChangesChecker watches the editor and calls the fieldChanged slots, which
 * stay silent while a QuietChanges guard is alive. The editor may be replaced or absent at many
 * points, so methods test it before use, and members such as currentValue carry the settings over
 * to the next editor.
 */
#include "fieldframes/basefieldeditframe.h"

#include <QPointer>

#include "controller/basecontroller.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldframes/fieldframe_p.h"

#include "changeschecker.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace fieldEditFramePlace(true, 8, &zvcontainers::makeCreator<BaseFieldEditFrameCreator>);

} // namespace

// ---- construction --------------------------------------------------------------------------------

BaseFieldEditFrame::BaseFieldEditFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseFieldEditFrame"));
    setupComponentsState();
    changesChecker = new ChangesChecker();
    // Direct connections run the slots inside the checker's own signal, while the quiet flag still
    // has the value that belongs to that change. A queued call would arrive after the guard has
    // ended and pass for an edit of the user.
    connect(changesChecker, SIGNAL(changed(bool)), this, SLOT(fieldChanged(bool)), Qt::DirectConnection);
    connect(changesChecker, SIGNAL(changedActual()), this, SLOT(doFieldChangedActual()), Qt::DirectConnection);
    connect(changesChecker, SIGNAL(changed(bool,QString,QString)), this, SLOT(fieldChanged(bool,QString,QString)),
            Qt::DirectConnection);
    captionLabel->installEventFilter(this);
    BaseFieldEditFrame::setProperties(properties);
}

BaseFieldEditFrame::~BaseFieldEditFrame()
{
    // The qualified call runs this class's clean-up, whatever a derived class has overridden.
    BaseFieldEditFrame::destructWidget();
}

void BaseFieldEditFrame::setupComponentsState()
{
    outerFrame = new QFrame();
    // The widgets are nested as outerFrame, centralFrame, captionFrame and captionLabel.
    // outerFrame is what getWidget hands out; the grid in centralFrame holds the caption and, once
    // setFieldEditProperties has run, the editor.
    outerFrame->setObjectName(QStringLiteral("baseFieldEditFrame"));
    outerFrame->resize(484, 28);
    outerFrame->installEventFilter(this);
    outerFrame->setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // One policy object serves both frames, so the height-for-width flag is taken anew from each
    // frame before the policy is set on it.
    policy.setHeightForWidth(outerFrame->sizePolicy().hasHeightForWidth());
    outerFrame->setSizePolicy(policy);
    mainLayout = new QVBoxLayout(outerFrame);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    centralFrame = new QFrame(outerFrame);
    centralFrame->setObjectName(QStringLiteral("centralFrame"));
    policy.setHeightForWidth(centralFrame->sizePolicy().hasHeightForWidth());
    centralFrame->setSizePolicy(policy);
    centralFrame->setFrameShape(QFrame::StyledPanel);
    centralFrame->setFrameShadow(QFrame::Raised);
    mainLayout->addWidget(centralFrame);
    centralFrameLayout = new QGridLayout(centralFrame);
    centralFrameLayout->setObjectName(QStringLiteral("centralFrameLayout"));
    centralFrameLayout->setContentsMargins(1, 1, 1, 1);
    captionFrame = new QFrame(centralFrame);
    captionFrame->setObjectName(QStringLiteral("captionFrame"));
    captionFrameLayout = new QHBoxLayout(captionFrame);
    captionFrameLayout->setObjectName(QStringLiteral("captionFrameLayout"));
    captionFrameLayout->setContentsMargins(0, 0, 0, 0);
    captionLabel = new QLabel(captionFrame);
    captionLabel->setObjectName(QStringLiteral("fieldCaptionLabel"));
    // Growing in height as the field frame's caption does: a grid row takes
    // the smallest height limit of what it holds, and a check box's 24 px
    // would cut a caption of two lines.
    captionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QFont font = captionLabel->font();
    font.setPointSize(10);
    captionLabel->setFont(font);
    // The font is kept as a member because refreshWidget changes only its size and sets it again.
    captionFont = font;
    captionLabel->setWordWrap(true);
    captionFrameLayout->addWidget(captionLabel);
    centralFrameLayout->addWidget(captionFrame, 0, 0, 1, 1);
    const Qt::Alignment alignment = Qt::Alignment(5);
    mainLayout->setAlignment(alignment);
    centralFrameLayout->setAlignment(alignment);
    captionFrameLayout->setAlignment(alignment);
    outerFrame->setFocusPolicy(Qt::NoFocus);
}

void BaseFieldEditFrame::destructWidget()
{
    // The order matters: the editor goes first, while the layouts it must leave still exist and
    // the checker is alive, since an editor such as PathFieldEdit takes itself out of the checker
    // in its destructor. The checker goes last.
    deleteFieldEdit();
    delete outerFrame.data();
    // Other methods test these pointers to learn whether the widgets exist, so they are cleared
    // here. The spacer needs no delete of its own, as a layout frees the items it still holds.
    outerFrame = nullptr;
    centralFrame = nullptr;
    centralFrameLayout = nullptr;
    captionFrame = nullptr;
    captionFrameLayout = nullptr;
    captionLabel = nullptr;
    captionIcon = nullptr;
    captionSpacer = nullptr;
    delete changesChecker;
    changesChecker = nullptr;
}

FieldEdit *BaseFieldEditFrame::getEditor() const
{
    return editor.data();
}

QString BaseFieldEditFrame::getObjectClassAlias() const
{
    return codecText("ФреймРедактораПоля");
}

QSharedPointer<ObjectQVariantProperty> BaseFieldEditFrame::ownValue(const char *name) const
{
    // Gives null when this object has no value property of that name, which lets callers leave the
    // member as it was.
    return qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), QLatin1String(name), getObjectName()));
}

void BaseFieldEditFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    // Only the settings for the automatic connections are taken here; those that touch widgets or
    // the editor wait for refreshWidget.
    if (const auto p = ownValue("useAutoConnection"))
        useAutoConnection = p->value.toBool();
    if (const auto p = ownValue("dataSourceName"))
        dataSourceName = p->value.toString();
    if (const auto p = ownValue("autoConnectedControllerName"))
        controllerName = p->value.toString();
}

ObjectPropertyList BaseFieldEditFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    using zvcontroller::addValueProperty;
    // With an editor, the field's own comment and description are passed where the other
    // properties pass a fixed default, so a caption is measured against the field it belongs to.
    const FieldInfo described = editor ? editor->getFieldInfo() : FieldInfo();
    addValueProperty(this, list, "fieldFrameCaption", captionLabel ? captionLabel->text() : QString(), "Подпись поля",
                     editor ? described.comment : QString(), group, "string");
    addValueProperty(this, list, "fieldFrameDescription", captionLabel ? captionLabel->toolTip() : QString(),
                     "Описание поля", editor ? described.description : QString(), group, "string");
    addValueProperty(this, list, "fieldFrameOrientation", captionPosition, "Положение подписи",
                     QStringLiteral("horizontal"), group, "list",
                     QStringList{zvcontainers::choice("horizontal", "Слева"), zvcontainers::choice("vertical", "Сверху"),
                                 zvcontainers::choice("right", "Справа"), zvcontainers::choice("bottom", "Снизу"),
                                 zvcontainers::choice("hidden", "Скрыта")});
    addValueProperty(this, list, "spacing", spacing, "Расстояние между подписью и полем ввода", -1, group, "integer");
    addValueProperty(this, list, "fieldFrameLabelSize", getFieldFrameLabelSize(), "Минимальная ширина подписи", 200,
                     group, "integer");
    addValueProperty(this, list, "fieldFrameIconProperty",
                     getCaptionIcon().isEmpty() ? QString() : systemUtils->variantMapToJson(getCaptionIcon(), true),
                     "Настройка иконки подписи (JSON)", QString(), group, "json");
    addValueProperty(this, list, "fieldFrameLabelWordWrap", captionLabel ? captionLabel->wordWrap() : true,
                     "Автоперенос слов подписи", true, group, "bool");
    addValueProperty(this, list, "fieldFrameEditSize", QStringLiteral("allSpace"), "Растяжение",
                     QStringLiteral("allSpace"), group, "list",
                     QStringList{zvcontainers::choice("allSpace", "На все доступное место")});
    addValueProperty(this, list, "fieldMetaAlias", fieldMetaAlias, "Псевдоним поля из метабазы", QString(), group,
                     "string");
    addValueProperty(this, list, "fieldTypeAlias", fieldTypeAlias, "Псевдоним типа данных", QString(), group, "string");
    addValueProperty(this, list, "fieldEditType", fieldEditType, "Тип редактора поля", QString(), group, "editablelist",
                     FieldEditCreator::getAllFieldEditTypes());
    addValueProperty(this, list, "fieldEditObjectName",
                     editor && editor->widget() ? editor->widget()->objectName() : QString(), "Имя поля ввода",
                     QString(), group, "string");
    addValueProperty(this, list, "fieldEditFocusWidgetObjectName",
                     editor && editor->focusWidget() ? editor->focusWidget()->objectName() : QString(),
                     "Имя виджета фокуса поля ввода", QString(), group, "string");
    addValueProperty(this, list, "fieldEditCurrentType", currentType, "Текущий тип данных", QString(), group, "string");
    addValueProperty(this, list, "fieldEditSelectionConstraintQuery", selectionConstraintQuery,
                     "Запрос ограничения выбора", QString(), group, "string");
    // The data source can be chosen only inside a component, whose template supplies the list of
    // names.
    if (ObjectBase *component = getComponentObject()) {
        addValueProperty(this, list, "dataSourceName", dataSourceName, "Имя источника данных поля", QString(), group,
                         "editablelist",
                         ObjectBaseTemplate::getChildrenNames(component->getObjectTemplate(),
                                                              QStringLiteral("baseDataSource")));
    }
    addValueProperty(this, list, "fieldEditItems", items, "Список элементов", QStringList(), group, "string");
    addValueProperty(this, list, "fieldEditCurrentValue", currentValue, "Значение выбранного элемента", QVariant(),
                     group, "string");
    addValueProperty(this, list, "updateFieldEditCurrentValueOnChange", updateCurrentValueOnChange,
                     "Обновлять текущее значение при изменении", true, group, "bool");
    addValueProperty(this, list, "fieldEditMultyLine", multiLine, "Многострочный редактор", false, group, "bool");
    addValueProperty(this, list, "fieldEditMultyLineEditMode", multiLineEditMode,
                     "Режим редактирования многострочного редактора", QString(), group, "string");
    addValueProperty(this, list, "isHorizontalMultyLineEdit", horizontalMultiLine,
                     "Использование горизонтальной компоновки многострочного редактора", false, group, "string");
    addValueProperty(this, list, "useAutoConnection", useAutoConnection, "Автоподключение к источнику данных", true,
                     group, "bool");
    addValueProperty(this, list, "autoConnectedControllerName", controllerName, "Имя автоподключенного контроллера",
                     QString(), group, "string");
    addValueProperty(this, list, "editFormat", formats.editFormat, "Формат ввода", QString(), group, "string");
    addValueProperty(this, list, "viewFormat", formats.viewFormat, "Формат отображения", QString(), group,
                     "viewFormat");
    addValueProperty(this, list, "execFormat", formats.execFormat, "Формат выполнения", QString(), group, "string");
    addValueProperty(this, list, "logicParams", formats.logicParams, "Дополнительные параметры бизнес-логики",
                     QString(), group, "json");
    addValueProperty(this, list, "fontSize", captionLabel ? captionLabel->font().pointSize() : 10,
                     "Высота шрифта подписи", 10, group, "integer");
    addValueProperty(this, list, "placeholder", placeholder, "Текст плейсхолдера", QString(), group, "string");
    addValueProperty(this, list, "necessaryField", necessaryField, "Поле обязательно к заполнению", false, group,
                     "bool");
    // Fitting the height to the content is listed just for the big editors, the same test under
    // which setFieldEditProperties applies it.
    if (editor && zvfieldframe::isBigEditType(described.fieldType.editType))
        addValueProperty(this, list, "adjustSizeToContent", adjustSizeToContent, "Растягивать по содержимому", false,
                         group, "bool");
    return list;
}

ObjectPropertyList BaseFieldEditFrame::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectWidget::getFastConnectionSignalProperties();
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("fieldChanged()"),
                                            codecText("Сигнал изменения поля"),
                                            codecText("Возникает при изменении данных поля"), getObjectClassAlias(),
                                            true, true);
    return list;
}

// ---- the caption icon ----------------------------------------------------------------------------

void BaseFieldEditFrame::setCaptionIcon(const QVariantMap &captionIconProperties)
{
    // The old icon has to go before a new one is put into the caption's layout, or both would
    // stand there. captionIcon may be null afterwards, so its width is asked for only after a
    // test.
    delete captionIcon;
    captionIcon = zvfieldframe::createCaptionIcon(captionFrame, captionFrameLayout, captionIconProperties);
}

QVariantMap BaseFieldEditFrame::getCaptionIcon() const
{
    return zvfieldframe::captionIconMap(captionIcon);
}

int BaseFieldEditFrame::getFieldFrameLabelSize() const
{
    // This undoes the subtraction in refreshWidget: the label's minimum width plus the icon and
    // the gap beside it gives back the size that was set. With the widgets gone it answers the
    // default of 200.
    if (!captionLabel)
        return 200;
    return captionLabel->minimumWidth() + (captionIcon ? captionIcon->width() + captionFrameLayout->spacing() : 0);
}

// ---- refresh -------------------------------------------------------------------------------------

void BaseFieldEditFrame::refreshWidget()
{
    // After destructWidget there is nothing to fill in, so only the base class refreshes.
    if (!outerFrame) {
        ObjectWidget::refreshWidget();
        return;
    }
    // The field description starts empty on each refresh, so one that has left the properties does
    // not live on. Most other members keep their last value when their property is absent.
    ownFieldInfo = FieldInfo();
    if (const auto p = ownValue("fieldFrameCaption"))
        captionLabel->setText(p->value.toString());
    if (const auto p = ownValue("fieldFrameDescription"))
        captionLabel->setToolTip(p->value.toString());
    if (const auto p = ownValue("fieldFrameLabelWordWrap"))
        captionLabel->setWordWrap(p->value.toBool());
    const auto icon = ownValue("fieldFrameIconProperty");
    // The icon is made before the label's width is set, because the width depends on it. Without
    // the property an empty map goes in, and the earlier icon is deleted all the same.
    setCaptionIcon(icon ? systemUtils->variantMapFromJson(icon->value.toString()) : QVariantMap());
    const auto labelSize = ownValue("fieldFrameLabelSize");
    const int iconPart = captionIcon ? captionIcon->width() + captionFrameLayout->spacing() : 0;
    // The configured size covers the icon too: with a size of 200, an icon 24 wide and a spacing
    // of 6, the label gets a minimum width of 170.
    captionLabel->setMinimumWidth((labelSize ? labelSize->value.toInt() : 200) - iconPart);
    if (const auto p = ownValue("fieldFrameOrientation"))
        captionPosition = p->value.toString();
    if (const auto p = ownValue("spacing"))
        spacing = p->value.toInt();
    // Pairs each property name with the member that takes its text, so another plain text property
    // needs just one more row.
    const struct
    {
        const char *name;
        QString *member;
    } texts[] = {{"fieldMetaAlias", &fieldMetaAlias},
                 {"fieldTypeAlias", &fieldTypeAlias},
                 {"fieldEditType", &fieldEditType},
                 {"fieldEditCurrentType", &currentType},
                 {"fieldEditSelectionConstraintQuery", &selectionConstraintQuery}};
    for (const auto &text : texts) {
        if (const auto p = ownValue(text.name))
            *text.member = p->value.toString();
    }
    if (const auto p = ownValue("fieldEditItems"))
        items = p->value.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (const auto p = ownValue("fieldEditCurrentValue"))
        currentValue = p->value;
    if (const auto p = ownValue("updateFieldEditCurrentValueOnChange"))
        updateCurrentValueOnChange = p->value.toBool();
    if (const auto p = ownValue("fieldEditMultyLine"))
        multiLine = p->value.toBool();
    if (const auto p = ownValue("fieldEditMultyLineEditMode"))
        multiLineEditMode = p->value.toString();
    if (const auto p = ownValue("isHorizontalMultyLineEdit"))
        horizontalMultiLine = p->value.toBool();
    const auto takeFormats = [this] {
        // All four texts are replaced, so a description that lacks one of them empties it.
        formats.editFormat = ownFieldInfo.properties.value(QStringLiteral("ve")).toString();
        formats.viewFormat = ownFieldInfo.properties.value(QStringLiteral("vf")).toString();
        formats.execFormat = ownFieldInfo.properties.value(QStringLiteral("ef")).toString();
        formats.logicParams = ownFieldInfo.properties.value(QStringLiteral("lp")).toString();
    };
    if (const auto p = qSharedPointerObjectCast<ObjectFieldInfoProperty>(
            ObjectProperty::findInList(getAllProperties(), QStringLiteral("fieldInfo"), getObjectName()))) {
        ownFieldInfo = p->fieldInfo;
        takeFormats();
    }
    // The map is read after the "fieldInfo" property, so when both are given the map wins and the
    // formats are taken from it.
    if (const auto p = ownValue("fieldInfoMap")) {
        ownFieldInfo = FieldInfo(p->value.toMap());
        takeFormats();
    }
    if (const auto p = ownValue("necessaryField"))
        necessaryField = p->value.toBool();
    // The frame's own format properties are read after those of the description, so that they can
    // override them.
    formats.read([this](const char *name) { return ownValue(name); });
    if (const auto p = ownValue("fontSize")) {
        // A negative size leaves the font alone, and 0 becomes 1 because Qt needs a point size
        // above zero.
        if (p->value.toInt() >= 0) {
            captionFont.setPointSize(qMax(1, p->value.toInt()));
            captionLabel->setFont(captionFont);
        }
    }
    if (const auto p = ownValue("horizontalSizePolicy")) {
        QSizePolicy policy = centralFrame->sizePolicy();
        policy.setHorizontalPolicy(getSizePolicy(p->value.toString()));
        centralFrame->setSizePolicy(policy);
    }
    if (const auto p = ownValue("verticalSizePolicy")) {
        QSizePolicy policy = centralFrame->sizePolicy();
        policy.setVerticalPolicy(getSizePolicy(p->value.toString()));
        centralFrame->setSizePolicy(policy);
        // The frame around it follows: a frame that may grow (the script
        // editor window's text) takes the window's height, not its hint.
        QSizePolicy outer = outerFrame->sizePolicy();
        outer.setVerticalPolicy(policy.verticalPolicy());
        outerFrame->setSizePolicy(outer);
    }
    // The editor is made only now, as writeFramePropertiesInto copies the members read above into
    // its field.
    createFieldEdit();
    ObjectWidget::refreshWidget();
    if (editor) {
        // A configured name replaces the one the editor gave its widget; an empty name leaves that
        // one in place.
        const auto widgetName = ownValue("fieldEditObjectName");
        if (widgetName && !widgetName->value.toString().isEmpty() && editor->widget())
            editor->widget()->setObjectName(widgetName->value.toString());
        const auto focusName = ownValue("fieldEditFocusWidgetObjectName");
        if (focusName && !focusName->value.toString().isEmpty() && editor->focusWidget())
            editor->focusWidget()->setObjectName(focusName->value.toString());
    }
    setFieldEditProperties();
    ObjectWidget::refreshWidgetFinished();
}

ObjectBase *BaseFieldEditFrame::findPartner(const QString &objectClass, const QString &name) const
{
    // Inside a component the name is looked up in that component, and only a frame outside any
    // component searches from the root. A partner of the same name elsewhere is therefore not
    // picked up by a frame in a component.
    ObjectBase *scope = getComponentObject();
    if (!scope)
        scope = getRootObject();
    return zvcontroller::objectByName(scope, objectClass, name);
}

void BaseFieldEditFrame::writeFramePropertiesInto(FieldInfo &field, bool fromEditType) const
{
    // The frame's value and type replace those of the field, wherever the field came from. This is
    // how a value set or typed earlier reaches a newly made editor.
    field.currentValue = currentValue;
    field.currentType = currentType;
    // The item list is written only for a field made from a bare editor type; a described field
    // keeps its own "vs".
    if (fromEditType)
        field.properties.insert(QStringLiteral("vs"), items);
    field.properties.insert(QStringLiteral("scq"), selectionConstraintQuery);
    formats.writeInto(field.properties);
    // An empty mode is not written, so that a mode in the field's own description survives. The
    // constraint query above, in contrast, is written even when empty.
    if (!multiLineEditMode.isEmpty())
        field.properties.insert(QStringLiteral("mlem"), multiLineEditMode);
    field.properties.insert(QStringLiteral("isHorizontalMultyLineEdit"), horizontalMultiLine);
}

void BaseFieldEditFrame::deleteFieldEdit(bool later)
{
    if (!editor)
        return;
    // The member is cleared before the old editor is touched, so that anything called back during
    // the removal finds no editor instead of one half gone.
    FieldEdit *old = editor.data();
    editor = nullptr;
    // With a late delete the widget lives on for a while, and its events must no longer come to
    // this frame.
    if (QWidget *focus = old->focusWidget())
        focus->removeEventFilter(this);
    if (QWidget *widget = old->widget()) {
        // The widget may be in either layout: createFieldEdit puts it into mainLayout and
        // setFieldEditProperties moves it into the grid. Removing it from a layout that does not
        // hold it does nothing.
        if (centralFrameLayout)
            centralFrameLayout->removeWidget(widget);
        if (mainLayout)
            mainLayout->removeWidget(widget);
        // Out of its layout the widget would still be drawn at its old place until the delayed
        // delete, over the new editor.
        if (later)
            widget->hide();
    }
    if (!later) {
        delete old;
        return;
    }
    // A new editor may be asked for from inside the old one's own signal (a
    // handler that refreshes the frame while the user types, a data source
    // initialised again by a change): the old editor is cut off from the
    // frame now and goes once control is back in the event loop.
    QObject::disconnect(old, nullptr, this, nullptr);
    // connectSignals may have tied signals of the frame to the editor, so both directions are cut.
    QObject::disconnect(this, nullptr, old, nullptr);
    old->deleteLater();
}

void BaseFieldEditFrame::createFieldEdit()
{
    // The delete is delayed here, as this method can be reached from a signal of the editor it
    // replaces.
    deleteFieldEdit(true);
    if (!captionLabel)
        return;
    FieldInfo field;
    bool fromEditType = false;
    // The field comes from the first source that is filled in: a full description, then an alias
    // looked up in the data source, then a type alias, then a bare editor type. A source that is
    // chosen but finds nothing does not fall through to the next one. With both fieldMetaAlias and
    // fieldEditType set, for example, the type is not used even if the data source is missing.
    if (!ownFieldInfo.fieldName.isEmpty() || !ownFieldInfo.fieldMetaAlias.isEmpty()) {
        field = ownFieldInfo;
    } else if (!fieldMetaAlias.isEmpty()) {
        // An alias means nothing without a data source to look it up in, so no editor is made. If
        // a name is given but no such source is found, the field stays empty and the creation goes
        // on.
        if (dataSourceName.isEmpty())
            return;
        if (auto *source = qobject_cast<BaseDataSource *>(findPartner(QStringLiteral("baseDataSource"), dataSourceName)))
            source->getField(fieldMetaAlias, &field);
    } else if (!fieldTypeAlias.isEmpty() && objectHelper) {
        const ObjectHelper::ObjectInfo type = objectHelper->getObjectByAlias(
            fieldTypeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
            ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        field = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
    } else if (!fieldEditType.isEmpty()) {
        fromEditType = true;
        field.fieldType = FieldType(fieldEditType);
        field.forSelect = true;
        field.chosen = true;
        // A field made from a bare editor type has no view of its own, so the caption's text
        // serves as one.
        if (!captionLabel->text().isEmpty())
            field.currentView = captionLabel->text();
    } else {
        // Nothing describes a field, so the frame stays without an editor. On a refresh
        // setFieldEditProperties still runs afterwards and sets the label's visibility again.
        captionLabel->hide();
        return;
    }
    // The frame's settings go into the field before the editor is made, since both the creator and
    // setField work from this copy.
    writeFramePropertiesInto(field, fromEditType);
    // Making the editor and giving it its field is no edit of the user: the
    // validity the editor works out must not go back as a change (it would
    // write the empty new editor's value over the record).
    const QuietChanges quietChanges(this);
    editor = FieldEditCreator::createFieldEdit(field, changesChecker, nullptr, multiLine);
    if (editor) {
        // The root and the parent are set before setField, so that the editor already has them
        // while it takes in its field.
        editor->setRootWidget(getRootWidget());
        editor->setParentWidget(this);
        editor->setField(field);
        // Adding the widget makes outerFrame its parent for now; setFieldEditProperties then moves
        // it into the grid of centralFrame.
        if (QWidget *widget = editor->widget())
            mainLayout->addWidget(widget);
        // Through this filter the focus events of the editor reach eventFilter. When the editor
        // swaps its widgets, onWidgetsChanged sees to the filter again.
        if (QWidget *focus = editor->focusWidget())
            focus->installEventFilter(this);
        editor->connectSignals(this, getSignals());
        connect(editor, SIGNAL(widgetsChanged()), this, SIGNAL(widgetsChanged()), Qt::DirectConnection);
        connect(editor, SIGNAL(widgetsChanged()), this, SLOT(onWidgetsChanged()), Qt::DirectConnection);
        // A secret typed into a plain text editor is not shown (the
        // platform's login window asks for it so).
        const auto echo = ownValue("fieldEditEchoMode");
        if (echo && echo->value.toString() == QLatin1String("password")) {
            // The echo mode exists only for a QLineEdit, so an editor whose focus widget is of
            // another kind ignores the setting.
            if (auto *line = qobject_cast<QLineEdit *>(editor->focusWidget()))
                line->setEchoMode(QLineEdit::Password);
        }
    }
    // With an editor the label stays hidden only until setFieldEditProperties decides by the
    // caption's position.
    captionLabel->setVisible(!editor);
}

void BaseFieldEditFrame::setFieldEditProperties()
{
    if (!centralFrameLayout)
        return;
    if (editor) {
        // The property is read here, and the member keeps its last text otherwise, so a newly made
        // editor gets the placeholder again.
        if (const auto p = ownValue("placeholder"))
            placeholder = p->value.toString();
        editor->setPlaceholder(placeholder);
        QWidget *widget = editor->widget();
        if (captionPosition == QLatin1String("vertical") || captionPosition == QLatin1String("bottom")) {
            if (!captionSpacer) {
                // One spacer is made for the positions above and below and kept over repeated
                // calls, so they do not pile up in the caption's layout.
                captionSpacer = new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Minimum);
                captionFrameLayout->addItem(captionSpacer);
            }
            const bool vertical = captionPosition == QLatin1String("vertical");
            // For "vertical" the caption takes row 0 and the editor row 1; for "bottom" it is the
            // other way round. addWidget takes a widget out of the layout it was in, so repeated
            // calls move the two and do not double them.
            centralFrameLayout->addWidget(captionFrame, vertical ? 0 : 1, 0, 1, 1);
            if (widget)
                centralFrameLayout->addWidget(widget, vertical ? 1 : 0, 0, 1, 1);
        } else {
            if (captionSpacer) {
                // removeItem only takes the item out of the layout and leaves it to the caller, so
                // it must be deleted here.
                captionFrameLayout->removeItem(captionSpacer);
                delete captionSpacer;
                captionSpacer = nullptr;
            }
            // Only "horizontal" puts the caption in column 0 and the editor in column 1. All other
            // positions that come here, "right" and "hidden" among them, swap the two.
            const bool horizontal = captionPosition == QLatin1String("horizontal");
            centralFrameLayout->addWidget(captionFrame, 0, horizontal ? 0 : 1, 1, 1);
            if (widget)
                centralFrameLayout->addWidget(widget, 0, horizontal ? 1 : 0, 1, 1);
        }
    }
    // The last argument is true when the caption and the editor share a row, that is, for any
    // position but "vertical" and "bottom".
    if (editor)
        zvfieldframe::fitCaptionWidth(captionLabel, editor->widget(),
                                      captionPosition != QLatin1String("vertical")
                                          && captionPosition != QLatin1String("bottom"));
    // -1 means no wish: the layout keeps the spacing it has, also one set by an earlier call.
    if (spacing != -1)
        centralFrameLayout->setSpacing(spacing);
    const bool shown = captionPosition != QLatin1String("hidden");
    captionFrame->setVisible(shown);
    captionLabel->setVisible(shown);
    if (const auto p = ownValue("fieldFrameEditSize")) {
        // Any size but "allSpace" gives the stretch to a row or column that holds neither the
        // caption nor the editor, as these use rows and columns 0 and 1. The spare room then goes
        // there and not to them.
        if (p->value.toString() != QLatin1String("allSpace")) {
            if (captionPosition == QLatin1String("vertical"))
                centralFrameLayout->setRowStretch(2, 10);
            else
                centralFrameLayout->setColumnStretch(4, 10);
        }
    }
    if (editor && zvfieldframe::isBigEditType(editor->getFieldInfo().fieldType.editType)) {
        if (const auto p = ownValue("adjustSizeToContent"))
            adjustSizeToContent = p->value.toBool();
        editor->setAdjustHeightToContent(adjustSizeToContent);
    }
}

FieldInfo BaseFieldEditFrame::getFieldFromFieldEdit() const
{
    // Without an editor the answer is an empty FieldInfo, so callers have to expect empty aliases.
    return editor ? editor->getField() : FieldInfo();
}

void BaseFieldEditFrame::setDefaultPropertiesForFieldEdit()
{
    // Only the stored description is dropped; the present editor stays. The next createFieldEdit
    // then chooses among the alias, the type alias and the editor type.
    ownFieldInfo = FieldInfo();
}

void BaseFieldEditFrame::initialized(QString dataPurpose, QVariantMap params)
{
    Q_UNUSED(dataPurpose)
    if (params.value(QStringLiteral("reinitialize")).toBool())
        return;
    // An editor for a field known by its alias can be made once the data source is able to
    // describe it, so an attempt made during an earlier refresh is repeated here.
    createFieldEdit();
    // The editor made now is placed at once (a form starts its data source
    // after its widgets, so there is no later refresh to place it).
    setFieldEditProperties();
    // Sent only after the editor is made and placed, so that a receiver which answers through
    // refreshedField finds an editor to fill.
    emit refreshField(getFieldFromFieldEdit());
}

// ---- changes, focus, events ----------------------------------------------------------------------

void BaseFieldEditFrame::fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    Q_UNUSED(haveChanges)
    if (quiet)
        return;
    const FieldInfo field = getFieldFromFieldEdit();
    // The checker's signal names a table and a field, and it is passed on only when both match the
    // field now in the editor. The whole field is sent, read afresh, not just the fact of a
    // change.
    if (field.tableMetaAlias == tableMetaAlias && field.fieldMetaAlias == fieldMetaAlias && useDataChangedSignal)
        emit updateField(field);
}

void BaseFieldEditFrame::fieldChanged(bool haveChanges)
{
    if (quiet)
        return;
    // The member follows the editor before any signal goes out, so handlers see the new value and
    // an editor rebuilt by one of them starts with it. With the option off, a rebuilt editor falls
    // back to the value set last.
    if (updateCurrentValueOnChange && editor)
        currentValue = editor->getField().currentValue;
    if (useDataChangedSignal)
        emit dataChanged(haveChanges);
    if (useFieldChangedSignal)
        emit fieldChanged();
}

void BaseFieldEditFrame::reportPendingChanges()
{
    if (changesChecker)
        changesChecker->reportPendingChanges();
}

void BaseFieldEditFrame::doFieldChangedActual()
{
    // Goes out whatever the quiet flag and the two signal switches say, unlike the fieldChanged
    // slots.
    emit fieldChangedActual(true);
}

void BaseFieldEditFrame::setUseDataChangedSignal(bool _useDataChangedSignal)
{
    // This switch holds back updateField as well as dataChanged, so turning it off also stops the
    // field from being sent on an edit.
    useDataChangedSignal = _useDataChangedSignal;
}

void BaseFieldEditFrame::setUseFieldChangedSignal(bool _useFieldChangedSignal)
{
    useFieldChangedSignal = _useFieldChangedSignal;
}

bool BaseFieldEditFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == outerFrame && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // A handler of the drag or drop may delete the frame with its form:
        // the event is taken then (accepted, so that it is not offered to
        // the freed frame's parents either).
        const QPointer<BaseFieldEditFrame> self(this);
        emit eventActivated(event);
        if (!self) {
            event->accept();
            return true;
        }
    } else if (obj == captionLabel && event->type() == QEvent::MouseButtonPress) {
        // A handler of the click may delete the frame with its form.
        const QPointer<BaseFieldEditFrame> self(this);
        emit fieldCaptionLabelClicked();
        // The frame is gone, so neither its members nor the base class filter may be used any
        // more.
        if (!self)
            return true;
    } else
        zvfieldframe::passFocusEvent(editor.data(), obj, event);
    return ObjectWidget::eventFilter(obj, event);
}

void BaseFieldEditFrame::focusedField(FieldInfo _fieldInfo)
{
    // The request names a field by its alias, and a frame that shows another field ignores it.
    if (editor && editor->focusWidget() && editor->getField().fieldMetaAlias == _fieldInfo.fieldMetaAlias)
        editor->focusWidget()->setFocus(Qt::OtherFocusReason);
}

void BaseFieldEditFrame::onWidgetsChanged()
{
    // After the change another widget may take the focus, while the event filter still sits where
    // createFieldEdit put it.
    zvfieldframe::refilterFocusWidget(editor.data(), this);
}

int BaseFieldEditFrame::processKeyPress(int key, int modifiers)
{
    Q_UNUSED(key)
    return zvfieldframe::keyAnswer(getWidgets(), modifiers);
}

void BaseFieldEditFrame::setReadOnly(bool _isReadOnly)
{
    ObjectWidget::setReadOnly(_isReadOnly);
    // The base class stores the state for the frame, and the editor, which is no child object
    // widget, has to be told apart from it.
    zvfieldframe::passReadOnly(editor.data(), _isReadOnly);
}

void BaseFieldEditFrame::setRootWidget(ObjectWidget *_rootWidget)
{
    ObjectWidget::setRootWidget(_rootWidget);
    // This serves an editor that exists already; one made later gets the root in createFieldEdit.
    zvfieldframe::passRootWidget(editor.data(), getRootWidget());
}

// ---- widgets -------------------------------------------------------------------------------------

QWidget *BaseFieldEditFrame::getWidget() const
{
    return outerFrame.data();
}

QWidget *BaseFieldEditFrame::getFocusWidget() const
{
    return zvfieldframe::focusWidgetOf(editor.data(), outerFrame.data());
}

QWidget *BaseFieldEditFrame::getEffectWidget() const
{
    return zvfieldframe::effectWidgetOf(editor.data(), outerFrame.data());
}

QList<QWidget *> BaseFieldEditFrame::getWidgets() const
{
    return zvfieldframe::withEditorWidgets(ObjectWidget::getWidgets(), editor.data());
}

QList<FieldEditPointer> BaseFieldEditFrame::getFieldEdits() const
{
    // The list has one entry in either case, and that entry is null while there is no editor.
    return QList<FieldEditPointer>{editor.data()};
}

// ---- values --------------------------------------------------------------------------------------

void BaseFieldEditFrame::setDataChanged(bool haveChanges)
{
    // The change mark belongs to the editor, so without one the call has no effect.
    if (editor)
        editor->setHaveChanged(haveChanges);
}

void BaseFieldEditFrame::refreshFieldByDataSourceObject(DBSerial dataSourceObjectId, int column)
{
    Q_UNUSED(column)
    emit refreshField(dataSourceObjectId, getFieldFromFieldEdit());
}

BaseFieldEditFrame::QuietChanges::~QuietChanges()
{
    // The checker is emptied before the flag is put back, so that no change left over from the
    // filling is reported once the frame listens again. The flag returns to its earlier value and
    // not simply to false: a guard inside another one leaves the frame quiet until the outer one
    // ends. The frame itself must outlive the guard.
    if (frame->changesChecker)
        frame->changesChecker->clear();
    frame->quiet = was;
}

void BaseFieldEditFrame::refreshedField(FieldInfo _fieldInfo)
{
    // Only the field shown here is taken. A refresh for another alias, or one that comes while
    // there is no editor, is dropped.
    if (!editor || editor->getField().fieldMetaAlias != _fieldInfo.fieldMetaAlias)
        return;
    const QuietChanges quietChanges(this);
    editor->setField(_fieldInfo);
    // The guard lives to the end of the method, so changes made by handlers of this signal are not
    // reported as edits either.
    emit editor->fieldRefreshed();
}

QVariant BaseFieldEditFrame::getValue(const QString &name, const QString &param) const
{
    Q_UNUSED(param)
    const auto described = [this](const char *key, const QString &member) -> QVariant {
        // The editor's description is asked first, as it may hold a newer text than the member.
        // The member answers when there is no editor or its properties lack the key.
        if (editor && editor->getFieldInfo().properties.contains(QLatin1String(key)))
            return editor->getFieldInfo().properties.value(QLatin1String(key));
        return member;
    };
    if (name == QLatin1String("fieldFrameCaption"))
        return captionLabel ? captionLabel->text() : QString();
    // "value" is the short name the platform's own dialogs use.
    if (name == QLatin1String("fieldEditCurrentValue") || name == QLatin1String("value"))
        return editor ? editor->getField().currentValue : currentValue;
    if (name == QLatin1String("fieldEditCurrentView"))
        return editor ? QVariant(editor->getField().currentView) : QVariant();
    if (name == QLatin1String("fieldEditCurrentType"))
        return editor ? editor->getField().currentType : currentType;
    if (name == QLatin1String("fieldEditType"))
        return editor ? editor->getFieldInfo().fieldType.editType : fieldEditType;
    if (name == QLatin1String("fieldEditSelectionConstraintQuery"))
        return described("scq", selectionConstraintQuery);
    // The items come back as one text joined with ";", the form in which setValue takes them.
    if (name == QLatin1String("fieldEditItems"))
        return items.join(QLatin1Char(';'));
    QVariant format;
    // The call also tells whether the name is one of the format names; if not, the tests go on.
    if (formats.get(name, editor.data(), &format))
        return format;
    if (name == QLatin1String("calcFormula"))
        return editor ? editor->getFieldInfo().formula : QString();
    if (name == QLatin1String("fieldEditMultyLine"))
        return multiLine;
    if (name == QLatin1String("fieldEditMultyLineEditMode"))
        return multiLineEditMode;
    if (name == QLatin1String("isHorizontalMultyLineEdit"))
        return horizontalMultiLine;
    if (name == QLatin1String("fieldFrameIconProperty"))
        return getCaptionIcon();
    // An unknown name gives an invalid QVariant, which a caller can tell from an empty text.
    return QVariant();
}

void BaseFieldEditFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    if (name == QLatin1String("fieldFrameCaption")) {
        if (captionLabel)
            captionLabel->setText(value.toString());
    } else if (name == QLatin1String("fieldEditCurrentValue") || name == QLatin1String("value")) {
        // The member is set even without an editor, so that the next one made starts with this
        // value.
        currentValue = value;
        if (editor)
            editor->setValue(value);
    } else if (name == QLatin1String("fieldEditCurrentView")) {
        if (editor) {
            // The whole field is read, changed in one place and given back, so the typed value and
            // the other parts survive. No QuietChanges guard is used in this method, so a change
            // the editor reports on the way goes out like an edit. Without an editor the view is
            // not kept anywhere.
            FieldInfo field = editor->getField();
            field.currentView = value.toString();
            editor->setField(field);
        }
    } else if (name == QLatin1String("fieldEditCurrentType")) {
        currentType = value.toString();
        if (editor) {
            FieldInfo field = editor->getField();
            field.currentType = currentType;
            editor->setField(field);
        }
    } else if (name == QLatin1String("fieldEditSelectionConstraintQuery")) {
        selectionConstraintQuery = value.toString();
        zvfieldframe::setEditorProperty(editor.data(), "scq", selectionConstraintQuery);
    } else if (name == QLatin1String("fieldEditItems")) {
        items = value.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The member already holds the items for a later editor; this brings the present one up to
        // date through "vs".
        if (editor) {
            FieldInfo field = editor->getField();
            field.properties.insert(QStringLiteral("vs"), items);
            editor->setField(field);
        }
    } else if (formats.set(name, value, editor.data())) {
        // a format text, given to the editor's description too
    } else if (name == QLatin1String("calcFormula")) {
        // The formula lives only in the description of the present editor. No member keeps it, so
        // it is not written into an editor made later.
        if (editor) {
            FieldInfo info = editor->getFieldInfo();
            info.formula = value.toString();
            editor->setFieldInfo(info);
        }
    } else if (name == QLatin1String("fieldFrameIconProperty")) {
        setCaptionIcon(value.toMap());
    }
}

QVariantMap BaseFieldEditFrame::getAvailableValues() const
{
    QVariantMap map = ObjectWidget::getAvailableValues();
    zvfieldframe::addAvailableValues(map, false);
    return map;
}

QVariant BaseFieldEditFrame::getValue() const
{
    // Goes through the named form, so the live editor is read first and the member serves only
    // when there is none. The view and the type below work the same way.
    return getValue(QStringLiteral("fieldEditCurrentValue"), QString());
}

QString BaseFieldEditFrame::getView() const
{
    return getValue(QStringLiteral("fieldEditCurrentView"), QString()).toString();
}

QString BaseFieldEditFrame::getType() const
{
    return getValue(QStringLiteral("fieldEditCurrentType"), QString()).toString();
}

QStringList BaseFieldEditFrame::getValues() const
{
    QStringList values;
    for (const QString &item : items)
        values.append(item.section(QLatin1Char('#'), 0, 0));
    return values;
}

void BaseFieldEditFrame::setValue(const QVariant &value)
{
    setValue(QStringLiteral("fieldEditCurrentValue"), QString(), value);
}

void BaseFieldEditFrame::setView(const QString &view)
{
    setValue(QStringLiteral("fieldEditCurrentView"), QString(), view);
}

void BaseFieldEditFrame::setType(const QString &type)
{
    setValue(QStringLiteral("fieldEditCurrentType"), QString(), type);
}

void BaseFieldEditFrame::setFont(const QVariantMap &fontMap)
{
    // The font goes to the present editor only and is not stored here, so it has to be set again
    // after the editor is replaced. The background colour below behaves alike.
    if (editor)
        editor->setFont(fontMap);
}

void BaseFieldEditFrame::setBackgroundColor(const QString &color)
{
    if (editor)
        editor->setBackgroundColor(color);
}

void BaseFieldEditFrame::setCaption(const QString &text)
{
    if (captionLabel)
        captionLabel->setText(text);
}

// ---- automatic connections -----------------------------------------------------------------------

void BaseFieldEditFrame::makeAutoConnections()
{
    ObjectWidget::makeAutoConnections();
    // The flag keeps repeated calls from connecting the same signals twice, which would run each
    // handler twice. It is set only when the source was found, so a call made too early can be
    // repeated.
    if (useAutoConnection && !connectedToDataSource && !dataSourceName.isEmpty()) {
        if (auto *source = qobject_cast<BaseDataSource *>(findPartner(QStringLiteral("baseDataSource"), dataSourceName))) {
            ObjectBase::makeAutoConnections(this, source, QString());
            connectedToDataSource = true;
        }
    }
    // The controller is connected whenever its name is set; useAutoConnection governs the data
    // source alone.
    if (!connectedToController && !controllerName.isEmpty()) {
        if (auto *controller = qobject_cast<BaseController *>(findPartner(QStringLiteral("baseController"), controllerName))) {
            ObjectBase::makeAutoConnections(this, controller, QString());
            connectedToController = true;
        }
    }
}

ZV_DEFINE_CONTAINER_CREATOR(BaseFieldEditFrameCreator, "baseFieldEditFrame", "Фрейм редактора поля",
                            "components/components_base_frame", nullptr, new BaseFieldEditFrame(properties))
