// The files of the platform storage: well-formed, with the elements their
// readers look for, and with queries that run against a fresh database
// made from the platform script and the demo project.

#include "testdatabase.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Joins by plain concatenation, so the argument is a bare file name such as "operators.xml", with
// no leading slash.
QString modelsPath(const QString &file)
{
    return zvtest::platformStorageDir() + QStringLiteral("/models/") + file;
}

// Parses the file straight from the device into *doc. On failure *error gets either the open
// message or "path:line:column: reason", which points at the broken spot in the XML. On success
// *error is left as it was, so a caller that shares one string must not read it as a result.
bool loadDocument(const QString &path, QDomDocument *doc, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!doc->setContent(&f, &message, &line, &column)) {
        *error = QStringLiteral("%1:%2:%3: %4").arg(path).arg(line).arg(column).arg(message);
        return false;
    }
    return true;
}

// Looks at direct children only, in document order; an element of the same name deeper in the tree
// is not found. A null parent, such as the root of an empty document, gives an empty list.
QList<QDomElement> childElements(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> result;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        result << e;
    return result;
}

// The placeholders that the object helper fills before a unit query runs.
QString fillTemplates(QString sql)
{
    // The string is taken by value, so the caller's text stays as it was. For example
    // "@metaschema@.t_table" becomes "s_content_meta.t_table". A placeholder not listed here goes
    // to the database as written and makes the statement fail there, so a new one used in the
    // storage files has to be added.
    sql.replace(QLatin1String("@metaschema@"), QLatin1String("s_content_meta"));
    sql.replace(QLatin1String("@package@"), QLatin1String("DEMO"));
    sql.replace(QLatin1String("@bs@"), QLatin1String("["));
    sql.replace(QLatin1String("@be@"), QLatin1String("]"));
    return sql;
}

// One "ObjectUnit" element in the form the checks need: its own queries by name, and its links to
// other units by purpose. A link holds no pointer to the target unit; it is resolved through
// m_units.
struct Unit
{
    QString purpose;
    QString typeAlias;
    // Delete conditions are stored here as well, under "deleteCondition " plus their caption, so
    // that several conditions of one unit do not overwrite one another. Iteration follows the
    // sorted keys, not the file.
    QMap<QString, QString> queries;             // element name -> query text
    // The elements are kept as handles after the QDomDocument they came from has left its scope,
    // and only their own child elements are read later.
    QList<QPair<QString, QDomElement>> childUnits; // child purpose -> element
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. The database, the connection and the parsed units made in initTestCase are
// shared by the checks, so a check that writes must roll its changes back, or later ones would see
// different rows.
class TestStorageFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filesAreWellFormed_data();
    void filesAreWellFormed();
    void objectUnitsFormAnAcyclicTree();
    void objectUnitsHaveDistinctTypeAliases();
    void objectUnitQueriesRun();
    void treeFindsTheDemoObjects();
    void dataUnitsReadTheirRows();
    void dataUnitsWriteTheirRows();
    void operatorTablesAreConsistent();
    void operatorConditionsQuoteTheValue();
    void everyBaseTypeHasEditTypeEntries();

private:
    // Returns one nested QVariantList per row. *error is written only on failure and *columns only
    // on success, so callers clear the error and set the count to 0 before a call whose outcome
    // they check.
    QVariantList run(const QString &sql, int *columns, QString *error);

    std::unique_ptr<zvtest::TestDatabase> m_db;
    // The name under which Qt keeps the open connection; the tests look it up by this name rather
    // than hold a QSqlDatabase member, which would still refer to the connection when it is
    // removed.
    QString m_connection = QStringLiteral("storagefiles");
    // Keyed by purpose. Looking up an unknown purpose with value() gives an empty Unit, not an
    // error.
    QMap<QString, Unit> m_units;
    // Purposes in the order of the file, which the sorted map does not keep; checks that walk it
    // report the first offending unit as the file has it.
    QStringList m_unitOrder;
    // Shared scratch text for failure messages. The helpers do not clear it on success.
    QString m_error;
};

