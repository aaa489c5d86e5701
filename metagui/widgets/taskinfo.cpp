/*
 * Converts a tree of task descriptions to and from two forms. The variant map carries the
 * descriptions with their fields, groups and nested children, and its constructors build a new
 * tree from it. The XML form serves to store visibility: reading it builds nothing, but sets the
 * visible flags of a tree the caller has already filled, finding fields by alias and children by
 * their parent object. Writer and reader both recurse over nested "o" elements, and the reader
 * relies on each level consuming its own closing tag.
 */
#include "taskinfo.h"
#include "packedbytes.h"
#include "outsidexml.h"

#include "log.h"
#include "systemutils.h"
#include "xmltext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Record needs a constructor taking a QVariantMap. With TaskInfo that constructor calls back here
// for its children, which is how a whole tree is rebuilt. A missing key arrives as an invalid
// variant and gives an empty list.
template <typename Record>
QList<Record> recordsFromVariant(const QVariant &value)
{
    QList<Record> records;
    for (const QVariant &element : value.toList())
        records.append(Record(element.toMap()));
    return records;
}

// The reverse of recordsFromVariant: one map for each record, in the same order, so the position
// of fields and children survives a round trip.
template <typename Record>
QVariantList recordsToVariant(const QList<Record> &records)
{
    QVariantList list;
    for (const Record &record : records)
        list.append(record.toMap());
    return list;
}

ObjectHelper::ObjectInfo infoFromVariant(const QVariant &value)
{
    return ObjectHelper::ObjectInfo(value.toMap());
}

// Keeps the copy of an XML form in the temporary directory for diagnosis.
void keepCopy(const QString &name, const QByteArray &bytes)
{
    // The copy is a side product: without systemUtils it is skipped and the conversion goes on.
    if (systemUtils)
        systemUtils->writeDataToFile(systemUtils->generateTmpPath(name, true), bytes, true);
}

// Reads attribute "v" of the element the reader stands on, so it must be called before the reader
// moves on. "1" gives true; "0", a missing attribute or a text such as "yes" gives false.
bool flagOf(const QXmlStreamReader &reader)
{
    bool ok = false;
    const int value = reader.attributes().value(QStringLiteral("v")).toInt(&ok);
    return ok && value != 0;
}

} // namespace

// ---- field records ---------------------------------------------------------------

TaskInfo::TaskFieldInfo::TaskFieldInfo(const QString &_fieldCaption, const QString &_fieldMetaAlias,
                                       const QString &_fieldGroupMetaAlias)
    : fieldCaption(_fieldCaption), fieldMetaAlias(_fieldMetaAlias), fieldGroupMetaAlias(_fieldGroupMetaAlias)
{
}

// A key the map lacks gives an empty string, an invalid currentValue or, for visible, false: a
// field read from an incomplete map is hidden.
TaskInfo::TaskFieldInfo::TaskFieldInfo(const QVariantMap &map)
    : fieldCaption(map.value(QStringLiteral("fieldCaption")).toString()),
      fieldMetaAlias(map.value(QStringLiteral("fieldMetaAlias")).toString()),
      fieldGroupMetaAlias(map.value(QStringLiteral("fieldGroupMetaAlias")).toString()),
      currentValue(map.value(QStringLiteral("currentValue"))),
      currentView(map.value(QStringLiteral("currentView")).toString()),
      visible(map.value(QStringLiteral("visible")).toBool())
{
}

QVariantMap TaskInfo::TaskFieldInfo::toMap() const
{
    // The keys have to match those in the map constructor letter for letter. A key renamed on one
    // side only is read back as an empty value, with no error. currentValue goes in as the variant
    // it is, so its type is kept.
    return {{QStringLiteral("fieldCaption"), fieldCaption},
            {QStringLiteral("fieldMetaAlias"), fieldMetaAlias},
            {QStringLiteral("fieldGroupMetaAlias"), fieldGroupMetaAlias},
            {QStringLiteral("currentValue"), currentValue},
            {QStringLiteral("currentView"), currentView},
            {QStringLiteral("visible"), visible}};
}

TaskInfo::TaskFieldGroupInfo::TaskFieldGroupInfo(const QString &_groupCaption, const QString &_groupMetaAlias,
                                                 const QString &_groupGroupMetaAlias)
    : groupCaption(_groupCaption), groupMetaAlias(_groupMetaAlias), groupGroupMetaAlias(_groupGroupMetaAlias)
{
}

