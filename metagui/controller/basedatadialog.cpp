/*
 * Wraps a dialog window as a form component: children go into a scrolled content widget and the
 * window's signals are relayed back. A refresh copies template properties into members, binds the
 * controller, refreshes the base class and may then show the dialog. showAndRaise either blocks in
 * exec() or shows the dialog and goes on. Closing ends in onCloseCompleted, which shares running
 * and deleteAfterRun with showAndRaise so that the form is not deleted under a running exec().
 * Handlers may delete the component or dialog midway, so both are checked again after such calls.
 */
#include "controller/basewindows.h"

#include "controller/basecontroller.h"
#include "controller/controller_p.h"

#include "datainputdialog.h"
#include "guihelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "waitdialog.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QWhatsThis>

using zvcontroller::codecText;
using zvcontroller::templateProperty;

namespace {

const zvcontainers::CreatorPlace dialogPlace(true, 1, &zvcontainers::makeCreator<BaseDataDialogCreator>);

// Gives null when the property is absent or of another type, so callers test the result before
// reading value.
QSharedPointer<ObjectQVariantProperty> valueOf(const ObjectBase *object, const char *name)
{
    return qSharedPointerObjectCast<ObjectQVariantProperty>(templateProperty(object, QLatin1String(name)));
}

} // namespace

BaseDataDialog::BaseDataDialog(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseDataDialog"));
    dialog = new DataInputDialog(QString(), false);
    dialog->resize(1024, 600);
    auto *dialogLayout = new QVBoxLayout(dialog);
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    content = zvcontroller::makeScrolledContent(dialog, dialogLayout);
    zvcontroller::relayWindowSignals(dialog, this);
    ObjectWidget::setProperties(properties);
    dialog->hide();
}

// deleteLater lets a dialog that is still handling a signal or event finish first.
BaseDataDialog::~BaseDataDialog()
{
    if (dialog)
        dialog->deleteLater();
}

QString BaseDataDialog::getObjectClassAlias() const
{
    return codecText("Диалог");
}

// Reports current values beside their defaults. "unique" has no member here and is reported as
// false.
ObjectPropertyList BaseDataDialog::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    using zvcontroller::addValueProperty;
    zvcontroller::addWindowSizeAndTitle(this, list, dialog, "Ширина диалога", "Высота диалога", group);
    addValueProperty(this, list, "isDialog", isDialog, "Признак диалога", false, group, "bool");
    addValueProperty(this, list, "unique", false, "Свойство уникальности диалога", false, group, "bool");
    addValueProperty(this, list, "isOnFullScreen", isOnFullScreen, "Показ на полный экран", false, group, "bool");
    addValueProperty(this, list, "withoutTitleBar", withoutTitleBar, "Без заголовка", false, group, "bool");
    addValueProperty(this, list, "useCustomWhatsThis", useCustomWhatsThis, "Использовать кнопку справки", false, group,
                     "bool");
    addValueProperty(this, list, "withSimpleTitleBar", withSimpleTitleBar, "Простой заголовок без кнопок", false,
                     group, "bool");
    zvcontroller::addControllerChoice(this, list, baseControllerName, "Контроллер диалога", group);
    return list;
}

void BaseDataDialog::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    // placeCommandBar returns true once a command bar sits beside the scroll area; adding it here
    // as well would pull it back among the scrolled fields. In the template editor bars stay with
    // the fields.
    if (content && content->layout() && childWidget && childWidget->parentWidget() == content
        && (zvcontroller::inTemplateEditor(this) || !zvcontroller::placeCommandBar(content, childWidget, childObjectWidget)))
        content->layout()->addWidget(childWidget);
}

QWidget *BaseDataDialog::getWidgetForChilds() const
{
    return content.data();
}

QWidget *BaseDataDialog::getWidget() const
{
    return dialog.data();
}

void BaseDataDialog::showWidget()
{
    ObjectWidget::showWidget();
}