// Makes the database, opens a connection to it and parses the object units once for all the
// checks. A failed QVERIFY2 returns at once, and Qt Test then runs none of the test functions.
void TestStorageFiles::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    m_db = std::make_unique<zvtest::TestDatabase>(QStringLiteral("zvfiles"));
    QVERIFY2(zvtest::createPlatformDatabase(*m_db, true, &m_error), qPrintable(m_error));
    // The connection has to be opened here: the later lookups pass false as the second argument of
    // QSqlDatabase::database(), so they do not open it on demand.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    c.setHostName(m_db->server().host);
    c.setPort(m_db->server().port);
    c.setUserName(m_db->server().user);
    c.setPassword(m_db->server().password);
    c.setDatabaseName(m_db->name());
    QVERIFY2(c.open(), qPrintable(c.lastError().text()));

    QDomDocument doc;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("platform_objects.xml")), &doc, &m_error), qPrintable(m_error));
    for (const QDomElement &e : childElements(doc.documentElement(), QStringLiteral("ObjectUnit"))) {
        Unit u;
        u.purpose = e.attribute(QStringLiteral("purpose"));
        u.typeAlias = e.firstChildElement(QStringLiteral("typeAlias")).text();
        // Walks the direct children only, so the queries nested inside an "ObjectChildUnit" are
        // not mixed with the unit's own.
        for (QDomElement q = e.firstChildElement(); !q.isNull(); q = q.nextSiblingElement()) {
            // Both endings are needed: "aliasQuery" matches the first, while a name such as
            // "selectQueryForCache" ends in "Cache" and matches only the second.
            if (q.tagName().endsWith(QLatin1String("Query")) || q.tagName().endsWith(QLatin1String("QueryForCache")))
                u.queries.insert(q.tagName(), q.text());
            // A dependency query names each dependant in one column.
            if (q.tagName() == QLatin1String("deleteCondition"))
                u.queries.insert(QStringLiteral("deleteCondition ") + q.attribute(QStringLiteral("caption")), q.text());
        }
        for (const QDomElement &c : childElements(e, QStringLiteral("ObjectChildUnit")))
            u.childUnits << qMakePair(c.attribute(QStringLiteral("purpose")), c);
        // Checked before the insert, because QMap::insert would replace the earlier unit without a
        // word and its queries would go unchecked.
        QVERIFY2(!m_units.contains(u.purpose), qPrintable(QStringLiteral("purpose twice: ") + u.purpose));
        m_units.insert(u.purpose, u);
        m_unitOrder << u.purpose;
    }
}

// The order matters: the connection is closed, then removed, and only then does the database
// object go. PostgreSQL refuses to drop a database while a session is still connected to it.
void TestStorageFiles::cleanupTestCase()
{
    // The QSqlDatabase is a temporary that ends with this statement. A named variable would still
    // be alive at removeDatabase(), and Qt would warn that the connection is in use.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_db.reset();
}

// Fills the placeholders, runs the text as a plain statement and copies the whole result into
// memory, so nothing depends on the query object after the return.
QVariantList TestStorageFiles::run(const QString &sql, int *columns, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    QString text = fillTemplates(sql);
    // A text replacement, not a bind: "id = :id" runs as "id = 1". The object need not exist, as
    // an empty result still proves that the names and types are right. A caller that wants another
    // id puts it in before calling, since no ":id" is then left to replace.
    text.replace(QLatin1String(":id"), QLatin1String("1"));
    QVariantList rows;
    if (!q.exec(text)) {
        *error = q.lastError().text() + QStringLiteral("\n") + text;
        return rows;
    }
    *columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        // The explicit QVariant keeps the row as one entry. Streaming the QVariantList itself
        // would append its values one by one, and two rows of two columns would come back as four
        // entries instead of two.
        rows << QVariant(row);
    }
    return rows;
}

// Each row names a file, the tag of its entries and a lower bound for their number. The bounds are
// minimums, so adding entries needs no change here, while a file cut short or with a renamed tag
// fails.
void TestStorageFiles::filesAreWellFormed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("minimum");
    QTest::newRow("object units") << "platform_objects.xml" << "ObjectUnit" << 40;
    QTest::newRow("data units") << "platform_dataunits.xml" << "DataUnit" << 15;
    QTest::newRow("project settings") << "project_settings.xml" << "setting" << 1;
    QTest::newRow("operators") << "operators.xml" << "Operator" << 5;
    QTest::newRow("additional operators") << "additional_operators.xml" << "Operator" << 1;
    QTest::newRow("edit type operators") << "fieldedittypes_operators.xml" << "FieldEditType" << 5;
    QTest::newRow("edit types") << "fieldedittypes.xml" << "FieldEditType" << 20;
}

// Runs once for each data row. Besides the parse it compares the number of entries with the bound
// and rejects unknown tags under the root, so a mistyped tag does not pass as an entry that is
// merely absent. "MatchingFieldEditTypes" is let through in whichever file it appears.
void TestStorageFiles::filesAreWellFormed()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(int, minimum);
    QDomDocument doc;
    QVERIFY2(loadDocument(modelsPath(file), &doc, &m_error), qPrintable(m_error));
    const QList<QDomElement> entries = childElements(doc.documentElement(), entry);
    QVERIFY2(entries.size() >= minimum, qPrintable(QString::number(entries.size())));
    // Every element of the root is one the reader looks at.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        QVERIFY2(e.tagName() == entry || e.tagName() == QLatin1String("MatchingFieldEditTypes"), qPrintable(e.tagName()));
}

