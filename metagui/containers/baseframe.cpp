/*
 * Builds a collapsible form container and a message component from property lists. The frame's
 * constructor makes the widget tree; refreshWidget later copies the stored properties into fields,
 * registers the frame with guiHelper and draws the captions. Changes of expansion arrive in
 * frameChanged, which swaps the arrow, loads the children and emits childVisibleChanged. Caption
 * text is rebuilt from its template by showFrameCaption, which fillCaption also connects to the
 * signals of the editors it reads. Handlers can delete the frame in the middle of a call, so
 * refreshWidget and frameChanged watch themselves through a QPointer and stop once it clears.
 */
#include "containers/baseframe.h"

#include "containers/containers_p.h"
#include "fieldedits/fieldedit.h"

#include "changeschecker.h"
#include "fieldinfo.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace zvcontainers;

namespace {

// Limit on the placeholders filled in one caption. From the 102nd on, the text is appended as
// written, "@" signs included.
const int maxCaptionPasses = 101;

// A method of a field editor answered by name: editors are QObjects of the
// field-editor part of the library.
template<class T>
bool askEditor(QObject *editor, const char *method, T *result)
{
    // The lookup needs a normalized signature, so "getValue" becomes "getValue()". Only signals,
    // slots and invokable methods without parameters are found; a plain C++ method gives -1.
    const int index = editor->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
        QByteArray(method).append("()").constData()));
    if (index < 0)
        return false;
    // Qt compares the type name with the method's declared return type. On a mismatch invoke
    // returns false and leaves *result as it was, so callers can preset a default.
    return editor->metaObject()->method(index).invoke(editor, Qt::DirectConnection, QReturnArgument<T>(
        QMetaType::typeName(qMetaTypeId<T>()), *result));
}

} // namespace

// The values set here hold until refreshWidget reads the properties, and a property missing from
// the list leaves them in place after that too.
BaseFrame::BaseFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseFrame"));
    frameCaption = codecText("Формирование подписи...");
    canHide = true;
    showCaption = true;
    noWordWrap = false;
    childVisible = true;
    expandable = false;
    // Created without a parent, so destructWidget has to delete it. The bar, the labels and the
    // child frame are all created beneath it and go with it.
    outerFrame = new QFrame();
    outerFrame->setObjectName(QStringLiteral("baseFrame"));
    outerFrame->setFrameStyle(0);
    outerFrame->setSizePolicy(QSizePolicy::Expanding, expandable ? QSizePolicy::Expanding : QSizePolicy::Fixed);

    outerFrame->resize(861, 38);
    outerFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outerFrame->setWindowTitle(QCoreApplication::translate("BaseFrame", "Базовый фрейм"));
    auto *outerLayout = new QVBoxLayout(outerFrame);
    outerLayout->setObjectName(QStringLiteral("baseFramelLayout"));
    outerLayout->setSpacing(0);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    mainFrame = new QFrame(outerFrame);
    mainFrame->setObjectName(QStringLiteral("mainFrame"));
    mainFrame->setFrameShape(QFrame::StyledPanel);
    mainFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mainFrameLayout = new QHBoxLayout(mainFrame);
    mainFrameLayout->setObjectName(QStringLiteral("mainFrameLayout"));
    mainFrameLayout->setContentsMargins(0, 0, 0, 0);
    mainStateLabel = new QLabel(mainFrame);
    mainStateLabel->setObjectName(QStringLiteral("mainStateLabel"));
    // The arrow pixmap set in frameChanged is scaled to the label, whatever size the image has.
    mainStateLabel->setScaledContents(true);
    mainStateLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mainFrameLayout->addWidget(mainStateLabel);
    mainLabel = new QLabel(mainFrame);
    mainLabel->setObjectName(QStringLiteral("mainLabel"));
    mainLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    mainLabel->setMinimumSize(0, 0);
    mainLabel->setWordWrap(true);
    mainLabel->setText(QCoreApplication::translate("BaseFrame", "Формирование подписи..."));
    mainFrameLayout->addWidget(mainLabel);
    mainRightLabel = new QLabel(mainFrame);
    mainRightLabel->setObjectName(QStringLiteral("mainRightLabel"));
    mainRightLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mainRightLabel->setAlignment(Qt::AlignCenter);
    mainFrameLayout->addWidget(mainRightLabel);
    outerLayout->addWidget(mainFrame);
    childFrame = new QFrame(outerFrame);
    childFrame->setObjectName(QStringLiteral("childFrame"));
    childFrame->setFrameShape(QFrame::StyledPanel);
    childFrame->setFrameShadow(QFrame::Raised);
    childFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outerLayout->addWidget(childFrame);

    // The signal carries the frame it is about, which need not be this one; frameChanged compares
    // it with mainFrame.
    if (guiHelper)
        connect(guiHelper, &GuiHelper::frameChanged, this, &BaseFrame::frameChanged);
    ObjectWidget::setProperties(properties);
}

