// The desktop update client on the demo project: the server is found from
// the project's options before the machine settings.

#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "updateclientgui.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class DbUpdateClientOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void projectOptionsComeFirst()
    {
        ZV_REQUIRE_TEST_DB();
        QTemporaryDir machine;
        QVERIFY(machine.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, machine.path());
        {
            // The machine names another server; the project's options win.
            QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ZVTest"),
                               QStringLiteral("Склад"));
            settings.setValue(QStringLiteral("system/updateserveraddr"), QStringLiteral("10.0.0.9"));
            settings.setValue(QStringLiteral("system/updateserverport"), QStringLiteral("4711"));
        }
        zvtest::initObjectDataGlobals(0x001f0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
        // The project's option values, as the program loads them at start.
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->init();
        objectDataHelper->loadOptions();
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

private:
    zvtest::TestDatabase db;
};

QTEST_GUILESS_MAIN(DbUpdateClientOptionsTest)
#include "tst_db_updateclientoptions.moc"
