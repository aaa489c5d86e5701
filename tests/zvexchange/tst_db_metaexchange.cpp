// The metadata exchange between two demo databases: A holds an extra module
// (a dictionary whose field links to the dictionary itself, and a part
// table whose link field belongs to it), B shares A's platform rows (the
// same uuids). A module exported from A and imported into B keeps its
// uuids and gets B's ids in its links; a full import with deletion makes B's
// metabase A's, and a dangling reference rolls the whole import back. The
// object's type caches travel as their saved state; the question before the
// commit is asked for one import only.
#include "exchangedata1.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "heldchange.h"
#include "objectdatatestenv.h"
#include "zvconstants.h"
#include "metaexchangefixture.h"
#include "metaexchangescript.h"
#include "systemutils.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <QUuid>



using namespace metaexchangetest;

class TestMetaExchangeDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeCachesAndTheirSavedState();
    void moduleTravelsWithItsUuids();
    void questionBeforeTheCommitIsAskedOnce();
    void rowsWhoseUuidsAreNotKeptAreDeleted();
    void rulesSurviveTheDocument();
    void danglingReferenceRollsBack();
    void fullImportWithDeletion();
    void aValueClearedInTheSourceTravelsAsNull();
    void anEmptyTextAndANullTravelApart_data();
    void anEmptyTextAndANullTravelApart();
    void everyControlCharacterTravelsInTheModuleFile();
    void anImportWaitsForTheOneRunning();

private:
    bool open(zvtest::TestDatabase &db);
    QString exportFromA(const QMap<QString, QStringList> &objects, const QString &type = QString());
    bool importIntoB(const QString &xml, QString &errors, bool deleteBefore = false);

    zvtest::TestDatabase a{QStringLiteral("zvmexa")};
    zvtest::TestDatabase b{QStringLiteral("zvmexb")};
    QStringList changeLines;
};

bool TestMetaExchangeDb::open(zvtest::TestDatabase &db)
{
    return openExchangeDatabase(db);
}

void TestMetaExchangeDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(prepareDatabases(a, b, &error), qPrintable(error));
    QVERIFY(!uuidOf(b, QStringLiteral("t_table_type"), 1).isEmpty());
    QCOMPARE(uuidOf(b, QStringLiteral("t_table_type"), 1), uuidOf(a, QStringLiteral("t_table_type"), 1));
}

QString TestMetaExchangeDb::exportFromA(const QMap<QString, QStringList> &objects, const QString &type)
{
    if (!open(a))
        return QString();
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(exchange.GetRulesExchangeMeta());
    if (!type.isEmpty())
        rules->type = type;
    ExchangeData1::SettingExchange settings;
    settings.comment = QStringLiteral("test");
    QString xml;
    const bool done = objects.isEmpty() ? exchange.UploadObjectsAllMeta(*rules, xml, settings)
                                        : exchange.UploadObjectsMeta(objects, *rules, xml, settings);
    if (!done)
        qWarning() << "export failed:" << settings.errorText;
    return xml;
}

bool TestMetaExchangeDb::importIntoB(const QString &xml, QString &errors, bool deleteBefore)
{
    if (!open(b))
        return false;
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(ExchangeData1::GetRulesExchangeOnXML(document));
    const bool done = exchange.DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), deleteBefore,
                                                          true, QVariantMap{{QStringLiteral("needWriteToSystemLog"), true}});
    changeLines = exchange.getChangeMessages();
    return done;
}

