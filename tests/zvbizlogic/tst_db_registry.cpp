// The business-logic registry with real plug-ins in the plugins/business
// folders of both data storages, the built-in creators, the cache of live
// logics, and the application-server proxy against a loopback server.
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "log.h"
#include "loopbackappserver.h"
#include "objectbasetemplate.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "systemutils.h"

#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

class DbRegistryTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir m_platform;
    QTemporaryDir m_app;
    ObjectInfo m_suppliers;
    ObjectInfo m_organizations;
    const ObjectInfo m_dictionaries{QStringLiteral("dict_tables")};

    static bool copyPlugin(const QString &plugin, const QString &storage)
    {
        const QDir source(QStringLiteral(ZVBIZLOGIC_TEST_PLUGIN_DIR "/%1").arg(plugin));
        const QStringList files = source.entryList(QDir::Files);
        if (files.isEmpty())
            return false;
        const QString target = storage + QStringLiteral("/plugins/business");
        QDir().mkpath(target);
        return QFile::copy(source.filePath(files.first()), target + QLatin1Char('/') + files.first());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        m_suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
        m_organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        QVERIFY(m_suppliers.objectId != 0 && m_organizations.objectId != 0);
        QVERIFY(copyPlugin(QStringLiteral("appcreator"), m_app.path()));
        QVERIFY(copyPlugin(QStringLiteral("platformcreator"), m_platform.path()));
        QVERIFY(copyPlugin(QStringLiteral("notacreator"), m_platform.path()));
    }

    // Plug-ins of the application storage come before those of the
    // platform storage and before the built-in creators; the first creator
    // of a key keeps it; a library that is no creator is skipped.
    void pluginsAndBuiltInCreators()
    {
        const QString platformDir = systemUtils->getDataDir(0);
        const QString appDir = systemUtils->getDataDir(1);
        zvtest::setDataDirs(m_platform.path(), m_app.path());
        zvtest::takeLogLines();
        BusinessLogicHelper registry;
        registry.loadPlugins();
        zvtest::setDataDirs(platformDir, appDir);
        const QStringList log = zvtest::takeLogLines();

        QVERIFY(registry.creatorKeys().contains(QStringLiteral("Справочник.Поставщики")));
        QCOMPARE(registry.creatorKeys().size(), 14);
        for (const QString &key : {QStringLiteral("Справочник.*"), QStringLiteral("ЭлементСправочника.*"),
                                   QStringLiteral("Метаданные.*"), QStringLiteral("Процедура.*"),
                                   QStringLiteral("Отчет.*"), QStringLiteral("ЭлементXSD.*")})
            QVERIFY2(registry.creatorKeys().contains(key), qPrintable(key));
        QCOMPARE(log.filter(QStringLiteral("BusinessLogicHelper:: Skip plugin.")).size(), 1);
        QCOMPARE(log.filter(QStringLiteral("BusinessLogicHelper::Add business logic creator \"Справочник.Поставщики\"")).size(),
                 1);

        BaseBusinessLogic *first = registry.createBusinessLogic(m_suppliers, m_dictionaries);
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("AppPluginLogic"));
        QCOMPARE(registry.createBusinessLogic(m_suppliers, m_dictionaries), first);

        // A dictionary without a creator of its own gets the "*" creator's
        // logic; by alias there is no fallback.
        BaseBusinessLogic *organizations = registry.createBusinessLogic(m_organizations, m_dictionaries);
        QVERIFY(organizations);
        QCOMPARE(organizations->objectName(), QStringLiteral("DictTableBusinessLogic"));
        QVERIFY(!registry.createBusinessLogicByAlias(m_organizations, m_dictionaries, QStringLiteral("Организации")));

        // A logic made by alias carries it, so the plain look-up makes its own.
        BaseBusinessLogic *byAlias =
            registry.createBusinessLogicByAlias(m_suppliers, m_dictionaries, QStringLiteral("Поставщики"));
        QVERIFY(byAlias && byAlias != first);
        QCOMPARE(byAlias->getObjectAlias(), QStringLiteral("Поставщики"));
        QCOMPARE(registry.createBusinessLogic(m_suppliers, m_dictionaries), first);

        // Object infos that differ only in "uuid" are different objects.
        const ObjectInfo newA(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("a")}});
        const ObjectInfo newB(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("b")}});
        BaseBusinessLogic *itemA = registry.createBusinessLogic(newA, m_suppliers);
        QVERIFY(itemA && itemA != registry.createBusinessLogic(newB, m_suppliers));
        QCOMPARE(itemA->objectName(), QStringLiteral("DictItemBusinessLogic"));

        // A purpose without an object unit has no logic.
        const int live = registry.businessLogicsCount();
        QVERIFY(!registry.createBusinessLogic(ObjectInfo(QStringLiteral("no_such_purpose"), 1), ObjectInfo()));
        QCOMPARE(registry.businessLogicsCount(), live);

        registry.deleteBusinessLogic(nullptr);
        BaseBusinessLogic stranger(m_suppliers, m_dictionaries, QString());
        registry.deleteBusinessLogic(&stranger);
        QCOMPARE(registry.businessLogicsCount(), live);
        // Each live logic goes as deleteBusinessLogic deletes one (its
        // trace is the objects' data level's).
        const int level = ::logLevel;
        Log::setLogLevel(level | Log::ObjectsData);
        zvtest::takeLogLines();
        registry.deleteBusinessLogics();
        const QStringList deleted =
            zvtest::takeLogLines().filter(QStringLiteral("BusinessLogicHelper::Delete businessLogic for"));
        Log::setLogLevel(level);
        QCOMPARE(registry.businessLogicsCount(), 0);
        QCOMPARE(deleted.size(), live);
        QVERIFY(!registry.findBusinessLogic(m_suppliers, m_dictionaries, QString()));
    }

    // An empty object with "errorInfo" shows that box through either static
    // entry point; the map form of the template request with "a" takes the
    // object by its alias alone.
    void entryPoints()
    {
        {
            zvbizlogictest::MessageRecorder recorder;
            const ObjectPropertyList told{BaseBusinessLogic::privateValue(
                QStringLiteral("errorInfo"),
                QVariantMap{{QStringLiteral("text"), QStringLiteral("Нет такой процедуры")},
                            {QStringLiteral("informativeText"), QStringLiteral("причина")}})};
            const ObjectPropertyList untitled{
                BaseBusinessLogic::privateValue(QStringLiteral("errorInfo"), QVariantMap())};
            QVERIFY(!BaseBusinessLogic::executeOperation(ObjectInfo(), ObjectInfo(), QStringLiteral("GET"), told));
            QVERIFY(!BaseBusinessLogic::executeOperationWithResult(ObjectInfo(), ObjectInfo(), QStringLiteral("GET"),
                                                                   told)
                         .isValid());
            BaseBusinessLogic::executeOperationWithResult(ObjectInfo(QStringLiteral("*")), ObjectInfo(),
                                                          QStringLiteral("GET"), untitled);
            BaseBusinessLogic::executeOperation(ObjectInfo(), ObjectInfo(), QStringLiteral("GET"), ObjectPropertyList());
            QCOMPARE(recorder.errors, (QStringList{QStringLiteral("Нет такой процедуры|причина"),
                                                   QStringLiteral("Нет такой процедуры|причина"),
                                                   QStringLiteral("Не найден объект")}));
        }

        const QVariant answer = businessLogicHelper->getObjectTemplate(
            QVariantMap{{QStringLiteral("a"), QStringLiteral("Поставщики")},
                        {QStringLiteral("oi"), m_organizations.toMap(false)},
                        {QStringLiteral("poi"), m_dictionaries.toMap(false)}});
        auto *form = new ObjectBaseTemplate(answer.toMap());
        QStringList names;
        for (const ObjectBaseTemplate *child : form->getChildObjectTemplates())
            names << child->getObjectName();
        ObjectBaseTemplate::deleteTree(form);
        QVERIFY2(names.contains(QStringLiteral("baseDataSource_Поставщики")), qPrintable(names.join(QLatin1Char(' '))));
        QVERIFY(!names.contains(QStringLiteral("baseDataSource_Организации")));
    }

    // Plug-ins whose metadata names their key (by the object type, turned
    // into its type alias as the creators do) are not loaded by the search;
    // the first question for the key loads them in the search's order, so
    // the answers are those of the plug-ins loaded at once.
    void declaredPluginsWaitForTheirKey()
    {
        QTemporaryDir platform;
        QTemporaryDir app;
        QVERIFY(copyPlugin(QStringLiteral("waitappcreator"), app.path()));
        QVERIFY(copyPlugin(QStringLiteral("waitplatformcreator"), platform.path()));
        const QString platformDir = systemUtils->getDataDir(0);
        const QString appDir = systemUtils->getDataDir(1);
        zvtest::setDataDirs(platform.path(), app.path());
        zvtest::takeLogLines();
        BusinessLogicHelper registry;
        registry.loadPlugins();
        zvtest::setDataDirs(platformDir, appDir);
        QStringList log = zvtest::takeLogLines();
        QCOMPARE(log.filter(QStringLiteral("BusinessLogicHelper::Plugin waits for its key")).size(), 2);
        QCOMPARE(log.filter(QStringLiteral("BusinessLogicHelper::Load plugin")).size(), 0);

        BaseBusinessLogic *logic = registry.createBusinessLogic(m_suppliers, m_dictionaries);
        QVERIFY(logic);
        QCOMPARE(logic->objectName(), QStringLiteral("AppPluginLogic"));
        log = zvtest::takeLogLines();
        QCOMPARE(log.filter(QStringLiteral("BusinessLogicHelper::Load plugin")).size(), 2);
        QCOMPARE(log.filter(QStringLiteral("declares")).size(), 0);
        QCOMPARE(registry.creatorKeys().size(), 14);
        QVERIFY(registry.findCreator(QStringLiteral("Справочник.Поставщики")));
        registry.deleteBusinessLogics();
    }

    // Every business plug-in of the platform storage names in its metadata
    // the key its creator serves: the registry trusts the name to leave it
    // unloaded until then.
    void platformPluginsNameTheirKey()
    {
        const QDir dir(systemUtils->getDataDir(0) + QStringLiteral("/plugins/business"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty())
            QSKIP("the platform storage has no business plug-ins");
        for (const QString &file : files) {
            if (!QLibrary::isLibrary(file))
                continue;
            QPluginLoader loader(dir.filePath(file));
            const QJsonObject destination = loader.metaData()
                                                .value(QStringLiteral("MetaData"))
                                                .toObject()
                                                .value(QStringLiteral("destination"))
                                                .toObject();
            const QString objectType = destination.value(QStringLiteral("objectType")).toString();
            const QString typeAlias = objectType.isEmpty() ? destination.value(QStringLiteral("typeAlias")).toString()
                                                           : objectHelper->getObjectTypeAlias(objectType);
            const QString declared = QStringLiteral("%1.%2").arg(typeAlias, destination.value(QStringLiteral("alias")).toString());
            auto *creator = qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
            QVERIFY2(creator, qPrintable(file));
            QCOMPARE(declared, QStringLiteral("%1.%2").arg(creator->getDestinationPurpose(), creator->getDestinationAlias()));
        }
    }

    // The warning about scripts from the database is asked until the user
    // answers "Больше не напоминать" (the second button).
    void scriptsFromFilesWarning()
    {
        zvbizlogictest::MessageRecorder recorder;
        for (const int answer : {0, 1, 0}) {
            recorder.answer = answer;
            businessLogicHelper->showUseScriptsFromFilesWarning();
        }
        QCOMPARE(recorder.questions.size(), 2);
        QVERIFY(recorder.questions.first().startsWith(QStringLiteral("Редактор метаданных запущен в режиме чтения")));
    }

    // The proxy forwards an operation only when the caller asks for the
    // application server and one exists; a template request whenever one
    // exists. A request reaches the server's map-taking slot with the keys
    // "oi", "poi", "o" and "p".
    void proxyForwardsOnlyWhenAsked()
    {
        BusinessLogicHelper serverSide;
        zvtest::AppControllerStandIn controller;
        zvtest::LoopbackAppServer server(&serverSide, &controller);
        QVERIFY(server.listen());
        controller.serverUrl = server.url();
        controller.connectToSystemUtils();
        QVERIFY(qobject_cast<BusinessLogicHelperProxy *>(businessLogicHelper));
        const ObjectPropertyList properties{BaseBusinessLogic::privateValue(QStringLiteral("mark"), 7)};

        struct Case
        {
            bool serverExists;
            bool execOnAppServer;
            bool child;
            QString method;
        };
        const QList<Case> cases{{false, true, false, QString()},
                                {true, false, false, QString()},
                                {true, true, false, QStringLiteral("1executeOperation(QVariantMap)")},
                                {true, true, true, QStringLiteral("1executeChildOperation(QVariantMap)")}};
        for (const Case &c : cases) {
            controller.enabled = c.serverExists;
            server.requests.clear();
            if (c.child)
                businessLogicHelper->executeChildOperation(m_suppliers, m_dictionaries, QStringLiteral("GET"),
                                                           properties, c.execOnAppServer);
            else
                businessLogicHelper->executeOperation(m_suppliers, m_dictionaries, QStringLiteral("GET"), properties,
                                                      c.execOnAppServer);
            if (c.method.isEmpty()) {
                QVERIFY(server.requests.isEmpty());
                continue;
            }
            QCOMPARE(server.requests.size(), 1);
            QCOMPARE(server.requests.first().value(QStringLiteral("m")).toString(), c.method);
            const QVariantMap params = server.requests.first().value(QStringLiteral("p")).toMap();
            QCOMPARE(params.keys(), (QStringList{"o", "oi", "p", "poi"}));
            QCOMPARE(params.value(QStringLiteral("o")).toString(), QStringLiteral("GET"));
            QCOMPARE(ObjectInfo(params.value(QStringLiteral("oi")).toMap()), m_suppliers);
            QCOMPARE(ObjectInfo(params.value(QStringLiteral("poi")).toMap()), m_dictionaries);
            const ObjectPropertyList sent =
                ObjectBaseTemplate::getObjectPropertiesFromVariantList(params.value(QStringLiteral("p")).toList());
            QCOMPARE(BaseBusinessLogic::propertyValue(sent, QStringLiteral("mark")).toInt(), 7);
        }

        // Template requests need no flag; an empty answer still gives a template.
        controller.enabled = true;
        server.requests.clear();
        server.cannedAnswer = QVariantMap();
        ObjectBaseTemplate *answer = businessLogicHelper->getObjectTemplate(m_suppliers, m_dictionaries, properties);
        QVERIFY(answer);
        delete answer;
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().value(QStringLiteral("m")).toString(),
                 QStringLiteral("1getObjectTemplate(QVariantMap)"));
        QVERIFY(!server.requests.first().value(QStringLiteral("p")).toMap().contains(QStringLiteral("o")));
        controller.enabled = false;
    }
};

QTEST_GUILESS_MAIN(DbRegistryTest)
#include "tst_db_registry.moc"
