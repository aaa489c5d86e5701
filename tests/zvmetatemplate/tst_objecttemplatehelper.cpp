#include "objecttemplatehelper.h"
#include "templatetestenv.h"

#include <QTemporaryDir>
#include <QtTest>

// Template files: their paths in the two data storages and the order in
// which the lookup tries them (no templates dictionary is reachable here).
class TestObjectTemplateHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void paths_data();
    void paths();
    void lookupOrderAcrossStorages_data();
    void lookupOrderAcrossStorages();
    void fillTemplateDataTriesBothNames();
    void helperObjects();

private:
    void writeFile(const QString &path);

    QTemporaryDir platform;
    QTemporaryDir app;
};

void TestObjectTemplateHelper::initTestCase()
{
    zvtemplatetest::initGlobals();
    QVERIFY(platform.isValid() && app.isValid());
    zvtemplatetest::setDataDirs(platform.path(), app.path());
}

void TestObjectTemplateHelper::cleanupTestCase()
{
    zvtemplatetest::setDataDirs(zvtest::platformStorageDir(), zvtest::storageDir() + QStringLiteral("/app"));
}

void TestObjectTemplateHelper::writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<gui/>");
}

void TestObjectTemplateHelper::paths_data()
{
    QTest::addColumn<uint>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("relative");
    const QVariantMap goods{{"objectAlias", "Товары"}, {"objectTypeAlias", "Справочник"}};
    QTest::newRow("object, application") << 0u << "form" << goods << "app" << "templates/form.Товары.gui";
    QTest::newRow("object, platform") << 1u << "form" << goods << "platform" << "templates/form.Товары.gui";
    QTest::newRow("general, application") << 2u << "form" << goods << "app" << "templates/form.gui";
    QTest::newRow("general, platform") << 3u << "" << goods << "platform" << "templates/Справочник.gui";
    QTest::newRow("no object alias") << 0u << "form" << QVariantMap() << "app" << "templates/form..gui";
    QTest::newRow("no names at all") << 0u << "" << QVariantMap{{"objectAlias", "x"}} << "app" << "templates/.x.gui";
    QTest::newRow("qml subdirectory")
        << 0u << "w" << QVariantMap{{"objectAlias", "a"}, {"additionalPath", "qml"}, {"fileExtension", "qml"}} << "app"
        << "templates/qml/w.a.qml";
    QTest::newRow("kind above three") << 4u << "form" << goods << "" << "";
    // Names that lead out of the templates directory name no template.
    QTest::newRow("object alias climbs out")
        << 0u << "form" << QVariantMap{{"objectAlias", "x/../../../secret"}} << "" << "";
    QTest::newRow("additional path climbs out")
        << 1u << "form" << QVariantMap{{"objectAlias", "a"}, {"additionalPath", ".."}} << "" << "";
    QTest::newRow("extension climbs out")
        << 2u << "form" << QVariantMap{{"fileExtension", "gui/../../../x"}} << "" << "";
    QTest::newRow("template name climbs out") << 3u << "../../etc/passwd" << goods << "" << "";
    QTest::newRow("object type alias climbs out")
        << 3u << "" << QVariantMap{{"objectTypeAlias", "../x"}} << "" << "";
    // A subdirectory that stays inside is still allowed.
    QTest::newRow("inner climb stays inside")
        << 0u << "w" << QVariantMap{{"objectAlias", "a"}, {"additionalPath", "qml/../forms"}} << "app"
        << "templates/qml/../forms/w.a.gui";
}

void TestObjectTemplateHelper::paths()
{
    QFETCH(uint, kind);
    QFETCH(QString, name);
    QFETCH(QVariantMap, params);
    QFETCH(QString, storage);
    QFETCH(QString, relative);
    ObjectTemplateHelper helper;
    const QString expected = storage.isEmpty() ? QString()
                             : QStringLiteral("%1/%2").arg(storage == QLatin1String("app") ? app.path() : platform.path(),
                                                           relative);
    QCOMPARE(helper.generateTemplateFilePath(kind, name, params), expected);
}