// Reads the keys that toMap below writes; a missing one leaves an empty string.
TaskInfo::TaskFieldGroupInfo::TaskFieldGroupInfo(const QVariantMap &map)
    : groupCaption(map.value(QStringLiteral("groupCaption")).toString()),
      groupMetaAlias(map.value(QStringLiteral("groupMetaAlias")).toString()),
      groupGroupMetaAlias(map.value(QStringLiteral("groupGroupMetaAlias")).toString())
{
}

QVariantMap TaskInfo::TaskFieldGroupInfo::toMap() const
{
    return {{QStringLiteral("groupCaption"), groupCaption},
            {QStringLiteral("groupMetaAlias"), groupMetaAlias},
            {QStringLiteral("groupGroupMetaAlias"), groupGroupMetaAlias}};
}

// ---- the description ------------------------------------------------------------

TaskInfo::TaskInfo() = default;

// Rebuilds the description and the tree below it. The recursion ends at descriptions whose child
// lists are empty or missing.
TaskInfo::TaskInfo(const QVariantMap &map)
{
    // A map reads from plain initial values, not the defaults above.
    objectAlias = map.value(QStringLiteral("objectAlias")).toString();
    objectInfo = infoFromVariant(map.value(QStringLiteral("objectInfo")));
    parentObjectInfo = infoFromVariant(map.value(QStringLiteral("parentObjectInfo")));
    parentTableObjectInfo = infoFromVariant(map.value(QStringLiteral("parentTableObjectInfo")));
    crossTableObjectInfo = infoFromVariant(map.value(QStringLiteral("crossTableObjectInfo")));
    additionalParentObjectInfo = infoFromVariant(map.value(QStringLiteral("additionalParentObjectInfo")));
    visibleFields = recordsFromVariant<TaskFieldInfo>(map.value(QStringLiteral("visibleFields")));
    visibleFieldGroups = recordsFromVariant<TaskFieldGroupInfo>(map.value(QStringLiteral("visibleFieldGroups")));
    taskUUID = map.value(QStringLiteral("taskUUID")).toString();
    parentFieldMetaAlias = map.value(QStringLiteral("parentFieldMetaAlias")).toString();
    parentLinkFieldMetaAlias = map.value(QStringLiteral("parentLinkFieldMetaAlias")).toString();
    crossParentLinkFieldMetaAlias = map.value(QStringLiteral("crossParentLinkFieldMetaAlias")).toString();
    crossParentLinkTypeFieldMetaAlias = map.value(QStringLiteral("crossParentLinkTypeFieldMetaAlias")).toString();
    crossCurrentLinkFieldMetaAlias = map.value(QStringLiteral("crossCurrentLinkFieldMetaAlias")).toString();
    crossCurrentLinkTypeFieldMetaAlias = map.value(QStringLiteral("crossCurrentLinkTypeFieldMetaAlias")).toString();
    parentLinkFieldTypeMetaAlias = map.value(QStringLiteral("parentLinkFieldTypeMetaAlias")).toString();
    additionalParentLinkFieldMetaAlias = map.value(QStringLiteral("additionalParentLinkFieldMetaAlias")).toString();
    // For a missing key the flags become false and linkType 0, so a map without "visible" gives a
    // hidden description.
    isTreeObject = map.value(QStringLiteral("isTreeObject")).toBool();
    isSystemObject = map.value(QStringLiteral("isSystemObject")).toBool();
    useParentCol = map.value(QStringLiteral("useParentCol")).toBool();
    visible = map.value(QStringLiteral("visible")).toBool();
    useUUID = map.value(QStringLiteral("useUUID")).toBool();
    linkType = map.value(QStringLiteral("linkType")).toInt();
    // Both child lists hold full TaskInfo records, so each element runs this constructor again one
    // level down.
    childTaskInfos = recordsFromVariant<TaskInfo>(map.value(QStringLiteral("childTaskInfos")));
    additionalChildTaskInfos = recordsFromVariant<TaskInfo>(map.value(QStringLiteral("additionalChildTaskInfos")));
}

