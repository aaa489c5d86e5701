/*
 * Converts module filters to and from JSON, reads and writes the user's filter text, and holds the
 * purpose registry of ModuleDiagramWidgetHelper. Writing goes from the filter down its component
 * tree, and reading rebuilds the same tree from the nested "childs" arrays. The registry travels
 * with the filter: it is written next to a component filter and merged back on reading, so parsing
 * a document changes state shared by the whole process.
 */
#include "modulefilter.h"

#include "filewriter.h"
#include "modulediagramwidgethelper.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// An id is the number's variant converted to an unsigned 64-bit integer,
// so -1 reads as 2^64 - 1 (the placeholder id) and other small negative
// numbers wrap the same way. Ids travel as JSON numbers: 2^64 - 1 is
// written as a double and comes back as 2^64, which that conversion cannot
// hold, so numbers that close to the top read as the placeholder id; a
// double from 2^63 on is converted exactly, and one below -2^63 (nothing
// writes one) reads as 0.
quint64 idFrom(const QJsonValue &value)
{
    // A missing value or one that is no number becomes a variant that toULongLong turns into 0,
    // unless it is a string holding a number.
    const QVariant number = value.toVariant();
    if (number.type() == QVariant::Double) {
        const double d = number.toDouble();
        // Doubles just below 2^64 lie 2048 apart and this is the last of them, 2^64 - 2048; it and
        // anything above count as the placeholder.
        if (d >= 18446744073709549568.0)
            return ModuleComponentFilter::PlaceholderId;
        if (d >= 9223372036854775808.0)
            return static_cast<quint64>(d);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // as 0.
        if (!(d >= -9223372036854775808.0))
            return 0;
    }
    return number.toULongLong();
}

// A set has no fixed order, so the same ids may be written in a different order from one run to
// the next.
QJsonArray idsToJson(const QSet<quint64> &ids)
{
    QJsonArray array;
    for (quint64 id : ids)
        array.append(QJsonValue::fromVariant(QVariant(id)));
    return array;
}

QSet<quint64> idsFromJson(const QJsonValue &value)
{
    QSet<quint64> ids;
    for (const QJsonValue &element : value.toArray())
        ids.insert(idFrom(element));
    return ids;
}

} // namespace

// A null filter is written as an empty object, which fromJson reads back as an empty filter, not
// as null.
QByteArray ModuleFilterSerializer::toJson(QSharedPointer<ModuleFilter> filter)
{
    QJsonObject object;
    moduleFilterToJson(object, filter);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QSharedPointer<ModuleFilter> ModuleFilterSerializer::fromJson(const QByteArray &document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    // A document that parses but holds an array at its top is refused like a broken one; callers
    // have to check for null.
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return QSharedPointer<ModuleFilter>();
    return moduleFilterFromJson(parsed.object());
}

void ModuleFilterSerializer::moduleFilterToJson(QJsonObject &target, QSharedPointer<ModuleFilter> filter)
{
    if (!filter)
        return;
    if (!filter->modules.isEmpty())
        target.insert(QStringLiteral("modules"), idsToJson(filter->modules));
    if (filter->componentFilter) {
        QJsonObject node;
        moduleComponentFilterToJson(node, filter->componentFilter);
        target.insert(QStringLiteral("componentFilter"), node);
        // The registry is process-wide, so the entries written are those gathered so far, not just
        // the pairs this filter uses.
        const QSet<QString> purposes = ModuleDiagramWidgetHelper::getPurposes();
        if (!purposes.isEmpty()) {
            QJsonArray array;
            for (const QString &entry : purposes)
                array.append(entry);
            target.insert(QStringLiteral("purposes"), array);
        }
    }
}

QSharedPointer<ModuleFilter> ModuleFilterSerializer::moduleFilterFromJson(const QJsonObject &source)
{
    auto filter = QSharedPointer<ModuleFilter>::create();
    if (source.contains(QStringLiteral("modules")))
        filter->modules = idsFromJson(source.value(QStringLiteral("modules")));
    if (source.contains(QStringLiteral("componentFilter")))
        filter->componentFilter = moduleComponentFilterFromJson(source.value(QStringLiteral("componentFilter")).toObject());
    // Entries are added to the registry and none are taken out, so loading several filters leaves
    // the union of their pairs.
    if (source.contains(QStringLiteral("purposes")))
        for (const QJsonValue &entry : source.value(QStringLiteral("purposes")).toArray())
            ModuleDiagramWidgetHelper::insertPurposes(entry.toString());
    return filter;
}

void ModuleFilterSerializer::moduleComponentFilterToJson(QJsonObject &target, QSharedPointer<ModuleComponentFilter> node)
{
    // The target stays empty for a null node. A real node writes at least its flag, id and
    // purposes, so an empty object stands for null, both in the loop below and in
    // moduleComponentFilterFromJson.
    if (!node)
        return;
    if (!node->modulesList.isEmpty())
        target.insert(QStringLiteral("modulesList"), idsToJson(node->modulesList));
    target.insert(QStringLiteral("enabled"), node->enabled);
    target.insert(QStringLiteral("objectId"), QJsonValue::fromVariant(QVariant(node->objectId)));
    target.insert(QStringLiteral("object"), node->object);
    target.insert(QStringLiteral("parentObject"), node->parentObject);
    if (!node->childs.isEmpty()) {
        QJsonArray children;
        for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(node->childs)) {
            QJsonObject object;
            moduleComponentFilterToJson(object, child);
            if (!object.isEmpty())
                children.append(object);
        }
        target.insert(QStringLiteral("childs"), children);
    }
}