// Checks the links between units in stages: the needed purposes exist, each link leads to a known
// unit, no path from "root" returns to itself, and chosen links carry a select query or carry
// none.
void TestStorageFiles::objectUnitsFormAnAcyclicTree()
{
    // Purposes that the platform hands to the unit lookups.
    const QStringList required{
        "root", "dict_tables", "dict_table", "dict_item", "function_tables", "function_table", "function_item",
        "register_tables", "register_table", "register_item", "part_tables", "part_table", "part_item",
        "virtual_part_tables", "virtual_part_table", "virtual_part_item", "xsd_item", "table_fields", "table_field",
        "part_table_fields", "part_table_field", "virtual_part_table_field", "register_dimension_field",
        "register_value_field", "table_field_groups", "table_field_group", "table_field_code", "table_field_uuid",
        "part_table_field_code", "part_table_field_uuid", "table_filters", "table_field_filters",
        "table_field_default_filters", "table_default_fields", "table_default_field", "procedures", "procedure",
        "reports", "report", "subsystems", "subsystem", "options", "option", "functional_features",
        "functional_feature", "projects_settings", "project_settings", "common_types", "common_type",
        "system_types", "system_type", "linked_types", "linked_type", "subscriptions", "subscription",
        "field_types", "field_type", "table_types", "base_types", "interface_types", "color_schemes", "modules",
        "module", "xsd"};
    for (const QString &p : required)
        QVERIFY2(m_units.contains(p), qPrintable(QStringLiteral("no unit for ") + p));

    // Has to come before the walk: there an unknown purpose would look like a unit without
    // children and pass unnoticed.
    for (const Unit &u : qAsConst(m_units)) {
        for (const auto &c : u.childUnits)
            QVERIFY2(m_units.contains(c.first), qPrintable(u.purpose + QStringLiteral(" -> ") + c.first));
    }

    // Depth-first walk from "root": a purpose met again on the current
    // path would make the cache walk endless.
    QStringList path;
    // Collects each unit the walk has entered, over all branches, whereas "path" holds only the
    // ancestors of the current one.
    QSet<QString> reached;
    // A std::function and not "auto", because the lambda calls itself by name.
    std::function<bool(const QString &)> walk = [&](const QString &purpose) {
        // Only a repeat on the current path counts. If A and B both link to C, then C is walked
        // twice and passes; if A links to B and B back to A, the walk stops and the message reads
        // "root -> A -> B -> A".
        if (path.contains(purpose)) {
            m_error = (path + QStringList{purpose}).join(QStringLiteral(" -> "));
            return false;
        }
        reached.insert(purpose);
        path << purpose;
        for (const auto &c : m_units.value(purpose).childUnits) {
            if (!walk(c.first))
                return false;
        }
        // Takes the unit off once its children are done. Without this a unit shared by two
        // branches would be reported as a cycle.
        path.removeLast();
        return true;
    };
    QVERIFY2(walk(QStringLiteral("root")), qPrintable(QStringLiteral("cycle: ") + m_error));
    // A unit can exist and have valid links yet hang under nothing; this makes sure that these
    // ones can be found from "root".
    const QStringList mustBeReached{"dict_table", "table_field", "part_table_field", "option", "functional_feature",
                                    "project_settings", "system_type", "common_type", "subscription", "procedure"};
    for (const QString &p : mustBeReached)
        QVERIFY2(reached.contains(p), qPrintable(p));

    // The schema assembly and the dictionary data units rely on these links.
    const auto hasChild = [&](const QString &parent, const QString &child, bool withSelect) {
        for (const auto &c : m_units.value(parent).childUnits) {
            // The link must exist and its select query must be present exactly when asked for.
            // With withSelect true, a present query gives false != true, which passes; with
            // withSelect false, the same query gives false != false, which fails.
            if (c.first == child)
                return c.second.firstChildElement(QStringLiteral("selectQuery")).isNull() != withSelect;
        }
        return false;
    };
    // Links marked true list their objects by a query, while those marked false lead on without
    // one. From "dict_table" the way to a field is thus "table_fields" without a query, then
    // "table_field" with one.
    QVERIFY(hasChild("dict_tables", "dict_table", true));
    QVERIFY(hasChild("dict_table", "table_fields", false));
    QVERIFY(hasChild("dict_table", "table_field_uuid", false));
    QVERIFY(hasChild("dict_table", "table_field_code", false));
    QVERIFY(hasChild("dict_table", "part_tables", false));
    QVERIFY(hasChild("table_fields", "table_field", true));
    QVERIFY(hasChild("system_types", "system_type", true));
    QVERIFY(hasChild("common_types", "common_type", true));
    QVERIFY(hasChild("options", "option", true));
    QVERIFY(hasChild("functional_features", "functional_feature", true));
    QVERIFY(hasChild("projects_settings", "project_settings", true));
}

