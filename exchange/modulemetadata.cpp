/*
 * Moves the metadata rows of a module between a database and an XML file, and brings a database in
 * line with such a model. The loader reads rows, foreign keys and column types into a
 * MetadataModel, which the serializer writes out and reads back. The comparator matches two models
 * by a key column, lists the inserts, updates and deletes, and then carries the list out in one
 * transaction. Ids differ between databases, so references are translated through uuids on the
 * way. Within an entity the columns are parallel vectors sharing one row index, and a null string
 * stands for SQL NULL.
 */
#include "modulemetadata.h"
#include "exchangexmltext.h"
#include "outsidexml.h"
#include "base64text.h"

#include "dbutils.h"
#include "importlock.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace metadata {

namespace {

// The name goes into statements both as a bare identifier and, through literal(), as a text
// compared with the catalogue. A name that needs identifier quotes would break the first use.
const QString metaSchema = QStringLiteral("s_meta");

// Makes an identifier PostgreSQL takes literally, with its letter case kept. An inner double quote
// is doubled: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    return QStringLiteral("\"%1\"").arg(QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
}

// Makes a text constant for statements built without bound values. An inner apostrophe is doubled,
// so it's becomes 'it''s' and does not end the constant early.
QString literal(const QString &text)
{
    return QStringLiteral("'%1'").arg(QString(text).replace(QLatin1Char('\''), QStringLiteral("''")));
}

// The first column of every row; *failed set when the statement failed (its
// rows are then no list of what is there).
QStringList firstColumn(const QString &text, bool *failed)
{
    QStringList values;
    if (!queryExecutor)
        return values;
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, 1), true, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // The flag is raised here and not cleared on success, so a caller can pass one variable
    // through several reads and test it once afterwards, as loadModel does with unread.
    if (!result.result) {
        *failed = true;
        return values;
    }
    for (const QVariant &row : result.records)
        values.append(result.getRecordValue(0, row).toString());
    return values;
}

// Rows of one statement appended to the entity of table (created when
// missing). Read straight from the default connection's answer, without
// the query executor: a module can hold tens of thousands of rows. The
// statement runs on the connection's own thread, which keeps its socket,
// and the answer is held whole, so that reading it here never reaches the
// server (a forward-only read would, racing that thread).
bool readRows(MetadataModel &model, const QString &table, QString statement)
{
    // The prefix is addressed to the query executor, which this path goes around. PostgreSQL does
    // not know the word, so its seven characters, the space included, are cut off.
    if (statement.startsWith(QLatin1String("NATIVE ")))
        statement = statement.mid(7);
    if (!dbUtils)
        return false;
    QSqlQuery query(dbUtils->getDb());
    if (!dbUtils->execQueryWithoutPrepare(statement, query, false))
        return false;
    // Set up only once the statement has succeeded; from here on each return gives the answer
    // back.
    const auto release = qScopeGuard([&query] { dbUtils->clearQuery(query); });
    const QSqlRecord record = query.record();
    if (record.count() == 0)
        return false;
    // The entity is made before any row is read, so a table without matching rows still appears in
    // the model, with its columns and size 0.
    MetadataEntity &entity = model.entities[table];
    entity.name = table;
    // These pointers lead into entity.elements while the loop is still adding keys to it. That
    // container must therefore keep its values in place on insertion, and must not be copied while
    // the pointers are in use.
    QVector<QVector<QString> *> columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append(&entity.elements[record.fieldName(i)]);
    // Drivers report -1 when they cannot tell the number of rows. The figure only saves
    // reallocation, and the loop below does not depend on it.
    const int known = query.size();
    if (known > 0) {
        for (QVector<QString> *column : columns)
            column->reserve(entity.size + known);
    }
    // Every column keeps one entry per row, also one this statement lacks.
    for (auto it = entity.elements.begin(); it != entity.elements.end(); ++it)
        it->resize(entity.size);
    // Values are placed by their position in the statement, and then the columns that the
    // statement does not have are padded with nulls. With three rows of id and name present and a
    // statement that gives only id, the next row makes id four long, and name is resized to four
    // as well. Without the padding a row index would mean different rows in different columns.
    while (query.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            // NULL becomes a null string and an empty text stays an empty one. The file and the
            // bound values further down keep the two apart.
            columns[i]->append(value.isNull() ? QString() : value.toString());
        }
        ++entity.size;
        for (auto it = entity.elements.begin(); it != entity.elements.end(); ++it) {
            if (it->size() < entity.size)
                it->resize(entity.size);
        }
    }
    return true;
}

} // namespace

// Looks a value up through a hash built per column on first use, and answers -1 when the column or
// the value is missing. An index once built is kept while rows are added, so a column should be
// complete before it is searched.
int MetadataEntity::findRow(const QString &column, const QString &value) const
{
    const auto values = elements.constFind(column);
    if (values == elements.constEnd())
        return -1;
    auto index = indexes.find(column);
    if (index == indexes.end() || index->size() > values->size()) {
        QHash<QString, int> built;
        built.reserve(values->size());
        // Walking backwards lets the first of several equal values win, because a later insert
        // replaces an earlier one. For the values a, b, a the index ends with a at 0 and b at 1.
        // Null and empty share one key, here and in the lookup below.
        for (int i = values->size() - 1; i >= 0; --i)
            built.insert(values->at(i).isNull() ? QString(QLatin1String("")) : values->at(i), i);
        index = indexes.insert(column, built);
    }
    return index->value(value.isNull() ? QString(QLatin1String("")) : value, -1);
}

// ---- loader -----------------------------------------------------------------------