QSharedPointer<ModuleComponentFilter> ModuleFilterSerializer::moduleComponentFilterFromJson(const QJsonObject &source)
{
    if (source.isEmpty())
        return QSharedPointer<ModuleComponentFilter>();
    auto node = QSharedPointer<ModuleComponentFilter>::create();
    if (source.contains(QStringLiteral("modulesList")))
        node->modulesList = idsFromJson(source.value(QStringLiteral("modulesList")));
    // A node without the key reads as switched off, although a freshly created
    // ModuleComponentFilter is switched on.
    node->enabled = source.value(QStringLiteral("enabled")).toBool(false);
    node->objectId = idFrom(source.value(QStringLiteral("objectId")));
    node->object = source.value(QStringLiteral("object")).toString();
    node->parentObject = source.value(QStringLiteral("parentObject")).toString();
    if (source.contains(QStringLiteral("childs")))
        for (const QJsonValue &element : source.value(QStringLiteral("childs")).toArray())
            if (auto child = moduleComponentFilterFromJson(element.toObject()))
                node->childs << child;
    return node;
}

// Loading and saving both take the path from here, so they meet at the same file as long as
// systemUtils is either set for both or for neither.
QString ModuleFilterSerializer::filterFilePath()
{
    const QString name = QStringLiteral("zvdbeditorfilter.conf");
    if (systemUtils)
        return systemUtils->generateUserAppLocalDataDirPath(name);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + name;
}

QString ModuleFilterSerializer::loadFilterStr()
{
    const QString path = filterFilePath();
    if (systemUtils)
        return systemUtils->readTextFromFile(path, QString());
    QFile file(path);
    // A file that can't be opened, as before the first save, gives a null string and no error.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void ModuleFilterSerializer::saveFilterStr(const QString &text)
{
    const QString path = filterFilePath();
    if (systemUtils) {
        systemUtils->writeTextToFile(path, text, true);
        return;
    }
    FileWriter::writeFile(path, text.toUtf8(), nullptr, FileWriter::MakePath);
}

// ---------------------------------------------------------------- registry

QSet<QString> ModuleDiagramWidgetHelper::purposes;

void ModuleDiagramWidgetHelper::insertPurposes(const QString &parentPurpose, const QString &childPurpose)
{
    purposes.insert(QStringLiteral("%1.%2").arg(parentPurpose, childPurpose));
}

// Takes an entry already in the "parent.child" form, as getPurposes returns it and the JSON stores
// it.
void ModuleDiagramWidgetHelper::insertPurposes(const QString &entry)
{
    purposes.insert(entry);
}

QSet<QString> ModuleDiagramWidgetHelper::getPurposes()
{
    return purposes;
}

QString ModuleDiagramWidgetHelper::getParentPurpose(QString childPurpose)
{
    // "root.modules" gives "root" for "modules". A kind lying under several parents gets whichever
    // entry the set yields first. An unknown kind gives a null string, which getFilterFor takes as
    // "any parent".
    for (const QString &entry : qAsConst(purposes))
        if (entry.section(QLatin1Char('.'), 1, 1) == childPurpose)
            return entry.section(QLatin1Char('.'), 0, 0);
    return QString();
}