BaseFrame::~BaseFrame()
{
    // Harmless after an earlier destructWidget call: outerFrame is null by then and is not deleted
    // twice.
    BaseFrame::destructWidget();
}

QString BaseFrame::getObjectClassAlias() const
{
    return codecText("УлучшенныйФрейм");
}

ObjectPropertyList BaseFrame::getProperties() const
{
    // The names used here are the ones refreshWidget looks up, so a renamed property must change
    // in both places. The values come from the fields, not from the stored list.
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "frameCaption", frameCaption, "Подпись заголовка",
                     codecText("Формирование подписи..."), group, "string");
    addValueProperty(this, list, "frameRightCaption", frameRightCaption, "Подпись правой части заголовка", QString(),
                     group, "string");
    addValueProperty(this, list, "showCaption", showCaption, "Отображать заголовок фрейма", true, group, "bool");
    addValueProperty(this, list, "noWordWrap", noWordWrap, "Отключить перенос в заголовке фрейма", false, group,
                     "bool");
    addValueProperty(this, list, "canHide", canHide, "Возможность скрытия и раскрытия", true, group, "bool");
    addValueProperty(this, list, "isChildVisible", childVisible, "Отображать дочерний фрейм", true, group, "bool");
    addValueProperty(this, list, "isExpandable", expandable, "Растягиваться на все доступное место", false, group,
                     "bool");
    return list;
}

QWidget *BaseFrame::getWidget() const
{
    return outerFrame.data();
}

QWidget *BaseFrame::getEffectWidget() const
{
    return mainLabel.data();
}

QList<QWidget *> BaseFrame::getWidgets() const
{
    return QList<QWidget *>{mainLabel.data()};
}

// Children go into the frame under the caption bar, not into the outer frame returned by
// getWidget, so the bar can stay while they are hidden.
QWidget *BaseFrame::getWidgetForChilds() const
{
    return childFrame.data();
}

bool BaseFrame::isCanAddChild() const
{
    return true;
}

void BaseFrame::applyExpanding()
{
    // Both conditions are needed: an expandable frame that is collapsed gets Fixed, or its bar
    // would go on claiming the spare height of the form.
    const QSizePolicy::Policy vertical = expandable && childVisible ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    if (outerFrame)
        outerFrame->setSizePolicy(QSizePolicy::Expanding, vertical);
    if (childFrame)
        childFrame->setSizePolicy(QSizePolicy::Expanding, vertical);
}