// Remembers which purpose first used each alias, so that a clash names both units in its message.
void TestStorageFiles::objectUnitsHaveDistinctTypeAliases()
{
    // Creators are keyed by type alias: two units sharing one would make the
    // second creator silently lost.
    QMap<QString, QString> owner;
    for (const QString &p : qAsConst(m_unitOrder)) {
        const QString alias = m_units.value(p).typeAlias;
        QVERIFY2(!alias.isEmpty(), qPrintable(p));
        QVERIFY2(!owner.contains(alias), qPrintable(alias + QStringLiteral(": ") + owner.value(alias) + QStringLiteral(", ") + p));
        owner.insert(alias, p);
    }
    QCOMPARE(m_units.value("procedure").typeAlias, QStringLiteral("Процедура"));
    // The table units carry the aliases of the table types.
    const QStringList tableTypes = m_db->query(QStringLiteral(
        "SELECT name_short || '_table=' || alias FROM s_content_meta.t_table_type ORDER BY id"));
    // The exact count makes sure that the loop below has pairs to compare. A pair such as
    // "dict_table=X" is cut at the first equals sign: the left part is the purpose to look up, and
    // all of the rest is the alias expected there.
    QCOMPARE(tableTypes.size(), 5);
    for (const QString &pair : tableTypes)
        QCOMPARE(m_units.value(pair.section('=', 0, 0)).typeAlias, pair.section('=', 1));
}

// Executes the unit queries and compares the number of result columns with what their kind must
// give. The rows are not looked at here; treeFindsTheDemoObjects does that for some of the
// queries.
void TestStorageFiles::objectUnitQueriesRun()
{
    for (const QString &p : qAsConst(m_unitOrder)) {
        const Unit &u = m_units[p];
        for (auto it = u.queries.cbegin(); it != u.queries.cend(); ++it) {
            int columns = 0;
            m_error.clear();
            // A delete query gives no columns and runs in a transaction that
            // is rolled back: the rows stay for the other checks.
            const bool deletes = it.key() == QLatin1String("deleteQuery");
            if (deletes)
                QVERIFY(QSqlDatabase::database(m_connection, false).transaction());
            run(it.value(), &columns, &m_error);
            // Rolls back before the error is checked, since a failed QVERIFY2 leaves the function
            // and would leave the transaction open on the shared connection. After a failed
            // statement PostgreSQL also refuses further ones until the rollback.
            if (deletes)
                QVERIFY(QSqlDatabase::database(m_connection, false).rollback());
            // This must precede the column check: a delete that failed leaves the count at 0,
            // which is also the count expected of one that worked.
            QVERIFY2(m_error.isEmpty(), qPrintable(p + QStringLiteral(" ") + it.key() + QStringLiteral(": ") + m_error));
            // So "deleteQuery" must give 0 columns, a name ending in "ForCache" 2, and the others,
            // delete conditions included, 1.
            const int expected = deletes ? 0 : it.key().endsWith(QLatin1String("ForCache")) ? 2 : 1;
            QVERIFY2(columns == expected, qPrintable(p + QStringLiteral(" ") + it.key()));
        }
        for (const auto &c : u.childUnits) {
            const QString select = c.second.firstChildElement(QStringLiteral("selectQuery")).text();
            const QString cache = c.second.firstChildElement(QStringLiteral("selectQueryForCache")).text();
            // A link has both queries or neither. With neither there is nothing to run and it is
            // passed over.
            QCOMPARE(select.isEmpty(), cache.isEmpty());
            if (select.isEmpty())
                continue;
            int columns = 0;
            m_error.clear();
            run(select, &columns, &m_error);
            QVERIFY2(m_error.isEmpty() && columns == 2, qPrintable(p + QStringLiteral(".") + c.first + QStringLiteral(": ") + m_error));
            // The cache form has one column more than the plain one, 3 against 2. The error is
            // still empty here, because the check above would have returned otherwise; the count
            // is overwritten when the query succeeds.
            run(cache, &columns, &m_error);
            QVERIFY2(m_error.isEmpty() && columns == 3, qPrintable(p + QStringLiteral(".") + c.first + QStringLiteral(" cache: ") + m_error));
        }
    }
}

