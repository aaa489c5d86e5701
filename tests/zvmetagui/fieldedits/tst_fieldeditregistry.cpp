// The field-editor registry: editors chosen by edit type and field, the two
// groups of built-in creators around the plug-ins of the storages, a prefix
// key of a real plug-in winning for its prefix only, the list of edit types
// and the library's own plug-in entry.
#include "fieldeditsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"

#include "projectsettings.h"

#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>

// Fills the field-editor registry in two steps and checks which creator answers for which edit
// type. The set-up first registers one group of built-in creators, then points the two storages at
// temporary directories holding plug-ins and runs the helper's init(), which adds the plug-ins'
// keys and the second built-in group. The log of that second step is kept, since the registry
// lists its keys sorted and only the log shows the order of registration. The later tests read
// this shared registry and log and leave both unchanged.
class FieldEditRegistryTest : public QObject
{
    Q_OBJECT

private:
    // The temporary directories are members, not locals of the set-up, because the plug-ins loaded
    // from them stay in use by the later tests. They are removed with the test object.
    QTemporaryDir m_app;
    // Log of the single init() call, lines joined by line breaks. It is filled in initTestCase()
    // and only read afterwards.
    QString m_initLog;

    // Takes the keys out of log lines in the order they were logged. The text after the marker is
    // cut at the next quote, so a line ending in creator "date*" gives date*. Lines without the
    // marker are skipped.
    static QStringList addedKeys(const QStringList &lines)
    {
        QStringList keys;
        const QString marker = QStringLiteral("FieldEditCreator::Add field edit creator \"");
        for (const QString &line : lines) {
            const int at = line.indexOf(marker);
            if (at >= 0)
                keys.append(line.mid(at + marker.size()).section(QLatin1Char('"'), 0, 0));
        }
        return keys;
    }
    QTemporaryDir m_platform;
    QWidget m_host;

    QString editorFor(const QString &editType, const QString &fieldMetaAlias, const QString &fieldName)
    {
        FieldInfo info = zvfieldeditstest::field(editType, fieldMetaAlias);
        info.fieldName = fieldName;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        const QString name = edit ? edit->objectName() + QLatin1Char('/') + edit->metaObject()->className()
                                  : QStringLiteral("<none>");
        delete edit;
        return name;
    }

private slots:
    void initTestCase()
    {
        // The lines are thrown away so that the next reading of the log holds only what
        // initGlobals() wrote.
        zvfieldeditstest::takeLogLines();
        zvfieldeditstest::initGlobals(0x00ff0000, false);
        // The keys come back sorted by name. The check on the log below is the one that proves the
        // order of registration.
        QCOMPARE(FieldEditCreator::getFieldEditCreatorKeys(),
                 (QStringList{"bool", "editablelist", "integer", "list", "pathedit", "script", "string"}));
        // The first group, in its order, before any plug-in.
        QCOMPARE(addedKeys(zvfieldeditstest::takeLogLines()),
                 (QStringList{"string", "editablelist", "list", "bool", "pathedit", "integer", "script"}));

        // The application storage holds the test plug-in, the platform
        // storage this library itself.
        const QString appPlugins = m_app.filePath(QStringLiteral("plugins/fieldedits"));
        const QString platformPlugins = m_platform.filePath(QStringLiteral("plugins/fieldedits"));
        QVERIFY(QDir().mkpath(appPlugins));
        QVERIFY(QDir().mkpath(platformPlugins));
        // QFile::copy() and QFile::link() refuse an existing target, which cannot happen in a
        // fresh temporary directory; the results are checked because a missing plug-in would
        // otherwise surface only as a wrong editor later.
        QVERIFY(QFile::copy(QStringLiteral(ZV_TEST_FIELDEDIT_PLUGIN), appPlugins + QStringLiteral("/datefieldedits.so")));
        QVERIFY(QFile::link(QStringLiteral(ZV_METAGUI_LIBRARY), platformPlugins + QStringLiteral("/libzvmetagui.so")));
        // Storage 0 is the platform's and storage 1 the application's. Both directories are
        // remembered and put back after init(). No checking macro may stand between the swap and
        // the restore, since a failed one returns at once and would leave the temporary paths in
        // the global settings.
        const QString platformDir = globalProjectSettings.getDataDir(0);
        const QString appDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(0, m_platform.path());
        globalProjectSettings.setDataDir(1, m_app.path());
        // Empties the log once more, so that m_initLog begins with init() itself.
        zvfieldeditstest::takeLogLines();
        objectGuiHelper->init();
        m_initLog = zvfieldeditstest::takeLogLines().join(QLatin1Char('\n'));
        globalProjectSettings.setDataDir(0, platformDir);
        globalProjectSettings.setDataDir(1, appDir);
    }