void BaseFrame::refreshWidget()
{
    // A handler run by the refresh (of a child, or of this frame's own
    // expansion step below) may delete the form at once: the refresh ends
    // there.
    const QPointer<BaseFrame> self(this);
    ObjectWidget::refreshWidget();
    if (!self)
        return;
    // This and the lookups below overwrite a field only when the property is there; otherwise the
    // value from the constructor or an earlier refresh stays.
    if (const auto property = widgetProperty(QStringLiteral("frameCaption")))
        frameCaption = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("frameRightCaption")))
        frameRightCaption = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("canHide")))
        canHide = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("showCaption")))
        showCaption = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("noWordWrap")))
        noWordWrap = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("isChildVisible")))
        childVisible = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("isExpandable")))
        expandable = property->value.toBool();
    // After destructWidget there is nothing to draw. The fields have been updated all the same,
    // and the end of the refresh is still reported.
    if (!outerFrame) {
        refreshWidgetFinished();
        return;
    }
    // This looks at expandable alone. For a collapsed frame that can be hidden, the frameChanged
    // call below puts the policy back to Fixed through applyExpanding.
    outerFrame->setSizePolicy(QSizePolicy::Expanding, expandable ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    childFrame->setSizePolicy(QSizePolicy::Expanding, expandable ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    if (canHide) {
        if (guiHelper) {
            // One record per caption bar, however often the form refreshes.
            guiHelper->freeFrame(mainFrame);
            // The last argument is true for a frame that starts collapsed.
            guiHelper->initFrame(mainFrame, mainLabel, mainFrameLayout, childFrame, !childVisible);
        }
        // frameChanged returns at once when the state it is given equals childVisible, so the
        // field is inverted first to force a full pass. With childVisible true it becomes false,
        // then frameChanged(mainFrame, true) sets it back to true, draws the arrow and loads the
        // children. Without the inversion a refreshed frame would get neither.
        const bool wasVisible = childVisible;
        childVisible = !childVisible;
        frameChanged(mainFrame, wasVisible);
        if (!self)
            return;
    } else {
        // An earlier refresh with canHide set may have registered the bar, so it is freed before
        // childFrame is registered in its place. Since either frame can be the registered one,
        // destructWidget frees both.
        if (guiHelper) {
            guiHelper->freeFrame(mainFrame);
            guiHelper->initFrame(childFrame, mainLabel, nullptr, nullptr, false);
        }
        if (showCaption) {
            // Qt does not re-evaluate style sheet selectors when a dynamic property changes, so
            // the style is refreshed after the property is set.
            mainFrame->setProperty("frame", true);
            if (styleHelper)
                styleHelper->refreshStyleSheet(mainFrame);
        }
    }
    mainLabel->setWordWrap(!noWordWrap);
    // Only a plain style name is applied here: "panel" passes, while "styles/panel" and
    // "panel.qss" are left out.
    if (!styleSheet.isEmpty() && styleHelper && !styleSheet.contains(QLatin1Char('/'))
        && !styleSheet.endsWith(QLatin1String(".qss"))) {
        styleHelper->setStyleSheet(mainFrame, styleSheet);
        styleHelper->setStyleSheet(childFrame, styleSheet);
    }
    // The caption lets pending events run, a queued handler among them.
    showFrameCaption();
    if (!self)
        return;
    // Reached only if the frame outlived the events run by showFrameCaption.
    showFrameRightCaption();
    refreshWidgetFinished();
}

void BaseFrame::destructWidget()
{
    ObjectWidget::destructWidget();
    // The helper lets go of the frames while they still exist, before their deletion is scheduled.
    if (guiHelper) {
        guiHelper->freeFrame(mainFrame);
        guiHelper->freeFrame(childFrame);
    }
    // deleteLater keeps the widgets alive until control is back in the event loop, so a handler
    // running inside one of them can close the form. outerFrame is null at once, but the pointers
    // to the inner widgets stay set until the deletion happens.
    if (outerFrame)
        outerFrame->deleteLater();
    outerFrame = nullptr;
}

void BaseFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    // Only the two captions can be changed this way; other names are ignored. Each setter redraws
    // its own label at once.
    Q_UNUSED(param)
    if (name == QLatin1String("frameCaption"))
        setFrameCaption(value.toString());
    else if (name == QLatin1String("frameRightCaption"))
        setFrameRightCaption(value.toString());
}

void BaseFrame::updateDataAfterSave(const ObjectPropertyList &_properties)
{
    ObjectBase::updateDataAfterSave(_properties);
    // Redrawn so that the placeholders show what the editors hold after the save.
    showFrameCaption();
}

void BaseFrame::setFrameCaption(const QString &_frameCaption)
{
    frameCaption = _frameCaption;
    showFrameCaption();
}