// Where objectUnitQueriesRun looks at the shape of the results, this compares their content with
// the metadata tables and with known objects of the demo project, so a change to that project can
// call for new numbers and names here.
void TestStorageFiles::treeFindsTheDemoObjects()
{
    // The children of a unit, read from its cache query, name the objects
    // of the demo project under the right parents.
    const auto cached = [&](const QString &parent, const QString &child) {
        // Gives the rows of the link's cache query, with the object id in column 0 and the id of
        // its parent in column 1. An absent link and a failed query both give an empty list, so
        // the checks below also ask for rows or for an exact count.
        for (const auto &c : m_units.value(parent).childUnits) {
            if (c.first == child) {
                int columns = 0;
                return run(c.second.firstChildElement(QStringLiteral("selectQueryForCache")).text(), &columns, &m_error);
            }
        }
        return QVariantList();
    };
    const auto ids = [&](const QString &sql) {
        // Sets are compared, so neither the order of the rows nor a repeated id matters.
        QSet<qulonglong> result;
        for (const QString &row : m_db->query(sql))
            result.insert(row.toULongLong());
        return result;
    };
    QSet<qulonglong> dicts;
    for (const QVariant &row : cached("dict_tables", "dict_table"))
        dicts.insert(row.toList().at(0).toULongLong());
    QCOMPARE(dicts, ids("SELECT id FROM s_content_meta.t_table WHERE table_type_id = 1"));
    // Keeps the comparison above from passing on two empty sets.
    QVERIFY(dicts.size() >= 4);

    // Part tables hang under the table their "link" field points to.
    const QVariantList parts = cached("part_tables", "part_table");
    // Without rows the loop below would check nothing and still pass.
    QVERIFY(!parts.isEmpty());
    const QSet<qulonglong> owners = ids("SELECT ty.table_id FROM s_content_meta.t_table_field f JOIN s_content_meta.t_type ty "
                                        "ON ty.id = f.type_id WHERE f.name_short = 'link'");
    for (const QVariant &row : parts)
        QVERIFY(owners.contains(row.toList().at(1).toULongLong()));

    // Single-object queries answer for the object whose id is bound.
    const auto single = [&](const QString &purpose, const QString &query, int id) {
        // The id goes in before run() is called, which would otherwise put 1 in its place: for
        // 1003, "id = :id" becomes "id = 1003". An unknown unit, query or object gives an empty
        // string, which equals none of the names expected below.
        int columns = 0;
        QString text = m_units.value(purpose).queries.value(query);
        text.replace(QLatin1String(":id"), QString::number(id));
        const QVariantList rows = run(text, &columns, &m_error);
        return rows.isEmpty() ? QString() : rows.first().toList().value(0).toString();
    };
    QCOMPARE(single("dict_table", "aliasQuery", 1003), QStringLiteral("Номенклатура"));
    QCOMPARE(single("dict_table", "captionQuery", 1004), QStringLiteral("Склады"));
    QCOMPARE(single("dict_table", "imageSuffixQuery", 1003), QStringLiteral("_tree"));
    QCOMPARE(single("procedure", "aliasQuery", 3001), QStringLiteral("ПересчетОстатков"));
    QCOMPARE(single("subsystem", "aliasQuery", 4001), QStringLiteral("Главная"));
    QCOMPARE(single("option", "aliasQuery", 5002), QStringLiteral("ЗапрещенаОдновременнаяАвторизация"));

    QCOMPARE(cached("system_types", "system_type").size(), 3);
    QVERIFY(!cached("options", "option").isEmpty());
    QVERIFY(!cached("functional_features", "functional_feature").isEmpty());
    QCOMPARE(cached("projects_settings", "project_settings").size(), 1);
    // Only the top of the menu tree: nested subsystems come from the menu
    // structure, not from the unit tree.
    const QVariantList top = cached("subsystems", "subsystem");
    // Checked first because QCOMPARE returns on a mismatch, so first() is not called on an empty
    // list.
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.first().toList().at(0).toULongLong(), 4001ULL);
}