void BaseDataDialog::refreshWidget()
{
    if (!dialog) {
        ObjectWidget::refreshWidget();
        return;
    }
    zvcontroller::applyWindowBasics(this, dialog, [this](const QString &title) { setWindowTitle(title); });
    const struct
    {
        const char *name;
        bool *member;
    } flags[] = {{"isOnFullScreen", &isOnFullScreen},
                 {"withoutTitleBar", &withoutTitleBar},
                 {"useCustomWhatsThis", &useCustomWhatsThis},
                 {"withSimpleTitleBar", &withSimpleTitleBar},
                 {"isDialog", &isDialog}};
    // A property missing from the template leaves its member as it was.
    for (const auto &flag : flags) {
        if (const auto p = valueOf(this, flag.name))
            *flag.member = p->value.toBool();
    }
    if (zvcontroller::inTemplateEditor(this)) {
        ObjectWidget::refreshWidget();
        showAndRaise();
        return;
    }
    // True whenever no controller was held on entry, even if none was found. A form without a
    // controller gets true at each refresh, so shownOnce is what keeps a closed dialog from
    // opening again.
    const bool binding = zvcontroller::bindOwnController(this, baseControllerName, baseController);
    const QPointer<BaseDataDialog> alive(this);
    ObjectWidget::refreshWidget();
    // A modal dialog shown by the refresh has run, and may have been
    // closed and deleted, by now; a handler of the form's start may have
    // deleted the whole form.
    if (!alive || !dialog)
        return;
    const QPointer<BaseDataDialog> self(this);
    // While the controller is loading, showing is left to its showAndRaise signal, which
    // bindWindowController connects to this slot.
    if (binding && (!baseController || !baseController->isLoading()) && !dialog->isVisible() && !shownOnce)
        showAndRaise();
    // Shown modally, the dialog has run: closed, it may be gone.
    if (!self)
        return;
    emit refreshed();
}

void BaseDataDialog::showAndRaise()
{
    if (isSilentMode() || !dialog)
        return;
    // Changing the modality hides a visible dialog, so this precedes the visibility test that
    // decides on fitting it to the screen.
    zvcontroller::setWindowModal(dialog, isModal());
    if (zvcontroller::inTemplateEditor(this)) {
        dialog->showAndRaise();
        emit showed();
        return;
    }
    if (fixedSize) {
        // Polishing applies the style sheet, which may change the size limits, before the maximum
        // is read. With 400 by 300 fixed, the dialog opens at exactly that size.
        dialog->ensurePolished();
        dialog->resize(dialog->maximumSize());
    }
    QWidget *parent = getParentWidget();
    if (!parent) {
        if (ObjectBase *component = getComponentObject()) {
            const ObjectPropertyPointer holder = ObjectProperty::findInList(component->getAllProperties(),
                                                                            QStringLiteral("parentWidget"), getObjectName());
            if (auto *adopter = qobject_cast<ObjectWidget *>(zvcontroller::heldObject(holder)))
                adopter->addChildObjects(QList<ObjectBasePointer>{ObjectBasePointer(component)});
        }
    }
    bool help = false;
    Qt::WindowFlags flags;
    bool setFlags = true;
    // The first match wins. useCustomWhatsThis counts only together with withSimpleTitleBar: set
    // with isDialog alone, it gives minimize, maximize and close buttons but no help button.
    if (withoutTitleBar) {
        flags = Qt::FramelessWindowHint;
    } else if (useCustomWhatsThis && withSimpleTitleBar) {
        help = true;
        flags = Qt::Dialog | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint;
    } else if (withSimpleTitleBar) {
        flags = Qt::Dialog | Qt::WindowCloseButtonHint;
    } else if (isDialog) {
        flags = Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    } else {
        setFlags = false;
    }
    // setParent hides the widget, so it has to come before the dialog is shown.
    if (setFlags)
        dialog->setParent(parent, flags);
    if (help) {
        dialog->setAttribute(Qt::WA_CustomWhatsThis);
        dialog->removeEventFilter(this);
        dialog->installEventFilter(this);
    }
    // Set before exec(), which returns only after closing, so that refreshes made meanwhile
    // already see it.
    shownOnce = true;
    if (!dialog->isVisible())
        zvcontroller::fitWindowToScreen(dialog);
    if (isDialog) {
        // A modal dialog takes the user's input: the wait dialog of the
        // operation that opened it would stay above it, so it steps aside
        // while the dialog runs, as it does for a message box.
        const bool waitHidden = WaitDialog::hideWaitDialog(QStringLiteral("*"), false);
        // The component may be deleted during exec(). waitHidden is a local, so the wait dialog
        // comes back even then; members are touched only after the check.
        const QPointer<BaseDataDialog> self(this);
        running = true;
        const int result = dialog->exec();
        if (waitHidden)
            WaitDialog::restoreWaitDialog();
        if (!self)
            return;
        running = false;
        execResult = result;
        // Closed by its window while it ran: the form goes now, from the
        // event loop of the caller, after the refresh that ran it.
        if (deleteAfterRun) {
            if (ObjectBase *root = getRootObject())
                root->deleteLater();
        }
    } else if (ObjectWidget::haveVisibleProperty()) {
        dialog->showAndRaise();
    }
    // After exec() this goes out once the dialog has closed, otherwise right after the showing
    // step.
    emit showed();
}