// In "Order @num#new@", the name is "num" and the default is "new": a field view of "15" gives
// "Order 15" and an empty view gives "Order new", with the part put in wrapped in a font tag. A
// null root leaves the defaults, and a null receiver fills the text without connecting anything.
QString BaseFrame::fillCaption(const QString &caption, ObjectWidget *root, QObject *receiver)
{
    const QString attributes =
        ObjectWidget::getThemeConstant(QStringLiteral("baseFrameCaptionValueFontAttributes"),
                                       QStringLiteral("color=\"#787878\""))
            .toString();
    // The caption is read once from the left: a value put in is never read
    // again for placeholders, so a value holding "@" (a mail address) cannot
    // take the rest of the caption apart, and its markup is shown as text.
    QString text;
    int from = 0;
    for (int pass = 0; pass < maxCaptionPasses; ++pass) {
        // Placeholders are pairs of "@". A last one without a partner ends the loop and stays in
        // the text as an ordinary character.
        const int first = caption.indexOf(QLatin1Char('@'), from);
        const int second = first < 0 ? -1 : caption.indexOf(QLatin1Char('@'), first + 1);
        if (second < 0)
            break;
        const QString content = caption.mid(first + 1, second - first - 1);
        // Only the first "#" separates the name from the default; later ones stay in the default,
        // where the bool case below needs them.
        const int hash = content.indexOf(QLatin1Char('#'));
        const QString name = hash < 0 ? content : content.left(hash);
        const QString defaultPart = hash < 0 ? QString() : content.mid(hash + 1);
        QString view;
        QVariant value;
        QString editType;
        if (root) {
            for (QObject *editor : root->getFieldEdits()) {
                if (!editor)
                    continue;
                FieldInfo field;
                // An editor that has no getField to call is passed over like one with another
                // alias. The first match ends the search, so of two editors with the same alias
                // the second is never read.
                if (!askEditor(editor, "getField", &field) || field.fieldMetaAlias != name)
                    continue;
                askEditor(editor, "getValue", &value);
                askEditor(editor, "getView", &view);
                editType = field.fieldType.editType;
                if (receiver) {
                    // This runs again at each redraw, so the old connection is dropped first.
                    // Otherwise connections would pile up, and one change would redraw the caption
                    // once for each earlier redraw. The connection goes by slot name, so a
                    // receiver needs a showFrameCaption() slot.
                    QObject::disconnect(editor, SIGNAL(fieldRefreshed()), receiver, SLOT(showFrameCaption()));
                    QObject::connect(editor, SIGNAL(fieldRefreshed()), receiver, SLOT(showFrameCaption()));
                    // The library's field editors hand their changes checker
                    // out as a plain method, other editors as a slot.
                    QObject *checker = nullptr;
                    if (auto *fieldEdit = qobject_cast<FieldEdit *>(editor))
                        checker = fieldEdit->getChangesChecker();
                    else
                        askEditor(editor, "getChangesChecker", &checker);
                    if (checker) {
                        QObject::disconnect(checker, SIGNAL(changed(bool, QString, QString)), receiver,
                                            SLOT(showFrameCaption()));
                        QObject::connect(checker, SIGNAL(changed(bool, QString, QString)), receiver,
                                         SLOT(showFrameCaption()));
                    }
                }
                break;
            }
        }
        // The default texts are the template's own markup; a field's view is data.
        QString shown = view.isEmpty() ? defaultPart : view.toHtmlEscaped();
        // A bool field shows one of two texts in place of its view: with "paid#no#yes" the default
        // is "no#yes", so false shows "no" and true shows "yes". With a single text, true shows
        // nothing, because value(1) is empty when out of range.
        if (editType == QLatin1String("bool")) {
            const QStringList sections = defaultPart.split(QLatin1Char('#'));
            shown = value.toBool() ? sections.value(1) : sections.value(0);
        }
        text += caption.midRef(from, first - from);
        // The two-argument arg replaces both markers in one pass, so a "%2" inside the field's
        // value stays as text. Chained calls would replace it with the attributes.
        text += QStringLiteral("<font %2>%1</font>").arg(shown, attributes);
        from = second + 1;
    }
    // Adds what follows the last filled placeholder, or the whole caption when there was none.
    text += caption.midRef(from);
    return text;
}

