// The widget and field-edit plug-ins of the platform storage name in their
// metadata what they serve, and the registry trusts it to leave them
// unloaded until then: a name that differs from what the loaded creator
// serves would give another answer than loading them all. Each plug-in of
// the build's storage is loaded and its creator compared with its metadata.
#include "objectsenv.h"

#include "fieldedits/fieldeditcreator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QtTest>

namespace {

QStringList declared(const QPluginLoader &loader, const char *key)
{
    QStringList names;
    const QJsonArray list =
        loader.metaData().value(QStringLiteral("MetaData")).toObject().value(QLatin1String(key)).toArray();
    for (const QJsonValue &value : list)
        names.append(value.toString());
    names.sort();
    return names;
}

} // namespace

class TestPluginMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvobjectstest::initGlobals(); }

    void declaredNamesAreServed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"widgets", "fieldedits"}) {
            const QDir dir(QStringLiteral("%1/plugins/%2").arg(QStringLiteral(ZV_TEST_PLATFORM_STORAGE), QLatin1String(kind)));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                if (QLibrary::isLibrary(name))
                    QTest::newRow(qPrintable(name)) << dir.filePath(name) << QString::fromLatin1(kind);
            }
        }
    }

    void declaredNamesAreServed()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QPluginLoader loader(file);
        const bool widget = kind == QLatin1String("widgets");
        const QStringList names = declared(loader, widget ? "objectClasses" : "editTypes");
        QVERIFY2(!names.isEmpty(), "the plug-in's metadata names nothing it serves: it is loaded at every login");
        QObject *instance = loader.instance();
        QVERIFY2(instance, qPrintable(loader.errorString()));
        QStringList served;
        if (widget) {
            auto *creator = static_cast<ObjectBaseCreator *>(instance->qt_metacast(ObjectBaseCreator_iid));
            QVERIFY(creator);
            served << creator->getObjectClass();
        } else {
            auto *creator = static_cast<FieldEditCreator *>(instance->qt_metacast(FieldEditCreator_iid));
            QVERIFY(creator);
            served << creator->getEditType() << creator->getEditTypes();
            served.removeAll(QString());
            served.removeDuplicates();
        }
        served.sort();
        QCOMPARE(names, served);
    }
};

QTEST_MAIN(TestPluginMetadata)
#include "tst_pluginmetadata.moc"