bool MetadataLoader::loadModel(qulonglong moduleId, const QString &version, bool withDependencies,
                               bool withModuleTable)
{
    // The load fills a separate model and puts it in place only at the very end. Any failure on
    // the way returns false and leaves the model held before as it was.
    auto fresh = QSharedPointer<MetadataModel>::create();
    fresh->version = version;
    fresh->moduleId = QString::number(moduleId);
    // Module 0 means no filter, so the rows of all modules are read; module 7 gives " WHERE
    // module_id=7". The filter is appended to the select of each listed table except t_module, so
    // those tables must have a column of that name.
    const QString filter = moduleId == 0 ? QString() : QStringLiteral(" WHERE module_id=%1").arg(moduleId);
    // A catalogue read that fails fails the load: the module's tables, or a
    // table's columns, read as none would make a model without the rows.
    bool unread = false;
    // The catalogue of the connection's own database.
    const QStringList tables = firstColumn(
        QStringLiteral("NATIVE SELECT DISTINCT table_name FROM information_schema.tables WHERE table_schema=%1 AND "
                       "table_type = 'BASE TABLE' AND table_name IN ( SELECT DISTINCT tc.table_name AS table_name "
                       "FROM information_schema.table_constraints AS tc JOIN information_schema.key_column_usage AS "
                       "kcu ON tc.constraint_name = kcu.constraint_name JOIN "
                       "information_schema.constraint_column_usage AS ccu ON ccu.constraint_name = tc.constraint_name "
                       "WHERE constraint_type = 'FOREIGN KEY' AND tc.table_name=kcu.table_name AND "
                       "tc.constraint_catalog=current_database() AND tc.table_schema=%1 AND ccu.table_name = "
                       "'t_module' ) ")
            .arg(literal(metaSchema)),
        &unread);
    // Maps a table to its select without a filter. It also serves as the list of tables for the
    // key and type queries, so a table has to be registered here to get its column types.
    QHash<QString, QString> selects;
    // Names the columns one by one in their catalogue order and raises unread when that read
    // fails. Since it returns nothing, a caller has to look at unread before it uses the select.
    auto registerTable = [&](const QString &table) {
        const QStringList columns = firstColumn(QStringLiteral("NATIVE SELECT column_name FROM "
                                                               "information_schema.columns WHERE table_schema = %1 "
                                                               "AND table_name = %2 ORDER BY ordinal_position")
                                                    .arg(literal(metaSchema), literal(table)),
                                                &unread);
        QStringList quotedColumns;
        for (const QString &column : columns)
            quotedColumns.append(quoted(column));
        selects.insert(table, QStringLiteral("NATIVE SELECT %1 FROM %2.%3 ")
                                  .arg(quotedColumns.join(QStringLiteral(", ")), metaSchema, quoted(table)));
    };
    for (const QString &table : tables)
        registerTable(table);
    if (withModuleTable)
        registerTable(QStringLiteral("t_module"));
    // Tested before any rows are read, so that a select built from an unread column list is not
    // run.
    if (unread)
        return false;
    for (auto it = selects.constBegin(); it != selects.constEnd(); ++it) {
        // "t_module" rows belong to the module whose id they carry.
        const QString rowFilter = it.key() == QLatin1String("t_module") && moduleId != 0
                                      ? QStringLiteral(" WHERE id=%1").arg(moduleId)
                                      : filter;
        if (!readRows(*fresh, it.key(), it.value() + rowFilter))
            return false;
    }
    auto tableList = [&]() {
        QStringList names;
        for (auto it = selects.constBegin(); it != selects.constEnd(); ++it)
            names.append(literal(it.key()));
        return names.join(QStringLiteral(" , "));
    };
    // Foreign keys are read before the referenced tables are added below. An entity that comes in
    // only as the target of a reference therefore has no keys of its own.
    if (!selects.isEmpty() && queryExecutor) {
        const QueryExecutor::QueryResult keys = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT DISTINCT tc.constraint_name, tc.table_name AS table_name, kcu.column_name AS "
                           "column_name, ccu.table_name AS foreign_table_name, ccu.column_name AS foreign_column_name "
                           "FROM information_schema.table_constraints AS tc JOIN information_schema.key_column_usage "
                           "AS kcu ON tc.constraint_name = kcu.constraint_name JOIN "
                           "information_schema.constraint_column_usage AS ccu ON ccu.constraint_name = "
                           "tc.constraint_name WHERE constraint_type = 'FOREIGN KEY' AND tc.table_name=kcu.table_name "
                           "AND tc.constraint_catalog=current_database() AND tc.table_schema=%1 AND tc.table_name IN "
                           "(%2) ORDER BY 1, 2, 3")
                .arg(literal(metaSchema), tableList()),
            QueryExecutor::QueryParams(1, 5), true, QueryBindValueList(), QueryBindValueList(), true, false,
            DBUtils::defaultConnectionName);
        if (!keys.result)
            return false;
        for (const QVariant &row : keys.records) {
            // Value 0 is the constraint's name, which the query needs for its distinct rows and
            // their order. The model keeps only the column, the foreign table and the foreign
            // column.
            const QString table = keys.getRecordValue(1, row).toString();
            auto entity = fresh->entities.find(table);
            if (entity == fresh->entities.end())
                continue;
            entity->fks.append(MetadataForeignKey{keys.getRecordValue(2, row).toString(),
                                                  keys.getRecordValue(3, row).toString(),
                                                  keys.getRecordValue(4, row).toString()});
        }
    }
    // Brings in the rows that the loaded ones refer to, so that a reference can later be followed
    // to a uuid. It goes one level deep: the references are collected before anything is added,
    // and the rows added are not searched for references of their own. If a column holds 3 and 4
    // and the target entity already has id 3, only 4 is fetched.
    if (withDependencies) {
        // When the caller did not ask for the module table, a referenced module is read with just
        // these eight columns. Registering it first keeps registerTable below from replacing the
        // list with all columns.
        if (!selects.contains(QStringLiteral("t_module")))
            selects.insert(QStringLiteral("t_module"),
                           QStringLiteral("NATIVE SELECT id, name_short, name_full, alias, description, version, "
                                          "platform, uuid FROM %1.t_module")
                               .arg(metaSchema));
        QHash<QString, QSet<QString>> references;
        for (const MetadataEntity &entity : qAsConst(fresh->entities)) {
            if (entity.fks.isEmpty() || entity.size == 0)
                continue;
            for (const MetadataForeignKey &key : entity.fks) {
                const auto column = entity.elements.constFind(key.elementName);
                if (column == entity.elements.constEnd())
                    continue;
                for (const QString &value : *column) {
                    // A null refers to no row. The set keeps each id once, however many rows use
                    // it.
                    if (!value.isNull())
                        references[key.foreignTable].insert(value);
                }
            }
        }
        for (auto it = references.constBegin(); it != references.constEnd(); ++it) {
            QStringList missing;
            const auto entity = fresh->entities.constFind(it.key());
            if (entity == fresh->entities.constEnd()) {
                // Nothing of that table has been loaded yet, so each referenced id has to be read.
                // A loaded entity without an "id" column leaves the list empty and is passed over.
                missing = it.value().values();
            } else if (entity->elements.contains(QStringLiteral("id"))) {
                const QVector<QString> &ids = entity->elements[QStringLiteral("id")];
                const QSet<QString> present(ids.cbegin(), ids.cend());
                for (const QString &value : it.value()) {
                    if (!present.contains(value))
                        missing.append(value);
                }
            }
            if (missing.isEmpty())
                continue;
            // Only whole numbers are ids; anything else is quoted as a text.
            QStringList values;
            for (const QString &value : qAsConst(missing)) {
                bool number = false;
                value.toLongLong(&number);
                values.append(number ? value : literal(value));
            }
            // A set has no dependable order, so sorting gives the same statement for the same ids.
            // The order is that of texts, with "10" before "9", which makes no difference inside
            // IN.
            std::sort(values.begin(), values.end());
            // A referenced table outside the module tables (table types,
            // base types, field types) is read with all its columns.
            if (!selects.contains(it.key()))
                registerTable(it.key());
            if (unread)
                return false;
            if (!readRows(*fresh, it.key(),
                          selects.value(it.key()) + QStringLiteral(" WHERE id IN (%1)").arg(values.join(QStringLiteral(", ")))))
                return false;
        }
    }
    // Runs after the referenced tables have been registered, so their column types are recorded
    // too. The types end up in entity.items, which the serializer writes as the "items" block.
    if (!selects.isEmpty() && queryExecutor) {
        const QueryExecutor::QueryResult types = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT table_name, column_name, data_type FROM information_schema.columns WHERE "
                           "table_catalog=current_database() AND table_name IN (%2) AND table_schema=%1")
                .arg(literal(metaSchema), tableList()),
            QueryExecutor::QueryParams(1, 3), true, QueryBindValueList(), QueryBindValueList(), true, false,
            DBUtils::defaultConnectionName);
        if (!types.result)
            return false;
        for (const QVariant &row : types.records) {
            auto entity = fresh->entities.find(types.getRecordValue(0, row).toString());
            if (entity != fresh->entities.end())
                entity->items.insert(types.getRecordValue(1, row).toString(), types.getRecordValue(2, row).toString());
        }
    }
    model = fresh;
    return true;
}

