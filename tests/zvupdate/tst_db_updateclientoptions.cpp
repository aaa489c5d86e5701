// The desktop update client on the demo project: the server is found from
// the project's options before the machine settings, and a port option or
// setting that is no port ends the check with its name in the log.

#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "systemutils.h"
#include "updateclientgui.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char portOption[] = "ПортСервераОбновлений";
const char portSetting[] = "system/updateserverport";
} // namespace

class DbUpdateClientOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(machine.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, machine.path());
        zvtest::installLogCapture();
        zvtest::initObjectDataGlobals(0x001f0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
        // The project's option values, as the program loads them at start.
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->init();
        objectDataHelper->loadOptions();
        storedPort = objectHelper->getOptionValue(QString::fromUtf8(portOption));
    }

    void init()
    {
        objectHelper->setOptionValue(QString::fromUtf8(portOption), storedPort);
        // The machine names another server; the project's options win.
        QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"),
                           QStringLiteral("Склад"));
        settings.clear();
        settings.setValue(QStringLiteral("system/updateserveraddr"), QStringLiteral("10.0.0.9"));
        settings.setValue(QString::fromLatin1(portSetting), QStringLiteral("4711"));
    }

    void projectOptionsComeFirst()
    {
        QCOMPARE(objectHelper->getOptionValue(QStringLiteral("АдресСервераОбновлений")).toString(),
                 QStringLiteral("127.0.0.1"));

        QVERIFY(UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"), QStringLiteral("dbviewer"),
                                          QStringLiteral("9.0")));
        UpdateClientGui *gui = UpdateClientHelper::inst();
        QVERIFY(gui);
        QCOMPARE(gui->getServerName(), QStringLiteral("server_name"));
        QCOMPARE(gui->getServerAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(gui->getServerPort(), 24024);
        QVERIFY(!gui->isSecure());
    }

    // The port of the option, or of the machine setting when the project
    // has no such option: 1-65535 is taken, anything else ends the check
    // before a client is made, and the log names where the port came from.
    void portOutsideItsRangeEndsTheCheck_data()
    {
        QTest::addColumn<bool>("fromOption");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("usedPort");
        for (const bool fromOption : {true, false}) {
            const QString from = QLatin1String(fromOption ? "option " : "setting ");
            QTest::newRow(qPrintable(from + "beyond 65535")) << fromOption << QVariant(99999) << 0;
            QTest::newRow(qPrintable(from + "65536")) << fromOption << QVariant(QStringLiteral("65536")) << 0;
            QTest::newRow(qPrintable(from + "negative")) << fromOption << QVariant(-1) << 0;
            QTest::newRow(qPrintable(from + "0")) << fromOption << QVariant(0) << 0;
            QTest::newRow(qPrintable(from + "no number")) << fromOption << QVariant(QStringLiteral("abc")) << 0;
            QTest::newRow(qPrintable(from + "beyond int")) << fromOption << QVariant(QStringLiteral("4294991320"))
                                                           << 0;
            QTest::newRow(qPrintable(from + "65535")) << fromOption << QVariant(65535) << 65535;
            QTest::newRow(qPrintable(from + "1")) << fromOption << QVariant(QStringLiteral("1")) << 1;
        }
    }

    void portOutsideItsRangeEndsTheCheck()
    {
        QFETCH(bool, fromOption);
        QFETCH(QVariant, value);
        QFETCH(int, usedPort);
        if (fromOption) {
            objectHelper->setOptionValue(QString::fromUtf8(portOption), value);
        } else {
            // Null: the project holds no such option, the machine's setting
            // counts.
            objectHelper->setOptionValue(QString::fromUtf8(portOption), QVariant());
            QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"), QStringLiteral("Склад"))
                .setValue(QString::fromLatin1(portSetting), value.toString());
        }
        zvtest::takeLogLines();
        const bool started = UpdateClientHelper::check(QStringLiteral("ZVTest"), QStringLiteral("Склад"),
                                                       QStringLiteral("dbviewer"), QStringLiteral("9.0"));
        const QString log = zvtest::takeLogLines().join(QLatin1Char('\n'));
        QCOMPARE(started, usedPort != 0);
        UpdateClientGui *gui = UpdateClientHelper::inst();
        QCOMPARE(gui != nullptr, started);
        const QString named = fromOption ? QString::fromUtf8(portOption) : QString::fromLatin1(portSetting);
        if (gui) {
            QCOMPARE(gui->getServerPort(), usedPort);
            QVERIFY2(!log.contains(QStringLiteral("is no port")), qPrintable(log));
        } else {
            QVERIFY2(log.contains(named + QStringLiteral(" is no port from 1 to 65535")) && log.contains(value.toString()),
                     qPrintable(log));
        }
    }

    void cleanupTestCase()
    {
        if (objectHelper)
            objectHelper->setOptionValue(QString::fromUtf8(portOption), storedPort);
    }

private:
    QTemporaryDir machine;
    zvtest::TestDatabase db;
    QVariant storedPort;
};

QTEST_GUILESS_MAIN(DbUpdateClientOptionsTest)
#include "tst_db_updateclientoptions.moc"
