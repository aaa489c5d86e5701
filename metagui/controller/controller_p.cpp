/*
 * Resolves held objects, named objects, template properties and field editors in a form's object
 * tree, and decides whether a command with a feature behind it can run or gets a message instead.
 * The lookups hand out plain pointers that stay owned elsewhere, and null is a normal answer that
 * callers have to check. For the features, one static table indexed by the enum supplies title,
 * text and procedure alias. featureReadyOrAnnounced takes the alias from that table, asks
 * procedureHasOwnRoad about it and shows the table's texts when the answer is no. The global
 * helpers may be absent, and without them a feature counts as not ready or its message is left
 * out.
 */
#include "controller/controller_p.h"

#include "fieldedits/fieldedit.h"
#include "objects/objectbase.h"
#include "objects/objectdatasource.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"

#include "objecthelper.h"

namespace zvcontroller {

// Tries the property kinds one after another; the first cast that fits decides. When that
// property's object is gone the answer is null at once, and the remaining kinds are not tried.
QObject *heldObject(const ObjectPropertyPointer &property)
{
    if (!property)
        return nullptr;
    if (const auto p = qSharedPointerObjectCast<ObjectQObjectProperty>(property))
        return p->object.data();
    if (const auto p = qSharedPointerObjectCast<ObjectBaseProperty>(property))
        return p->heldObject.data();
    if (const auto p = qSharedPointerObjectCast<ObjectWidgetProperty>(property))
        return p->heldObjectWidget.data();
    if (const auto p = qSharedPointerObjectCast<ObjectQWidgetProperty>(property))
        return p->heldWidget.data();
    if (const auto p = qSharedPointerObjectCast<ObjectDataSourceProperty>(property))
        return p->heldDataSource.data();
    if (const auto p = qSharedPointerObjectCast<ObjectFieldEditProperty>(property))
        return p->heldFieldEdit.data();
    return nullptr;
}

ObjectBase *objectByName(ObjectBase *root, const QString &objectClass, const QString &objectName)
{
    if (!root)
        return nullptr;
    // The asterisk is a switch, not a positional wildcard: "*List" and "List*" both look for names
    // containing "List", and "Main*List" looks for "MainList" in one piece. A lone "*" leaves no
    // text to look for, so any name fits and the class alone decides.
    const bool contains = objectName.contains(QLatin1Char('*'));
    const QString part = QString(objectName).remove(QLatin1Char('*'));
    for (const ObjectBasePointer &object : root->getAllChildObjects()) {
        if (!object)
            continue;
        if (objectClass != QLatin1String("*") && object->getObjectClass() != objectClass)
            continue;
        const QString name = object->getObjectName();
        if (contains ? name.contains(part) : name == objectName)
            return object.data();
    }
    return nullptr;
}

ObjectPropertyPointer templateProperty(const ObjectBase *object, const QString &name)
{
    if (!object)
        return ObjectPropertyPointer();
    const QString formName = object->getObjectName();
    ObjectBase *root = object->getRootObject();
    // When the object is itself the root, the lookup below already reads the same list, so this
    // first search is left out. Otherwise a property of the root hides one of the same name in the
    // object's own list.
    if (root && root != object) {
        if (ObjectPropertyPointer p = ObjectProperty::findInList(root->getAllProperties(), name, formName))
            return p;
    }
    return ObjectProperty::findInList(object->getAllProperties(), name, formName);
}

void joinByConnectionFile(ObjectBase *sender, ObjectBase *receiver)
{
    if (!sender || !receiver)
        return;
    // The connections have to be made first: the handlers they bring are what the next two calls
    // connect, once for each side.
    ObjectBase::makeAutoConnections(sender, receiver, QString());
    sender->connectCallHandlers(false);
    receiver->connectCallHandlers(false);
}

QList<FieldEdit *> fieldEditsOf(ObjectWidget *widget)
{
    QList<FieldEdit *> result;
    if (!widget)
        return result;
    for (FieldEditPointer edit : widget->getFieldEdits()) {
        // Null entries and editors of another class fail the cast and are dropped, so the result
        // holds no null pointers but can be shorter than the widget's own list.
        if (auto *fieldEdit = qobject_cast<FieldEdit *>(edit))
            result.append(fieldEdit);
    }
    return result;
}

} // namespace zvcontroller

#include "dbutils.h"
#include "log.h"
#include "objecttemplatehelper.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "businesslogichelper.h"
#endif

