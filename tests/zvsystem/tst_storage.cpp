#include <QtTest>

#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <utility>

namespace {

// Creates missing parent directories and replaces existing content. The QVERIFY macros return from
// this helper only, so after a failure the calling test is marked failed but continues running.
void touch(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// Answers the GUI side's style-option question with a fixed file.
class StyleOptions : public QObject
{
    Q_OBJECT
public:
    QMap<QString, QString> options;
    QStringList asked;
public slots:
    // Leaves *value untouched when no option is set, which is how the asker learns there is no
    // answer. The name is recorded either way, so tests can count questions as well as answers.
    void answer(QString name, QVariant *value)
    {
        asked << name;
        if (options.contains(name))
            *value = options.value(name);
    }
};

// The wait dialog and message boxes of a directory search.
class SearchGui : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    // When set, refresh() reports the search as stopped once the counter exceeds 1.
    bool cancelAfterFirst = false;
    int refreshes = 0;
public slots:
    void show(int, bool canCancel, bool exclusive, QString *id)
    {
        calls << QStringLiteral("show:%1:%2").arg(canCancel).arg(exclusive);
        *id = QStringLiteral("search");
    }
    void hide(QString id, bool) { calls << QStringLiteral("hide:%1").arg(id); }
    // With cancelAfterFirst set, the first refresh replies "running" and the second replies
    // "stopped". The counter is not reset by clearing calls, so refreshes from earlier searches on
    // the same object count too.
    void refresh(qlonglong, bool *isRunning, bool)
    {
        ++refreshes;
        *isRunning = !(cancelAfterFirst && refreshes > 1);
    }
    // Logs type, title and text in that order, although text arrives first in the signal. Title
    // and text go into one arg() call so that a percent sequence inside the title is not taken for
    // a placeholder.
    void message(QString text, QString, QString, QString title, int, int type)
    {
        calls << QStringLiteral("message:%1:%2:%3").arg(type).arg(title, text);
    }
};

// Builds its reply from all three inputs, so a swapped or altered argument shows up in the
// compared text: name "s", path "business" and extension "js" give "from logic: business/s.js".
class ScriptSource : public QObject
{
    Q_OBJECT
public slots:
    void answer(QString name, QString relativePath, QString extension, QString *text)
    {
        *text = QStringLiteral("from logic: %1/%2.%3").arg(relativePath, name, extension);
    }
};

} // namespace