QVariantMap TaskInfo::toMap() const
{
    // A new member has to be added both here and in the map constructor, or it is lost when a
    // description passes through a map. The child lists at the end call toMap for each child and
    // so nest the whole tree.
    return {{QStringLiteral("objectAlias"), objectAlias},
            {QStringLiteral("objectInfo"), objectInfo.toMap(true)},
            {QStringLiteral("parentObjectInfo"), parentObjectInfo.toMap(true)},
            {QStringLiteral("parentTableObjectInfo"), parentTableObjectInfo.toMap(true)},
            {QStringLiteral("crossTableObjectInfo"), crossTableObjectInfo.toMap(true)},
            {QStringLiteral("additionalParentObjectInfo"), additionalParentObjectInfo.toMap(true)},
            {QStringLiteral("visibleFields"), recordsToVariant(visibleFields)},
            {QStringLiteral("visibleFieldGroups"), recordsToVariant(visibleFieldGroups)},
            {QStringLiteral("taskUUID"), taskUUID},
            {QStringLiteral("parentFieldMetaAlias"), parentFieldMetaAlias},
            {QStringLiteral("parentLinkFieldMetaAlias"), parentLinkFieldMetaAlias},
            {QStringLiteral("crossParentLinkFieldMetaAlias"), crossParentLinkFieldMetaAlias},
            {QStringLiteral("crossParentLinkTypeFieldMetaAlias"), crossParentLinkTypeFieldMetaAlias},
            {QStringLiteral("crossCurrentLinkFieldMetaAlias"), crossCurrentLinkFieldMetaAlias},
            {QStringLiteral("crossCurrentLinkTypeFieldMetaAlias"), crossCurrentLinkTypeFieldMetaAlias},
            {QStringLiteral("parentLinkFieldTypeMetaAlias"), parentLinkFieldTypeMetaAlias},
            {QStringLiteral("additionalParentLinkFieldMetaAlias"), additionalParentLinkFieldMetaAlias},
            {QStringLiteral("isTreeObject"), isTreeObject},
            {QStringLiteral("isSystemObject"), isSystemObject},
            {QStringLiteral("useParentCol"), useParentCol},
            {QStringLiteral("visible"), visible},
            {QStringLiteral("useUUID"), useUUID},
            {QStringLiteral("linkType"), linkType},
            {QStringLiteral("childTaskInfos"), recordsToVariant(childTaskInfos)},
            {QStringLiteral("additionalChildTaskInfos"), recordsToVariant(additionalChildTaskInfos)}};
}

// ---- the XML form ------------------------------------------------------------------