void TestMetaExchangeDb::typeCachesAndTheirSavedState()
{
    QVERIFY(open(a));
    ExchangeData1 exchange;
    // The caches as the meta schema gives them: every type, the string type,
    // the members of each complex type in their order, the type of a table.
    QCOMPARE(QString::number(exchange.getTypes().size()),
             a.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_type")).value(0));
    QCOMPARE(QString::number(exchange.getIdTypeString()),
             a.query(QStringLiteral("SELECT coalesce(max(id), 0) FROM s_content_meta.t_type WHERE alias = 'Строка'"))
                 .value(0));
    QStringList complex;
    for (auto it = exchange.getConfComplexTypes().constBegin(); it != exchange.getConfComplexTypes().constEnd(); ++it)
        complex.append(it.key() + QLatin1Char(':') + it.value().join(QLatin1Char(',')));
    complex.sort();
    QStringList members = a.query(QStringLiteral(
        "SELECT p.alias || ':' || string_agg(t.alias, ',' ORDER BY c.type_order) FROM s_content_meta.t_complex_type c "
        "JOIN s_content_meta.t_type p ON p.id = c.parent_type_id JOIN s_content_meta.t_type t ON t.id = c.type_id "
        "GROUP BY p.alias"));
    members.sort();
    QVERIFY(!members.isEmpty());
    QCOMPARE(complex, members);
    QCOMPARE(exchange.getAliasesObjectInType().value(QStringLiteral("Номенклатура")),
             a.query(QStringLiteral("SELECT ty.alias FROM s_content_meta.t_type ty JOIN s_content_meta.t_table t ON "
                                    "t.id = ty.table_id WHERE t.alias = 'Номенклатура'"))
                 .value(0));

    // The saved state reaches a client as JSON (numbers as doubles, lists as
    // variant lists) and gives it the same caches.
    const QVariant travelled = QJsonDocument::fromVariant(exchange.initToVariant()).toVariant();
    ExchangeData1 client(nullptr, false);
    QVERIFY(client.getTypes().isEmpty());
    client.initFromVariant(travelled);
    QCOMPARE(client.getConfComplexTypes(), exchange.getConfComplexTypes());
    QCOMPARE(client.getAliasesObjectInType(), exchange.getAliasesObjectInType());
    QCOMPARE(client.getIdTypeString(), exchange.getIdTypeString());
    QCOMPARE(client.getTypes().size(), exchange.getTypes().size());
    for (auto it = exchange.getTypes().constBegin(); it != exchange.getTypes().constEnd(); ++it) {
        const ExchangeData1::TypeRecord type = client.getTypes().value(it.key());
        QCOMPARE(type.id, it->id);
        QCOMPARE(type.alias, it->alias);
        QCOMPARE(type.baseTypeName, it->baseTypeName);
        QCOMPARE(type.linkedTableId, it->linkedTableId);
    }
    // A state without data changes nothing; one with the types alone
    // empties the other caches, and a type under a key that is no number is
    // type 0.
    client.initFromVariant(QVariant());
    client.initFromVariant(QVariantMap{{QStringLiteral("data"), QVariantMap()}});
    QCOMPARE(client.getTypes().size(), exchange.getTypes().size());
    QCOMPARE(client.getIdTypeString(), exchange.getIdTypeString());
    client.initFromVariant(QVariantMap{
        {QStringLiteral("data"),
         QVariantMap{{QStringLiteral("types"),
                      QVariantMap{{QStringLiteral("x"), QVariantMap{{QStringLiteral("a"), QStringLiteral("Текст")}}}}}}}});
    QCOMPARE(client.getTypes().keys(), QList<qulonglong>{0});
    QCOMPARE(client.getTypes().value(0).alias, QStringLiteral("Текст"));
    QVERIFY(client.getConfComplexTypes().isEmpty());
    QVERIFY(client.getAliasesObjectInType().isEmpty());
    QCOMPARE(client.getIdTypeString(), qulonglong(0));

    // One process-wide object, made once, reading the local database.
    createExchangeData1();
    ExchangeData1 *const first = objectExchangeData1;
    QVERIFY(first);
    QCOMPARE(first->metaObject()->className(), "ExchangeData1Proxy");
    QCOMPARE(first->objectName(), QStringLiteral("ExchangeData1"));
    QCOMPARE(first->getIdTypeString(), exchange.getIdTypeString());
    createExchangeData1();
    QCOMPARE(objectExchangeData1, first);
}

void TestMetaExchangeDb::moduleTravelsWithItsUuids()
{
    const QString xml = exportFromA({{QStringLiteral("t_table"), {QStringLiteral("5001")}}});
    QVERIFY(!xml.isEmpty());
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QCOMPARE(document.doctype().name(), QStringLiteral("FileExchange"));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("FileExchange"));
    QCOMPARE(root.firstChildElement().tagName(), QStringLiteral("rules"));
    QCOMPARE(root.firstChildElement().attribute(QStringLiteral("Type")), QStringLiteral("meta"));

    // Every object once, the part table reached through its owner, the
    // self-referencing module and the table/field cycle included.
    QHash<QString, int> seen;
    for (QDomElement data = root.firstChildElement(QStringLiteral("data")); !data.isNull();
         data = data.nextSiblingElement(QStringLiteral("data"))) {
        for (QDomElement p = data.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property"))) {
            if (p.attribute(QStringLiteral("name")) == QLatin1String("uuid"))
                ++seen[data.attribute(QStringLiteral("name")) + QLatin1Char(':') + p.text()];
        }
    }
    const QStringList expected{QStringLiteral("t_module:") + uuidOf(a, QStringLiteral("t_module"), 50),
                               QStringLiteral("t_table:") + uuidOf(a, QStringLiteral("t_table"), 5001),
                               QStringLiteral("t_table:") + uuidOf(a, QStringLiteral("t_table"), 5002),
                               QStringLiteral("t_type:") + uuidOf(a, QStringLiteral("t_type"), 5101),
                               QStringLiteral("t_table_field:") + uuidOf(a, QStringLiteral("t_table_field"), 5201),
                               QStringLiteral("t_table_field:") + uuidOf(a, QStringLiteral("t_table_field"), 5202),
                               QStringLiteral("t_table_field:") + uuidOf(a, QStringLiteral("t_table_field"), 5203),
                               QStringLiteral("t_table_field:") + uuidOf(a, QStringLiteral("t_table_field"), 5204)};
    for (const QString &key : expected)
        QVERIFY2(seen.value(key) == 1, qPrintable(key + QStringLiteral(" written %1 times").arg(seen.value(key))));
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    // Links are uuids, never A's ids.
    QVERIFY(!xml.contains(QStringLiteral("<value>5001</value>")));

    const int logBefore = b.query(QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE address LIKE "
                                                 "'Обмен метаданными.%'"))
                              .value(0)
                              .toInt();
    QString errors;
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    QVERIFY(errors.isEmpty());

    // Same uuids, links remapped to B's ids.
    const QString cells = uuidOf(a, QStringLiteral("t_table"), 5001);
    const QString content = uuidOf(a, QStringLiteral("t_table"), 5002);
    const QStringList row = b.query(
        QStringLiteral("SELECT t.id, t.alias, m.uuid, m.module_id = m.id FROM s_meta.t_table t JOIN s_meta.t_module m "
                       "ON m.id = t.module_id WHERE t.uuid = '%1'")
            .arg(cells));
    QCOMPARE(row.size(), 1);
    const QStringList cellsRow = row.first().split(QLatin1Char('|'));
    QCOMPARE(cellsRow.value(1), QStringLiteral("Ячейки"));
    QCOMPARE(cellsRow.value(2), uuidOf(a, QStringLiteral("t_module"), 50));
    QCOMPARE(cellsRow.value(3), QStringLiteral("t")); // the module refers to itself in B too
    QVERIFY(cellsRow.value(0) != QLatin1String("5001"));
    // The parent field's type stands for B's copy of the dictionary; the
    // part table's link field is B's copy of its field "Ссылка".
    QCOMPARE(b.query(QStringLiteral("SELECT tb.uuid FROM s_meta.t_table_field f JOIN s_meta.t_type ty ON ty.id = "
                                    "f.type_id JOIN s_meta.t_table tb ON tb.id = ty.table_id WHERE f.uuid = '%1'")
                         .arg(uuidOf(a, QStringLiteral("t_table_field"), 5202))),
             QStringList{cells});
    QCOMPARE(b.query(QStringLiteral("SELECT f.uuid, f.table_id = t.id FROM s_meta.t_table t JOIN s_meta.t_table_field f "
                                    "ON f.id = t.link_field_id WHERE t.uuid = '%1'")
                         .arg(content)),
             QStringList{uuidOf(a, QStringLiteral("t_table_field"), 5203) + QStringLiteral("|t")});
    // Change lines: one per written row (the new ones and the shared ones
    // brought up to date); a system-log row per write.
    QVERIFY(changeLines.filter(QStringLiteral("Добавлено")).size() >= 8);
    QCOMPARE(changeLines.filter(QRegularExpression(QStringLiteral("^Добавлено \".*\\(Ячейки склада\\)\"$"))).size(), 1);
    const int logAfter = b.query(QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE address LIKE "
                                                "'Обмен метаданными.%'"))
                             .value(0)
                             .toInt();
    QVERIFY2(logAfter - logBefore >= 8, qPrintable(QString::number(logAfter - logBefore)));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE action = 'Добавление' AND "
                                    "object_uuid = '%1'")
                         .arg(cells)),
             QStringList{QStringLiteral("1")});

    // The second import finds every row and updates it: no new rows.
    const QString before = b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_table_field")).value(0);
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_table_field")).value(0), before);
    QVERIFY(changeLines.filter(QStringLiteral("Добавлено")).isEmpty());
}

