// The description of a user data unit as scripts give it to a data source:
// fields added one by one (a description, its map or JSON), cleared, and
// the whole description read and given back as JSON, on the top source of
// a linked one; without a description the add and clear slots do nothing.
#include "datasourceenv.h"

#include "objectguihelper/objectguihelper.h"
#include "userdataunitproperties.h"

#include "systemutils.h"

#include <QtTest>

using namespace zvdatasourcetest;

namespace {

QString form(const QString &mainProperties)
{
    return QStringLiteral("<widget class=\"dsForm\" name=\"form\">"
                          "<dataSource class=\"baseDataSource\" name=\"main\">%1</dataSource>"
                          "<dataSource class=\"baseDataSource\" name=\"view\">"
                          "<property name=\"mainDataSourceObjectName\"><string>main</string></property>"
                          "</dataSource></widget>")
        .arg(mainProperties);
}

const char description[] = "{&quot;p&quot;: {&quot;caption&quot;: &quot;Остатки&quot;}, "
                           "&quot;fglist&quot;: [{&quot;fma&quot;: &quot;Группа&quot;}]}";

FieldInfo field(const QString &alias, const QString &caption)
{
    FieldInfo info;
    info.fieldName = alias.toLower();
    info.fieldMetaAlias = alias;
    info.comment = caption;
    info.fieldType = FieldType(QStringLiteral("integer"));
    return info;
}

QVariantMap mapOf(const QString &json)
{
    return systemUtils->variantMapFromJson(json);
}

QStringList aliasesOf(const QString &json)
{
    QStringList aliases;
    for (const QVariant &entry : mapOf(json).value(QStringLiteral("flist")).toList())
        aliases << entry.toMap().value(QStringLiteral("fma")).toString();
    return aliases;
}

} // namespace

class TestDataSourceUserUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initGlobals(); }

    void fieldsAddedClearedAndGivenBack()
    {
        ObjectWidget *built = buildForm(
            form(QStringLiteral("<property name=\"userDataUnitProperties\"><string>%1</string></property>")
                     .arg(QString::fromUtf8(description))));
        QVERIFY(built);
        BaseDataSource *main = source(built, QStringLiteral("main"));
        BaseDataSource *view = source(built, QStringLiteral("view"));
        QVERIFY(main && view);
        view->refreshDataSource();
        QVERIFY(view->haveMainDataSource());

        // Through the linked source: the top source's description grows, in
        // the three forms a script may give a field.
        view->addUserDataUnitField(field(QStringLiteral("Количество"), QStringLiteral("Количество")));
        view->addUserDataUnitFieldFromMap(field(QStringLiteral("Цена"), QStringLiteral("Цена")).toMap());
        view->addUserDataUnitFieldFromJson(
            systemUtils->variantMapToJson(field(QStringLiteral("Сумма"), QStringLiteral("Сумма")).toMap(), true));
        const QString full = main->getUserDataUnitPropertiesJson();
        QCOMPARE(aliasesOf(full), (QStringList{QStringLiteral("Количество"), QStringLiteral("Цена"), QStringLiteral("Сумма")}));
        QCOMPARE(view->getUserDataUnitPropertiesJson(), full);
        QCOMPARE(main->getUserDataUnitProperties(), full);
        QVERIFY(!full.contains(QLatin1Char('\n')));

        // Cleared: no fields, the properties and the field groups stay.
        view->clearUserDataUnitFields();
        const QVariantMap cleared = mapOf(main->getUserDataUnitPropertiesJson());
        QVERIFY(cleared.value(QStringLiteral("flist")).toList().isEmpty());
        QCOMPARE(cleared.value(QStringLiteral("p")), mapOf(full).value(QStringLiteral("p")));
        QCOMPARE(cleared.value(QStringLiteral("fglist")), mapOf(full).value(QStringLiteral("fglist")));

        // The text read back restores the description; both setters do the
        // same; an empty text changes nothing.
        view->setUserDataUnitPropertiesJson(full);
        QCOMPARE(main->getUserDataUnitPropertiesJson(), full);
        main->clearUserDataUnitFields();
        main->setUserDataUnitProperties(full);
        QCOMPARE(main->getUserDataUnitPropertiesJson(), full);
        main->setUserDataUnitPropertiesJson(QString());
        QCOMPARE(main->getUserDataUnitPropertiesJson(), full);
        objectGuiHelper->deleteObject(built);
    }

    void withoutADescription()
    {
        ObjectWidget *built = buildForm(form(QString()));
        QVERIFY(built);
        BaseDataSource *main = source(built, QStringLiteral("main"));
        QVERIFY(main);
        // Adding and clearing never make a description.
        main->addUserDataUnitField(field(QStringLiteral("Количество"), QStringLiteral("Количество")));
        main->clearUserDataUnitFields();
        QCOMPARE(main->getUserDataUnitPropertiesJson(), QString());
        // Text that is not a JSON object: a description, empty.
        main->setUserDataUnitPropertiesJson(QStringLiteral("[1, 2"));
        const QVariantMap made = mapOf(main->getUserDataUnitPropertiesJson());
        QVERIFY(made.value(QStringLiteral("flist")).toList().isEmpty());
        main->addUserDataUnitFieldFromJson(QStringLiteral("not json"));
        QCOMPARE(mapOf(main->getUserDataUnitPropertiesJson()).value(QStringLiteral("flist")).toList().size(), 1);
        objectGuiHelper->deleteObject(built);
    }
};

QTEST_MAIN(TestDataSourceUserUnit)
#include "tst_datasourceuserunit.moc"
