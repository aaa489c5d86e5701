// Pop-up notifications built from the component "notificationTemplate",
// stacked in the bottom-right corner, with the read mark of their records.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "objects/objectbasecreator.h"
#include "objects/objectscriptproperty.h"
#include "objects/objectwidget.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecttemplateproperties.h"

#include <QPointer>
#include <QTimer>

using namespace zvguihelper;

namespace {

// Passed to the template as the property "notificationWidth".
const int notificationWidth = 350;
// The gap in pixels that is closed up together with the height of a window that has gone.
const int stackGap = 9;

} // namespace

// This and the next three differ in the style alone. The id is that of the notification's record;
// with 0 the window has no record, hence no menu actions, no close button and no read mark.
void ObjectGuiHelper::showNotifyMessage(QString name, QString text, DBSerial id)
{
    showNotifyInternal(name, text, NotificationWidget::Message, id, QString());
}

void ObjectGuiHelper::showNotifyWarning(QString name, QString text, DBSerial id)
{
    showNotifyInternal(name, text, NotificationWidget::Warning, id, QString());
}

void ObjectGuiHelper::showNotifyError(QString name, QString text, DBSerial id)
{
    showNotifyInternal(name, text, NotificationWidget::Error, id, QString());
}

void ObjectGuiHelper::showNotifyRemind(QString name, QString text, DBSerial id)
{
    showNotifyInternal(name, text, NotificationWidget::Reminder, id, QString());
}

// The entry for scripts, which pass everything in one map and may add a "scriptHandler" for the
// click.
void ObjectGuiHelper::showNotify(QVariantMap properties)
{
    showNotifyInternal(properties);
}

void ObjectGuiHelper::showNotifyInternal(QVariantMap properties)
{
    // A missing or unknown style ends up as an ordinary message. A missing name or text gets a
    // default text, and a missing id becomes 0, that is, a notification without a record.
    const QString style = properties.value(QStringLiteral("style"), QStringLiteral("message")).toString();
    NotificationWidget::NotificationStyle notificationStyle = NotificationWidget::Message;
    if (style == QLatin1String("warning"))
        notificationStyle = NotificationWidget::Warning;
    else if (style == QLatin1String("error"))
        notificationStyle = NotificationWidget::Error;
    else if (style == QLatin1String("reminder"))
        notificationStyle = NotificationWidget::Reminder;
    showNotifyInternal(properties.value(QStringLiteral("name"), text("Уведомление")).toString(),
                       properties.value(QStringLiteral("text"), text("Текст уведомления")).toString(),
                       notificationStyle, properties.value(QStringLiteral("id")).toULongLong(),
                       properties.value(QStringLiteral("scriptHandler")).toString());
}