void TestMetaExchangeDb::questionBeforeTheCommitIsAskedOnce()
{
    const QString xml = exportFromA({{QStringLiteral("t_table"), {QStringLiteral("5001")}}});
    QVERIFY(!xml.isEmpty());
    QString errors;
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    // B's copy of the dictionary renamed: an import brings A's name back.
    const QString cells = uuidOf(a, QStringLiteral("t_table"), 5001);
    const QString aliasQuery = QStringLiteral("SELECT alias FROM s_meta.t_table WHERE uuid = '%1'").arg(cells);
    const QString logQuery = QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE object_uuid = '%1'").arg(cells);
    QVERIFY(b.runSql(QStringLiteral("UPDATE s_meta.t_table SET alias = 'Переименовано' WHERE uuid = '%1'").arg(cells)));
    const QStringList logBefore = b.query(logQuery);

    QStringList asked;
    int answer = 0;
    const QMetaObject::Connection watch = connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, this,
        [&](QString text, int *result, QString informativeText, QString detailedText, QString title) {
            asked.append(QStringList{title, text, informativeText, detailedText}.join(QLatin1Char('|')));
            *result = answer;
        });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QVERIFY(open(b));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(ExchangeData1::GetRulesExchangeOnXML(document));
    const QVariantMap options{{QStringLiteral("needWriteToSystemLog"), true}};

    // Asked and refused: nothing of the import stays, its log rows neither.
    exchange.setQuestionBeforeDownloadCommit(true);
    errors.clear();
    QVERIFY(!exchange.DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), false, true, options));
    QCOMPARE(asked.size(), 1);
    const int changes = exchange.getChangeMessages().size();
    QVERIFY(changes >= 8);
    QCOMPARE(asked.first().section(QLatin1Char('|'), 0, 2),
             QStringLiteral("Загрузка данных|В базе данных будет произведено <b>%1</b> изменений|Внести изменения в БД?")
                 .arg(changes));
    QCOMPARE(asked.first().section(QLatin1Char('|'), 3), exchange.getChangeMessages().join(QLatin1Char('\n')));
    QCOMPARE(b.query(aliasQuery), QStringList{QStringLiteral("Переименовано")});
    QCOMPARE(b.query(logQuery), logBefore);

    // The question was for that import only: the next one commits unasked.
    QVERIFY2(exchange.DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), false, true, options),
             qPrintable(errors));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(b.query(aliasQuery), QStringList{QStringLiteral("Ячейки")});

    // Asked and agreed to: committed.
    QVERIFY(b.runSql(QStringLiteral("UPDATE s_meta.t_table SET alias = 'Переименовано' WHERE uuid = '%1'").arg(cells)));
    answer = 1;
    exchange.setQuestionBeforeDownloadCommit(true);
    QVERIFY2(exchange.DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), false, true, options),
             qPrintable(errors));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(b.query(aliasQuery), QStringList{QStringLiteral("Ячейки")});
}