void BaseFrame::showFrameCaption()
{
    // The label is gone once the widget tree is deleted, while editors may still signal this slot.
    // mainFrame and mainStateLabel belong to the same tree, so one test serves for all three.
    if (!mainLabel)
        return;
    mainLabel->setText(fillCaption(frameCaption, getRootWidget(), this));
    // The visibility of the bar and the arrow is set with the text, so it follows the fields at
    // every redraw and not just after a refresh.
    mainFrame->setVisible(showCaption);
    mainStateLabel->setVisible(canHide);
    // This must stay the last step: events run here may delete the frame, and no member may be
    // touched afterwards. A caller that goes on needs its own QPointer, as in refreshWidget.
    if (systemUtils)
        systemUtils->refreshApplication();
}

void BaseFrame::setFrameRightCaption(const QString &_frameRightCaption)
{
    frameRightCaption = _frameRightCaption;
    showFrameRightCaption();
}

void BaseFrame::showFrameRightCaption()
{
    if (!mainRightLabel)
        return;
    // This caption is shown as given, without placeholders. An empty one hides the label, so it
    // takes no room in the bar.
    mainRightLabel->setText(frameRightCaption);
    mainRightLabel->setVisible(!frameRightCaption.isEmpty());
}

bool BaseFrame::isCanHide() const
{
    return canHide;
}

bool BaseFrame::isShowCaption() const
{
    return showCaption;
}

void BaseFrame::setChildVisible(bool isVisible)
{
    // Only asks the helper. childVisible is not touched here; it changes when frameChanged is
    // called with the new state.
    if (guiHelper && mainFrame)
        guiHelper->setFrameChildVisible(mainFrame, isVisible);
}

bool BaseFrame::getChildVisible() const
{
    return childVisible;
}

void BaseFrame::ensureChildFrameVisible()
{
    if (!childFrame || !guiHelper)
        return;
    // Outside a scroll area the cast gives null and nothing moves. Inside one, it scrolls until
    // the child frame is in view with a margin of 50 pixels.
    auto *area = qobject_cast<QScrollArea *>(
        guiHelper->findParentWidget(childFrame, QStringLiteral("QScrollArea"), QStringLiteral("*")));
    if (area)
        area->ensureWidgetVisible(childFrame, 50, 50);
}

void BaseFrame::frameChanged(QFrame *frame, bool isVisible)
{
    // Drops signals about other frames and repeats of the current state, so children are not
    // loaded and childVisibleChanged is not emitted twice for one change.
    if (!mainFrame || frame != mainFrame.data() || isVisible == childVisible)
        return;
    childVisible = isVisible;
    // This theme value is used only when there is no styleHelper; otherwise the lookup below
    // replaces it.
    const QString arrow = getThemeConstant(childVisible ? QStringLiteral("arrowUp") : QStringLiteral("arrowDown"),
                                           childVisible ? QStringLiteral("components/arrow-up")
                                                        : QStringLiteral("components/arrow-down"))
                              .toString();
    // The arrow names live in the constants file "icons".
    QString arrowName = arrow;
    if (styleHelper)
        arrowName = styleHelper
                        ->getConstant(childVisible ? QStringLiteral("arrowUp") : QStringLiteral("arrowDown"),
                                      childVisible ? QStringLiteral("components/arrow-up")
                                                   : QStringLiteral("components/arrow-down"),
                                      QStringLiteral("icons"), QVariantMap())
                        .toString();
    if (systemUtils)
        mainStateLabel->setPixmap(QPixmap(systemUtils->getImage(arrowName)));
    // Must follow the change of childVisible, which applyExpanding reads.
    if (expandable)
        applyExpanding();
    if (childVisible) {
        // A handler of the children's reload or of the signals below may
        // close the form (and delete it at once): the expansion ends there.
        const QPointer<BaseFrame> self(this);
        bool completed = false;
        for (const ObjectWidgetPointer &child : getChildObjectWidgets()) {
            if (!child)
                continue;
            // Children that answer false are left as they are. For the others the handlers are
            // connected before the reload, so that they are in place for signals it sends. The
            // pointer is tested again because creating the objects may have deleted the child.
            if (child->checkAndCreateChildObjects(false)) {
                if (!child)
                    continue;
                child->connectCallHandlers(true);
                child->reloadWidget();
                completed = true;
                if (!self)
                    return;
            }
        }
        // Sent once for the whole pass, however many children were loaded, and not at all if none
        // were. Its handlers may delete the frame too, hence the test that follows.
        if (completed)
            emit createChildObjectsFinished();
        if (!self)
            return;
        // The delay lets the layout give the opened frame its size before the area scrolls to it.
        // With this object as context, Qt drops the call if the frame is deleted first.
        QTimer::singleShot(1, this, &BaseFrame::ensureChildFrameVisible);
    }
    // Sent for collapsing as well as expanding, and kept last because a handler may delete the
    // frame; refreshWidget checks for that right after its call.
    emit childVisibleChanged(childVisible);
}

