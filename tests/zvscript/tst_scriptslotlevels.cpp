// The level table against the classes the platform hands to scripts below
// the trusted level: every method of each is listed, every listed name is
// a method, and a script calling each method at each level reaches it
// exactly from its listed level on.
#include "scripthelper.h"
#include "scriptobject.h"
#include "scriptslotlevels.h"

#include "objectdatahelperscripthelpermodule.h"
#include "objectdataunit.h"
#include "objectexchange.h"
#include "taskobjects.h"

#include "systemutils.h"

#include <QMetaMethod>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestScriptSlotLevels : public QObject
{
    Q_OBJECT

private:
    // The objects of every class reachable below the trusted level (a
    // ScriptObject is made by each script itself).
    std::unique_ptr<ObjectDataHelperScriptHelperModule> dataModule;
    std::unique_ptr<ObjectDataUnit> unit;
    std::unique_ptr<TaskObject> task;
    std::unique_ptr<ObjectExchange> exchangeObject;
    std::unique_ptr<ParametersExchange> parameters;
    std::unique_ptr<ScriptCallbacker> callbacker;

    QList<QObject *> objects() const
    {
        return {scriptHelper, dataModule.get(), unit.get(), task.get(), exchangeObject.get(), parameters.get(),
                callbacker.get()};
    }

private slots:
    void initTestCase()
    {
        new SystemUtils(qApp);
        createScriptHelper();
        QVERIFY(scriptHelper);
        // As the object data helper registers it: a module for every level.
        dataModule = std::make_unique<ObjectDataHelperScriptHelperModule>();
        scriptHelper->registerModule(QStringLiteral("objectDataHelper"), dataModule.get(), 0);
        unit = std::make_unique<ObjectDataUnit>();
        task = std::make_unique<TaskObject>(7);
        exchangeObject = std::make_unique<ObjectExchange>(QStringLiteral("Товары"));
        parameters = std::make_unique<ParametersExchange>(QVariantMap());
        callbacker = std::make_unique<ScriptCallbacker>();
    }

    // Each class a script below the trusted level may hold (the helper's,
    // the modules registered below it, the classes the libraries list
    // below it) has every method it shows a script listed: a slot, signal
    // or invokable method added to one of them fails here until the table
    // gives it its level.
    void everyReachableMethodIsListed()
    {
        const QList<const QMetaObject *> classes = scriptHelper->classesBelowTrust();
        QStringList names;
        for (const QMetaObject *meta : classes)
            names.append(QLatin1String(meta->className()));
        // The walk is over the platform's classes, not an empty list.
        for (const char *expected : {"ScriptHelperProxy", "ScriptObject", "ScriptCallbacker",
                                     "ObjectDataHelperScriptHelperModule", "ObjectDataUnit", "TaskObject",
                                     "ObjectExchange", "ParametersExchange"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        for (const QMetaObject *meta : classes) {
            const QStringList unlisted = ScriptSlotLevels::unlisted(meta);
            QVERIFY2(unlisted.isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(meta->className()), unlisted.join(' '))));
            // Its own signals and invokables, which Qt Script shows past the
            // gate, do not keep its objects from the level they are listed
            // for (the helper, a face below trust, aside).
            if (meta != scriptHelper->metaObject())
                QVERIFY2(ScriptSlotLevels::ownMethodsLevel(meta) == 0, meta->className());
        }
    }

    // No row names a method its class does not have (a renamed slot would
    // otherwise fall to the trusted level unseen).
    void everyListedNameIsAMethod()
    {
        QHash<QByteArray, const QMetaObject *> byName;
        for (const QMetaObject *meta = scriptHelper->metaObject(); meta; meta = meta->superClass())
            byName.insert(meta->className(), meta);
        for (QObject *object : objects())
            byName.insert(object->metaObject()->className(), object->metaObject());
        byName.insert("ScriptObject", &ScriptObject::staticMetaObject);
        for (const QString &className : ScriptSlotLevels::tableClasses()) {
            const QMetaObject *meta = byName.value(className.toLatin1());
            QVERIFY2(meta, qPrintable(className));
            const QList<QByteArray> methods = ScriptSlotLevels::methodNames(meta);
            const QHash<QByteArray, int> rows = ScriptSlotLevels::tableRows(className.toLatin1());
            for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
                QVERIFY2(methods.contains(it.key()), qPrintable(className + "." + QString::fromLatin1(it.key())));
                QVERIFY2(it.value() >= 0 && it.value() <= ScriptHelper::trustedLevel,
                         qPrintable(className + "." + QString::fromLatin1(it.key())));
            }
        }
    }

    // A few rows as the table must have them: the data module's units,
    // queries and writes at the limited level, what changes the program's
    // shared state only from the trusted level on, a pure computation at
    // every level.
    void namedRowsHaveTheirLevels_data()
    {
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("level");
        const QByteArray data("ObjectDataHelperScriptHelperModule");
        QTest::newRow("getContentDataUnit") << data << QByteArray("getContentDataUnit") << 1;
        QTest::newRow("getContentDataUnitByAlias") << data << QByteArray("getContentDataUnitByAlias") << 1;
        QTest::newRow("getContentDataUnitFieldValue") << data << QByteArray("getContentDataUnitFieldValue") << 1;
        QTest::newRow("execMetaQuery") << data << QByteArray("execMetaQuery") << 1;
        QTest::newRow("insertObject") << data << QByteArray("insertObject") << 1;
        QTest::newRow("deleteContentDataUnit") << data << QByteArray("deleteContentDataUnit") << 1;
        QTest::newRow("clearPreparedMetaQuery") << data << QByteArray("clearPreparedMetaQuery") << 1;
        QTest::newRow("setOption") << data << QByteArray("setOption") << 3;
        QTest::newRow("saveOption") << data << QByteArray("saveOption") << 3;
        QTest::newRow("setSettingValue") << data << QByteArray("setSettingValue") << 3;
        QTest::newRow("uploadFileToDb") << data << QByteArray("uploadFileToDb") << 3;
        QTest::newRow("setContentDataUnitPrivilegeMode") << data << QByteArray("setContentDataUnitPrivilegeMode") << 3;
        QTest::newRow("findObjectProperty") << data << QByteArray("findObjectProperty") << 0;
        QTest::newRow("unit refresh") << QByteArray("ObjectDataUnit") << QByteArray("refresh") << 1;
        QTest::newRow("unit deleteLater") << QByteArray("ObjectDataUnit") << QByteArray("deleteLater") << 3;
        QTest::newRow("helper readTextFromFile") << QByteArray("ScriptHelperProxy") << QByteArray("readTextFromFile")
                                                 << 3;
        QTest::newRow("helper mapToJson") << QByteArray("ScriptHelperProxy") << QByteArray("mapToJson") << 0;
        QTest::newRow("task setParam") << QByteArray("TaskObject") << QByteArray("setParam") << 0;
    }

    void namedRowsHaveTheirLevels()
    {
        QFETCH(QByteArray, className);
        QFETCH(QByteArray, name);
        QFETCH(int, level);
        const QMetaObject *meta = nullptr;
        for (QObject *object : objects())
            if (className == object->metaObject()->className())
                meta = object->metaObject();
        QVERIFY(meta);
        QCOMPARE(ScriptSlotLevels::callLevel(meta, name), level);
    }

    // A script at each level calls every method of every reachable object
    // (the probe takes the calls that pass the gate, so none runs): it
    // reaches exactly the methods listed at or below its level, and an
    // object only from its reach level on. Levels above the trusted one
    // are as the trusted one.
    void theTableHoldsAtEachLevel_data()
    {
        QTest::addColumn<int>("level");
        for (int level : {0, 1, 2, 3, 50})
            QTest::newRow(qPrintable(QString::number(level))) << level;
    }

    void theTableHoldsAtEachLevel()
    {
        QFETCH(int, level);
        // Nothing runs, but a call that did would stay in here.
        QTemporaryDir dir;
        struct Restore
        {
            QString path = QDir::currentPath();
            ~Restore() { QDir::setCurrent(path); }
        } restore;
        QVERIFY(QDir::setCurrent(dir.path()));
        const ScriptHelper::LevelCeiling ceiling(level);
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        QCOMPARE(scriptHelper->getScriptLevel(engine), level);
        // What the script holds: the helper as the engine's global, a
        // ScriptObject of its own making, the others handed to the engine
        // as a run's globals are.
        struct Held
        {
            const QMetaObject *meta;
            QObject *object;
            int reach;
            QScriptValue value;
        };
        QList<Held> held;
        for (QObject *object : objects())
            held.append({object->metaObject(), object, scriptHelper->reachLevel(object),
                         object == scriptHelper ? engine->globalObject().property("scriptHelper")
                                                : ScriptHelper::wrapObject(engine, object)});
        const QScriptValue own = scriptHelper->evaluate(engine, "scriptHelper.createObject({})");
        held.append({&ScriptObject::staticMetaObject, own.toQObject(), 0, own});

        QList<QPair<QObject *, QByteArray>> entered;
        const ScriptSlotLevels::EntryProbe probe(
            [&entered](QObject *object, const QByteArray &name) { entered.append({object, name}); });
        int calls = 0;
        for (const Held &h : held) {
            if (level < h.reach) {
                QVERIFY2(h.value.isNull(), h.meta->className());
                continue;
            }
            QVERIFY2(h.value.isObject() && h.object, h.meta->className());
            engine->globalObject().setProperty("held", h.value);
            for (const QByteArray &name : ScriptSlotLevels::methodNames(h.meta)) {
                entered.clear();
                const QScriptValue answer = scriptHelper->evaluate(
                    engine, QStringLiteral("held['%1']()").arg(QString::fromLatin1(name)));
                const QString where = QStringLiteral("%1.%2 at %3")
                                          .arg(QLatin1String(h.meta->className()), QString::fromLatin1(name))
                                          .arg(level);
                QVERIFY2(!engine->hasUncaughtException(), qPrintable(where + ": " + answer.toString()));
                const int listed = ScriptSlotLevels::listedLevel(h.meta, name);
                QVERIFY2(listed >= 0, qPrintable(where));
                const bool expected = level >= listed;
                QVERIFY2(entered.size() == (expected ? 1 : 0), qPrintable(where));
                if (expected)
                    QVERIFY2(entered.first().first == h.object && entered.first().second == name, qPrintable(where));
                ++calls;
            }
        }
        QVERIFY2(calls > 250, qPrintable(QString::number(calls)));
        engine->globalObject().setProperty("held", QScriptValue());
        scriptHelper->deleteScriptEngine(engine);
    }
};

QTEST_GUILESS_MAIN(TestScriptSlotLevels)
#include "tst_scriptslotlevels.moc"