    void editorsByTypeAndField_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("fieldMetaAlias");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("editor");
        QTest::newRow("string") << "string" << "Наименование" << "name" << "FieldTextEdit/FieldTextEdit";
        // The key "string.Цвет" is more specific than "string". It is met by the field's alias
        // here and by the field's name in the next row, where the alias "ЦветФона" alone would not
        // match.
        QTest::newRow("colour by alias") << "string" << "Цвет" << "color" << "FieldColorEdit/FieldColorEdit";
        QTest::newRow("colour by name") << "string" << "ЦветФона" << "Цвет" << "FieldColorEdit/FieldColorEdit";
        QTest::newRow("bool") << "bool" << "Флаг" << "" << "FieldCheckBoxEdit/FieldCheckBoxEdit";
        // The test plug-in offers "integer" too, but the key was already taken by the first group.
        QTest::newRow("integer stays built-in") << "integer" << "Число" << "" << "FieldIntegerEdit/FieldIntegerEdit";
        QTest::newRow("float") << "float" << "Сумма" << "" << "FieldFloatEdit/FieldFloatEdit";
        QTest::newRow("price") << "rub" << "Цена" << "" << "FieldPriceEdit/FieldPriceEdit";
        QTest::newRow("timestamp") << "timestamp" << "Момент" << "" << "FieldDateTimeEdit/FieldDateTimeEdit";
        QTest::newRow("time") << "time" << "Время" << "" << "FieldTimeEdit/FieldTimeEdit";
        // The plug-in's key "date*" beats the built-in "date", although that one is registered as
        // well. "timestamp" and "time" do not start with "date" and keep their built-in editors.
        QTest::newRow("date goes to the plug-in") << "date" << "Дата" << "" << "PluginDateEdit/FieldEdit";
        QTest::newRow("link") << "link" << "Ссылка" << "" << "FieldDictTextEdit/FieldDictTextEdit";
        QTest::newRow("string with null") << "stringwithnull" << "Код" << "" << "FieldTextWithNullEdit/FieldTextWithNullEdit";
        QTest::newRow("editable list") << "editablelist" << "Вид" << "" << "FieldEditableListEdit/FieldEditableListEdit";
        QTest::newRow("list") << "list" << "Вид" << "" << "FieldListEdit/FieldListEdit";
        QTest::newRow("option") << "option" << "Опция" << "" << "FieldOptionEdit/FieldOptionEdit";
        QTest::newRow("properties list") << "propertieslist" << "Настройки" << "" << "FieldPropertiesListEdit/FieldPropertiesListEdit";
        QTest::newRow("multi-line") << "multyline" << "Номера" << "" << "FieldMultiLineEdit/FieldMultiLineEdit";
        QTest::newRow("image") << "image" << "Фото" << "" << "FieldImageEdit/FieldImageEdit";
        QTest::newRow("image plus") << "imageplus" << "Фото" << "" << "FieldImagePlusEdit/FieldImagePlusEdit";
        QTest::newRow("filter query") << "filterQuery" << "Отбор" << "" << "FieldFilterQueryEdit/FieldFilterQueryEdit";
        QTest::newRow("text") << "text" << "Описание" << "" << "FieldLongTextEdit/FieldLongTextEdit";
        QTest::newRow("big text") << "bigtext" << "Текст" << "" << "FieldBigLongTextEdit/FieldBigLongTextEdit";
        QTest::newRow("label") << "label" << "Надпись" << "" << "FieldLabelEdit/FieldLabelEdit";
        QTest::newRow("banned cell") << "bannedforeditcelllabel" << "Ячейка" << ""
                                     << "BannedForEditCellLabelFieldEdit/BannedForEditCellLabelFieldEdit";
        QTest::newRow("invisible") << "invisible" << "Скрытое" << "" << "FieldInvincibleEdit/FieldInvincibleEdit";
        QTest::newRow("path") << "pathedit" << "Путь" << "" << "PathFieldEdit/PathFieldEdit";
        QTest::newRow("script") << "script" << "Скрипт" << "" << "FieldScriptEdit/FieldScriptEdit";
        QTest::newRow("html") << "html" << "Описание" << "" << "FieldHtmlEdit/FieldHtmlEdit";
        QTest::newRow("formatted text") << "formatted_text" << "Описание" << "" << "FieldHtmlEdit/FieldHtmlEdit";
        QTest::newRow("link list") << "linklist" << "Ссылки" << "" << "FieldLinkListEdit/FieldLinkListEdit";
        QTest::newRow("complex") << "complex" << "Основание" << "" << "FieldComplexEdit/FieldComplexEdit";
        QTest::newRow("string list") << "stringlist" << "Теги" << "" << "FieldEditFlowList/FieldEditFlowList";
        QTest::newRow("json") << "json" << "Параметры" << "" << "FieldJsonEdit/FieldJsonEdit";
        QTest::newRow("qml") << "qmledit" << "Схема" << "" << "FieldQmlEdit/FieldQmlEdit";
        // A type without a creator gives a null editor, not a fallback to the text editor.
        QTest::newRow("unknown type") << "nosuchtype" << "Поле" << "" << "<none>";
    }

    void editorsByTypeAndField()
    {
        QFETCH(QString, editType);
        QFETCH(QString, fieldMetaAlias);
        QFETCH(QString, fieldName);
        QFETCH(QString, editor);
        QCOMPARE(editorFor(editType, fieldMetaAlias, fieldName), editor);
    }

    void dateEditorsReportTheirBaseClass()
    {
        // A date editor has no meta-object of its own; the plug-in owns
        // "date", so the creator is used directly.
        FieldEdit *edit = FieldEditCreator::getFieldEditCreator(QStringLiteral("date"))
                              ->construct(zvfieldeditstest::field(QStringLiteral("date")), nullptr, &m_host);
        QCOMPARE(edit->objectName(), QStringLiteral("FieldDateEdit"));
        // className() answers with the nearest class that has a meta-object, here the
        // date-and-time editor's, so the object name is what identifies a date editor.
        QCOMPARE(QString::fromLatin1(edit->metaObject()->className()), QStringLiteral("FieldDateTimeEdit"));
        delete edit;
    }

    // The plug-ins' keys come between the two groups; the second group
    // follows in its order ("html" and "formatted_text" are one creator's).
    void creatorsInTheirOrder()
    {
        // Splits the log at the same line break that joined it in the set-up.
        const QStringList keys = addedKeys(m_initLog.split(QLatin1Char('\n')));
        QCOMPARE(keys,
                 (QStringList{"date*", "stringwithnull", "text", "bigtext", "html", "formatted_text", "image",
                              "imageplus", "string.Цвет", "propertieslist", "rub", "float", "timestamp", "date",
                              "time", "link", "linklist", "complex", "multyline", "stringlist", "label",
                              "bannedforeditcelllabel", "invisible", "option", "filterQuery", "json", "qmledit"}));
        // Seven keys of the first group, the plug-in's "date*", and 26 of the second group. The
        // plug-in's "integer" and the library's own "pathedit" add nothing, as both keys exist
        // already. A new built-in key changes this sum and the list above.
        QCOMPARE(FieldEditCreator::getFieldEditCreatorKeys().size(), 7 + 1 + 26);
        // The HTML creator sits under its two keys and none else.
        FieldEditCreator *html = FieldEditCreator::getFieldEditCreator(QStringLiteral("html"));
        QVERIFY(html);
        // Compares pointers: one object serves both keys, not two objects of one class.
        QCOMPARE(FieldEditCreator::getFieldEditCreator(QStringLiteral("formatted_text")), html);
        QVERIFY(!FieldEditCreator::getFieldEditCreatorKeys().contains(QString()));
        QVERIFY(html->metaObject()->inherits(&FieldEditCreator::staticMetaObject));
        // A built-in creator does not answer to the plug-in interface identifier, though it is a
        // FieldEditCreator by inheritance. The plug-in test below relies on the opposite answer
        // from a loaded plug-in.
        QVERIFY(!html->qt_metacast(FieldEditCreator_iid));
    }

    void pluginsComeBetweenTheGroups()
    {
        const QStringList keys = FieldEditCreator::getFieldEditCreatorKeys();
        QVERIFY(keys.contains(QStringLiteral("date*")));
        QVERIFY(keys.contains(QStringLiteral("string.Цвет")));
        const QString log = m_initLog;
        QVERIFY(log.contains(QStringLiteral("FieldEditCreator::Load plugin \"datefieldedits.so\"")));
        QVERIFY(log.contains(QStringLiteral("FieldEditCreator::Load plugin \"libzvmetagui.so\"")));
        // The whole log is printed on failure, since it names the plug-in that did not load.
        QVERIFY2(!log.contains(QStringLiteral("Can't load plugin")), qPrintable(log));
        // The plug-in's "integer" is refused: the first group keeps it.
        QCOMPARE(QString::fromLatin1(FieldEditCreator::getFieldEditCreator(QStringLiteral("integer"))
                                         ->metaObject()->className()),
                 QStringLiteral("FieldIntegerEditCreator"));
    }

    void editTypesAreListedWithDescriptions()
    {
        const QStringList types = FieldEditCreator::getAllFieldEditTypes();
        // One entry is expected for each registered key, plug-in keys included.
        QCOMPARE(types.size(), FieldEditCreator::getFieldEditCreatorKeys().size());
        // An entry is the key, "#", then a description. This one is built from the key itself.
        QVERIFY(types.contains(QStringLiteral("date*#Дополнительный редактор поля типа \"date*\"")));
        bool colour = false;
        // Only the part up to "#" is compared, so the wording of the description may change
        // freely.
        for (const QString &entry : types)
            if (entry.startsWith(QStringLiteral("string.Цвет#")))
                colour = true;
        QVERIFY(colour);
    }

    void builtInCreatorsAreNoPlugins()
    {
        // One creator of the first group and two of the second stand for the built-in ones.
        for (const QString &key : {QStringLiteral("string"), QStringLiteral("link"), QStringLiteral("rub")}) {
            FieldEditCreator *creator = FieldEditCreator::getFieldEditCreator(key);
            // The null check comes first in the condition, so a missing key fails with its name
            // instead of being dereferenced.
            QVERIFY2(creator && creator->metaObject()->inherits(&FieldEditCreator::staticMetaObject), qPrintable(key));
            QVERIFY(!creator->qt_metacast(FieldEditCreator_iid));
        }
    }

    void libraryIsAPathEditorPlugin()
    {
        QPluginLoader loader(m_platform.filePath(QStringLiteral("plugins/fieldedits/libzvmetagui.so")));
        // Qt reads the metadata from the file itself, so these checks need no instance of the
        // plug-in.
        const QJsonObject metaData = loader.metaData();
        QCOMPARE(metaData.value(QStringLiteral("IID")).toString(), QStringLiteral("Vorn.ZV.PathFieldEditCreator"));
        QCOMPARE(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("PathFieldEditCreator"));
        // No "MetaData" key: moc leaves an empty one out; the registry reads
        // the missing key as no edit types named and loads the library.
        QVERIFY(!metaData.contains(QStringLiteral("MetaData")));
        // Loaders of the same library share one root object, which belongs to the plug-in. It must
        // not be deleted here.
        QObject *instance = loader.instance();
        QVERIFY2(instance, qPrintable(loader.errorString()));
        // qt_metacast() returns an untyped pointer already adjusted to the interface, so the
        // static cast is right only for the type that the identifier stands for.
        auto *creator = static_cast<FieldEditCreator *>(instance->qt_metacast(FieldEditCreator_iid));
        QVERIFY(creator);
        QCOMPARE(creator->getEditType(), QStringLiteral("pathedit"));
        // Two creators for "pathedit" exist now, one built in and one from the plug-in. The
        // registry must still hand out the first.
        QVERIFY2(FieldEditCreator::getFieldEditCreator(QStringLiteral("pathedit")) != creator,
                 "the built-in path creator keeps its key");
    }
};

QTEST_MAIN(FieldEditRegistryTest)
#include "tst_fieldeditregistry.moc"