// Builds for each data unit a select of its fields and runs it, which proves that the table, its
// fields and the joined text fit the database. The field aliases gathered on the way are then
// compared with the names the platform asks for.
void TestStorageFiles::dataUnitsReadTheirRows()
{
    QDomDocument doc;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("platform_dataunits.xml")), &doc, &m_error), qPrintable(m_error));
    // Purpose of a data unit to the aliases of its fields, filled in the loop and read again by
    // the last check.
    QMap<QString, QStringList> aliases;
    for (const QDomElement &unit : childElements(doc.documentElement(), QStringLiteral("DataUnit"))) {
        const QString purpose = unit.attribute(QStringLiteral("purpose"));
        const QString table = unit.firstChildElement(QStringLiteral("tableName")).text();
        const QString id = unit.firstChildElement(QStringLiteral("tableId")).text();
        // Despite the tag, this text is not a whole statement: it is placed after FROM below, so
        // it has to make the unit's table visible under the name given in "tableName".
        const QString from = unit.firstChildElement(QStringLiteral("selectQuery")).text();
        QVERIFY2(!purpose.isEmpty() && !table.isEmpty() && !id.isEmpty() && !from.isEmpty(), qPrintable(purpose));
        QVERIFY2(!unit.firstChildElement(QStringLiteral("tableMetaAlias")).text().isEmpty(), qPrintable(purpose));
        // The single-record read: every field qualified by the table name,
        // over the unit's select text.
        QStringList select;
        for (const QDomElement &f : childElements(unit, QStringLiteral("Field"))) {
            const QString name = f.firstChildElement(QStringLiteral("fieldName")).text();
            QVERIFY2(!name.isEmpty(), qPrintable(purpose));
            // The number of fields collected so far is added to the output name, so it stays
            // unique even if a field is listed twice. The first field "code" of table "t" gives
            // "t.code AS code0", the next field gets the suffix 1.
            select << QStringLiteral("%1.%2 AS %2%3").arg(table, name).arg(select.size());
            aliases[purpose] << f.firstChildElement(QStringLiteral("fieldMetaAlias")).text();
        }
        // The translator shows a unit's rows by this field.
        const QString view = unit.firstChildElement(QStringLiteral("tableViewMetaAlias")).text();
        QVERIFY2(aliases.value(purpose).contains(view), qPrintable(purpose + QStringLiteral(" view ") + view));
        // The translator reads the file as a stream and stops at an element
        // with child elements where it takes text: a unit property, and an
        // element of a "Field" other than "listValues" and "fieldQuery",
        // hold text only (another element with "Field" in its name is
        // passed over whole).
        for (QDomElement child = unit.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            // The two branches differ in depth: for a "Field" the children of its children are
            // looked at, for a unit property its own children.
            if (child.tagName() == QLatin1String("Field")) {
                for (QDomElement inner = child.firstChildElement(); !inner.isNull(); inner = inner.nextSiblingElement()) {
                    if (inner.tagName() != QLatin1String("listValues") && inner.tagName() != QLatin1String("fieldQuery"))
                        QVERIFY2(inner.firstChildElement().isNull(), qPrintable(purpose + QStringLiteral(" ") + inner.tagName()));
                }
            } else if (!child.tagName().contains(QLatin1String("Field"))) {
                QVERIFY2(child.firstChildElement().isNull(), qPrintable(purpose + QStringLiteral(" ") + child.tagName()));
            }
        }
        // Each data unit's table must therefore have a "uuid" column, although no "Field" has to
        // name it.
        select << QStringLiteral("%1.uuid AS uuid_").arg(table);
        int columns = 0;
        m_error.clear();
        // The row with id 1 may be absent; only the names and types are on trial. All four parts
        // go into one arg() call, which fills the markers in a single pass, so a percent sign
        // inside the unit's text is not taken for a marker.
        run(QStringLiteral("SELECT %1 FROM %2 WHERE %3.%4 = 1").arg(select.join(QLatin1String(", ")), from, table, id),
            &columns, &m_error);
        QVERIFY2(m_error.isEmpty(), qPrintable(purpose + QStringLiteral(": ") + m_error));
    }
    // The names the platform reads from metadata data units.
    const QMap<QString, QStringList> expected{
        {"dict_table", {"ОсобенностиТаблицы", "КоличествоЗакрепленныхСтолбцов", "Схема таблицы в БД", "Псевдоним"}},
        {"part_table", {"ОсобенностиТаблицы", "ИдентификаторРодительскойТабличнойЧасти",
                        "ИдентификаторПоляРодительскойТабличнойЧасти", "ИдентификаторПоляСвязиСРодительскойТабличнойЧастью"}},
        {"virtual_part_table", {"ОсобенностиТаблицы", "КоличествоЗакрепленныхСтолбцов"}},
        {"table_field", {"Псевдоним", "ФормулаВычисляемогоПоля", "Имя", "ТипДанных"}},
        {"option", {"ТипДанных", "Константа", "СистемнаяОпция", "СтилеваяОпция", "НеОтображатьПользователю", "Псевдоним",
                    "НазваниеОпции", "ЗначениеПоУмолчанию"}},
        {"functional_feature", {"ВнутреннееНаименование", "Наименование", "Описание", "УчитыватьПраваДоступа", "ЗначениеПоУмолчанию"}},
        {"project_settings", {"Наименование", "ТипМеню", "ВерсияПлатформы", "ВерсияМетаданных", "КонфигурацияПолнотекстовогоПоиска",
                              "НаименованиеПакетаПроекта", "ПодписьОписаниеПрограммы", "Описание", "usetransliteration", "СвойстваПроекта"}},
        {"log", {"НаименованиеПакетаПроекта", "ДатаИВремя", "ИмяУзла", "СистемноеИмяПользователя", "ИмяПользователяБазыДанных",
                 "Действие", "Адрес", "УникальныйИдентификаторОбъекта", "СтароеНаименование", "СтарыйПсевдоним", "НовоеНаименование",
                 "НовыйПсевдоним", "ИмяТаблицы", "ИмяПоля", "ПереченьИзменений", "Запрос", "ПараметрыЗапроса"}}};
    // A purpose without a data unit yields an empty list and fails at its first alias. Further
    // aliases in the file are allowed.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        for (const QString &alias : it.value())
            QVERIFY2(aliases.value(it.key()).contains(alias), qPrintable(it.key() + QStringLiteral(": ") + alias));
    }
}