bool BaseFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The watched object is not compared, so a resize of any object this frame filters is
    // reported. The event still goes on to the base class.
    if (event->type() == QEvent::Resize)
        emit resized();
    return ObjectWidget::eventFilter(watched, event);
}

// ---- message box ---------------------------------------------------------------------------------

BaseMessageBox::BaseMessageBox(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseMessageBox"));
    BaseMessageBox::setProperties(properties);
}

QString BaseMessageBox::getObjectClassAlias() const
{
    return codecText("ОкноСообщения");
}

ObjectPropertyList BaseMessageBox::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "messageBoxTitle", title, "Заголовок", QString(), group, "string");
    addValueProperty(this, list, "messageBoxText", text, "Текст", QString(), group, "string");
    addValueProperty(this, list, "messageBoxInformativeText", informativeText, "Информативный текст", QString(),
                     group, "string");
    addValueProperty(this, list, "messageBoxDetailedText", detailedText, "Детальный текст", QString(), group,
                     "string");
    addValueProperty(this, list, "messageBoxMessageType", messageType, "Тип сообщения", 1, group, "integer");
    return list;
}

void BaseMessageBox::setProperties(const ObjectPropertyList &_properties)
{
    // Unlike the frame, this component reads its properties as they are set, so refreshWidget can
    // show the message straight from the fields.
    ObjectWidget::setProperties(_properties);
    // A missing property gives an empty string, so a new list without a title clears the former
    // one instead of keeping it.
    const auto stringOf = [this](const char *name) {
        const auto property = widgetProperty(QLatin1String(name));
        return property ? property->value.toString() : QString();
    };
    title = stringOf("messageBoxTitle");
    text = stringOf("messageBoxText");
    informativeText = stringOf("messageBoxInformativeText");
    detailedText = stringOf("messageBoxDetailedText");
    const auto type = widgetProperty(QStringLiteral("messageBoxMessageType"));
    // Without the property the type is 3, the same as the field's initial value in the class.
    messageType = type ? type->value.toInt() : 3;
}

void BaseMessageBox::refreshWidget()
{
    // The title comes fourth, after the three texts, and the type last. Without systemUtils
    // nothing is shown.
    if (systemUtils)
        systemUtils->showErrorMessage(text, informativeText, detailedText, title, 0, messageType);
}

ZV_DEFINE_CONTAINER_CREATOR(BaseFrameCreator, "baseFrame", "Улучшенный фрейм", "components/components_base_frame",
                            "Контейнеры", new BaseFrame(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseMessageBoxCreator, "baseMessageBox", "Окно системного сообщения",
                            "components/components_base_message_box", "Окна", new BaseMessageBox(properties))

namespace {
// Nothing reads these constants by name. They are there for their constructors, which run at load
// time and receive the function for each creator.
const CreatorPlace framePlace(true, 4, &makeCreator<BaseFrameCreator>);
const CreatorPlace messageBoxPlace(false, 2, &makeCreator<BaseMessageBoxCreator>);
} // namespace
