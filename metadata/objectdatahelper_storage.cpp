// What the helper reads from the data storage (the platform's data units,
// the project settings file) and the project settings of the metabase.
#include "objectdatahelper.h"
#include "outsidexml.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// The models file of the application storage, else that of the platform
// storage (whether it exists or not); only one of the two is read.
QString modelsFilePath(const QString &name, int &storage)
{
    storage = 1;
    QString path = QStringLiteral("%1/%2.xml").arg(systemUtils->getModelsDir(1), name);
    if (!systemUtils->findFile(path)) {
        // The storage number changes together with the path, because the callers log it as the
        // storage the path belongs to.
        storage = 0;
        path = QStringLiteral("%1/%2.xml").arg(systemUtils->getModelsDir(0), name);
    }
    // A file missing from both storages still yields a path here. The miss shows up in
    // readDocument, which can't open it, logs the path and returns false.
    return path;
}

// Fills the document from the file and returns whether that worked. After a failure nothing partly
// read is left in it. Callers pass a newly made document, since the root element is appended to
// whatever it already holds.
bool readDocument(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Can't open file" << path;
        return false;
    }
    // The whole file is held in memory because the bytes are gone through twice, first by the
    // check and then by the reader that builds the tree.
    const QByteArray xml = file.readAll();
    file.close();
    // No namespace processing: a prefix no declaration binds is part of
    // an element's name, not an error of the file.
    OutsideXml::Limits limits;
    limits.namespaceProcessing = false;
    OutsideXml::Error error;
    if (!OutsideXml::check(xml, &error, limits)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Can't parse file" << path << "error" << error.message
                                   << "at" << error.line << "column" << error.column;
        return false;
    }
    // Built here rather than by QDomDocument::setContent, which drops a
    // text of blanks only: a caption or a query of the file is read as
    // written.
    QXmlStreamReader reader(xml);
    // This must match the setting given to the check. Otherwise a name with an undeclared prefix
    // would pass the check and then stop the reader with an error.
    reader.setNamespaceProcessing(false);
    // Points to the innermost open element, so a new element or text is attached to it. A null
    // value means the next element becomes the root.
    QDomElement current; // none: the document itself
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement element = document.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            if (current.isNull())
                document.appendChild(element);
            else
                current.appendChild(element);
            current = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            // Closing an element steps back to its parent. The parent of the root is the document,
            // which is no element, so toElement() gives null and the walk ends as it began.
            current = current.parentNode().toElement();
            break;
        // Blanks used as indentation between elements become text nodes too. The loops that read
        // the tree therefore step through it by element rather than by node. CDATA stays a section
        // of its own, and text() joins it with the plain text around it.
        case QXmlStreamReader::Characters:
            if (!current.isNull())
                current.appendChild(reader.isCDATA() ? QDomNode(document.createCDATASection(reader.text().toString()))
                                                     : QDomNode(document.createTextNode(reader.text().toString())));
            break;
        // Comments, processing instructions and the document type leave no node in the tree.
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so leaving the loop doesn't prove that the file was
    // read to its end. The elements built before the error are dropped, so that no caller loads
    // half a file.
    if (reader.hasError()) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Can't parse file" << path << "error" << reader.errorString()
                                   << "at" << reader.lineNumber() << "column" << reader.columnNumber();
        document.clear();
        return false;
    }
    return true;
}

// The match is exact. "True", "1" or "true" with blanks around it all count as false, so such a
// text in forSelect or editable turns off a flag that is on by default.
bool isTrue(const QString &text)
{
    return text == QLatin1String("true");
}