namespace zvcontroller {

namespace {

// What the user is told of a feature that comes later, and the procedure
// that brings it.
struct LaterFeatureInfo
{
    const char *title;
    const char *text;
    const char *procedure;
};

// The rows stand in the order of the LaterFeature enumerators, because the enum value is the
// index: Help is 2 and picks the third row. A new enumerator needs its row at the same position.
// The table is static, so the returned reference stays valid after the call.
const LaterFeatureInfo &laterFeatureInfo(LaterFeature feature)
{
    static const LaterFeatureInfo infos[] = {
        {"Печать пока недоступна",
         "Исполнитель отчётов, который строит печатные формы, появится в одной из следующих версий программы.",
         "ReportExecuter"},
        {"Поиск ссылок пока недоступен",
         "Поиск записей, ссылающихся на выбранную запись, появится в одной из следующих версий программы.",
         "FindLinks"},
        {"Справка пока недоступна", "Просмотр справки появится в одной из следующих версий программы.", "Help"},
        {"Поиск по всем данным пока недоступен",
         "Поиск по всем справочникам и документам появится в одной из следующих версий программы. "
         "Чтобы найти запись в списке, используйте фильтр по значению.",
         "Search"},
    };
    return infos[int(feature)];
}

} // namespace

QString laterFeatureTitle(LaterFeature feature)
{
    return codecText(laterFeatureInfo(feature).title);
}

QString laterFeatureText(LaterFeature feature)
{
    return codecText(laterFeatureInfo(feature).text);
}

void announceLaterFeature(LaterFeature feature)
{
    // Without systemUtils there is nobody to show the box, and the call does nothing.
    if (systemUtils)
        systemUtils->showInformationMessage(laterFeatureTitle(feature), laterFeatureText(feature), QString(),
                                            QString(), 0);
}

// Each of the four rows names a procedure, so full text search answers "Search" rather than an
// empty string.
QString laterFeatureProcedure(LaterFeature feature)
{
    return QString::fromLatin1(laterFeatureInfo(feature).procedure);
}

// Looks in three places in turn: a registered creator, a template file, a row in the database. The
// first hit ends the search. An unknown alias, an empty type alias or a missing helper counts as
// no road.
bool procedureHasOwnRoad(const QString &procedureAlias)
{
    if (procedureAlias.isEmpty() || !objectHelper)
        return false;
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(procedureAlias, ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    if (procedure.isEmpty())
        return false;
    const QString typeAlias = objectHelper->fillObjectTypeAlias(procedure, false, DBUtils::defaultConnectionName);
    if (typeAlias.isEmpty())
        return false;
    const QString key = QStringLiteral("%1.%2").arg(typeAlias, procedureAlias);
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    // Consulted only in builds with the business logic library; elsewhere the template alone
    // decides.
    if (businessLogicHelper && businessLogicHelper->findCreator(key))
        return true;
#endif
    if (!objectTemplateHelper || !systemUtils)
        return false;
    const QVariantMap params{{QStringLiteral("objectTypeAlias"), typeAlias},
                             {QStringLiteral("objectAlias"), procedureAlias}};
    // Its own file (the project's storage, then the platform's); the general
    // "<type alias>.gui" does not count.
    for (unsigned int kind : {0u, 1u}) {
        const QString path = objectTemplateHelper->generateTemplateFilePath(kind, QString(), params);
        if (!path.isEmpty() && systemUtils->findFile(path))
            return true;
    }
    // Its own row of the templates dictionary: the row found is named by the
    // procedure's key, not by the type alias alone.
    QByteArray data;
    const QString found = objectTemplateHelper->getTemplateDataFromDb(data, QString(), params, QPointer<ObjectDataUnit>());
    // The slash in front of the key makes the whole last segment of the name count. For type alias
    // T and procedure Help, a name ending in "/T.Help" passes, while one ending in "/T" or
    // "/OtherT.Help" does not.
    return !data.isEmpty() && found.endsWith(QLatin1Char('/') + key);
}

// On false the user has already been told, so a caller just stops and shows no message of its own.
bool featureReadyOrAnnounced(LaterFeature feature)
{
    if (procedureHasOwnRoad(laterFeatureProcedure(feature)))
        return true;
    ZV_LOG(Log::Messages) << "Controller::No procedure of its own for" << laterFeatureProcedure(feature)
                          << "- the feature is announced as a later one";
    announceLaterFeature(feature);
    return false;
}

} // namespace zvcontroller