// ---- file -------------------------------------------------------------------------

namespace {

// The wait dialog of a file pass: shown when the pass starts, hidden on every
// way out of it (the dialog acts only on the GUI thread).
class WaitDialogPass
{
public:
    WaitDialogPass()
    {
        if (systemUtils)
            systemUtils->showWaitDialog(false, false);
    }
    ~WaitDialogPass()
    {
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
    }
    // A copy would hide the dialog when it is destroyed, while the pass that showed it is still
    // running.
    WaitDialogPass(const WaitDialogPass &) = delete;
    WaitDialogPass &operator=(const WaitDialogPass &) = delete;
};

} // namespace

namespace {

// A field's value as the reader gives it back: a CR (a script's CR LF) as
// a character reference, which no reader makes LF; a value holding a
// character XML cannot carry at all (a C0 control character) in Base64
// with the attribute "base64" (the writer left such characters out, and a
// script's CR LF came back LF: the module changed on every transfer).
void writeFieldText(QXmlStreamWriter &writer, const QString &value)
{
    // Chooses between plain text, text with references for CR, and Base64. The choice is made
    // before anything is written, because an attribute can only follow the start of its element,
    // ahead of any characters. The caller must have just opened the "field" element and written
    // its name.
    if (exchangexml::keepsAsText(value)) {
        writer.writeCharacters(value);
        return;
    }
    // Testing the text without its CRs tells the two remaining cases apart. If it now passes, CR
    // was the only obstacle and references are enough; otherwise the whole value, CRs included, is
    // encoded.
    QString withoutCr = value;
    withoutCr.remove(QLatin1Char('\r'));
    if (!exchangexml::keepsAsText(withoutCr)) {
        writer.writeAttribute(QStringLiteral("base64"), QStringLiteral("1"));
        writer.writeCharacters(QString::fromLatin1(value.toUtf8().toBase64()));
        return;
    }
    // Writes the stretches between the CRs as they are and a reference for each CR. For "a", CR,
    // LF, "b" the first round writes "a" and the reference and sets from to 2, and the tail after
    // the loop writes LF and "b".
    int from = 0;
    for (int cr = value.indexOf(QLatin1Char('\r')); cr >= 0; cr = value.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            writer.writeCharacters(value.mid(from, cr - from));
        writer.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < value.size())
        writer.writeCharacters(value.mid(from));
}

} // namespace