// Qt Test calls the private slots in declaration order, with initTestCase() once at the start and
// init() before each test function and each data row.
class TstStorage : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests. The starting theme is not reset by init(), so the value left by
    // themeNamesAndAliases() would carry over into a test placed after it.
    SystemUtils m_utils;
    QTemporaryDir m_root;
    QString m_platform;
    QString m_app;

    QString platformPath(const QString &rel) const { return m_platform + "/" + rel; }
    QString appPath(const QString &rel) const { return m_app + "/" + rel; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // The global pointer must refer to this very instance; otherwise code going through
        // systemUtils would work on a different object from the one tested here.
        QCOMPARE(systemUtils, &m_utils);
    }

    void init()
    {
        // Static, so the number keeps growing across tests and data rows: case1, case2 and so on.
        // Files written by one run therefore cannot satisfy a lookup in a later one.
        static int run = 0;
        const QString base = m_root.filePath(QStringLiteral("case%1").arg(++run));
        m_platform = base + "/halcyon";
        m_app = base + "/app";
        QVERIFY(QDir().mkpath(m_platform));
        QVERIFY(QDir().mkpath(m_app));
        // Index 0 is the platform storage and index 1 the application storage, the same numbering
        // used by getDataStorageName(), getThemeDir() and getStyleSheetPath().
        globalProjectSettings.setDataDir(0, m_platform);
        globalProjectSettings.setDataDir(1, m_app);
        m_utils.setTheme(QString());
        m_utils.setDefaultTheme(QStringLiteral("default"));
    }

    // ---- discovery of the platform storage -----------------------------------------------

    void platformStorageIsFoundFromTheProgramDirectory_data()
    {
        QTest::addColumn<QStringList>("markers"); // "relative path=content"
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("found");

        QTest::newRow("program directory itself") << QStringList{"r/bin/package.info=HALCYON"} << "r/bin" << "r/bin";
        QTest::newRow("an ancestor") << QStringList{"r/package.info=HALCYON"} << "r/a/b/bin" << "r";
        QTest::newRow("below a sibling of the program directory")
            << QStringList{"r/storage/halcyon/package.info=HALCYON"} << "r/bin" << "r/storage/halcyon";
        QTest::newRow("below a sibling of an ancestor")
            << QStringList{"r/x/y/package.info=HALCYON"} << "r/a/b/bin" << "r/x/y";
        // The marker in r/a/bin/sub lies below the program directory and is ignored. Nothing
        // matches at r/a, so the search climbs to r and finds r/other in a sibling subtree.
        QTest::newRow("own subdirectories are not searched")
            << QStringList{"r/a/bin/sub/package.info=HALCYON", "r/other/package.info=HALCYON"} << "r/a/bin"
            << "r/other";
        // The file content must equal the storage name exactly. With the trailing newline the
        // nearer marker fails, and the one in r/p is taken instead.
        QTest::newRow("a line break spoils the marker")
            << QStringList{"r/a/bin/package.info=HALCYON\n", "r/p/package.info=HALCYON"} << "r/a/bin" << "r/p";
        // A package.info with other content does not end the search at that level: r/a itself
        // holds APP, so its subtree is still walked and r/a/q is found.
        QTest::newRow("another storage's marker is passed over")
            << QStringList{"r/a/package.info=APP", "r/a/q/package.info=HALCYON"} << "r/a/bin" << "r/a/q";
        QTest::newRow("ancestor's own files before its subtrees")
            << QStringList{"r/a/package.info=HALCYON", "r/a/s/package.info=HALCYON"} << "r/a/bin" << "r/a";
        // Everything reachable from r/a, however deep, is tried before r's own marker, so r/a/s/t
        // wins over r.
        QTest::newRow("nearer level before farther")
            << QStringList{"r/package.info=HALCYON", "r/a/s/t/package.info=HALCYON"} << "r/a/bin" << "r/a/s/t";
        QTest::newRow("hidden trees are not walked")
            << QStringList{"r/a/.trash/package.info=HALCYON", "r/x/package.info=HALCYON"} << "r/a/bin" << "r/x";
    }

    // The probe is copied into the tree and started from there, because the search begins at the
    // running program's directory, which the test process cannot change for itself.
    void platformStorageIsFoundFromTheProgramDirectory()
    {
        QFETCH(QStringList, markers);
        QFETCH(QString, programDir);
        QFETCH(QString, found);

        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        // Splits at the first equals sign: the part before it is the path, everything after it is
        // the content, line breaks included.
        for (const QString &marker : markers)
            touch(tree.filePath(marker.section('=', 0, 0)), marker.section('=', 1).toUtf8());
        const QString probe = tree.filePath(programDir + "/storageprobe");
        // Needed before the copy, since QFile::copy() does not create directories and markers may
        // lie elsewhere: in the "an ancestor" row only r exists until now.
        QVERIFY(QDir().mkpath(tree.filePath(programDir)));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/storageprobe", probe));

        QProcess process;
        process.start(probe, {"--nr"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // The probe prints the platform directory on the first line and the application directory
        // on the second. The size check protects the at() calls below from an index out of range.
        const QStringList dirs = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
        QVERIFY(dirs.size() >= 2);
        // The temporary path may run through a symbolic link, so both sides are made canonical
        // before being compared as strings.
        const QString expected = QDir(tree.path()).canonicalPath() + "/" + found;
        QCOMPARE(QDir(dirs.at(0)).canonicalPath(), expected);
        // The application storage is "app" beside it, whether it exists or not.
        QCOMPARE(dirs.at(1), QFileInfo(dirs.at(0)).absolutePath() + "/app");
    }

    // A program built into the build tree finds the storages the build
    // copied beside it, by the same upward search.
    void buildTreeStoragesAreFoundFromTheBuiltProgram()
    {
        // The expected location comes from the environment, so without the variable there is
        // nothing to compare with and the test is skipped, not failed.
        const QString storage = qEnvironmentVariable("ZV_STORAGE_DIR");
        if (storage.isEmpty())
            QSKIP("ZV_STORAGE_DIR is set when the test runs under ctest");
        QProcess process;
        process.start(QCoreApplication::applicationDirPath() + "/storageprobe", {"--nr"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QStringList dirs = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
        QVERIFY(dirs.size() >= 2);
        QCOMPARE(QDir(dirs.at(0)).canonicalPath(), QDir(storage + "/halcyon").canonicalPath());
        QCOMPARE(QDir(dirs.at(1)).canonicalPath(), QDir(storage + "/app").canonicalPath());
    }

    void searchFromAGivenDirectory()
    {
        QTemporaryDir tree;
        // Two files share the name and differ only in content, so returning a/c/d proves that the
        // text is checked as well as the name.
        touch(tree.filePath("a/b/marker.txt"), "no");
        touch(tree.filePath("a/c/d/marker.txt"), "yes");
        SearchGui gui;
        // Sender and receiver live in the same thread, so the slots run during the emit and the id
        // and isRunning pointers are filled before the search continues.
        connect(&m_utils, &SystemUtils::showWaitDialogInGui, &gui, &SearchGui::show);
        connect(&m_utils, &SystemUtils::hideWaitDialogInGui, &gui, &SearchGui::hide);
        connect(&m_utils, &SystemUtils::refreshWaitDialogInGui, &gui, &SearchGui::refresh);
        connect(&m_utils, &SystemUtils::showErrorMessageInGui, &gui, &SearchGui::message);

        QCOMPARE(m_utils.findDirPathWithFileAndText("marker.txt", "yes", tree.path()), tree.filePath("a/c/d"));
        // "show:1:0" means cancellable and not exclusive. The dialog must also be hidden again
        // after a successful search.
        QCOMPARE(gui.calls, (QStringList{"show:1:0", "hide:"}));

        gui.calls.clear();
        QCOMPARE(m_utils.findDirPathWithFileAndText("marker.txt", "maybe", tree.path()), QString());
        QCOMPARE(gui.calls.last(), QStringLiteral("message:1:Ошибка поиска пути:Не найден файл marker.txt!"));
        gui.calls.clear();
        // The final false suppresses the error message: the log holds only the dialog being shown
        // and hidden, while the result is still empty.
        QCOMPARE(m_utils.findDirPathWithFileAndText("marker.txt", "maybe", tree.path(), QString(), "Где?", false),
                 QString());
        QCOMPARE(gui.calls, (QStringList{"show:1:0", "hide:"}));

        gui.calls.clear();
        // The text "yes" was found by the first search, so an empty result here can come only from
        // the cancellation, which reports its own message instead of "not found".
        gui.cancelAfterFirst = true;
        QCOMPARE(m_utils.findDirPathWithFileAndText("marker.txt", "yes", tree.path()), QString());
        QCOMPARE(gui.calls.last(), QStringLiteral("message:1:Операция отменена:Поиск пути к каталогу отменён!"));

        gui.calls.clear();
        // An empty file name returns at once, before a dialog or a message appears.
        QCOMPARE(m_utils.findDirPathWithFileAndText(QString()), QString());
        QVERIFY(gui.calls.isEmpty());
        disconnect(&m_utils, nullptr, &gui, nullptr);
    }

    void storageNames()
    {
        QCOMPARE(m_utils.getDataStorageName(0), QStringLiteral("HALCYON"));
        QCOMPARE(m_utils.getDataStorageName(1), QStringLiteral("APP"));
        // An index outside the two storages falls back to the platform name.
        QCOMPARE(m_utils.getDataStorageName(2), QStringLiteral("HALCYON"));
        // The application directory is derived as "app" beside the platform directory: /x/platform
        // gives /x/app. Neither has to exist, and the directory that init() set for index 1 is not
        // what comes back.
        globalProjectSettings.setDataDir(0, "/x/platform");
        QCOMPARE(m_utils.findDataDir(1), QStringLiteral("/x/app"));
    }

    // ---- lookups in the two storages ---------------------------------------------------------

    void connectionTemplatesAreTriedInOrder()
    {
        // Precedence runs from the outside in: names with ".d" before those without, then "_for_C"
        // before the general name, then application before platform. So A_to_B.d.gui in the
        // platform storage still beats A_to_B_for_C.d-less files in the application storage.
        const QStringList order{
            appPath("templates/connections/A_to_B_for_C.d.gui"), platformPath("templates/connections/A_to_B_for_C.d.gui"),
            appPath("templates/connections/A_to_B.d.gui"),       platformPath("templates/connections/A_to_B.d.gui"),
            appPath("templates/connections/A_to_B_for_C.gui"),   platformPath("templates/connections/A_to_B_for_C.gui"),
            appPath("templates/connections/A_to_B.gui"),         platformPath("templates/connections/A_to_B.gui")};
        for (const QString &path : order)
            touch(path);
        // All eight files exist at first. Deleting each winner exposes the next candidate, so one
        // loop verifies the whole order, and after the last deletion nothing is found.
        for (const QString &expected : order) {
            QCOMPARE(m_utils.getConnectionsFilePath("A", "B", "C", "d"), expected);
            QFile::remove(expected);
        }
        QCOMPARE(m_utils.getConnectionsFilePath("A", "B", "C", "d"), QString());
    }

    void constantFilesComeInMergeOrder()
    {
        // Unlike the single-file lookups, this one returns all existing files, platform before
        // application and, within each, default theme before current theme. A missing file is left
        // out without disturbing the order of the rest.
        m_utils.setTheme("dark", "Тёмная");
        const QStringList order{platformPath("themes/default/const/colors.json"),
                                platformPath("themes/dark/const/colors.json"),
                                appPath("themes/default/const/colors.json"), appPath("themes/dark/const/colors.json")};
        for (const QString &path : order)
            touch(path, "{}");
        QCOMPARE(m_utils.getConstantFilePaths("colors"), order);
        QFile::remove(order.at(1));
        QCOMPARE(m_utils.getConstantFilePaths("colors"), (QStringList{order.at(0), order.at(2), order.at(3)}));

        // The current theme being the default one lists each file twice.
        m_utils.setTheme("default");
        QCOMPARE(m_utils.getConstantFilePaths("colors"),
                 (QStringList{order.at(0), order.at(0), order.at(2), order.at(2)}));
    }

    void scriptFilesPreferTheApplicationStorage()
    {
        touch(platformPath("qtscripts/js/x.js"));
        QCOMPARE(m_utils.getJsScriptPath("x"), platformPath("qtscripts/js/x.js"));
        // The same call now gives a different path, so a result found earlier must not be
        // remembered across file changes.
        touch(appPath("qtscripts/js/x.js"));
        QCOMPARE(m_utils.getJsScriptPath("x"), appPath("qtscripts/js/x.js"));
        touch(platformPath("qtscripts/py/tool.py"));
        QCOMPARE(m_utils.getJsScriptPath("tool", "py", "py"), platformPath("qtscripts/py/tool.py"));
        QCOMPARE(m_utils.getJsScriptPath("missing"), QString());

        touch(platformPath("qtscripts/templates/form.js"));
        touch(platformPath("qtscripts/templates/list.js"));
        touch(appPath("qtscripts/templates/form.js"));
        QCOMPARE(m_utils.getTemplateScriptPath("form"), appPath("qtscripts/templates/form.js"));
        // Merges the template folders of both storages, keyed by file name without extension.
        // "form" exists in both and resolves to the application copy; "list" exists only in the
        // platform storage.
        const QMap<QString, QString> all = m_utils.getTemplatesScripts();
        QCOMPARE(all.keys(), (QStringList{"form", "list"}));
        QCOMPARE(all.value("form"), appPath("qtscripts/templates/form.js"));
        QCOMPARE(all.value("list"), platformPath("qtscripts/templates/list.js"));
    }

    void scriptTextComesFromTheLogicOrThePlatformFile()
    {
        touch(platformPath("qtscripts/business/s.js"), "platform text");
        touch(appPath("qtscripts/business/s.js"), "application text");
        touch(appPath("qtscripts/business/only_app.js"), "application only");
        // Text lookup without a connected logic reads the platform file only, the reverse of
        // getJsScriptPath(). An application file neither overrides it nor fills in when the
        // platform has none.
        QCOMPARE(m_utils.getScriptText("s", "business"), QStringLiteral("platform text"));
        QCOMPARE(m_utils.getScriptText("only_app", "business"), QString());
        // A name from the script folder's root, as the editors' own scripts
        // are named; nothing leads out of the folder.
        touch(platformPath("qtscripts/templates/check.js"), "template text");
        QCOMPARE(m_utils.getScriptText("/templates/check"), QStringLiteral("template text"));
        QCOMPARE(m_utils.getScriptText("check", "/templates"), QStringLiteral("template text"));
        // Each of these is refused although the normalised path would point at the existing
        // check.js, so the path is judged as written. make_pair turns the literals into const char
        // pointers, giving the list elements one common type.
        for (const auto &outside : {std::make_pair("/../qtscripts/templates/check", ""),
                                    std::make_pair("//templates/check", ""), std::make_pair("check", "/../templates"),
                                    std::make_pair("/templates/../templates/check", "")})
            QCOMPARE(m_utils.getScriptText(outside.first, outside.second), QString());

        // Starts as "unset" so that an empty string afterwards proves the call ran and returned
        // nothing. The same arguments gave "platform text" on the main thread.
        QString offThread = "unset";
        QThread *worker = QThread::create([&] { offThread = m_utils.getScriptText("s", "business"); });
        worker->start();
        // The lambda captures locals by reference, so the thread must end before they are read or
        // destroyed. QThread::create() leaves deletion to the caller.
        QVERIFY(worker->wait());
        delete worker;
        QCOMPARE(offThread, QString());

        ScriptSource logic;
        connect(&m_utils, &SystemUtils::getScriptTextInBusinessLogic, &logic, &ScriptSource::answer);
        // Once a slot is connected its answer replaces the platform file, which still exists with
        // different text.
        QCOMPARE(m_utils.getScriptText("s", "business"), QStringLiteral("from logic: business/s.js"));
        disconnect(&m_utils, &SystemUtils::getScriptTextInBusinessLogic, &logic, &ScriptSource::answer);
    }

    void testSettingsAndHome()
    {
        // The name is lower-cased, and without a name common.json is used. No file was created, so
        // the path is returned whether or not it exists.
        QCOMPARE(m_utils.getTestSettingsFilePath("MyTest"), platformPath("models/tests_settings/mytest.json"));
        QCOMPARE(m_utils.getTestSettingsFilePath(), platformPath("models/tests_settings/common.json"));

        // HOME belongs to the whole process, so the old value is kept and put back for the tests
        // that follow.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "");
        QCOMPARE(m_utils.getHomeDir(), QString());
        qputenv("HOME", "/home/somebody");
        QCOMPARE(m_utils.getHomeDir(), QStringLiteral("/home/somebody"));
        qputenv("HOME", home);
    }

    // ---- themes and images ----------------------------------------------------------------------

    void imagesFollowTheSharedOrder()
    {
        m_utils.setTheme("dark");
        touch(platformPath("themes/dark/images/save.png"));
        touch(appPath("themes/default/images/save.svg"));
        // Storage outranks theme: the application's default-theme file beats the platform's file
        // for the current theme. Within one directory png is then preferred to svg.
        QCOMPARE(m_utils.getImage("save"), appPath("themes/default/images/save.svg"));
        touch(appPath("themes/default/images/save.png"));
        QCOMPARE(m_utils.getImage("save"), appPath("themes/default/images/save.png"));
        touch(appPath("themes/dark/images/apps/tool.svg"));
        QCOMPARE(m_utils.getIcon("tool"), appPath("themes/dark/images/apps/tool.svg"));

        QCOMPARE(m_utils.getImage("missing"), QString());
        QCOMPARE(m_utils.getIcon("missing"), QString());
        // A missing gif yields the platform's default-theme path, whereas getImage() and getIcon()
        // return an empty string.
        QCOMPARE(m_utils.getGifImage("missing"), platformPath("themes/default/images/missing.gif"));
        touch(platformPath("themes/dark/images/busy.gif"));
        QCOMPARE(m_utils.getGifImage("busy"), platformPath("themes/dark/images/busy.gif"));

        // Starts at 5, a value that is never a valid result, so the comparisons prove it is
        // written: -1 when no file exists and only the fallback path is returned, 0 for platform,
        // 1 for application.
        int storage = 5;
        QCOMPARE(m_utils.getStyleSheetPath("main", storage), platformPath("themes/default/qss/main.qss"));
        QCOMPARE(storage, -1);
        touch(platformPath("themes/dark/qss/main.qss"));
        QCOMPARE(m_utils.getStyleSheetPath("main", storage), platformPath("themes/dark/qss/main.qss"));
        QCOMPARE(storage, 0);
        touch(appPath("themes/default/qss/main.qss"));
        QCOMPARE(m_utils.getStyleSheetPath("main", storage), appPath("themes/default/qss/main.qss"));
        QCOMPARE(storage, 1);
    }

    void styleOptionWinsOverFiles()
    {
        touch(appPath("themes/default/images/logo.png"));
        StyleOptions gui;
        gui.options.insert("logo", "/tmp/option-logo.png");
        // Icons are asked for with the "apps/" prefix, matching their subfolder under images, so
        // the option key must carry it too.
        gui.options.insert("apps/tool", "/tmp/option-tool.png");
        connect(&m_utils, &SystemUtils::getStyleOptionValueInGui, &gui, &StyleOptions::answer);

        bool fromOption = false;
        QCOMPARE(m_utils.getImage("logo", &fromOption), QStringLiteral("/tmp/option-logo.png"));
        QVERIFY(fromOption);
        QCOMPARE(m_utils.getIcon("tool"), QStringLiteral("/tmp/option-tool.png"));
        QCOMPARE(m_utils.getGifImage("logo"), QStringLiteral("/tmp/option-logo.png"));
        gui.options.clear();
        // Cleared by hand because the previous lookup set it to true; the check below could not
        // otherwise tell a fresh result from the old one.
        fromOption = false;
        QCOMPARE(m_utils.getImage("logo", &fromOption), appPath("themes/default/images/logo.png"));
        QVERIFY(!fromOption);
        // One question per lookup, including the last one, which had no option to find and went on
        // to the files.
        QCOMPARE(gui.asked, (QStringList{"logo", "apps/tool", "logo", "logo"}));
        disconnect(&m_utils, &SystemUtils::getStyleOptionValueInGui, &gui, &StyleOptions::answer);
    }

    void themeNamesAndAliases()
    {
        // Without a descriptor: no aliases and the starting theme stays.
        QVERIFY(m_utils.getAllThemeAliases().isEmpty());
        QCOMPARE(m_utils.getThemeByAlias("Светлая"), QString());
        m_utils.setStartingTheme();
        QCOMPARE(m_utils.getStartingTheme(), QStringLiteral("default"));

        touch(appPath("themes/themes.json"),
              QByteArray("{\"startingTheme\":\"light\",\"themes\":{\"light\":\"Светлая\",\"dark\":\"Тёмная\"}}"));
        QDir().mkpath(appPath("themes/light"));
        QDir().mkpath(platformPath("themes/light"));
        QDir().mkpath(platformPath("themes/default"));
        // Themes are taken from directories, not from the descriptor: "dark" is listed in the JSON
        // but has no directory and is absent. "light" exists in both storages and appears once.
        QCOMPARE(m_utils.getAllThemes(), (QStringList{"light", "default"}));
        // The aliases follow the order of their theme names, dark before light, not their order in
        // the file.
        QCOMPARE(m_utils.getAllThemeAliases(), (QStringList{"Тёмная", "Светлая"}));
        QCOMPARE(m_utils.getThemeByAlias("Тёмная"), QStringLiteral("dark"));
        m_utils.setStartingTheme();
        QCOMPARE(m_utils.getStartingTheme(), QStringLiteral("light"));

        m_utils.setTheme("dark");
        QCOMPARE(m_utils.getThemeAlias(), QStringLiteral("Тёмная"));
        // A theme name missing from the descriptor is accepted, but the alias keeps its previous
        // value. An unknown alias, by contrast, changes nothing.
        m_utils.setTheme("unlisted");
        QCOMPARE(m_utils.getTheme(), QStringLiteral("unlisted"));
        QCOMPARE(m_utils.getThemeAlias(), QStringLiteral("Тёмная"));
        m_utils.setThemeByAlias("Нет такой");
        QCOMPARE(m_utils.getTheme(), QStringLiteral("unlisted"));
        m_utils.setThemeByAlias("Светлая");
        QCOMPARE(m_utils.getTheme(), QStringLiteral("light"));
        QCOMPARE(m_utils.getThemeAlias(), QStringLiteral("Светлая"));
        // The second argument makes the first one count as an alias, so the stored default is
        // "dark".
        m_utils.setDefaultTheme("Тёмная", true);
        QCOMPARE(m_utils.getDefaultTheme(), QStringLiteral("dark"));

        // The platform storage's default theme is always "default".
        QCOMPARE(m_utils.getThemeDir(0, true), platformPath("themes/default"));
        QCOMPARE(m_utils.getThemeDir(1, true), appPath("themes/dark"));
        // An empty current theme falls back to the starting theme, which the descriptor set to
        // "light", and not to the default theme "dark".
        m_utils.setTheme(QString());
        QCOMPARE(m_utils.getThemeDir(1), appPath("themes/light"));
    }
};

// Runs on QCoreApplication without a display, which suffices because images and style sheets are
// only resolved to paths. The moc include after it is required since the Q_OBJECT classes are
// defined in this source file.
QTEST_GUILESS_MAIN(TstStorage)
#include "tst_storage.moc"