// Makes the window, fills it with a form built from the template, ties the form's buttons and
// click to this helper and shows the window above the previous one. The parameter named text hides
// the helper function of that name, hence the qualified calls in the body.
void ObjectGuiHelper::showNotifyInternal(QString name, QString text,
                                         NotificationWidget::NotificationStyle notificationStyle, DBSerial id,
                                         QString scriptHandler)
{
    // The window has no parent, so nothing deletes it by itself; restackAfterHidden does so once
    // it has been hidden.
    auto *window = new NotificationWidget(notificationStyle, id != 0, nullptr);
    connect(window, &NotificationWidget::hidden, this, [this, window]() { restackAfterHidden(window); });
    if (id != 0) {
        // closeNotify reads the id back from this property, since the slot gets no arguments.
        window->setProperty("notificationId", QVariant::fromValue<DBSerial>(id));
        // Opening from the window's menu runs the GET operation on the record in the notifications
        // dictionary.
        connect(window, &NotificationWidget::menuOpen, this, [this, id]() {
            executeOperation(info(QStringLiteral("dict_item"), id), findDictionary(zvguihelper::text("Уведомления")),
                             QStringLiteral("GET"), ObjectPropertyList());
        });
        // The user chose "mark as read": the record gets the read mark, as
        // with the close button.
        connect(window, &NotificationWidget::menuRead, this, [this, id]() { markNotificationRead(id); });
        connect(window, &NotificationWidget::menuRemove, this, [id]() {
            ZV_LOG(Log::ErrorMessages) << "ObjectGuiHelper::Show notify error: not implemented yet" << id;
        });
    }
    // Taken before the new window joins the list. In the other order last() would be the new
    // window and it would be stacked upon itself.
    NotificationWidget *previous = notificationWidgets.isEmpty() ? nullptr : notificationWidgets.last();
    notificationWidgets.append(window);

    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(QStringLiteral("notificationTemplate"));
    objectTemplate->setObjectName(zvguihelper::text("ШаблонУведомления"));
    const ObjectPropertyList properties{
        valueProperty(QStringLiteral("notificationName"), name),
        valueProperty(QStringLiteral("notificationText"), text),
        valueProperty(QStringLiteral("notificationType"), window->getStyle()),
        valueProperty(QStringLiteral("notificationWidth"), notificationWidth)};
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    // A template that yields no form is deleted here, as no form exists to use it.
    if (!form) {
        delete objectTemplate;
    } else {
        // The form lives as long as its window; it goes as forms go, with
        // the script engine its scripts ran in (deleted only with the form
        // object, every notification shown kept an engine).
        const QPointer<ObjectWidget> held(form);
        // The form's widget sits inside the window and is going down with it when this signal
        // comes. The deletion of the form is therefore put off to the next turn of the event loop,
        // and the QPointer covers the case that the form is gone by then.
        connect(window, &QObject::destroyed, this, [this, held]() {
            QTimer::singleShot(0, this, [this, held]() {
                if (held)
                    deleteObject(held);
            });
        });
        // The caller's script becomes the body of clickHandler(). The call handler added below
        // runs it when the form's virtual signal notificationClicked() is raised.
        auto script = ObjectScriptPropertyPointer(
            new ObjectScriptProperty(QStringLiteral("clickHandler()"),
                                     zvguihelper::text("Скрипт обработчик нажатия на уведомление"), scriptHandler,
                                     true));
        form->addProperty(script);
        form->addScript(script, true);
        auto connection = QSharedPointer<ObjectCallHandlerProperty>(new ObjectCallHandlerProperty(
            QStringLiteral("connect"), QStringLiteral("notificationClicked()"), QString(),
            QStringLiteral("clickHandler()"), zvguihelper::text("ШаблонУведомления"), QVariantMap(), QString(), true,
            false));
        form->addProperty(connection);
        form->addCallHandler(connection->call, connection->callObjectName, connection->handler,
                             connection->handlerObjectName, connection->handlerProperties,
                             connection->handlerScriptFileName);
        // Called after the script and its handler have been added, so that they are part of what
        // gets connected.
        form->connectCallHandlers(false);
        // The leading 1 is what Qt's SLOT macro puts before a method's text, and the 2 further
        // down is that of SIGNAL. Without them string-based connections do not find the method.
        form->connectVirtualSignal(QStringLiteral("closeButtonClicked()"), this, QStringLiteral("1closeNotify()"));
        form->connectVirtualSignal(QStringLiteral("hideButtonClicked()"), this, QStringLiteral("1hideNotify()"));
        // Passes the window's real clicked() into the form's virtual signal, which closes the
        // chain from a mouse click to clickHandler().
        form->connectToVirtualSignal(QStringLiteral("notificationClicked()"), window, QStringLiteral("2clicked()"));
        // Closing marks the record as read, so the button is offered when there is a record.
        // Otherwise the form keeps the button that merely hides it.
        if (ObjectWidget *closeButton =
                getObjectWidgetByName(form, QStringLiteral("baseToolButton"), zvguihelper::text("КнопкаЗакрыть")))
            closeButton->setVisible(id != 0);
        form->refreshWidget();
        if (QWidget *widget = form->getWidget())
            window->addWidget(widget);
    }
    // Shown last, when the content is already inside the window.
    window->show(previous);
}