// Writes the model row by row into a file that the caller has opened; the file is flushed here but
// not closed. An empty text means no error, which is also the answer when there is no model and
// nothing is written.
QString MetadataSerializer::serialize(QSharedPointer<MetadataModel> model, QFile &file)
{
    if (!model)
        return QString();
    const WaitDialogPass wait;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("metadata"));
    // The C locale keeps the day and month names in English whatever the system's language.
    // deserialize does not read this attribute.
    writer.writeAttribute(QStringLiteral("exportDate"),
                          QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d hh:mm:ss yyyy")));
    bool numeric = false;
    // Only a positive whole number is written. For a model of all modules, with id "0", the
    // attribute is left out, and the reader then keeps the id a new model starts with.
    if (model->moduleId.toLongLong(&numeric) > 0 && numeric)
        writer.writeAttribute(QStringLiteral("moduleId"), model->moduleId);
    writer.writeAttribute(QStringLiteral("version"), model->version);
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Запись объектов метаданных"), model->entities.size());
    int handled = 0;
    for (auto it = model->entities.constBegin(); it != model->entities.constEnd(); ++it) {
        const MetadataEntity &entity = it.value();
        // An entity without rows is left out together with its keys and column types. In compare
        // it then counts as missing from the incoming model.
        if (entity.size != 0) {
            writer.writeStartElement(QStringLiteral("metadataEntity"));
            writer.writeAttribute(QStringLiteral("name"), it.key());
            if (!entity.fks.isEmpty()) {
                writer.writeStartElement(QStringLiteral("fks"));
                for (const MetadataForeignKey &key : entity.fks) {
                    writer.writeStartElement(QStringLiteral("fk"));
                    writer.writeTextElement(QStringLiteral("elementName"), key.elementName);
                    writer.writeTextElement(QStringLiteral("foreignTable"), key.foreignTable);
                    writer.writeTextElement(QStringLiteral("foreignElement"), key.foreignElement);
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            }
            if (!entity.items.isEmpty()) {
                writer.writeStartElement(QStringLiteral("items"));
                for (auto item = entity.items.constBegin(); item != entity.items.constEnd(); ++item) {
                    writer.writeEmptyElement(QStringLiteral("item"));
                    writer.writeAttribute(QStringLiteral("name"), item.key());
                    writer.writeAttribute(QStringLiteral("type"), item.value());
                }
                writer.writeEndElement();
            }
            writer.writeStartElement(QStringLiteral("elements"));
            writer.writeAttribute(QStringLiteral("size"), QString::number(entity.size));
            if (systemUtils)
                systemUtils->setupWaitDialogDetailedProgress(
                    QStringLiteral("Запись объекта метаданных: %1").arg(entity.name), entity.size);
            // The list of columns is taken once and used for each row, so fields come in the same
            // order throughout the entity.
            const QList<QString> columns = entity.elements.keys();
            for (int row = 0; row < entity.size; ++row) {
                writer.writeStartElement(QStringLiteral("element"));
                writer.writeAttribute(QStringLiteral("index"), QString::number(row));
                for (const QString &column : columns) {
                    const QVector<QString> &values = entity.elements[column];
                    // A null value gets no field at all, while an empty text gets an empty one.
                    // The reader relies on this to restore NULL and empty text as two different
                    // values.
                    if (row >= values.size() || values.at(row).isNull())
                        continue;
                    writer.writeStartElement(QStringLiteral("field"));
                    writer.writeAttribute(QStringLiteral("name"), column);
                    writeFieldText(writer, values.at(row));
                    writer.writeEndElement();
                }
                writer.writeEndElement();
                if (systemUtils)
                    systemUtils->refreshDetailedWaitDialog(row, false);
            }
            writer.writeEndElement();
            writer.writeEndElement();
        }
        ++handled;
        if (systemUtils)
            systemUtils->refreshWaitDialog(handled, false);
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // A file that could not take what was written (a full disk, a closed
    // device) is not a written module.
    if (writer.hasError() || !file.flush() || file.error() != QFileDevice::NoError)
        return QStringLiteral("Ошибка записи файла метаданных %1: %2").arg(file.fileName(), file.errorString());
    return QString();
}

namespace {

// A file's entity may make this many cells (columns times rows) per value
// it holds, and this many besides: a module's tables have tens of columns,
// most of them set in most rows.
constexpr qint64 maxCellsPerValue = 64;
// Equals 1,048,576 cells. It lets small entities with many sparsely filled columns pass, where the
// allowance per value alone would be too tight.
constexpr qint64 freeCells = qint64(1) << 20;

// Expects the reader on the start of a "metadataEntity" and, when all goes well, leaves it on the
// matching end. The result is an error text or an empty one. On an error the entity stays half
// filled in the model, so the caller has to drop that model.
QString readEntity(QXmlStreamReader &reader, MetadataModel &model)
{
    const QString name = reader.attributes().value(QStringLiteral("name")).toString();
    if (!reader.attributes().hasAttribute(QStringLiteral("name")))
        return QStringLiteral("Ошибка чтения имени объекта метабазы.");
    // A name that occurs again in the file continues the entity already there, and its rows are
    // added behind the earlier ones.
    MetadataEntity &entity = model.entities[name];
    entity.name = name;
    const QString sizeError = QStringLiteral("Ошибка чтения количества элементов объекта метабазы %1.").arg(name);
    const QString wideError =
        QStringLiteral("Ошибка чтения объекта метабазы %1: столбцов больше, чем позволяют значения файла.").arg(name);
    // The values of the entity's fields read so far.
    qint64 values = 0;
    while (reader.readNextStartElement()) {
        // The name is a reference into the reader's own storage and holds only until the next
        // token. It is compared before any branch moves the reader on.
        const QStringRef tag = reader.name();
        if (tag == QLatin1String("fks")) {
            while (reader.readNextStartElement()) {
                if (reader.name() != QLatin1String("fk")) {
                    reader.skipCurrentElement();
                    continue;
                }
                MetadataForeignKey key;
                while (reader.readNextStartElement()) {
                    if (reader.name() == QLatin1String("elementName"))
                        key.elementName = reader.readElementText();
                    else if (reader.name() == QLatin1String("foreignTable"))
                        key.foreignTable = reader.readElementText();
                    else if (reader.name() == QLatin1String("foreignElement"))
                        key.foreignElement = reader.readElementText();
                    else
                        reader.skipCurrentElement();
                }
                // A key that lacks any of its three parts is dropped, since a reference can be
                // followed only with all of them.
                if (!key.elementName.isEmpty() && !key.foreignTable.isEmpty() && !key.foreignElement.isEmpty())
                    entity.fks.append(key);
            }
        } else if (tag == QLatin1String("items")) {
            while (reader.readNextStartElement()) {
                const QXmlStreamAttributes attributes = reader.attributes();
                if (reader.name() == QLatin1String("item") && attributes.hasAttribute(QStringLiteral("name")) &&
                    attributes.hasAttribute(QStringLiteral("type")))
                    entity.items.insert(attributes.value(QStringLiteral("name")).toString(),
                                        attributes.value(QStringLiteral("type")).toString());
                // Moves to the end of the element in both cases. Without it the next
                // readNextStartElement would look for children of this item instead of the item
                // after it.
                reader.skipCurrentElement();
            }
        } else if (tag == QLatin1String("elements")) {
            if (!reader.attributes().hasAttribute(QStringLiteral("size")))
                return sizeError;
            // The declared size is checked, never trusted: a negative one,
            // one above the cap, or one the rows disagree with is refused.
            bool numeric = false;
            const qint64 declared = reader.attributes().value(QStringLiteral("size")).toLongLong(&numeric);
            if (!numeric || declared < 0 || declared > MetadataSerializer::maxEntitySize)
                return sizeError;
            // Rows of this block start behind those already read. With three rows present and a
            // declared size of 2, the new rows get the indexes 3 and 4, and the entity ends with
            // size 5.
            const int base = entity.size;
            int row = 0;
            // Every column takes room for every row of its entity, so the
            // cells a file makes are bounded by the values it holds: one
            // entity of 20,000 rows that each named a column of its own
            // (a megabyte) took 3.5 GB.
            const auto tooWide = [&](int rows) {
                // Computed in 64 bits, so the product cannot overflow an int. If each row holds
                // one field of a new column, the 1,058th row meets 1,057 columns: 1,057 * 1,058 =
                // 1,118,306 cells against 64 * 1,058 + 1,048,576 = 1,116,288 allowed, and the file
                // is refused there.
                return qint64(entity.elements.size()) * rows > maxCellsPerValue * values + freeCells;
            };
            while (reader.readNextStartElement()) {
                if (reader.name() != QLatin1String("element")) {
                    reader.skipCurrentElement();
                    continue;
                }
                // Checked ahead of the row's fields, so the first surplus row ends the read before
                // its values are taken in.
                if (row >= declared)
                    return sizeError;
                // The fields of a row are collected before the columns are touched, so the test
                // for width already counts this row's values.
                QHash<QString, QString> fields;
                while (reader.readNextStartElement()) {
                    if (reader.name() == QLatin1String("field") &&
                        reader.attributes().hasAttribute(QStringLiteral("name"))) {
                        // The name and the "base64" mark must be fetched before readElementText,
                        // which moves the reader to the end of the element, where these attributes
                        // are gone.
                        const QString field = reader.attributes().value(QStringLiteral("name")).toString();
                        const bool base64 = reader.attributes().value(QStringLiteral("base64")) == QLatin1String("1");
                        QString value = reader.readElementText();
                        // Decoded leniently, a value that is not whole Base64
                        // was stored as another text.
                        if (base64 && !Base64Text::decodeUtf8(QString(value), &value))
                            return QStringLiteral("Ошибка чтения объекта метабазы %1: значение поля %2 не читается "
                                                  "как Base64.")
                                .arg(name, field);
                        // A field that is present but empty is an empty text. Left null it would
                        // look like a field that was absent, and would be written to the database
                        // as NULL.
                        if (value.isNull())
                            value = QLatin1String("");
                        // A name repeated within one row keeps its last value, though each
                        // occurrence counts towards values.
                        fields.insert(field, value);
                        ++values;
                    } else {
                        reader.skipCurrentElement();
                    }
                }
                // Columns grow with the rows that came, not with the size
                // declared ahead of them: a short file declaring millions
                // of rows is refused at its end without the room for them.
                for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
                    // Only a new column is tested here, before it is made. Columns that merely
                    // grow longer are covered by the test after the last row.
                    if (!entity.elements.contains(it.key()) && tooWide(base + row + 1))
                        return wideError;
                    QVector<QString> &column = entity.elements[it.key()];
                    // Growing the column fills the rows that did not name it with nulls. A column
                    // first met in row 5 of the first block gets null entries for rows 0 to 4.
                    if (column.size() < base + row + 1)
                        column.resize(base + row + 1);
                    column[base + row] = it.value();
                }
                ++row;
            }
            if (row != declared)
                return sizeError;
            // Without any column there is nothing for the rows to index, so the entity's size
            // stays as it was even if rows were declared and found.
            if (!entity.elements.isEmpty()) {
                if (tooWide(int(base + declared)))
                    return wideError;
                entity.size = int(base + declared);
                // Columns whose last rows had no field are still too short at this point. Bringing
                // them all to the same length restores the rule that each column has one entry per
                // row.
                for (auto it = entity.elements.begin(); it != entity.elements.end(); ++it)
                    it->resize(entity.size);
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    return reader.hasError() ? reader.errorString() : QString();
}

} // namespace

// Walks the tokens of an opened file and hands each "metadataEntity" to readEntity, which consumes
// it whole. The caller's model is replaced only after the document has been read to its end, so an
// error leaves it untouched.
QString MetadataSerializer::deserialize(QSharedPointer<MetadataModel> &model, QFile &file)
{
    const WaitDialogPass wait;
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Чтение объектов метаданных"), 0);
    auto fresh = QSharedPointer<MetadataModel>::create();
    QXmlStreamReader reader(&file);
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The DTD comes before the root element, so a refused document is turned away before any
        // entity has been read.
        if (token == QXmlStreamReader::DTD && OutsideXml::declaresSomething(reader))
            return OutsideXml::dtdRefusedMessage();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("metadataEntity")) {
            const QString error = readEntity(reader, *fresh);
            if (!error.isEmpty())
                return error;
        } else if (reader.name() == QLatin1String("metadata")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            // An attribute that is absent leaves the value a new model starts with, which is how a
            // file written without a module id is taken.
            if (attributes.hasAttribute(QStringLiteral("moduleId")))
                fresh->moduleId = attributes.value(QStringLiteral("moduleId")).toString();
            if (attributes.hasAttribute(QStringLiteral("version")))
                fresh->version = attributes.value(QStringLiteral("version")).toString();
        }
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, false);
    }
    if (reader.hasError())
        return reader.errorString();
    model = fresh;
    return QString();
}

// ---- comparator -------------------------------------------------------------------

namespace {

// Null and empty count as the same text here, unlike in the file and in the bound values.
// Otherwise the comparison is exact, including letter case.
bool sameText(const QString &a, const QString &b)
{
    return (a.isEmpty() && b.isEmpty()) || a == b;
}

// Gives a null string for a missing column or a row outside it, so callers can ask for optional
// columns such as "module_id" without a test of their own.
QString entry(const MetadataEntity &entity, const QString &column, int row)
{
    const auto values = entity.elements.constFind(column);
    if (values == entity.elements.constEnd() || row < 0 || row >= values->size())
        return QString();
    return values->at(row);
}

// Tells whether a row belongs to the module being compared. Rows of other modules that came along
// only as targets of references thus cause no action. With module 0 or below each row is taken;
// otherwise the match is made on the id's text, and the number only switches the filter on.
bool takenByModule(const MetadataEntity &entity, int row, qint64 module, const QString &moduleText)
{
    if (module <= 0)
        return true;
    // A "t_module" row belongs to the module whose id it carries (its
    // "module_id" names another module, or none).
    if (entity.name == QLatin1String("t_module"))
        return sameText(entry(entity, QStringLiteral("id"), row), moduleText);
    if (entity.elements.contains(QStringLiteral("module_id")))
        return sameText(entry(entity, QStringLiteral("module_id"), row), moduleText);
    return sameText(entry(entity, QStringLiteral("id"), row), moduleText);
}

} // namespace

// Lists the work as action 1 for an insert, 2 for an update and 3 for a delete. With keys a, b
// incoming and b, c in the current module, a gets 1, b gets 2 and c gets 3. Deletes come after all
// the others. A missing model gives a null list, which is different from an empty one.
QSharedPointer<QList<ModuleComparator::ItemAction>> ModuleComparator::compare(QSharedPointer<MetadataModel> current,
                                                                              QSharedPointer<MetadataModel> incoming,
                                                                              const QString &keyColumn)
{
    if (!current || !incoming)
        return {};
    auto actions = QSharedPointer<QList<ItemAction>>::create();
    const qint64 incomingModule = incoming->moduleId.toLongLong();
    for (auto it = incoming->entities.begin(); it != incoming->entities.end(); ++it) {
        MetadataEntity &entity = it.value();
        if (!entity.elements.contains(keyColumn))
            continue;
        const auto other = current->entities.constFind(it.key());
        for (int row = 0; row < entity.size; ++row) {
            if (!takenByModule(entity, row, incomingModule, incoming->moduleId))
                continue;
            const bool found = other != current->entities.constEnd() &&
                               other->findRow(keyColumn, entry(entity, keyColumn, row)) >= 0;
            // The action points straight into the model's entity and does not copy the row. The
            // model is stored beside it to keep that entity alive, and it must not be changed
            // until the list has been worked off.
            actions->append(ItemAction{&entity, row, found ? 2 : 1, incoming});
        }
    }
    const int currentModule = current->moduleId.toInt();
    // Rows are deleted only when the current model is that of one module. With id 0 the list holds
    // inserts and updates alone.
    if (currentModule != 0) {
        for (auto it = current->entities.begin(); it != current->entities.end(); ++it) {
            MetadataEntity &entity = it.value();
            // The module's own record is left out here, so a comparison does not delete it.
            if (it.key() == QLatin1String("t_module") || !entity.elements.contains(keyColumn))
                continue;
            const auto other = incoming->entities.constFind(it.key());
            for (int row = 0; row < entity.size; ++row) {
                if (!takenByModule(entity, row, currentModule, current->moduleId))
                    continue;
                // An entity missing from the incoming model means that all rows of this module in
                // that table are to be deleted. Since the serializer leaves out entities without
                // rows, a table emptied at the source has this effect.
                if (other == incoming->entities.constEnd() ||
                    other->findRow(keyColumn, entry(entity, keyColumn, row)) < 0)
                    actions->append(ItemAction{&entity, row, 3, current});
            }
        }
    }
    return actions;
}

// Works through the list as a queue in which an action goes to the back while a row it refers to
// is not yet there. Everything happens in one transaction: true means that it was committed, or
// that an argument was missing and nothing was done. The caller's list is used up on the way, so
// another attempt needs a new one from compare.
bool ModuleComparator::updateModel(QSharedPointer<MetadataModel> current, QSharedPointer<MetadataModel> incoming,
                                   QSharedPointer<QList<ItemAction>> actions)
{
    if (!current || !incoming || !actions)
        return true;
    // Holds for each incoming row the id it received in this database, under the same row index as
    // in its entity. Null means that this call has not written the row yet.
    QHash<QString, QVector<QString>> newIds;
    for (auto it = incoming->entities.constBegin(); it != incoming->entities.constEnd(); ++it)
        newIds.insert(it.key(), QVector<QString>(it->size));
    if (!dbUtils || !queryExecutor || !dbUtils->startTransaction())
        return false;
    // Another import running meanwhile is waited for; what it wrote is found
    // below by uuid.
    if (!importlock::lockImports()) {
        // The transaction is already open at this point, so it has to be ended before leaving
        // without the lock.
        dbUtils->rollbackTransaction();
        return false;
    }
    const QString uuid = QStringLiteral("uuid");
    const QString id = QStringLiteral("id");

    // Gives the id of the module a row belongs to, or null for a table without "module_id", whose
    // rows belong to no module.
    auto ownerOf = [](const MetadataEntity &entity, int row) {
        if (entity.name == QLatin1String("t_module"))
            return entry(entity, QStringLiteral("id"), row);
        if (!entity.elements.contains(QStringLiteral("module_id")))
            return QString();
        return entry(entity, QStringLiteral("module_id"), row);
    };
    // The id of a row in this database, by uuid (null when it has none).
    QHash<QString, QString> present;
    auto idInDatabase = [&](const QString &table, const QString &rowUuid) {
        const QString cacheKey = table + QLatin1Char('\n') + rowUuid;
        const auto cached = present.constFind(cacheKey);
        if (cached != present.constEnd())
            return cached.value();
        const QueryExecutor::QueryResult found = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT id FROM %1.%2 WHERE uuid = :uuid").arg(metaSchema, quoted(table)),
            QueryExecutor::QueryParams(1, 1), true, QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), rowUuid)},
            QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        const QString value = found.result && !found.records.isEmpty()
                                  ? found.getRecordValue(0, found.records.first()).toString()
                                  : QString();
        // A miss is remembered as well, so a row inserted later in this call would still be
        // reported as absent. Lookups for rows that this call may write therefore have to try
        // newIds first.
        present.insert(cacheKey, value);
        return value;
    };
    // The columns that keep an action waiting: references to rows of this
    // transfer that are neither written by this call nor in the database.
    auto waitingColumns = [&](const ItemAction &action) {
        // Follows each foreign key to its row in the same model. An empty reference, or one whose
        // row is not in the model, does not hold the action back, because waiting could not supply
        // it.
        QStringList columns;
        const MetadataModel &model = *action.model;
        const qint64 module = model.moduleId.toLongLong();
        for (const MetadataForeignKey &key : action.entity->fks) {
            const QString value = entry(*action.entity, key.elementName, action.index);
            const auto target = model.entities.constFind(key.foreignTable);
            if (target == model.entities.constEnd() || value.isEmpty())
                continue;
            const int j = target->findRow(key.foreignElement, value);
            if (j < 0)
                continue;
            const bool owned = target->name == QLatin1String("t_module") ||
                               target->elements.contains(QStringLiteral("module_id"));
            // A row of another module gets no action in this list, so waiting for it would never
            // end.
            if (module > 0 && owned && !sameText(ownerOf(*target, j), model.moduleId))
                continue;
            const auto ids = newIds.constFind(key.foreignTable);
            if (ids != newIds.constEnd() && j < ids->size() && ids->at(j).isNull() &&
                idInDatabase(key.foreignTable, entry(*target, uuid, j)).isEmpty())
                columns.append(key.elementName);
        }
        return columns;
    };
    auto ready = [&](const ItemAction &action) { return waitingColumns(action).isEmpty(); };
    // Remembers the NOT NULL columns of each table, so the catalogue is asked once per table when
    // cycles are broken up.
    QHash<QString, QSet<QString>> requiredColumns;
    auto required = [&](const QString &table) {
        auto found = requiredColumns.find(table);
        if (found == requiredColumns.end()) {
            QSet<QString> names;
            const QueryExecutor::QueryResult rows = queryExecutor->execQuery(
                QStringLiteral("NATIVE SELECT column_name FROM information_schema.columns WHERE table_schema = :schema "
                               "AND table_name = :name AND is_nullable = 'NO'"),
                QueryExecutor::QueryParams(1, 1), true,
                QueryBindValueList{QueryBindValue(QStringLiteral("schema"), metaSchema),
                                   QueryBindValue(QStringLiteral("name"), table)},
                QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
            for (const QVariant &row : rows.records)
                names.insert(rows.getRecordValue(0, row).toString());
            found = requiredColumns.insert(table, names);
        }
        return found.value();
    };
    // The id in this database of what row's column refers to; referenceUuid
    // receives the uuid of the referred row. Ids of the source database are
    // never written: a row is found by its uuid.
    auto resolve = [&](const ItemAction &action, const MetadataForeignKey &key, QString &referenceUuid) {
        // The way leads from the source id to the row in the model, to its uuid, and from there to
        // the id here. If a column holds 5, the row with id 5 has uuid u, and u has id 812 in this
        // database, the result is "812". A null result with referenceUuid set means that the row
        // is known but has no id here yet.
        const MetadataModel &model = *action.model;
        referenceUuid.clear();
        const QString value = entry(*action.entity, key.elementName, action.index);
        const auto target = model.entities.constFind(key.foreignTable);
        if (target == model.entities.constEnd() || value.isNull())
            return QString();
        const int j = target->findRow(key.foreignElement, value);
        if (j < 0)
            return QString();
        referenceUuid = entry(*target, uuid, j);
        if (referenceUuid.isEmpty())
            return QString();
        const QString owner = ownerOf(*target, j);
        // A row of this transfer may have been written moments ago, so newIds is asked first and
        // the database only when it has no answer. With module "0" all rows belong to the
        // transfer.
        if (model.moduleId == QLatin1String("0") || sameText(owner, model.moduleId)) {
            const int k = target->findRow(uuid, referenceUuid);
            const QString written = k < 0 ? QString() : newIds.value(key.foreignTable).value(k);
            return written.isEmpty() ? idInDatabase(key.foreignTable, referenceUuid) : written;
        }
        // Rows of other modules are not written here, so the current model can answer for them;
        // the database is asked only for those it does not hold.
        const auto known = current->entities.constFind(key.foreignTable);
        const int k = known == current->entities.constEnd() ? -1 : known->findRow(uuid, referenceUuid);
        return k < 0 ? idInDatabase(key.foreignTable, referenceUuid) : entry(*known, id, k);
    };

    // Inserts allowed to go before the rows they refer to (those columns
    // are written by a follow-up update).
    QSet<QPair<const MetadataEntity *, int>> relaxed;
    // Counts the actions put off in a row. It returns to 0 whenever a statement has run or a cycle
    // has been opened.
    int stalled = 0;
    while (!actions->isEmpty()) {
        // A copy is needed, because the list is appended to and shortened while the action is in
        // use, and a reference into it would not survive that.
        ItemAction action = actions->first();
        if (!action.entity) {
            actions->removeFirst();
            continue;
        }
        const bool isRelaxed = action.action == 1 && relaxed.contains(qMakePair(
                                                         static_cast<const MetadataEntity *>(action.entity), action.index));
        if ((action.action == 1 || action.action == 2) && !isRelaxed && !ready(action)) {
            // With three actions left, three postponements bring the first one round again. The
            // fourth makes stalled 4, which is more than 3, and shows that none of them can move
            // by waiting.
            if (++stalled <= actions->size()) {
                actions->append(actions->takeFirst());
                continue;
            }
            // A whole pass without progress: rows that refer to each other.
            // The first waiting insert whose waiting columns may stay empty
            // goes first without them (a follow-up update writes them); when
            // there is none, nothing can move and the call ends.
            int chosen = -1;
            for (int i = 0; i < actions->size() && chosen < 0; ++i) {
                const ItemAction &candidate = actions->at(i);
                // Only an insert can be let through early, and one chosen before is not chosen
                // again, so each round of this search either picks a new row or ends the call.
                if (candidate.action != 1 ||
                    relaxed.contains(qMakePair(static_cast<const MetadataEntity *>(candidate.entity), candidate.index)))
                    continue;
                const QSet<QString> notNull = required(candidate.entity->name);
                bool nullable = true;
                // Each waiting column has to accept NULL, because the insert will leave it out. A
                // single NOT NULL column among them rules the row out.
                for (const QString &column : waitingColumns(candidate))
                    nullable = nullable && !notNull.contains(column);
                if (nullable)
                    chosen = i;
            }
            if (chosen < 0) {
                dbUtils->rollbackTransaction();
                return false;
            }
            relaxed.insert(qMakePair(static_cast<const MetadataEntity *>(actions->at(chosen).entity),
                                     actions->at(chosen).index));
            // Placed at the front, the chosen insert is taken up next, and its entry in relaxed
            // carries it past the test for readiness.
            actions->move(chosen, 0);
            stalled = 0;
            continue;
        }
        const MetadataEntity &entity = *action.entity;
        const QString table = QStringLiteral("%1.%2").arg(metaSchema, quoted(entity.name));
        QString statement;
        QueryBindValueList binds;
        bool followUp = false;
        if (action.action == 1 || action.action == 2) {
            // A row to insert that another transfer has written since the
            // list was made is written over: a second row of its uuid would
            // make every link to it ambiguous.
            const bool writtenMeanwhile =
                action.action == 1 && !idInDatabase(entity.name, entry(entity, uuid, action.index)).isEmpty();
            QHash<QString, const MetadataForeignKey *> keyOf;
            for (const MetadataForeignKey &key : entity.fks) {
                // When a column takes part in several foreign keys, the first one decides how its
                // value is translated.
                if (!keyOf.contains(key.elementName))
                    keyOf.insert(key.elementName, &key);
            }
            QStringList columns;
            QStringList parameters;
            QString uuidParameter;
            for (auto column = entity.elements.constBegin(); column != entity.elements.constEnd(); ++column) {
                // The id is the source database's own number. Leaving it out lets this database
                // assign its own, which RETURNING then reports.
                if (column.key().isEmpty() || column.key() == id)
                    continue;
                QString value = column->value(action.index);
                const auto key = keyOf.constFind(column.key());
                if (key != keyOf.constEnd()) {
                    QString referenceUuid;
                    value = resolve(action, **key, referenceUuid);
                    // The row referred to exists in the transfer but has no id here yet. The
                    // column is left out of the statement and noted for a second pass, instead of
                    // carrying a number that means another row here.
                    if (action.action == 1 && !referenceUuid.isEmpty() && value.isEmpty()) {
                        followUp = true;
                        continue;
                    }
                }
                // Names follow the number of values bound so far, which keeps them unique and in
                // step with columns. For the columns name and uuid they are p0 and p1, and an
                // update then ends with "WHERE uuid = :p1".
                const QString parameter = QStringLiteral("p%1").arg(binds.size());
                columns.append(quoted(column.key()));
                parameters.append(QLatin1Char(':') + parameter);
                // A null string is bound as NULL, while an empty text is bound as an empty text.
                binds.append(QueryBindValue(parameter, value.isNull() ? QVariant(QVariant::String) : QVariant(value)));
                if (column.key() == uuid)
                    uuidParameter = parameter;
            }
            if (action.action == 1 && !writtenMeanwhile) {
                statement = QStringLiteral("NATIVE INSERT INTO %1 (%2) VALUES (%3) RETURNING id")
                                .arg(table, columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(',')));
            } else {
                QStringList assignments;
                for (int i = 0; i < columns.size(); ++i)
                    assignments.append(QStringLiteral("%1=%2").arg(columns.at(i), parameters.at(i)));
                // The value already bound for the uuid column is used again to find the row, so
                // the entity must have that column.
                statement = QStringLiteral("NATIVE UPDATE %1 SET %2 WHERE uuid = :%3 RETURNING id")
                                .arg(table, assignments.join(QLatin1Char(',')), uuidParameter);
            }
            // The columns left out are filled in by an update of the same row at the end of the
            // queue. As action 2 it has to pass the test for readiness, so it waits until the rows
            // it refers to have been written.
            if (followUp)
                actions->append(ItemAction{action.entity, action.index, 2, action.model});
        } else if (action.action == 3) {
            statement = QStringLiteral("NATIVE DELETE FROM %1 WHERE uuid = :p0 RETURNING id").arg(table);
            // The uuid comes from the current model, to which delete actions point. Other tables
            // are not looked at here, so a row still in use is left to the database's constraints.
            binds.append(QueryBindValue(QStringLiteral("p0"), entry(entity, uuid, action.index)));
        } else {
            actions->removeFirst();
            continue;
        }
        // Bound values are texts; the database converts them to each
        // column's type.
        const QueryExecutor::QueryResult result =
            queryExecutor->execQuery(statement, QueryExecutor::QueryParams(1, 1), true, binds, QueryBindValueList(),
                                     true, false, DBUtils::defaultConnectionName);
        // One failed statement undoes the whole transfer, including the rows already written by
        // this call.
        if (!result.result) {
            dbUtils->rollbackTransaction();
            return false;
        }
        // Records the id for later references to this row. An update whose uuid matched nothing
        // returns no record and leaves the entry null. Deletes are kept out, as their index counts
        // rows of the current model, not the incoming one.
        if (!result.records.isEmpty() && (action.action == 1 || action.action == 2)) {
            auto ids = newIds.find(entity.name);
            if (ids != newIds.end() && action.index < ids->size())
                (*ids)[action.index] = result.getRecordValue(0, result.records.first()).toString();
        }
        stalled = 0;
        // The action is removed only after its statement has succeeded. It is still at the front,
        // because a follow-up update is added at the back.
        actions->removeFirst();
    }
    if (!dbUtils->commitTransaction()) {
        dbUtils->rollbackTransaction();
        return false;
    }
    return true;
}

} // namespace metadata
