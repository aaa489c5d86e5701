// Where a call from a script enters a wrapped object: below the trusted
// level a method no row of the level table lists does not run, whatever
// the object's own level, and an object's children are no properties of
// it. The program's own scripts (the full level) keep both.
#include "scripthelper.h"

#include "systemutils.h"

#include <QPointer>
#include <QtTest>

namespace {

// A module handed to every level (as one that guards itself is), whose
// class the level table does not list.
class UnlistedModule : public QObject
{
    Q_OBJECT

public:
    int touched = 0;

public slots:
    void touch() { ++touched; }
    QString read()
    {
        ++touched;
        return QStringLiteral("read");
    }
};

class Secret : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

class Note : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

// An object listed for the limited level with two named children: one of a
// class listed for no level, one of a class listed for every level.
class Holder : public QObject
{
    Q_OBJECT

public:
    Holder()
    {
        (new Secret(this))->setObjectName(QStringLiteral("secret"));
        (new Note(this))->setObjectName(QStringLiteral("note"));
    }
};

} // namespace

class TestScriptGate : public QObject
{
    Q_OBJECT

private:
    // The answer of f() run at the level, with the globals.
    static QString runAt(int level, const QString &body, const QVariantMap &globals = QVariantMap())
    {
        const ScriptHelper::LevelCeiling ceiling(level);
        return scriptHelper
            ->executeScriptByName(QStringLiteral("function f() { %1 }").arg(body), QStringLiteral("f"), globals,
                                  QVariantMap(), QVariantList(), QVariantMap(), QList<QScriptValue>())
            .toString();
    }

private slots:
    void initTestCase()
    {
        new SystemUtils(qApp);
        createScriptHelper();
        QVERIFY(scriptHelper);
        ScriptHelper::registerReachable(&Holder::staticMetaObject, ScriptHelper::limitedLevel);
        ScriptHelper::registerReachable(&Note::staticMetaObject, 0);
    }

    // Handed to every level, a module whose slots no row lists runs none of
    // them below the trusted level (they answer their neutral value), nor
    // the deleteLater every QObject has; from the trusted level on they
    // run.
    void unlistedSlotsRunFromTheTrustedLevelOnly_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("touched");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("0") << 0 << "|" << 0 << false;
        QTest::newRow("limited") << int(ScriptHelper::limitedLevel) << "|" << 0 << false;
        QTest::newRow("2") << 2 << "|" << 0 << false;
        QTest::newRow("trusted") << int(ScriptHelper::trustedLevel) << "read|" << 2 << true;
        QTest::newRow("full") << int(ScriptHelper::fullLevel) << "read|" << 2 << true;
    }

    void unlistedSlotsRunFromTheTrustedLevelOnly()
    {
        QFETCH(int, level);
        QFETCH(QString, answer);
        QFETCH(int, touched);
        QFETCH(bool, deleted);
        auto *module = new UnlistedModule;
        QPointer<UnlistedModule> alive(module);
        scriptHelper->registerModule(QStringLiteral("unlisted"), module, 0);
        QCOMPARE(runAt(level, QStringLiteral("var m = scriptHelper.getModule('unlisted'); m.touch(); "
                                             "var r = m.read() + '|'; m.deleteLater(); return r;")),
                 answer);
        QCOMPARE(module->touched, touched);
        QCoreApplication::sendPostedEvents(module, QEvent::DeferredDelete);
        QCOMPARE(alive.isNull(), deleted);
        delete alive.data();
    }

    // A listed object's named children are no properties of it below the
    // full level, whether their class is listed or not; the listed child is
    // reached the judged way (findChild), the unlisted one not at all. The
    // program's own scripts still find both by name.
    void childrenAreNoPropertiesBelowTheFullLevel_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("limited");
        QTest::addColumn<QString>("full");
        QTest::newRow("unlisted child by name") << "holder.secret" << "none" << "secret";
        QTest::newRow("listed child by name") << "holder.note" << "none" << "note";
        QTest::newRow("unlisted child, index form") << "holder['secret']" << "none" << "secret";
        QTest::newRow("listed child, judged") << "holder.findChild('note')" << "note" << "note";
        QTest::newRow("unlisted child, judged") << "holder.findChild('secret')" << "none" << "secret";
    }

    void childrenAreNoPropertiesBelowTheFullLevel()
    {
        QFETCH(QString, expression);
        QFETCH(QString, limited);
        QFETCH(QString, full);
        Holder holder;
        const QVariantMap globals{{QStringLiteral("holder"), QVariant::fromValue<QObject *>(&holder)}};
        const QString body = QStringLiteral("var o = %1; return o && o.objectName !== undefined ? o.objectName : "
                                            "'none';")
                                 .arg(expression);
        QCOMPARE(runAt(ScriptHelper::limitedLevel, body, globals), limited);
        QCOMPARE(runAt(ScriptHelper::fullLevel, body, globals), full);
    }
};

QTEST_GUILESS_MAIN(TestScriptGate)
#include "tst_scriptgate.moc"