// The rows of a rule's table whose uuids the import did not bring are
// deleted; the rows it brought stay, as do the tables of no rule. Run in a
// transaction of the default connection that is rolled back, as an import
// runs it (its foreign keys deferred).
void TestMetaExchangeDb::rowsWhoseUuidsAreNotKeptAreDeleted()
{
    QVERIFY(open(b));
    const QString module = uuidOf(a, QStringLiteral("t_module"), 50);
    const QStringList modules = b.query(QStringLiteral("SELECT uuid FROM s_meta.t_module ORDER BY uuid"));
    QVERIFY(modules.contains(module));
    QVERIFY(modules.size() >= 2);
    const auto read = [](const QString &sql) {
        QStringList rows;
        QSqlQuery query(dbUtils->getDb());
        if (dbUtils->execQuery(sql, query))
            while (query.next())
                rows.append(query.value(0).toString());
        dbUtils->clearQuery(query);
        return rows;
    };
    const QString moduleRows = QStringLiteral("SELECT uuid FROM s_meta.t_module ORDER BY uuid");
    const QString tableCount = QStringLiteral("SELECT count(*) FROM s_meta.t_table");
    const QStringList tables = read(tableCount);

    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(exchange.GetRulesExchangeMeta());
    const ExchangeData1::RuleExchange modulesRule = rules->rules.value(QStringLiteral("t_module"));
    QCOMPARE(modulesRule.name, QStringLiteral("t_module"));
    rules->rules = {{QStringLiteral("t_module"), modulesRule}};
    QVariantMap kept;
    for (const QString &uuid : modules)
        kept.insert(uuid, true);

    dbUtils->startTransaction();
    const auto rollback = qScopeGuard([] { dbUtils->rollbackTransaction(); });
    QVERIFY(read(QStringLiteral("SET CONSTRAINTS ALL DEFERRED")).isEmpty());
    QString errors;
    // Every row kept: nothing goes.
    QVERIFY2(exchange.DeleteNotFoundObjects(kept, rules.data(), errors), qPrintable(errors));
    QCOMPARE(read(moduleRows), modules);
    // The module the import did not bring goes, alone.
    kept.remove(module);
    QVERIFY2(exchange.DeleteNotFoundObjects(kept, rules.data(), errors), qPrintable(errors));
    QStringList left = modules;
    left.removeAll(module);
    QCOMPARE(read(moduleRows), left);
    QCOMPARE(read(tableCount), tables);
    QVERIFY(errors.isEmpty());
}

