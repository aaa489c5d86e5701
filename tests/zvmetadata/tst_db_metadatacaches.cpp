// The caches the object data helper fills at the login, on the demo
// database: the options' and functional features' descriptions are what
// each one's own metabase row gives through its meta data unit (read here
// one by one as the reference), and reading them takes the same number of
// statements however many options the project has.
#include "tst_objectdatafixture.h"

#include "dbsession.h"

#include <QtTest>

using objectdatatest::setCurrentUser;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// The row of one object as its meta data unit reads it.
QVariantMap metaRow(const ObjectInfo &object, const ObjectInfo &parent, const QStringList &aliases)
{
    QVariantMap row;
    ObjectDataUnit *unit = objectDataHelper->getMetaDataUnit(object, parent, ObjectInfo());
    if (!unit)
        return row;
    unit->refresh(false);
    for (const QString &alias : aliases)
        row.insert(alias, unit->getObjectFieldValue(alias, 0));
    row.insert(QStringLiteral("id"), unit->getObjectDataItem(0, 100).id);
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return row;
}

// A value and its type, so that a text "5" and a number 5 differ.
QString typed(const QVariant &value)
{
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(value.typeName() ? value.typeName() : "none"),
                                       value.toString());
}

} // namespace

class DbMetadataCachesTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    void checkOptionsAgainstTheirRows()
    {
        const ObjectInfo parent(QStringLiteral("options"));
        const QList<ObjectInfo> children = objectHelper->findObjectChilds(
            parent, ObjectInfo(QStringLiteral("option")), false, DBUtils::defaultConnectionName);
        const QList<ObjectHelper::OptionCache> options = objectHelper->getOptions();
        QCOMPARE(options.size(), children.size());
        QVERIFY(!options.isEmpty());
        const QStringList aliases{"ТипДанных", "Константа", "СистемнаяОпция", "СтилеваяОпция",
                                  "НеОтображатьПользователю", "Псевдоним", "НазваниеОпции", "ЗначениеПоУмолчанию"};
        for (int i = 0; i < children.size(); ++i) {
            const QVariantMap row = metaRow(children.at(i), parent, aliases);
            const ObjectHelper::OptionCache &option = options.at(i);
            QCOMPARE(option.objectInfo, children.at(i));
            QCOMPARE(option.id, row.value(QStringLiteral("id")).toULongLong());
            QCOMPARE(option.typeId, row.value(QStringLiteral("ТипДанных")).toULongLong());
            QCOMPARE(option.isConst, row.value(QStringLiteral("Константа")).toBool());
            QCOMPARE(option.isSystem, row.value(QStringLiteral("СистемнаяОпция")).toBool());
            QCOMPARE(option.isStyle, row.value(QStringLiteral("СтилеваяОпция")).toBool());
            QCOMPARE(option.isHiddenForUser, row.value(QStringLiteral("НеОтображатьПользователю")).toBool());
            QCOMPARE(option.name, row.value(QStringLiteral("Псевдоним")).toString());
            QCOMPARE(option.comment, row.value(QStringLiteral("НазваниеОпции")).toString());
            QCOMPARE(option.description, option.comment);
            QCOMPARE(typed(option.value), typed(row.value(QStringLiteral("ЗначениеПоУмолчанию"))));
            QCOMPARE(option.typeInfo.tableMetaAlias,
                     objectHelper
                         ->getObject(QString(), ObjectInfo(QStringLiteral("common_type"), option.typeId),
                                     ObjectInfo(QStringLiteral("common_types")), true)
                         .tableMetaAlias);
        }
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error), qPrintable(error));
        setCurrentUser(1, QStringLiteral("admin"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The descriptions as the units give them, and the default values with
    // their type (an option's value is kept as read until a stored value
    // replaces it).
    void optionsAndFeaturesAreTheirMetabaseRows()
    {
        objectDataHelper->loadOptions();
        checkOptionsAgainstTheirRows();

        objectDataHelper->loadFunctionalFeatures();
        const ObjectInfo parent(QStringLiteral("functional_features"));
        const QList<ObjectInfo> children = objectHelper->findObjectChilds(
            parent, ObjectInfo(QStringLiteral("functional_feature")), false, DBUtils::defaultConnectionName);
        const QList<ObjectHelper::FunctionalFeatureCache> features = objectHelper->getFunctionalFeatures();
        QCOMPARE(features.size(), children.size());
        QVERIFY(!features.isEmpty());
        for (int i = 0; i < children.size(); ++i) {
            const QVariantMap row = metaRow(children.at(i), parent,
                                            {"ВнутреннееНаименование", "Наименование", "Описание",
                                             "УчитыватьПраваДоступа", "ЗначениеПоУмолчанию"});
            const ObjectHelper::FunctionalFeatureCache &feature = features.at(i);
            QCOMPARE(feature.id, row.value(QStringLiteral("id")).toULongLong());
            QCOMPARE(feature.name, row.value(QStringLiteral("ВнутреннееНаименование")).toString());
            QVERIFY(!feature.name.isEmpty());
            QCOMPARE(feature.comment, row.value(QStringLiteral("Наименование")).toString());
            QCOMPARE(feature.description, row.value(QStringLiteral("Описание")).toString());
            QCOMPARE(feature.useAccessRights, row.value(QStringLiteral("УчитыватьПраваДоступа")).toBool());
            QCOMPARE(feature.value, row.value(QStringLiteral("ЗначениеПоУмолчанию")).toBool());
        }
    }

    // Ten times the options: the same statements to read them (fewer than
    // the options: not one for each), and each of the new ones with its own
    // row (a style option, a constant, a null default among them).
    void readingOptionsDoesNotGrowWithThem()
    {
        quint64 before = zvdb::statementsSent();
        objectDataHelper->loadOptions();
        const quint64 fewStatements = zvdb::statementsSent() - before;
        const int few = objectHelper->getOptions().size();

        const QString schema = objectHelper->setTemplatesToQuery(QStringLiteral("@metaschema@"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO %1.t_option (module_id, type_id, alias, name_full, default_value, is_const, is_style, "
            "is_hidden_for_user) SELECT module_id, type_id, 'ПроверочнаяОпция' || g, 'Проверка ' || g, "
            "CASE WHEN g % 3 = 0 THEN NULL ELSE g::text END, g % 2 = 0, g % 5 = 0, g % 7 = 0 "
            "FROM %1.t_option, generate_series(1, %2) g WHERE id = (SELECT min(id) FROM %1.t_option)")
                                  .arg(schema)
                                  .arg(9 * few)));
        objectHelper->prepareCache();
        before = zvdb::statementsSent();
        objectDataHelper->loadOptions();
        const quint64 manyStatements = zvdb::statementsSent() - before;
        QCOMPARE(objectHelper->getOptions().size(), 10 * few);
        QCOMPARE(manyStatements, fewStatements);
        QVERIFY2(fewStatements < quint64(few), qPrintable(QString::number(fewStatements)));
        checkOptionsAgainstTheirRows();
    }
};

QTEST_GUILESS_MAIN(DbMetadataCachesTest)
#include "tst_db_metadatacaches.moc"
