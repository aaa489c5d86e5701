// Choosing records of a dictionary in its own form, as a blocking call.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "objects/objectbase.h"
#include "fieldedits/fielddicttextedit.h"

#include <QEventLoop>
#include <QSet>

using namespace zvguihelper;

namespace {

// Appends the property when the list holds none of that name and kind.
template<class T>
void addDefault(ObjectPropertyList &properties, const ObjectPropertyPointer &property)
{
    if (!findPropertyAs<T>(properties, property->name))
        properties.append(property);
}

ObjectPropertyList selectionProperties(const ObjectPropertyList &callerProperties, QObject *helper, bool multiple)
{
    ObjectPropertyList properties = callerProperties;
    FieldDictTextEdit *shared = FieldDictTextEdit::getFieldEditForSlots();
    addDefault<ObjectQObjectProperty>(
        properties, ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"),
                                                                    shared ? shared->focusWidget() : nullptr, true)));
    addDefault<ObjectQObjectProperty>(
        properties, ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), helper, true)));
    addDefault<ObjectQVariantProperty>(
        properties, valueProperty(QStringLiteral("refreshMethod"),
                                  multiple ? QStringLiteral("1setDictItemsId(QList<DBSerial>)")
                                           : QStringLiteral("1setDictItemId(DBSerial)")));
    addDefault<ObjectQVariantProperty>(
        properties, valueProperty(QStringLiteral("closedMethod"),
                                  multiple ? QStringLiteral("2closeSelectItemsFromDict()")
                                           : QStringLiteral("2closeSelectItemFromDict()")));
    addDefault<ObjectQVariantProperty>(properties, valueProperty(QStringLiteral("modal"), true, false));
    addDefault<ObjectQVariantProperty>(properties, valueProperty(QStringLiteral("isMultipleSelect"), multiple));
    return properties;
}

} // namespace

ObjectHelper::ObjectInfo ObjectGuiHelper::findDictionary(const QString &alias) const
{
    return findObject(alias, QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
}

DBSerial ObjectGuiHelper::selectItemFromDict(QString objectAlias, ObjectPropertyList operationProperties)
{
    dictItemId = 0;
    const ObjectHelper::ObjectInfo dictionary = findDictionary(objectAlias);
    if (dictionary.isEmpty())
        return dictItemId;
    runSelection(dictionary, selectionProperties(operationProperties, this, false), false);
    return dictItemId;
}

QList<DBSerial> ObjectGuiHelper::selectItemsFromDict(QString objectAlias, ObjectPropertyList operationProperties)
{
    dictItemsId.clear();
    const ObjectHelper::ObjectInfo dictionary = findDictionary(objectAlias);
    if (dictionary.isEmpty())
        return dictItemsId;
    runSelection(dictionary, selectionProperties(operationProperties, this, true), true);
    return dictItemsId;
}

// The wait ends with the form's closing signal, as the form is told to
// raise it. It also ends, or does not start, when the operation failed,
// when no form object was built during the operation (refused rights, no
// form, a script answering the operation itself), when the form closed
// before the operation returned, and when every form object built for it
// is gone (a form that never calls the closed method).
void ObjectGuiHelper::runSelection(const ObjectHelper::ObjectInfo &dictionary, const ObjectPropertyList &properties,
                                   bool multiple)
{
    const auto closing = multiple ? &ObjectGuiHelper::closeSelectItemsFromDict : &ObjectGuiHelper::closeSelectItemFromDict;
    bool closed = false;
    QList<QPointer<QObject>> built;
    const QMetaObject::Connection closedEarly = connect(this, closing, this, [&closed]() { closed = true; });
    const QMetaObject::Connection creation =
        connect(this, &ObjectGuiHelper::createObjectStartSignal, this, [&built](QObject *object) {
            if (auto *base = qobject_cast<ObjectBase *>(object); base && !base->getParentObject())
                built.append(QPointer<QObject>(object));
        });
    const ObjectOperationResult result =
        executeOperation(dictionary, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), properties);
    disconnect(creation);
    disconnect(closedEarly);

    const auto alive = [&built]() {
        for (const QPointer<QObject> &object : built) {
            if (object)
                return true;
        }
        return false;
    };
    if (closed || result.result != QLatin1String("SUCCESS") || !alive())
        return;

    QEventLoop loop;
    connect(this, closing, &loop, &QEventLoop::quit);
    for (const QPointer<QObject> &object : built) {
        if (object)
            connect(object, &QObject::destroyed, &loop, [&loop, &alive]() {
                if (!alive())
                    loop.quit();
            }, Qt::QueuedConnection);
    }
    loop.exec();
}

void ObjectGuiHelper::setDictItemId(DBSerial id)
{
    dictItemId = id;
}

void ObjectGuiHelper::setDictItemsId(QList<DBSerial> idList)
{
    dictItemsId = idList;
}