// Prepares and executes the statements with binds instead of going through run(), as the platform
// texts carry many named values besides the id.
void TestStorageFiles::dataUnitsWriteTheirRows()
{
    // Insert and update texts run with every bind filled, inside a
    // transaction that is rolled back; the update aims at no row, so that
    // the empty values meet no constraint while names and types are checked.
    QDomDocument doc;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("platform_dataunits.xml")), &doc, &m_error), qPrintable(m_error));
    QSqlDatabase c = QSqlDatabase::database(m_connection, false);
    const QRegularExpression bind(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    int written = 0;
    for (const QDomElement &unit : childElements(doc.documentElement(), QStringLiteral("DataUnit"))) {
        const QString purpose = unit.attribute(QStringLiteral("purpose"));
        for (const QString &tag : {QStringLiteral("insertQuery"), QStringLiteral("updateQuery")}) {
            // run() is not used here, so the placeholders are filled by hand. A unit without this
            // query has an empty text and is passed over.
            const QString text = fillTemplates(unit.firstChildElement(tag).text());
            if (text.isEmpty())
                continue;
            QVERIFY(c.transaction());
            QSqlQuery q(c);
            QVERIFY2(q.prepare(text), qPrintable(purpose + QStringLiteral(" ") + q.lastError().text()));
            // A set, because one name may stand several times in a statement and needs binding
            // only once.
            QSet<QString> names;
            for (auto m = bind.globalMatch(text); m.hasNext();)
                names.insert(m.next().captured(1));
            // Every value except the id is a NULL typed as a string. The id is -1, so an update
            // with "id = :id" finds its condition true for no row with a positive id.
            for (const QString &n : qAsConst(names))
                q.bindValue(QLatin1Char(':') + n, n == QLatin1String("id") ? QVariant(-1) : QVariant(QVariant::String));
            // The result and its message are saved first, then the statement is finished and the
            // transaction rolled back, and only then is the result checked. A check placed earlier
            // could return with the transaction still open and disturb the following tests.
            const bool ok = q.exec();
            const QString error = q.lastError().text();
            q.finish();
            QVERIFY(c.rollback());
            QVERIFY2(ok, qPrintable(purpose + QStringLiteral(" ") + tag + QStringLiteral(": ") + error));
            ++written;
        }
    }
    // Units without write queries are skipped silently, so a renamed tag would leave nothing to
    // test. At least 11 statements must have run.
    QVERIFY(written > 10);
}

// Reads the operators first, then holds the lists of the edit types against them, so that each
// alias in a list leads to a described operator.
void TestStorageFiles::operatorTablesAreConsistent()
{
    QDomDocument ops;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("operators.xml")), &ops, &m_error), qPrintable(m_error));
    QSet<QString> aliases;
    // Alias to sign form. An unknown alias gives an empty string here, which does not count as "="
    // further down.
    QMap<QString, QString> signForms;
    for (const QDomElement &o : childElements(ops.documentElement(), QStringLiteral("Operator"))) {
        const QString alias = o.attribute(QStringLiteral("alias"));
        QVERIFY2(!alias.isEmpty() && !aliases.contains(alias), qPrintable(alias));
        aliases.insert(alias);
        signForms.insert(alias, o.firstChildElement(QStringLiteral("signForm")).text());
        QVERIFY2(!signForms.value(alias).isEmpty(), qPrintable(alias));
    }
    // The fallback and the aliases and sign forms the platform names itself.
    QVERIFY(aliases.contains(QStringLiteral("arbitrary")));
    QVERIFY(aliases.contains(QStringLiteral("canNotCreateFilter")));
    QVERIFY(signForms.values().contains(QStringLiteral("=")));
    QVERIFY(signForms.values().contains(QStringLiteral("not filled with NULL")));

    QDomDocument map;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("fieldedittypes_operators.xml")), &map, &m_error), qPrintable(m_error));
    for (const QDomElement &t : childElements(map.documentElement(), QStringLiteral("FieldEditType"))) {
        // The separator is part of the format: "a, b" gives the two aliases "a" and "b", while
        // "a,b" stays one alias "a,b", which is not found among the operators.
        const QString list = t.firstChildElement(QStringLiteral("operators")).text();
        QVERIFY2(!list.isEmpty(), qPrintable(t.attribute(QStringLiteral("name"))));
        // Aliases are separated by a comma and one blank, exactly.
        for (const QString &alias : list.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            QVERIFY2(aliases.contains(alias), qPrintable(t.attribute(QStringLiteral("name")) + QStringLiteral(": ") + alias));
        // "=" on every edit type selects an operator of the type's own list.
        bool equalSign = false;
        // One operator with the sign form "=" is enough; the others in the list may have different
        // forms.
        for (const QString &alias : list.split(QStringLiteral(", ")))
            equalSign = equalSign || signForms.value(alias) == QLatin1String("=");
        QVERIFY2(equalSign, qPrintable(t.attribute(QStringLiteral("name"))));
    }
}