void TestMetaExchangeDb::rulesSurviveTheDocument()
{
    QVERIFY(open(a));
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(exchange.GetRulesExchangeMeta());
    QCOMPARE(rules->rules.size(), exchangeTables.size());
    QCOMPARE(rules->rules.value(QStringLiteral("t_table_field")).properties.value(QStringLiteral("table_id")).linkRule,
             QStringLiteral("t_table"));
    QCOMPARE(rules->rules.value(QStringLiteral("t_module")).order, 100);
    QDomDocument document(QStringLiteral("FileExchange"));
    QDomElement root = document.createElement(QStringLiteral("FileExchange"));
    document.appendChild(root);
    root.appendChild(document.importNode(ExchangeData1::CreateXMLOnRulesExchange(*rules).documentElement(), true));
    QScopedPointer<ExchangeData1::RulesExchange> back(ExchangeData1::GetRulesExchangeOnXML(document));
    QCOMPARE(back->type, QStringLiteral("meta"));
    QCOMPARE(back->rules.keys(), rules->rules.keys());
    const ExchangeData1::RuleExchange table = back->rules.value(QStringLiteral("t_table"));
    QCOMPARE(table.receiver, QStringLiteral("s_meta.t_table"));
    QCOMPARE(table.order, rules->rules.value(QStringLiteral("t_table")).order);
    QCOMPARE(table.properties.keys(), rules->rules.value(QStringLiteral("t_table")).properties.keys());
    QCOMPARE(table.selectFields.first(), QStringLiteral("ttable.id AS id"));
}

