#pragma once

// The definition of a classifier dictionary as the builder reads it from
// the classifier catalogue, and the rules that turn it into fields over the
// shared table of classifier positions: type names and placements, field
// aliases, the choice of a positions column for each field, and the SQL
// texts of the constraints, the column clearing and the re-pointing of
// references. Nothing here touches the database.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace zvclassifier {

// One column of the positions dictionary ("ПозицииКлассификаторов").
struct PositionColumn
{
    QString alias;       // meta alias of the positions field
    QString column;      // its column of location_classifiers
    QString description; // its caption ("Строка 1"), which "НаименованиеПоляПк" names
    QString typeName;    // the name of its type ("Краткое наименование")
    QString kind;        // its field kind ("field", "hidden", ...)
    quint64 typeId = 0;
    quint64 fieldTypeId = 0;
};

// One field of the dictionary to make.
struct ClassifierFieldInfo
{
    quint64 code = 0;        // row of "ПоляКлассификатора"; 0 for base and service fields
    quint64 fieldTypeId = 0; // the placement chosen by "Видимость"; 0 when none
    quint64 dataTypeId = 0;
    int order = 0;
    bool uniqueKey = false;
    bool required = false;
    bool viewField = false;
    QString name;
    QString alias;
    QString columnName;
    QString columnAlias;
    QString columnFieldKind;
    QString defaultValue;
    QString group;
    QVariantMap systemInfo;
};

// A classifier definition handed from the reading to the creation.
struct ClassifierInfo
{
    int id = 0; // code of the catalogue record
    quint64 typeId = 0;
    quint64 dictionaryId = 0;
    quint64 partTableId = 0; // the part table "Классификация" made for free classification
    bool arbitraryClassification = false;
    QString name;
    QString fullName;
    QString uuid;
    QString alias;
    QString tableUuid;
    QString savedMetaSchema;
    QString dictionaryAlias;
    QList<ClassifierFieldInfo> fields;
    QList<ClassifierFieldInfo> baseFields;
    QStringList usedColumns;
    QList<quint64> availableClassifiers; // catalogue codes of the classifiers free classification may use
};

// The positions aliases never handed to a classifier field.
const QStringList &reservedFieldNames();
// The fields a dictionary keeps whatever its definition says.
const QStringList &systemFieldNames();

// The catalogue's type name as the metabase names the type ("Логический"
// is "Логическое значение"); other names pass unchanged.
QString mapFieldTypeName(const QString &catalogueName);
// The field kind of a placement ("На форме и в списке" is "field"); empty
// for a text that is no placement (compared exactly).
QString placementKind(const QString &placement);

// An alias made from a field name: words joined with their first letters
// raised ("Цвет товара" gives "ЦветТовара", "1 сорт" gives "1Сорт"), any
// character that is no letter, digit or "_" parting words as a blank does
// ("Цена (руб.)" gives "ЦенаРуб", "Вес-нетто" "ВесНетто"). The strict form
// keeps only letters, digits and "_" and joins the words without raising
// ("Цвет товара" gives "Цветтовара").
QString aliasFromName(const QString &name, bool strict);

// Whether a field alias is one name of the query language: read as a
// single name token (letters, digits and "_", not a number and no keyword
// such as "ИЗ"), at most 63 characters. A field alias stands after "к." in
// every query that reads the classifier's dictionary.
bool isReadableFieldAlias(const QString &alias);

// The free positions columns by type name, handed out once each.
class ColumnPool
{
public:
    // A run starts from the whole stock, with nothing reserved.
    void reset(const QList<PositionColumn> &positions);
    // Reserves a description for the fields that name it (skipped by
    // takeFreeColumn).
    void reserveDescription(const QString &description);
    // The first free column of that type not reserved; empty when none.
    QString takeFreeColumn(const QString &typeName);
    // The type name of the free column with that description; empty when
    // it is taken or unknown.
    QString columnTypeName(const QString &description) const;
    // The alias of the positions column with that description, taken out of
    // the free columns; empty when there is none.
    QString takeColumnByDescription(const QString &description);
    const PositionColumn *column(const QString &alias) const;

private:
    void removeFree(const QString &alias);
    QList<PositionColumn> all;
    QMap<QString, QList<PositionColumn>> freeByType;
    QStringList reserved;
};

// The field kind a field gets: a hidden or system column keeps its kind, a
// read-only column stays read-only ("readonlyfield" for the placement
// "field", "readonlyeditfield" for any other), else the placement's.
QString effectiveFieldKind(const QString &placementKind, const QString &columnKind);

// Text literal with its quotes doubled.
QString sqlLiteral(const QString &text);
// A value as an SQL constant: NULL, true/false, a number, or a text literal
// with its quotes doubled.
QString sqlValue(const QVariant &value);
// The statement with each ":name" replaced by the constant of its value
// (longer names first, so that ":id" does not eat ":id_x").
QString statementWithConstants(const QString &sql, QList<QPair<QString, QVariant>> values);
// Whether the text is a plain lower-case SQL name (schema, table, column).
bool isPlainName(const QString &name);
// Whether a classifier's view alias is an identifier: a letter (any
// alphabet) or "_", then letters, digits and "_", at most 63 characters. The
// alias becomes the dictionary's meta alias, a part of the form file's name
// and of the queries that read it: quotes, ";", "..", "/" and blanks never
// get there.
bool isIdentifierAlias(const QString &alias);

// "cl_id_<id>_check_null" over the required columns; empty without any.
QString checkConstraintSql(int classifierId, const QStringList &requiredColumns);
// The partial unique index over the key columns; empty without any.
QString uniqueIndexSql(int classifierId, const QStringList &keyColumns);
QString uniqueIndexCommentSql(int classifierId, const QString &classifierName);
QStringList dropConstraintsSql(int classifierId);
// Clears, for the rows of one classifier that hold a value there, the
// columns no field uses any more; empty when there is none.
QString clearColumnsSql(const QString &schema, const QString &table, int classifierId, const QStringList &columns);
// One UPDATE re-pointing every referencing column of a table from the old
// ids to the new ones.
QString replaceReferencesSql(const QString &schema, const QString &table, const QStringList &columns,
                             const QList<QPair<quint64, quint64>> &replacements);
// The dependency report (plain text): "<condition>:\n - a,\n - b" lines joined by
// line breaks.
QString dependencyReport(const QMap<QString, QStringList> &dependants);

} // namespace zvclassifier