// Starts from defaults, overrides them with each known child element and builds the field at the
// end. The schema, table and alias defaults are taken from the unit as filled so far, so in the
// file the table's own elements have to stand before its Field elements unless the field names its
// own.
FieldInfo readField(const QDomElement &element, const DataHelper::DataUnit &unit, int order)
{
    QString fieldName, fieldMetaAlias, linkedFieldMetaAlias, linkedFieldFormula, validator, formula;
    QString tableSchema = unit.schemaName;
    QString tableName = unit.tableName;
    QString tableMetaAlias = unit.tableMetaAlias;
    QString comment = QStringLiteral("Поле");
    QString description;
    // These values hold when the element is absent: a field is selected and editable unless the
    // file says otherwise, and the other flags are off.
    bool linkedFieldProtect = false, forSelect = true, necessaryField = false, calcField = false, idField = false,
         uuidField = false, viewField = false, editable = true;
    // A width that is not a number becomes 0 as well, since toInt() returns 0 when it fails.
    int width = 0;
    FieldType fieldType(QStringLiteral("string"));
    FieldQuery fieldQuery;
    QVariantMap properties{{QStringLiteral("hilm"), false}};

    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // A tag that matches no branch below is ignored without a message. For simple tags that
        // are repeated, the last one wins.
        const QString tag = child.tagName();
        const QString text = child.text();
        if (tag == QLatin1String("fieldName"))
            fieldName = text;
        else if (tag == QLatin1String("fieldMetaAlias"))
            fieldMetaAlias = text;
        else if (tag == QLatin1String("tableSchema"))
            tableSchema = text;
        else if (tag == QLatin1String("tableName"))
            tableName = text;
        else if (tag == QLatin1String("tableMetaAlias"))
            tableMetaAlias = text;
        else if (tag == QLatin1String("comment"))
            comment = text;
        else if (tag == QLatin1String("description"))
            description = text;
        else if (tag == QLatin1String("linkedFieldMetaAlias"))
            linkedFieldMetaAlias = text;
        else if (tag == QLatin1String("linkedFieldFormula"))
            linkedFieldFormula = text;
        else if (tag == QLatin1String("linkedFieldProtect"))
            linkedFieldProtect = isTrue(text);
        else if (tag == QLatin1String("validator"))
            validator = text;
        else if (tag == QLatin1String("fieldHelpSection"))
            properties.insert(QStringLiteral("hs"), text);
        else if (tag == QLatin1String("fieldHelpSectionLinkedEdit"))
            properties.insert(QStringLiteral("hsle"), text);
        else if (tag == QLatin1String("fieldHelpSectionLinkedQuery"))
            properties.insert(QStringLiteral("hslq"), text);
        else if (tag == QLatin1String("editFormat"))
            properties.insert(QStringLiteral("ve"), text);
        else if (tag == QLatin1String("fieldType"))
            fieldType = FieldType::getTypeFromConfig(text);
        else if (tag == QLatin1String("forSelect"))
            forSelect = isTrue(text);
        else if (tag == QLatin1String("necessaryField"))
            necessaryField = isTrue(text);
        else if (tag == QLatin1String("calcField"))
            calcField = isTrue(text);
        else if (tag == QLatin1String("formula"))
            formula = text;
        else if (tag == QLatin1String("idField"))
            idField = isTrue(text);
        else if (tag == QLatin1String("uuidField"))
            uuidField = isTrue(text);
        else if (tag == QLatin1String("viewField"))
            viewField = isTrue(text);
        else if (tag == QLatin1String("fieldWidth"))
            width = text.toInt();
        else if (tag == QLatin1String("editable"))
            editable = isTrue(text);
        else if (tag == QLatin1String("hiddenInLiteMode"))
            properties.insert(QStringLiteral("hilm"), isTrue(text));
        else if (tag == QLatin1String("fieldQuery")) {
            // A repeated element stands for the whole query, its joins too.
            fieldQuery = FieldQuery();
            // Joins are kept in the order of the file, while of several query elements the last
            // one is used.
            for (QDomElement part = child.firstChildElement(); !part.isNull(); part = part.nextSiblingElement()) {
                if (part.tagName() == QLatin1String("query"))
                    fieldQuery.valueQuery = part.text();
                else if (part.tagName() == QLatin1String("join"))
                    fieldQuery.joins.append(part.text());
            }
        } else if (tag == QLatin1String("listValues")) {
            // A repeated element replaces every property of the earlier one.
            for (const char *key : {"vs", "ltp", "lfma", "las", "lasm"})
                properties.remove(QLatin1String(key));
            QStringList values;
            for (QDomElement value = child.firstChildElement(QStringLiteral("value")); !value.isNull();
                 value = value.nextSiblingElement(QStringLiteral("value")))
                values.append(value.text());
            // The full list is kept under "vs" whatever its length, and the other keys depend on
            // the count. For the values a, b, c: ltp = a, lfma = b, las = c. For a, b, c, d: ltp =
            // a, lfma = b, lasm = d, and c is found only in "vs". A single value sets none of
            // them.
            properties.insert(QStringLiteral("vs"), values);
            if (values.size() >= 2) {
                properties.insert(QStringLiteral("ltp"), values.at(0));
                properties.insert(QStringLiteral("lfma"), values.at(1));
            }
            if (values.size() == 3)
                properties.insert(QStringLiteral("las"), values.at(2));
            if (values.size() == 4)
                properties.insert(QStringLiteral("lasm"), values.at(3));
        }
    }
    // Done after the loop, so that it doesn't matter whether comment or description comes first in
    // the file. With neither given, both are "Поле".
    if (description.isEmpty())
        description = comment;
    // The arguments are matched by position, and many neighbours share a type, so two swapped
    // strings or flags would still compile.
    FieldInfo field(fieldName, fieldMetaAlias, tableSchema, tableName, tableMetaAlias, QStringLiteral("dict_table"),
                    comment, description, fieldType, forSelect, true, QVariant(), QString(), QString(),
                    necessaryField, calcField, formula, QString(), QString(), 0, idField, uuidField, viewField, order,
                    QString(), linkedFieldMetaAlias, linkedFieldFormula, linkedFieldProtect, validator, false, false,
                    false, width);
    if (!fieldQuery.isEmpty())
        field.fieldQuery = fieldQuery;
    field.setEditable(editable);
    field.properties = properties;
    return field;
}