void TestMetaExchangeDb::danglingReferenceRollsBack()
{
    // A full import that replaces B's modules only: B's tables keep pointing
    // at the deleted module ids, so the foreign keys refuse the commit and
    // nothing of the import (the deletions included) stays.
    const QString xml = exportFromA({{QStringLiteral("t_module"), {QStringLiteral("1"), QStringLiteral("2")}}},
                                    QStringLiteral("allmeta"));
    QVERIFY(!xml.isEmpty());
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QDomElement rulesElement = document.documentElement().firstChildElement(QStringLiteral("rules"));
    for (QDomElement rule = rulesElement.firstChildElement(QStringLiteral("rule")); !rule.isNull();) {
        const QDomElement next = rule.nextSiblingElement(QStringLiteral("rule"));
        if (rule.attribute(QStringLiteral("name")) != QLatin1String("t_module"))
            rulesElement.removeChild(rule);
        rule = next;
    }
    const QStringList modulesBefore = b.query(QStringLiteral("SELECT id || uuid FROM s_meta.t_module ORDER BY id"));
    const QStringList allBefore = metabaseUuids(b);
    QString errors;
    QVERIFY(!importIntoB(document.toString(1), errors, true));
    QVERIFY2(errors.contains(QStringLiteral("Ошибка выполнения запроса")), qPrintable(errors));
    QCOMPARE(b.query(QStringLiteral("SELECT id || uuid FROM s_meta.t_module ORDER BY id")), modulesBefore);
    QCOMPARE(metabaseUuids(b), allBefore);
}

void TestMetaExchangeDb::fullImportWithDeletion()
{
    // Rows of B that A does not have: a module and an option.
    QString error;
    QVERIFY2(b.runSql(QStringLiteral("INSERT INTO s_meta.t_module (name_short, name_full, alias) VALUES ('onlyb', "
                                     "'Только B', 'ТолькоB');"
                                     "INSERT INTO s_meta.t_option (module_id, alias, name_full) VALUES (2, "
                                     "'ОпцияТолькоB', 'only_b');"),
                      &error),
             qPrintable(error));
    // The metabase tables outside the exchange refer to exchanged rows;
    // they are emptied on both sides (in B they would make the import fail).
    const QString outside = QStringLiteral(
        "DELETE FROM s_meta.t_table_filter; DELETE FROM s_meta.t_table_table; "
        "DELETE FROM s_meta.t_functional_feature_structure; DELETE FROM s_meta.t_functional_feature; "
        "DELETE FROM s_meta.t_stored_procedure;");
    QVERIFY2(a.runSql(outside, &error), qPrintable(error));
    QVERIFY2(b.runSql(outside, &error), qPrintable(error));
    const QString xml = exportFromA({}, QStringLiteral("allmeta"));
    QVERIFY(!xml.isEmpty());
    QString errors;
    QVERIFY2(importIntoB(xml, errors, true), qPrintable(errors));
    QCOMPARE(metabaseUuids(b), metabaseUuids(a));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_module WHERE name_short = 'onlyb'")),
             QStringList{QStringLiteral("0")});
    // Links point at the same objects on both sides.
    const QString linkQuery = QStringLiteral(
        "SELECT f.uuid || ':' || t.uuid || ':' || ty.uuid FROM s_meta.t_table_field f JOIN s_meta.t_table t ON t.id = "
        "f.table_id JOIN s_meta.t_type ty ON ty.id = f.type_id ORDER BY 1");
    QCOMPARE(b.query(linkQuery), a.query(linkQuery));
}

