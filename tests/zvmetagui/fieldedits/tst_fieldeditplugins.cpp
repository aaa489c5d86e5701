// Field-editor plug-ins built on the plug-in frame (plugins/fieldedits/
// fieldeditplugin.h): a stub of the application storage and one of the
// platform storage, whose metadata names their edit types, wait until one of
// their keys is asked for, then load and serve their keys (a prefix key, a plain
// edit type, an edit type bound to a field), a library answering another
// interface id is skipped with a log line, and the libraries' metadata is
// Qt's own (IID "Vorn.ZV.<creator>", the Qt version they were built with).
#include "fieldeditsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"

#include "projectsettings.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

class FieldEditPluginsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_app;
    QTemporaryDir m_platform;
    QString m_initLog;
    QWidget m_host;

    QString editorFor(const QString &editType, const QString &fieldMetaAlias, const QString &fieldName)
    {
        FieldInfo info = zvfieldeditstest::field(editType, fieldMetaAlias);
        info.fieldName = fieldName;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        const QString name = edit ? edit->objectName() : QStringLiteral("<none>");
        delete edit;
        return name;
    }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::takeLogLines();
        zvfieldeditstest::initGlobals(0x00ff0000, false);
        const QString appPlugins = m_app.filePath(QStringLiteral("plugins/fieldedits"));
        const QString platformPlugins = m_platform.filePath(QStringLiteral("plugins/fieldedits"));
        QVERIFY(QDir().mkpath(appPlugins));
        QVERIFY(QDir().mkpath(platformPlugins));
        QVERIFY(QFile::copy(QStringLiteral(ZV_STUB_APP_PLUGIN), appPlugins + QStringLiteral("/stubappfieldedit.so")));
        QVERIFY(QFile::copy(QStringLiteral(ZV_STUB_PLATFORM_PLUGIN),
                            platformPlugins + QStringLiteral("/stubplatformfieldedit.so")));
        QVERIFY(QFile::copy(QStringLiteral(ZV_WRONG_IID_PLUGIN), platformPlugins + QStringLiteral("/wrongiidplugin.so")));
        const QString platformDir = globalProjectSettings.getDataDir(0);
        const QString appDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(0, m_platform.path());
        globalProjectSettings.setDataDir(1, m_app.path());
        zvfieldeditstest::takeLogLines();
        objectGuiHelper->init();
        m_initLog = zvfieldeditstest::takeLogLines().join(QLatin1Char('\n'));
        globalProjectSettings.setDataDir(0, platformDir);
        globalProjectSettings.setDataDir(1, appDir);
    }

    void declaredPluginsWaitForTheirKeys()
    {
        // The stubs name their edit types: the search does not load them.
        QVERIFY2(!m_initLog.contains(QStringLiteral("Load plugin \"stubappfieldedit.so\"")), qPrintable(m_initLog));
        QVERIFY2(!m_initLog.contains(QStringLiteral("Load plugin \"stubplatformfieldedit.so\"")), qPrintable(m_initLog));
        // A key that neither serves leaves them waiting; the first that one
        // serves loads that one alone.
        zvfieldeditstest::takeLogLines();
        QCOMPARE(editorFor(QStringLiteral("link"), QStringLiteral("Склад"), QStringLiteral("store")),
                 QStringLiteral("FieldDictTextEdit"));
        QCOMPARE(editorFor(QStringLiteral("ipv4address"), QString(), QString()), QStringLiteral("StubHostAddressFieldEdit"));
        const QString log = zvfieldeditstest::takeLogLines().join(QLatin1Char('\n'));
        QVERIFY2(log.count(QStringLiteral("Load plugin \"stubplatformfieldedit.so\"")) == 1, qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Load plugin \"stubappfieldedit.so\"")), qPrintable(log));
    }

    void bothStoragesServeTheirKeys_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("fieldMetaAlias");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("editor");
        QTest::newRow("plain edit type") << "ipv4address" << "Адрес" << "" << "StubHostAddressFieldEdit";
        QTest::newRow("type and field by alias") << "integer" << "ПорядковыйНомер" << "num" << "StubHostAddressFieldEdit";
        QTest::newRow("type and field by name") << "integer" << "Номер" << "ПорядковыйНомер" << "StubHostAddressFieldEdit";
        QTest::newRow("other integer stays built-in") << "integer" << "Количество" << "" << "FieldIntegerEdit";
        QTest::newRow("prefix by alias") << "link" << "СПК_Вид" << "kind" << "StubClassValueFieldEdit";
        QTest::newRow("prefix by name") << "link" << "Вид" << "СПК_Вид" << "StubClassValueFieldEdit";
        QTest::newRow("other link stays built-in") << "link" << "Склад" << "store" << "FieldDictTextEdit";
        QTest::newRow("prefix is not a substring") << "link" << "ВидСПК_" << "" << "FieldDictTextEdit";
    }

    void bothStoragesServeTheirKeys()
    {
        QFETCH(QString, editType);
        QFETCH(QString, fieldMetaAlias);
        QFETCH(QString, fieldName);
        QFETCH(QString, editor);
        QCOMPARE(editorFor(editType, fieldMetaAlias, fieldName), editor);
    }

    void keysAreRegisteredDecoded()
    {
        const QStringList keys = FieldEditCreator::getFieldEditCreatorKeys();
        QVERIFY2(keys.contains(QStringLiteral("link.СПК_*")), qPrintable(keys.join(QLatin1Char(' '))));
        QVERIFY(keys.contains(QStringLiteral("integer.ПорядковыйНомер")));
        QVERIFY(keys.contains(QStringLiteral("ipv4address")));
    }

    void wrongInterfaceIsSkippedWithALogLine()
    {
        QVERIFY2(m_initLog.contains(QStringLiteral("Load plugin \"wrongiidplugin.so\"")), qPrintable(m_initLog));
        const int at = m_initLog.indexOf(QStringLiteral("Load plugin \"wrongiidplugin.so\""));
        QVERIFY2(m_initLog.indexOf(QStringLiteral("Skip plugin"), at) > at, qPrintable(m_initLog));
        // Loading went on: the built-in creators after the plug-ins are there.
        QVERIFY(FieldEditCreator::getFieldEditCreator(QStringLiteral("link")));
    }

    void metadataIsQtsOwn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("creator");
        QTest::newRow("application stub") << QStringLiteral(ZV_STUB_APP_PLUGIN) << "StubClassValueFieldEditCreator";
        QTest::newRow("platform stub") << QStringLiteral(ZV_STUB_PLATFORM_PLUGIN) << "StubHostAddressFieldEditCreator";
    }

    void metadataIsQtsOwn()
    {
        QFETCH(QString, path);
        QFETCH(QString, creator);
        QPluginLoader loader(path);
        const QJsonObject meta = loader.metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("Vorn.ZV.") + creator);
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), creator);
        // Qt records the major and minor version it was built with.
        QCOMPARE(meta.value(QStringLiteral("version")).toInt(), QT_VERSION & 0xffff00);
        QVERIFY(meta.value(QStringLiteral("version")).toInt() != 0x050A01);
        // One creator per process: the instance answers the registry's
        // interface id and its own class name, and is the same each time.
        QObject *instance = loader.instance();
        QVERIFY(instance);
        QCOMPARE(instance, loader.instance());
        QCOMPARE(instance->qt_metacast(FieldEditCreator_iid), static_cast<void *>(instance));
        QCOMPARE(instance->qt_metacast(creator.toLatin1().constData()), static_cast<void *>(instance));
    }
};

QTEST_MAIN(FieldEditPluginsTest)
#include "tst_fieldeditplugins.moc"