void taskInfoToXmlWriter(const TaskInfo &taskInfo, QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("o"));
    // "p" and "id" together identify a child description when the settings are read back, so both
    // must be written as the reader parses them: the purpose as text, the id as a decimal number.
    writer.writeAttribute(QStringLiteral("p"), taskInfo.parentObjectInfo.objectPurpose);
    writer.writeAttribute(QStringLiteral("id"), QString::number(taskInfo.parentObjectInfo.objectId));
    writer.writeAttribute(QStringLiteral("v"), taskInfo.visible ? QStringLiteral("1") : QStringLiteral("0"));
    // The "fs" and "os" elements only group the output. The reader reacts to "f" and "o" and
    // passes over these wrappers.
    writer.writeStartElement(QStringLiteral("fs"));
    for (const TaskInfo::TaskFieldInfo &field : taskInfo.visibleFields) {
        writer.writeStartElement(QStringLiteral("f"));
        // A caption is free text: what XML cannot hold would make the settings
        // unreadable.
        writer.writeAttribute(QStringLiteral("c"), XmlText::withoutNonXml(field.fieldCaption));
        // The alias is the key by which the reader finds the field again. The caption and the
        // group alias are written too, but the reader does not use them.
        writer.writeAttribute(QStringLiteral("ma"), field.fieldMetaAlias);
        writer.writeAttribute(QStringLiteral("mga"), field.fieldGroupMetaAlias);
        writer.writeAttribute(QStringLiteral("v"), field.visible ? QStringLiteral("1") : QStringLiteral("0"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("os"));
    // Children nest inside their parent's "o", which lets the reader follow the same levels.
    // additionalChildTaskInfos are not part of the XML form; they travel in the map only.
    for (const TaskInfo &child : taskInfo.childTaskInfos)
        taskInfoToXmlWriter(child, writer);
    writer.writeEndElement();
    writer.writeEndElement();
}

QString taskInfoToXml(const TaskInfo &taskInfo, bool compressed)
{
    // The writer puts its output straight into this array, so it is complete only after the root
    // element and the document have been closed below.
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("xml"));
    taskInfoToXmlWriter(taskInfo, writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    // Taken before packing, so the copy is readable XML in either mode.
    keepCopy(QStringLiteral("taskInfoOut.xml"), bytes);
    if (compressed) {
        // qCompress yields binary data; Base64 turns it into plain ASCII, which the UTF-8
        // conversion below passes unchanged. The text does not say whether it is packed, so the
        // reading call must be given the same compressed flag.
        bytes = qCompress(bytes, -1).toBase64();
        ZV_LOG(Log::ObjectsData) << "GraphTasks::xmlBytes compressed" << bytes.size();
    }
    return QString::fromUtf8(bytes);
}

void taskInfoFromXmlReader(TaskInfo &taskInfo, QXmlStreamReader &reader)
{
    // The reader must stand on the start tag of this description's "o". Its flag is read first,
    // because the next readNext leaves the tag and its attributes behind.
    taskInfo.visible = flagOf(reader);
    // An XML error also makes atEnd true, so broken text ends the loop; flags set up to that point
    // stay set.
    while (!reader.atEnd()) {
        reader.readNext();
        // Nested "o" elements are consumed whole further down, so a closing "o" seen here belongs
        // to this description.
        if (reader.isEndElement() && reader.name() == QLatin1String("o"))
            return;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("f")) {
            const QString alias = reader.attributes().value(QStringLiteral("ma")).toString();
            // An alias this description does not know changes nothing, and a field the XML does
            // not mention keeps the flag it had.
            for (TaskInfo::TaskFieldInfo &field : taskInfo.visibleFields) {
                if (field.fieldMetaAlias == alias) {
                    field.visible = flagOf(reader);
                    break;
                }
            }
        } else if (reader.name() == QLatin1String("o")) {
            bool ok = false;
            quint64 id = reader.attributes().value(QStringLiteral("id")).toULongLong(&ok);
            // An id that is missing or not a number counts as 0. The child is looked up by purpose
            // and id, not by position, so settings still find their description when the children
            // stand in another order.
            const ObjectHelper::ObjectInfo parent(reader.attributes().value(QStringLiteral("p")).toString(),
                                                  ok ? id : 0);
            TaskInfo *match = nullptr;
            for (TaskInfo &child : taskInfo.childTaskInfos) {
                if (child.parentObjectInfo == parent) {
                    match = &child;
                    break;
                }
            }
            // Either branch leaves the reader on the child's closing tag, so the loop goes on with
            // the next sibling. For example, with children A and B in the XML and only B in the
            // tree, A is skipped with everything inside it and B is then applied.
            if (match)
                taskInfoFromXmlReader(*match, reader);
            else
                // A description this tree does not have: its settings must not
                // land on this one.
                reader.skipCurrentElement();
        }
    }
}

void taskInfoFromXml(const QString &text, TaskInfo &taskInfo, bool compressed)
{
    // taskInfo must already hold its fields and children: the text only switches their visible
    // flags.
    QByteArray bytes = text.toUtf8();
    if (compressed) {
        // A record's field, read from outside: unpacked within the limits.
        bytes = PackedBytes::unpacked(QByteArray::fromBase64(bytes));
        ZV_LOG(Log::ObjectsData) << "GraphTasks::xmlBytes uncompressed" << bytes.size();
    }
    keepCopy(QStringLiteral("taskInfoIn.xml"), bytes);
    // The chart's text is a record's field, read as text from outside: a
    // text that declares anything is not read at all. What stands before a
    // later error in the text is read, as it was.
    QXmlStreamReader reader(bytes);
    // Returning here leaves the description with the flags it came with.
    if (!OutsideXml::enterRoot(reader)) {
        ZV_LOG(Log::ErrorMessages) << "GraphTasks::Can't read the chart" << reader.errorString() << "at"
                                   << reader.lineNumber() << "column" << reader.columnNumber();
        return;
    }
    for (;;) {
        // The element is tested before the reader advances, so an "o" is also taken when it is
        // where enterRoot left the reader. The outermost "o" is applied to taskInfo without
        // comparing "p" and "id"; only nested ones are matched.
        if (reader.isStartElement() && reader.name() == QLatin1String("o"))
            taskInfoFromXmlReader(taskInfo, reader);
        // The call above may itself have reached the end or an error, so this is checked before
        // reading on.
        if (reader.atEnd())
            break;
        reader.readNext();
    }
}