// A value cleared to NULL in A (a table's full name, a part table's link
// field: a removed link) reaches B, where it was set, as NULL; a file
// without the NULL's property (as files were written before) leaves B's
// value as it is.
void TestMetaExchangeDb::aValueClearedInTheSourceTravelsAsNull()
{
    const QMap<QString, QStringList> module{{QStringLiteral("t_table"), {QStringLiteral("5001")}}};
    QString errors;
    QVERIFY2(importIntoB(exportFromA(module), errors), qPrintable(errors));
    const QString cells = uuidOf(a, QStringLiteral("t_table"), 5001);
    const QString content = uuidOf(a, QStringLiteral("t_table"), 5002);
    const QString inB = QStringLiteral(
        "SELECT coalesce(c.name_full, 'NULL') || '|' || coalesce(p.link_field_id::text, 'NULL') FROM s_meta.t_table c, "
        "s_meta.t_table p WHERE c.uuid = '%1' AND p.uuid = '%2'")
                            .arg(cells, content);
    QVERIFY(b.query(inB).value(0).startsWith(QStringLiteral("Ячейки склада|")));
    QVERIFY(!b.query(inB).value(0).endsWith(QStringLiteral("|NULL")));
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = NULL WHERE id = 5001; "
                                     "UPDATE s_meta.t_table SET link_field_id = NULL WHERE id = 5002"),
                      &error),
             qPrintable(error));
    const auto restore = qScopeGuard([this] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Ячейки склада' WHERE id = 5001; "
                                "UPDATE s_meta.t_table SET link_field_id = 5203 WHERE id = 5002"),
                 &e);
        QString errors;
        importIntoB(exportFromA({{QStringLiteral("t_table"), {QStringLiteral("5001")}}}), errors);
    });
    const QString xml = exportFromA(module);
    QVERIFY(!xml.isEmpty());
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    QCOMPARE(b.query(inB), QStringList{QStringLiteral("NULL|NULL")});

    // The same file without its NULLs' properties: B's values stay.
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Полное имя в B' WHERE uuid = '%1'").arg(cells),
                      &error),
             qPrintable(error));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    int removed = 0;
    for (QDomElement data = document.documentElement().firstChildElement(QStringLiteral("data")); !data.isNull();
         data = data.nextSiblingElement(QStringLiteral("data"))) {
        for (QDomElement p = data.firstChildElement(QStringLiteral("property")); !p.isNull();) {
            const QDomElement next = p.nextSiblingElement(QStringLiteral("property"));
            if (p.firstChildElement(QStringLiteral("value")).hasAttribute(QStringLiteral("null"))) {
                data.removeChild(p);
                ++removed;
            }
            p = next;
        }
    }
    QVERIFY(removed >= 2);
    QVERIFY2(importIntoB(document.toString(1), errors), qPrintable(errors));
    QCOMPARE(b.query(inB), QStringList{QStringLiteral("Полное имя в B|NULL")});
}

// An empty text and a NULL are two values: each reaches B as it is in A,
// over a text and over a NULL in B.
void TestMetaExchangeDb::anEmptyTextAndANullTravelApart_data()
{
    QTest::addColumn<QString>("inA");
    QTest::addColumn<QString>("inB");
    QTest::addColumn<QString>("expected");
    QTest::newRow("an empty text over a text") << "''" << "'Полное имя в B'" << "''";
    QTest::newRow("a NULL over a text") << "NULL" << "'Полное имя в B'" << "NULL";
    QTest::newRow("an empty text over a NULL") << "''" << "NULL" << "''";
    QTest::newRow("a NULL over an empty text") << "NULL" << "''" << "NULL";
    QTest::newRow("a text over a NULL") << "'Ячейки'" << "NULL" << "'Ячейки'";
}

void TestMetaExchangeDb::anEmptyTextAndANullTravelApart()
{
    QFETCH(QString, inA);
    QFETCH(QString, inB);
    QFETCH(QString, expected);
    const QMap<QString, QStringList> module{{QStringLiteral("t_table"), {QStringLiteral("5001")}}};
    QString errors;
    QVERIFY2(importIntoB(exportFromA(module), errors), qPrintable(errors));
    const QString cells = uuidOf(a, QStringLiteral("t_table"), 5001);
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = %1 WHERE id = 5001").arg(inA), &error),
             qPrintable(error));
    const auto restore = qScopeGuard([this] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Ячейки склада' WHERE id = 5001"), &e);
        QString errors;
        importIntoB(exportFromA({{QStringLiteral("t_table"), {QStringLiteral("5001")}}}), errors);
    });
    QVERIFY2(b.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = %1 WHERE uuid = '%2'").arg(inB, cells),
                      &error),
             qPrintable(error));
    const QString xml = exportFromA(module);
    QVERIFY(!xml.isEmpty());
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    const QString shown = QStringLiteral("SELECT coalesce(quote_literal(name_full), 'NULL') FROM s_meta.t_table WHERE "
                                         "uuid = '%1'")
                              .arg(cells);
    QCOMPARE(b.query(shown), QStringList{expected});
}