// Describes a key column that the file names only by tableId or tableUuid. The field is a string
// shown as a label and of the system kind, and its alias serves as comment and description too.
FieldInfo keyField(const DataHelper::DataUnit &unit, const QString &column, const QString &alias, int order)
{
    FieldType type(QStringLiteral("string"));
    type.editType = QStringLiteral("label");
    type.fieldKind = QStringLiteral("system");
    type.declaredFieldKind = QStringLiteral("system");
    return FieldInfo(column, alias, unit.schemaName, unit.tableName, unit.tableMetaAlias, QString(), alias, alias,
                     type, false, true, QVariant(), QString(), QString(), false, false, QString(), QString(),
                     QString(), 0, false, false, false, order, QString(), QString(), QString(), false, QString(),
                     false, false, false, 0);
}

} // namespace

// Turns each DataUnit element of the models file into a unit registered with dataHelper. If the
// file can't be read, no unit is added and readDocument has logged the reason.
void ObjectDataHelper::loadDataUnitsFromFile(const QString &fileName)
{
    if (!systemUtils || !dataHelper)
        return;
    int storage = 0;
    const QString path = modelsFilePath(fileName, storage);
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Loading data units from data storage"
                          << systemUtils->getDataStorageName(storage) << "from path" << path;
    QDomDocument document;
    if (!readDocument(path, document))
        return;
    // The default schema for units without a tableSchema element. It is empty when there is no
    // objectHelper.
    const QString metaSchema = objectHelper ? objectHelper->getCurrentMetaSchema() : QString();
    for (QDomElement element = document.documentElement().firstChildElement(QStringLiteral("DataUnit"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("DataUnit"))) {
        DataHelper::DataUnit unit(element.attribute(QStringLiteral("purpose")));
        unit.schemaName = metaSchema;
        // Collected apart from the unit and appended only after makeQueryFields(), so that these
        // fields follow the ones made there.
        QList<FieldInfo> queryFieldsFromFile;
        // Counts Field elements only, from 0, so other elements between them leave no gap.
        int order = 0;
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            const QString text = child.text();
            if (tag == QLatin1String("tableSchema"))
                unit.schemaName = text;
            else if (tag == QLatin1String("tableName"))
                unit.tableName = text;
            else if (tag == QLatin1String("tableMetaAlias"))
                unit.tableMetaAlias = text;
            else if (tag == QLatin1String("tablePrefix"))
                unit.tablePrefix = text;
            else if (tag == QLatin1String("tableId"))
                unit.tableId = text;
            else if (tag == QLatin1String("tableUuid"))
                unit.tableUuid = text;
            else if (tag == QLatin1String("selectQuery"))
                unit.selectQueryMeta = unit.selectQuery = text;
            else if (tag == QLatin1String("insertQuery"))
                unit.insertQuery = QStringLiteral("NATIVE ") + text;
            else if (tag == QLatin1String("updateQuery"))
                unit.updateQuery = QStringLiteral("NATIVE ") + text;
            else if (tag == QLatin1String("deleteQuery"))
                unit.deleteQuery = text;
            else if (tag == QLatin1String("titleForOneCaption"))
                unit.titleForOneCaption = text;
            else if (tag == QLatin1String("titleForManyCaption"))
                unit.titleForManyCaption = text;
            else if (tag == QLatin1String("titleForOne"))
                unit.titleForOne = text;
            else if (tag == QLatin1String("titleForMany"))
                unit.titleForMany = text;
            else if (tag == QLatin1String("helpSection"))
                unit.helpSection = text;
            else if (tag == QLatin1String("action"))
                unit.action = text;
            else if (tag == QLatin1String("Field"))
                unit.fields.append(readField(child, unit, order++));
            else if (tag == QLatin1String("FieldForQuery")) {
                for (QDomElement part = child.firstChildElement(); !part.isNull(); part = part.nextSiblingElement())
                    queryFieldsFromFile.append(FieldInfo(
                        part.tagName() == QLatin1String("fieldName") ? part.text() : QString(), QVariant(), QString(),
                        QString()));
            }
        }
        // The key fields are added after the loop, when the table's names are final wherever they
        // stood in the file. Their order numbers lie just under the largest 32-bit int,
        // 2147483647, which puts them behind the fields counted from 0.
        if (!unit.tableId.isEmpty())
            unit.fields.append(keyField(unit, unit.tableId, QStringLiteral("Код"), 2147483645));
        if (!unit.tableUuid.isEmpty())
            unit.fields.append(keyField(unit, unit.tableUuid, QStringLiteral("УУИД"), 2147483646));
        unit.properties.insert(QString::fromLatin1(zv::dataUnitFromFilesProperty), true);
        // The aliases are set even when the unit has no id or uuid column, so they don't show that
        // a key field exists. For that, look at tableId and tableUuid.
        unit.tableIdMetaAlias = QStringLiteral("Код");
        unit.tableUuidMetaAlias = QStringLiteral("УУИД");
        unit.tableTypeMetaAlias = QStringLiteral("Метаданные");
        // Called once the field list is complete, key fields included. A field added to the unit
        // below this point would come too late for it.
        unit.makeQueryFields();
        unit.makeTableViews();
        unit.queryFields.append(queryFieldsFromFile);
        // The unit is handed over last, after everything above has been filled in.
        dataHelper->addDataUnit(unit);
    }
}