void TestObjectTemplateHelper::lookupOrderAcrossStorages_data()
{
    // Which files exist (a = application, p = platform; o = object's own
    // file, g = general file) and which one the lookup answers.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("answer");
    QTest::newRow("all four") << QStringList{"ao", "po", "ag", "pg"} << "ao";
    QTest::newRow("object file of the platform beats general ones") << QStringList{"po", "ag", "pg"} << "po";
    QTest::newRow("general application file") << QStringList{"ag", "pg"} << "ag";
    QTest::newRow("general platform file") << QStringList{"pg"} << "pg";
    QTest::newRow("nothing: the platform's general path") << QStringList() << "pg";
}

void TestObjectTemplateHelper::lookupOrderAcrossStorages()
{
    QFETCH(QStringList, present);
    QFETCH(QString, answer);
    QDir(app.path() + QStringLiteral("/templates")).removeRecursively();
    QDir(platform.path() + QStringLiteral("/templates")).removeRecursively();
    ObjectTemplateHelper helper;
    const QVariantMap params{{"objectAlias", "Заказы"}};
    const auto pathOf = [&](const QString &code) {
        const uint kind = (code.at(1) == QLatin1Char('o') ? 0u : 2u) + (code.at(0) == QLatin1Char('p') ? 1u : 0u);
        return helper.generateTemplateFilePath(kind, QStringLiteral("form"), params);
    };
    for (const QString &code : present)
        writeFile(pathOf(code));
    QByteArray data;
    QCOMPARE(helper.getTemplateFileNameOrTemplateDataFromDb(data, QStringLiteral("form"), params, nullptr),
             pathOf(answer));
    QVERIFY(data.isEmpty());
}

void TestObjectTemplateHelper::fillTemplateDataTriesBothNames()
{
    QDir(app.path() + QStringLiteral("/templates")).removeRecursively();
    QDir(platform.path() + QStringLiteral("/templates")).removeRecursively();
    ObjectTemplateHelper helper;
    const QVariantMap params{{"objectAlias", "a"}, {"objectTypeAlias", "Справочник"}, {"useScriptsFromFiles", true}};
    writeFile(helper.generateTemplateFilePath(0, QStringLiteral("alt"), params));
    QByteArray data;
    QString first;
    QString second;
    helper.fillTemplateData(data, first, second, QStringLiteral("alt"), QString(), params, nullptr);
    QCOMPARE(first, helper.generateTemplateFilePath(0, QStringLiteral("alt"), params));
    // The second name is looked up even when the first found a file; an
    // empty second name stands for the object type alias.
    QCOMPARE(second, helper.generateTemplateFilePath(3, QStringLiteral("Справочник"), params));

    // Files off and no dictionary: nothing is found.
    first.clear();
    second.clear();
    helper.fillTemplateData(data, first, second, QString(), QStringLiteral("x"), QVariantMap{{"objectAlias", "a"}}, nullptr);
    QVERIFY(first.isEmpty());
    QCOMPARE(second, QStringLiteral("Неизвестный"));

    // A text already in hand with no first name: nothing is looked up.
    data = "given";
    second.clear();
    helper.fillTemplateData(data, first, second, QString(), QStringLiteral("x"), params, nullptr);
    QVERIFY(second.isEmpty());
}

void TestObjectTemplateHelper::helperObjects()
{
    createObjectTemplateHelper();
    QVERIFY(qobject_cast<ObjectTemplateHelperProxy *>(objectTemplateHelper));
    QCOMPARE(objectTemplateHelper->objectName(), QStringLiteral("ObjectTemplateHelper"));
    QVERIFY(!objectTemplateHelper->useScriptsFromFiles());
    QVERIFY(!objectTemplateHelper->parent());
    objectTemplateHelper->setUseScriptsFromFiles(true);
    QVERIFY(objectTemplateHelper->useScriptsFromFiles());
}

QTEST_GUILESS_MAIN(TestObjectTemplateHelper)
#include "tst_objecttemplatehelper.moc"