// Every control character a text can hold in the database (all of C0 but
// NUL, which PostgreSQL keeps in no text) and CR LF travel through the
// module file as written: the export writes a file the import reads, and
// B gets A's text to the last character.
void TestMetaExchangeDb::everyControlCharacterTravelsInTheModuleFile()
{
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Ячейки' || (SELECT string_agg(chr(i), '' "
                                     "ORDER BY i) FROM generate_series(1, 31) i) || E'строка 1\\r\\nстрока 2\\r\\n\\rконец\\n' "
                                     "WHERE id = 5001"),
                      &error),
             qPrintable(error));
    const auto restore = qScopeGuard([this] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Ячейки склада' WHERE id = 5001"), &e);
    });
    const QString cells = uuidOf(a, QStringLiteral("t_table"), 5001);
    const QString hex = QStringLiteral("SELECT encode(convert_to(name_full, 'UTF8'), 'hex') FROM s_meta.t_table WHERE "
                                       "uuid = '%1'")
                            .arg(cells);
    const QStringList written = a.query(hex);
    QCOMPARE(a.query(QStringLiteral("SELECT length(name_full) FROM s_meta.t_table WHERE id = 5001")),
             QStringList{QStringLiteral("64")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.xml"));
    QVERIFY(open(a));
    createExchangeData1();
    QCOMPARE(metaexchange::exportMetaData(QVariantMap{{QStringLiteral("t_table"), QStringLiteral("5001")}}, path),
             QString());
    QVERIFY(open(b));
    QCOMPARE(metaexchange::importMetaData(path, QVariantMap{{QStringLiteral("needWriteToSystemLog"), false}}), QString());
    QCOMPARE(b.query(hex), written);
}

QTEST_MAIN(TestMetaExchangeDb)
#include "tst_db_metaexchange.moc"

// Another import into B, in its own session, writes an option with the
// uuid of the one A's file brings and commits while this import runs: this
// import finds that row and writes it over, rather than missing it (its
// lookup ran before the other's commit) and adding the option a second
// time (the metabase keeps no unique uuid but the modules').
void TestMetaExchangeDb::anImportWaitsForTheOneRunning()
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto cleanup = qScopeGuard([&] {
        const QString drop = QStringLiteral("DELETE FROM s_meta.t_option WHERE uuid = '%1'").arg(uuid);
        a.runSql(drop);
        b.runSql(drop);
    });
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("INSERT INTO s_meta.t_option (uuid, module_id, alias, name_full) VALUES ('%1', NULL, "
                                     "'ОпцияОбмена', 'exchanged')")
                          .arg(uuid),
                      &error),
             qPrintable(error));
    const QString id =
        a.query(QStringLiteral("SELECT id FROM s_meta.t_option WHERE uuid = '%1'").arg(uuid)).value(0);
    const QString xml = exportFromA({{QStringLiteral("t_option"), {id}}});
    QVERIFY(xml.contains(uuid));
    // The other import: its lock, then its option written (the table held
    // against other writers until it commits). No module of the option: its
    // row would be held too.
    zvtest::HeldChange other(b, {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zv.import'))"),
                                 QStringLiteral("LOCK TABLE s_meta.t_option IN SHARE MODE"),
                                 QStringLiteral("INSERT INTO s_meta.t_option (uuid, module_id, alias, name_full) "
                                                "VALUES ('%1', NULL, 'ОпцияОбмена', 'exchanged')")
                                     .arg(uuid)});
    QVERIFY2(other.start(), qPrintable(other.error()));
    QString errors;
    const bool done = importIntoB(xml, errors);
    QVERIFY2(other.finish(), qPrintable(other.error()));
    QVERIFY2(done, qPrintable(errors));
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_meta.t_option WHERE uuid = '%1'").arg(uuid)),
             QStringList{QStringLiteral("1")});
}