// Goes through both operator files and inspects the characters around each value placeholder in
// the condition texts. Nothing is run against the database.
void TestStorageFiles::operatorConditionsQuoteTheValue()
{
    // A value reaches a condition only between single quotes (where its own
    // quotes are doubled); only the arbitrary operator, whose value is the
    // user's own expression, takes it bare.
    for (const QString &file : {QStringLiteral("operators.xml"), QStringLiteral("additional_operators.xml")}) {
        QDomDocument ops;
        QVERIFY2(loadDocument(modelsPath(file), &ops, &m_error), qPrintable(m_error));
        for (const QDomElement &o : childElements(ops.documentElement(), QStringLiteral("Operator"))) {
            if (o.attribute(QStringLiteral("alias")) == QLatin1String("arbitrary"))
                continue;
            QString condition = o.firstChildElement(QStringLiteral("condition")).text();
            // These three stand for names and not for values, so they may appear without quotes.
            // They are taken out first, or the pattern below would demand quotes around them too.
            condition.remove(QStringLiteral("@tableAndFieldMetaAlias@"));
            condition.remove(QStringLiteral("@tableMetaAlias@"));
            condition.remove(QStringLiteral("@fieldMetaAlias@"));
            // Captures the character on each side of a placeholder. In "x = '@value@' " both are
            // quotes and the check passes; in "x = @value@ + 1" both are blanks and it fails. The
            // quotes must touch the placeholder: "'%@value@%'" fails as well.
            const QRegularExpression placeholder(QStringLiteral("(.)@[A-Za-z]+@(.)"));
            for (auto m = placeholder.globalMatch(condition); m.hasNext();) {
                const auto match = m.next();
                QVERIFY2(match.captured(1) == QLatin1String("'") && match.captured(2) == QLatin1String("'"),
                         qPrintable(file + QStringLiteral(" ") + o.attribute(QStringLiteral("alias"))));
            }
        }
    }
}

// Base types come from the database and the entries from two files, so a base type added to the
// platform script has to be added to both files. The check goes one way: entries for types the
// database lacks are accepted.
void TestStorageFiles::everyBaseTypeHasEditTypeEntries()
{
    QDomDocument map;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("fieldedittypes_operators.xml")), &map, &m_error), qPrintable(m_error));
    // Edit types that have operators, either through an entry of their own or by standing in the
    // list of a parent type.
    QSet<QString> filtered;
    for (const QDomElement &t : childElements(map.documentElement(), QStringLiteral("FieldEditType")))
        filtered.insert(t.attribute(QStringLiteral("name")));
    for (const QDomElement &m : childElements(map.documentElement(), QStringLiteral("MatchingFieldEditTypes"))) {
        for (const QDomElement &c : childElements(m, QStringLiteral("FieldEditTypeChilds"))) {
            // The parent must already have operators at this point. Children are added in the same
            // pass, so a child may itself be a parent, but only for entries that come after it in
            // the file.
            QVERIFY(filtered.contains(c.attribute(QStringLiteral("parentName")).trimmed()));
            // The trim drops line breaks and indentation around the list; inside it the separator
            // is again a comma and one blank.
            for (const QString &child : c.text().trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts))
                filtered.insert(child);
        }
    }
    QDomDocument catalogue;
    QVERIFY2(loadDocument(modelsPath(QStringLiteral("fieldedittypes.xml")), &catalogue, &m_error), qPrintable(m_error));
    // In this file the name is a child element, unlike the operator file above, where it is an
    // attribute.
    QSet<QString> described;
    for (const QDomElement &t : childElements(catalogue.documentElement(), QStringLiteral("FieldEditType"))) {
        described.insert(t.firstChildElement(QStringLiteral("name")).text());
        QVERIFY(!t.firstChildElement(QStringLiteral("description")).text().isEmpty());
        QVERIFY(!t.firstChildElement(QStringLiteral("iconPath")).text().isEmpty());
    }
    for (const QString &baseType : m_db->query(QStringLiteral("SELECT name_short FROM s_content_meta.t_base_type"))) {
        QVERIFY2(filtered.contains(baseType), qPrintable(QStringLiteral("no operators for ") + baseType));
        QVERIFY2(described.contains(baseType), qPrintable(QStringLiteral("not in the catalogue: ") + baseType));
    }
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStorageFiles)
#include "tst_storagefiles.moc"