// A copy of the list, oldest window first. The windows remain owned by the helper and are deleted
// after they hide, so the pointers should not be kept.
QList<NotificationWidget *> ObjectGuiHelper::getNotificationWidgets() const
{
    return notificationWidgets;
}

void ObjectGuiHelper::restackAfterHidden(NotificationWidget *hidden)
{
    // A window that is no longer in the list was handled before. Stopping here keeps a repeated
    // signal from moving the others twice.
    const int index = notificationWidgets.indexOf(hidden);
    if (index < 0)
        return;
    // The windows above the hidden one close the gap; the oldest never moves.
    for (int i = notificationWidgets.size() - 1; i > index && i > 0; --i) {
        NotificationWidget *window = notificationWidgets.at(i);
        // Screen coordinates grow downwards, so adding to y lowers a window. If the second of four
        // windows hides and is 100 high, the third and fourth move down by 109.
        window->move(window->x(), window->y() + hidden->height() + stackGap);
    }
    notificationWidgets.removeAt(index);
    // Deleted later because this runs inside a signal of that very window, whose code still has to
    // return.
    hidden->deleteLater();
}

NotificationWidget *ObjectGuiHelper::notificationOfSender() const
{
    // The sender is the form whose virtual signal was raised, not a button. Its widget was put
    // into the notification, so window() leads up to it. A call from elsewhere gives null and the
    // slots do nothing.
    auto *form = qobject_cast<ObjectWidget *>(sender());
    if (!form || !form->getWidget())
        return nullptr;
    return qobject_cast<NotificationWidget *>(form->getWidget()->window());
}

void ObjectGuiHelper::closeNotify()
{
    NotificationWidget *window = notificationOfSender();
    if (!window)
        return;
    // The window's id may still be read after this call, because restackAfterHidden deletes the
    // window with deleteLater. A window without a record has no such property, the id becomes 0
    // and no mark is written.
    window->stopAndClose();
    markNotificationRead(window->property("notificationId").toULongLong());
}

// Takes the window away without touching the record, which therefore stays unread.
void ObjectGuiHelper::hideNotify()
{
    if (NotificationWidget *window = notificationOfSender())
        window->stopAndClose();
}

// The read mark of a notification record. Nothing is written for the id 0
// nor when the record is not found (it may have been deleted meanwhile).
void ObjectGuiHelper::markNotificationRead(DBSerial id)
{
    if (id == 0 || !objectDataHelper)
        return;
    // The third argument sets this unit apart from other units of the same dictionary, so the
    // filter below and the deletion at the end do not disturb a list that is open elsewhere.
    ObjectDataUnit *unit = contentUnit(findDictionary(zvguihelper::text("Уведомления")), ObjectHelper::ObjectInfo(),
                                       info(QStringLiteral("forReadMark")));
    if (!unit)
        return;
    unit->refresh(QStringList{zvguihelper::text("Уведомления.Код = %1").arg(id)}, QStringList(), QStringList(),
                  QStringList(), true);
    if (unit->getDataItemsCount() > 0) {
        // The read flag alone is written: the record's other fields, read
        // here a moment before, may meanwhile have been changed and
        // committed by another session, whose change they would undo.
        const QString readMark = zvguihelper::text("Прочитано");
        // Sets the flag in the unit's first row, from which the field is then picked out with its
        // description and new value.
        unit->setObjectFieldValue(readMark, true, 0, false);
        QList<FieldInfo> written;
        for (const FieldInfo &field : unit->getObjectFieldsWithValues(0))
            if (field.fieldMetaAlias == readMark)
                written.append(field);
        // If the dictionary has no such field the list is empty and no update is sent.
        if (!written.isEmpty())
            objectDataHelper->updateObject(unit->getDataPurpose(), id, written, false);
    }
    // Reached whether the record was found or not, so the unit made for this call does not remain
    // behind.
    objectDataHelper->deleteObjectDataUnit(unit, true, true);
}