// Installed only for the help button case. Returning true stops Qt's own handling of the event.
bool BaseDataDialog::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == dialog && event->type() == QEvent::WhatsThis) {
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        emit whatsThisClicked();
        return true;
    }
    return ObjectWidget::eventFilter(obj, event);
}

void BaseDataDialog::activateWindowAndRaise()
{
    if (dialog)
        dialog->activateWindowAndRaise();
}

void BaseDataDialog::destructWidget()
{
    if (dialog)
        dialog->deleteLater();
}

bool BaseDataDialog::isCanAddChild() const
{
    return true;
}

bool BaseDataDialog::haveVisibleProperty() const
{
    return false;
}

// Replaces the whole state: 2 is Qt::WindowMaximized, 0 the normal state.
void BaseDataDialog::setWindowState(int _state)
{
    if (dialog)
        dialog->setWindowState(Qt::WindowStates(_state));
}

BaseController *BaseDataDialog::getBaseController() const
{
    return baseController.data();
}

void BaseDataDialog::close()
{
    if (dialog)
        dialog->close();
}

void BaseDataDialog::accept()
{
    if (dialog)
        dialog->accept();
}

void BaseDataDialog::reject()
{
    if (dialog)
        dialog->reject();
}

// Changes only when exec() returns, so during a run it still gives the earlier result.
int BaseDataDialog::getExecResult() const
{
    return execResult;
}

// Handlers answer through the pointer. In silent mode nobody is asked and the value stays as the
// window set it.
void BaseDataDialog::onClosed(bool *canClose)
{
    if (!isSilentMode())
        emit closed(canClose);
}

// A receiver of closeCompleted takes over, and the form is not deleted here. Otherwise the root
// goes by deleteLater: now, or, when closed during exec(), after showAndRaise resumes.
void BaseDataDialog::onCloseCompleted()
{
    emit beforeClose();
    if (receivers(SIGNAL(closeCompleted())) > 0) {
        emit closeCompleted();
        return;
    }
    if (running) {
        deleteAfterRun = true;
        return;
    }
    if (ObjectBase *root = getRootObject())
        root->deleteLater();
}

void BaseDataDialog::setWindowTitle(QString text)
{
    if (dialog)
        dialog->setWindowTitle(zvcontroller::windowTitleFor(this, text));
}

// Equal minimum and maximum pin the width; fixedSize makes showAndRaise resize to the maximum.
void BaseDataDialog::setFixedWidth(int width)
{
    if (!dialog)
        return;
    dialog->setMinimumWidth(width);
    dialog->setMaximumWidth(width);
    fixedSize = true;
}

void BaseDataDialog::setFixedHeight(int height)
{
    if (!dialog)
        return;
    dialog->setMinimumHeight(height);
    dialog->setMaximumHeight(height);
    fixedSize = true;
}

// With no entry under this name the map is empty, so size and position stay. The disconnect keeps
// a later emission from undoing what the user has changed since.
void BaseDataDialog::setFormSizeAndPos(QVariantMap formSizeAndPosMap)
{
    zvcontroller::applyWindowGeometry(dialog, formSizeAndPosMap.value(getObjectName()).toMap(), isOnFullScreen);
    if (baseController)
        disconnect(baseController, SIGNAL(setFormSizeAndPos(QVariantMap)), this, SLOT(setFormSizeAndPos(QVariantMap)));
}

// Writes into the caller's map under the name setFormSizeAndPos looks up, so two windows sharing a
// name would overwrite each other's entry.
void BaseDataDialog::getFormSizeAndPos(QVariantMap &formSizeAndPosMap)
{
    if (dialog)
        formSizeAndPosMap.insert(getObjectName(), getFormSizeAndPosSettings());
}

QVariantMap BaseDataDialog::getFormSizeAndPosSettings()
{
    return zvcontroller::windowGeometry(dialog);
}

ZV_DEFINE_CONTAINER_CREATOR(BaseDataDialogCreator, "baseDataDialog", "Простой диалог",
                            "components/components_base_item_dialog", "Окна", new BaseDataDialog(properties))