// The argument is not used, as the file name is fixed. Settings from the file are added to those
// already held, and they are stored as text, whatever they mean.
void ObjectDataHelper::loadProjectSettings(const QString &)
{
    if (!systemUtils)
        return;
    int storage = 0;
    const QString path = modelsFilePath(QStringLiteral("project_settings"), storage);
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Loading project settings" << systemUtils->getDataStorageName(storage)
                          << "from path" << path;
    QDomDocument document;
    if (!readDocument(path, document))
        return;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() == QLatin1String("setting"))
            projectSettings.insert(element.attribute(QStringLiteral("name")), element.text());
    }
}

void ObjectDataHelper::loadAdditionalProjectSettings(const QString &projectName)
{
    // Zero means that no menu subsystem was found. Nothing is stored then, so an earlier value
    // stays, and without one getProjectSetting goes on to the metabase.
    const quint64 menuSubsystem = getMenuSubsystemFunction(projectName);
    if (menuSubsystem != 0)
        projectSettings.insert(QStringLiteral("ПодсистемаМеню"), QVariant::fromValue<quint64>(menuSubsystem));
}

// Looks first among the settings already held, then in the metabase. A value read from the
// metabase is not added to projectSettings, so after a call with reload, a call without it again
// returns the value held there, if there is one.
QVariant ObjectDataHelper::getProjectSetting(const QString &settingName, bool reload, bool onlyOne)
{
    if (projectSettings.contains(settingName) && !reload)
        return projectSettings.value(settingName);
    if (!objectHelper)
        return QVariant();
    const ObjectInfo collection(QStringLiteral("projects_settings"));
    const QList<ObjectInfo> objects = objectHelper->findObjectChilds(
        collection, ObjectInfo(QStringLiteral("project_settings")), false, DBUtils::defaultConnectionName);
    // A project without such an object gives an invalid QVariant, as does a missing helper or
    // unit. If there are several objects, the first one is used.
    if (objects.isEmpty())
        return QVariant();
    ObjectDataUnit *unit = getMetaDataUnitFunction(objects.first(), collection, ObjectInfo());
    if (!unit)
        return QVariant();
    // With onlyOne the refresh is asked for this setting alone. A unit that is already read is
    // used as it is unless reload is set.
    if (!unit->isRefreshed() || reload)
        unit->refresh(QStringList(), QStringList(), QStringList(),
                      onlyOne ? QStringList{settingName} : QStringList(), true);
    // A setting with a field of its own returns that field's value. Any other name is searched for
    // in the text of "СвойстваПроекта", and the result is then true or false rather than a value.
    QVariant result;
    if (!unit->getObjectField(settingName).isEmpty())
        result = unit->getObjectFieldValue(settingName, 0);
    else
        result = unit->getObjectFieldValue(QStringLiteral("СвойстваПроекта"), 0).toString().contains(settingName);
    // The unit may now hold just one setting. Marking it as unread makes the next call refresh it,
    // instead of looking for another setting in a narrowed row.
    if (onlyOne)
        unit->refreshed = false;
    return result;
}

// Without reload, a value already in projectSettings is returned here too, and the metabase is not
// asked.
QVariant ObjectDataHelper::getOneProjectSetting(const QString &settingName, bool reload)
{
    return getProjectSetting(settingName, reload, true);
}
