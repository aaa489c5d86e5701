// The configuration file and the products text: reading rules, the round
// trip (also read by xmllint), and saves that never leave a broken file.

#include "updatesettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// True only when the whole text was taken: a failed open skips the write, and a short write count
// differs from the size. Empty text passes, since 0 bytes written equals size 0, which the "empty"
// row of unreadableFilesGiveNull needs. The file closes on return, so a loader can open it right
// after.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a
// comparison of two results means something only if the first is known to hold text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Settings shared by the save tests. They index straight into products[0], components[0],
// versions[0] and locations[0], so a change of order or a removed entry here breaks them. The
// values are picked to strain the writer: Cyrillic names, & and < > that need escaping, and a path
// with a space.
UpdateServerSettings sample()
{
    UpdateServerSettings s;
    s.general.serverName = QStringLiteral("upd");
    s.general.port = 4100;
    s.general.networkMode = QStringLiteral("secure");
    s.general.certificateFile = QStringLiteral("/etc/zv/upd.crt");
    s.general.privateKeyFile = QStringLiteral("/etc/zv/upd.key");
    s.general.dataDir = QStringLiteral("/var/lib/zv/data");
    s.updateServers.append({QStringLiteral("up"), QStringLiteral("127.0.0.1"), 4200, QStringLiteral("simple")});
    Product p;
    p.name = QStringLiteral("Склад");
    p.description = QString::fromUtf8("Учёт & <товаров>");
    ProductComponent c;
    c.name = QStringLiteral("dbviewer");
    c.description = QStringLiteral("Viewer");
    c.updates.enabled = true;
    c.updates.serverName = QStringLiteral("up");
    c.updates.time = QTime(3, 0);
    // Differs from the 60 that the loader gives when no interval is read, so an interval lost on
    // the way shows up in roundTrip.
    c.updates.interval = 1440;
    ComponentVersion v;
    v.platform = QStringLiteral("Win");
    v.architecture = QStringLiteral("x64");
    v.current = BuildVersion::fromString(QStringLiteral("1.2.3.4"));
    // The one version in the sample, hence the one "throwdown" that roundTrip counts in the saved
    // text.
    v.throwdown = true;
    v.locations.append({BuildVersion::fromString(QStringLiteral("1.2.3.4")), QStringLiteral("/d/a b/1.exe"), QString()});
    v.locations.append({BuildVersion::fromString(QStringLiteral("1.2.3.5")), QStringLiteral("/d/2.exe"), QString()});
    c.versions.append(v);
    // Leaves its updates and description untouched, to show what is written for default values and
    // that they come back as defaults.
    ProductComponent bare;
    bare.name = QStringLiteral("plain");
    p.components = {c, bare};
    // A product without components must survive a save too: roundTrip and productsText both expect
    // two products back.
    Product empty;
    empty.name = QStringLiteral("empty");
    s.products.products = {p, empty};
    return s;
}
} // namespace

// QtTest pairs each slot ending in _data with the slot of the same name: the first fills a table,
// the second runs once per row. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// whatever must be undone has to be undone before the check or by a destructor.
class UpdateSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void versionOrder_data();
    void versionOrder();
    void readingRules_data();
    void readingRules();
    void unreadableFilesGiveNull_data();
    void unreadableFilesGiveNull();
    void roundTrip();
    void productsText();
    void failedSaveKeepsTheEarlierFile();
    void valueNoXmlHoldsKeepsTheEarlierFile_data();
    void valueNoXmlHoldsKeepsTheEarlierFile();
    void saveInAFolderThatTakesNoNewFile();

private:
    // Lives as long as the test object and is shared by nearly all file tests, which therefore
    // each use file names of their own. It is deleted with its contents at the end.
    QTemporaryDir tmp;
};

// A version has four numeric parts. Missing, empty and non-numeric parts become 0, and parts after
// the fourth are dropped. An empty part still holds its place: in "1..3" the 3 stays third, giving
// 1.0.3.0.
void UpdateSettingsTest::versionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << QString() << "0.0.0.0";
    QTest::newRow("one part") << "5" << "5.0.0.0";
    QTest::newRow("empty segment") << "1..3" << "1.0.3.0";
    QTest::newRow("five parts") << "1.2.3.4.5" << "1.2.3.4";
    QTest::newRow("two parts") << "2.1" << "2.1.0.0";
    QTest::newRow("letters") << "1.x.3.y" << "1.0.3.0";
}

void UpdateSettingsTest::versionText()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(BuildVersion::fromString(text).toString(), written);
}

void UpdateSettingsTest::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "1.2.3.4" << "1.2.3.4" << 0;
    QTest::newRow("numeric not textual") << "1.10.0.0" << "1.9.0.0" << 1;
    QTest::newRow("missing parts are 0") << "1.2" << "1.2.0.1" << -1;
    QTest::newRow("major first") << "2.0.0.0" << "1.99.99.99" << 1;
}

void UpdateSettingsTest::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // Compared with the exact value, so compare must return -1, 0 or 1 and not just any number of
    // the right sign.
    QCOMPARE(BuildVersion::compare(BuildVersion::fromString(a), BuildVersion::fromString(b)), order);
}

// Each row: a configuration document and a few fields read from it as
// "field=value" lines.
void UpdateSettingsTest::readingRules_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    // The name of the root element is not checked, and an absent port gives 24024.
    QTest::newRow("other root, no port") << QByteArray("<cfg><general><servername>s</servername></general></cfg>")
                                         << QStringList{"name=s", "port=24024"};
    // A port that is present but unreadable becomes 0; the default 24024 is for an absent one
    // only.
    QTest::newRow("port not a number") << QByteArray("<configuration><general><port>x1</port></general></configuration>")
                                       << QStringList{"port=0"};
    // The second block starts from defaults instead of adding to the first: port 5 is gone and
    // 24024 is back.
    QTest::newRow("second general replaces the first")
        << QByteArray("<configuration><general><servername>a</servername><port>5</port></general>"
                      "<general><servername>b</servername></general></configuration>")
        << QStringList{"name=b", "port=24024"};
    QTest::newRow("component without updates")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'/></components>"
                      "</product></products></configuration>")
        << QStringList{"enabled=0", "interval=60", "time=null", "server="};
    // The mere presence of an updates element turns updates on when the attribute is left out; the
    // row above, without the element, stays off.
    QTest::newRow("updates without enabled attribute")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'><updates>"
                      "<servername>u</servername><time>03:15</time></updates></component></components></product>"
                      "</products></configuration>")
        << QStringList{"enabled=1", "interval=60", "time=03:15", "server=u"};
    // The interval wins over the attribute: enabled='true' is overruled by 0.
    QTest::newRow("interval 0 switches off")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'>"
                      "<updates enabled='true'><servername>u</servername><interval>0</interval></updates>"
                      "</component></components></product></products></configuration>")
        << QStringList{"enabled=0", "interval=0"};
    // Elements take effect in document order. The -5 switches updates off; the 30 then sets the
    // interval but does not switch them on again.
    QTest::newRow("negative then positive interval")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'>"
                      "<updates><servername>u</servername><interval>-5</interval><interval>30</interval>"
                      "</updates></component></components></product></products></configuration>")
        << QStringList{"enabled=0", "interval=30"};
    // Text that does not parse as a time leaves a null time and does not make the load fail.
    QTest::newRow("time not hh:mm")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'><updates>"
                      "<servername>u</servername><time>3 o'clock</time></updates></component></components>"
                      "</product></products></configuration>")
        << QStringList{"time=null"};
    // The flag's value is case-sensitive, so TRUE reads as false. Both the current version and the
    // location's version are filled up from 2.1 to 2.1.0.0.
    QTest::newRow("throwdown TRUE and short current")
        << QByteArray("<configuration><products><product name='p'><components><component name='c'>"
                      "<version platform='Win' architecture='x64' current='2.1' throwdown='TRUE'>"
                      "<location version='2.1'>/x</location></version></component></components></product>"
                      "</products></configuration>")
        << QStringList{"throwdown=0", "current=2.1.0.0", "location=2.1.0.0:/x"};
}

void UpdateSettingsTest::readingRules()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    const QString path = tmp.filePath(QStringLiteral("rules.xml"));
    QVERIFY(writeText(path, xml));
    UpdateServerSettingsLoader loader(path);
    // The caller owns the settings that loadSettings returns, hence the scoped pointer.
    QScopedPointer<UpdateServerSettings> s(loader.loadSettings());
    QVERIFY(s);
    QStringList got;
    // Only the fields a row names are looked up, in the row's order, so a row may list just what
    // it is about. A new field name needs a branch below; without one its value stays empty and
    // the comparison fails.
    for (const QString &e : expected) {
        // Takes the text before the first '=': "port=24024" gives "port".
        const QString field = e.section(QLatin1Char('='), 0, 0);
        // value(0) yields a default-constructed entry for an empty list where at(0) would assert,
        // so rows with no products or versions can pass through here as well.
        const ProductComponent c = s->products.products.value(0).components.value(0);
        const ComponentVersion v = c.versions.value(0);
        QString value;
        if (field == QLatin1String("name"))
            value = s->general.serverName;
        else if (field == QLatin1String("port"))
            value = QString::number(s->general.port);
        else if (field == QLatin1String("enabled"))
            value = QString::number(c.updates.enabled);
        else if (field == QLatin1String("interval"))
            value = QString::number(c.updates.interval);
        else if (field == QLatin1String("time"))
            value = c.updates.time.isNull() ? QStringLiteral("null") : c.updates.time.toString(QStringLiteral("hh:mm"));
        else if (field == QLatin1String("server"))
            value = c.updates.serverName;
        else if (field == QLatin1String("throwdown"))
            value = QString::number(v.throwdown);
        else if (field == QLatin1String("current"))
            value = v.current.toString();
        else if (field == QLatin1String("location"))
            value = v.locations.value(0).version.toString() + QLatin1Char(':') + v.locations.value(0).path;
        got.append(field + QLatin1Char('=') + value);
    }
    QCOMPARE(got, expected);
}

void UpdateSettingsTest::unreadableFilesGiveNull_data()
{
    QTest::addColumn<QByteArray>("content");
    // Tells a missing file from an empty one, as both rows carry the same empty content.
    QTest::addColumn<bool>("create");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not xml") << QByteArray("products: none") << true;
    // Cut inside a closing tag: the name was already read in full, yet no partly filled settings
    // may come back.
    QTest::newRow("truncated") << QByteArray("<configuration><general><servername>s</server") << true;
    // A configuration from elsewhere: 40,000 nested elements (the DOM code
    // recurses) or an entity declared to expand it.
    QTest::newRow("40,000 levels") << QByteArray("<configuration>" + QByteArray("<general>").repeated(40000)
                                                 + QByteArray("</general>").repeated(40000) + "</configuration>")
                                   << true;
    QTest::newRow("entity") << QByteArray("<!DOCTYPE configuration [<!ENTITY e \"s\">]><configuration><general>"
                                          "<servername>&e;</servername></general></configuration>")
                            << true;
}

void UpdateSettingsTest::unreadableFilesGiveNull()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    // The row's name is part of the file name, so the "missing" row cannot find a file that
    // another row wrote.
    const QString path = tmp.filePath(QStringLiteral("bad-%1.xml").arg(QTest::currentDataTag()));
    if (create)
        QVERIFY(writeText(path, content));
    UpdateServerSettingsLoader loader(path);
    QVERIFY(!loader.loadSettings());
}

// Checks the saved text itself first, then the values read back from it, then that a second save
// repeats it byte for byte.
void UpdateSettingsTest::roundTrip()
{
    const UpdateServerSettings s = sample();
    const QString path = tmp.filePath(QStringLiteral("config.xml"));
    UpdateServerSettingsSaver saver;
    QVERIFY(saver.saveSettings(path, &s));

    const QByteArray text = readAll(path);
    QVERIFY(text.startsWith("<configuration>"));
    // One space per level; a false throwdown and an empty updates server
    // leave their attribute and element out.
    QVERIFY(text.contains("\n <general>\n  <servername>upd</servername>"));
    // The five spaces are the depth of description: products, product, components and component
    // lie between it and the root. An empty description is still written, as an empty element.
    QVERIFY(text.contains("<component name=\"plain\">\n     <description/>"));
    QVERIFY(text.contains("<time>03:00</time>"));
    QCOMPARE(text.count("throwdown"), 1);

    // Skipped where xmllint is not installed. With --noout it prints no document, and its exit
    // code is 0 only if the file parses.
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        QVERIFY(lint.waitForFinished(30000));
        QCOMPARE(lint.exitCode(), 0);
    }

    UpdateServerSettingsLoader loader(path);
    QScopedPointer<UpdateServerSettings> back(loader.loadSettings());
    QVERIFY(back);
    QCOMPARE(back->general.serverName, s.general.serverName);
    QCOMPARE(back->general.port, 4100);
    QCOMPARE(back->general.dataDir, s.general.dataDir);
    QCOMPARE(back->updateServers.size(), 1);
    QCOMPARE(back->updateServers.at(0).port, 4200);
    QCOMPARE(back->products.products.size(), 2);
    const Product &p = back->products.products.at(0);
    QCOMPARE(p.name, s.products.products.at(0).name);
    QCOMPARE(p.description, s.products.products.at(0).description);
    QCOMPARE(p.components.size(), 2);
    const ProductComponent &c = p.components.at(0);
    QVERIFY(c.updates.enabled);
    QCOMPARE(c.updates.interval, 1440);
    QCOMPARE(c.updates.time, QTime(3, 0));
    const ComponentVersion &v = c.versions.at(0);
    QVERIFY(v.throwdown);
    QCOMPARE(v.current.toString(), QStringLiteral("1.2.3.4"));
    QCOMPARE(v.locations.size(), 2);
    QCOMPARE(v.locations.at(0).path, QStringLiteral("/d/a b/1.exe"));
    QCOMPARE(v.locations.at(1).version.toString(), QStringLiteral("1.2.3.5"));
    // Nothing was set for this component, so these are the loader's defaults, the same as in the
    // "component without updates" row.
    QCOMPARE(p.components.at(1).updates.interval, 60);
    QVERIFY(!p.components.at(1).updates.enabled);

    // Saving the read settings gives the same bytes.
    const QString again = tmp.filePath(QStringLiteral("again.xml"));
    // Covers written fields that have no comparison above, such as the network mode: one that the
    // loader dropped or altered would change the text.
    QVERIFY(saver.saveSettings(again, back.data()));
    QCOMPARE(readAll(again), text);
}

void UpdateSettingsTest::productsText()
{
    const UpdateServerSettings s = sample();
    UpdateServerSettingsSaver saver;
    // Made without a path, since only productsFromString is used, which works on the string alone.
    UpdateServerSettingsLoader loader;
    const QString text = saver.productsToString(s.products);
    QVERIFY(text.startsWith(QLatin1String("<products>")));
    const UpdateServerProducts back = loader.productsFromString(text);
    QCOMPARE(back.products.size(), 2);
    QCOMPARE(back.products.at(0).components.at(0).versions.at(0).locations.size(), 2);
    QCOMPARE(saver.productsToString(back), text);
    QCOMPARE(saver.productsToString(UpdateServerProducts()), QStringLiteral("<products/>\n"));

    // A whole configuration document, or text that is no XML, gives nothing.
    const QString path = tmp.filePath(QStringLiteral("whole.xml"));
    QVERIFY(saver.saveSettings(path, &s));
    // Unlike the configuration file, whose root may have any name, the products text is refused
    // when its root is not the expected one.
    QVERIFY(loader.productsFromString(QString::fromUtf8(readAll(path))).products.isEmpty());
    QVERIFY(loader.productsFromString(QStringLiteral("<products><product")).products.isEmpty());
}

void UpdateSettingsTest::failedSaveKeepsTheEarlierFile()
{
    UpdateServerSettingsSaver saver;
    const UpdateServerSettings s = sample();
    const QString path = tmp.filePath(QStringLiteral("kept.xml"));
    QVERIFY(saver.saveSettings(path, &s));
    const QByteArray before = readAll(path);

    // Null settings touch nothing.
    QVERIFY(saver.saveSettings(path, nullptr));
    QCOMPARE(readAll(path), before);

    // A write that fails part-way (the file-size limit stands in for a full
    // disk): the save reports false and the earlier file stays complete.
    UpdateServerSettings bigger = s;
    // Makes the document far larger than the 1024 bytes allowed below. The settings in s keep
    // their short description, because the copy detaches when it is changed.
    bigger.products.products[0].description = QString(4096, QLatin1Char('x'));
    // Must come before the limit is lowered: by default this signal ends the process when a write
    // passes the limit. Ignored, it lets the write fail with an error that the saver can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, since a process without privileges
    // could not raise it again.
    small.rlim_cur = 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored. A failing QVERIFY here would
    // return at once and leave the small limit in force for the tests that follow.
    const bool saved = saver.saveSettings(path, &bigger);
    ::setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(!saved);
    QCOMPARE(readAll(path), before);
    // The wildcard also matches a temporary file with a suffix after kept.xml, so a failed save
    // may leave none behind.
    QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("kept.xml*")}, QDir::Files), QStringList{"kept.xml"});
}

void UpdateSettingsTest::valueNoXmlHoldsKeepsTheEarlierFile_data()
{
    // Picks the changed value: 0 the first product's description, 1 the server name, 2 the first
    // location's path, 3 the first component's name.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("saved");
    // Below U+0020 XML 1.0 allows only tab, line feed and carriage return.
    QTest::newRow("description with U+000B") << 0 << (QStringLiteral("a") + QChar(0x0B) + QStringLiteral("b")) << false;
    QTest::newRow("server name with U+0001") << 1 << (QStringLiteral("x") + QChar(0x01)) << false;
    QTest::newRow("build path with U+FFFE") << 2 << (QStringLiteral("/d/") + QChar(0xFFFE)) << false;
    QTest::newRow("component name with a lone surrogate") << 3 << (QStringLiteral("c") + QChar(0xD800)) << false;
    // A character beyond the Basic Multilingual Plane is one XML holds.
    QTest::newRow("description with an emoji") << 0 << QString::fromUtf8("Склад \xF0\x9F\x93\xA6") << true;
}

// A value that no XML document can hold (a control character pasted into a
// description, U+FFFE, half of a surrogate pair) made a file that the
// loader refuses, after a save told as done: the server did not start again
// until the file was mended by hand. Such a save now reports false and the
// earlier file stays.
void UpdateSettingsTest::valueNoXmlHoldsKeepsTheEarlierFile()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, saved);
    UpdateServerSettingsSaver saver;
    const UpdateServerSettings s = sample();
    const QString path = tmp.filePath(QStringLiteral("xmlchars.xml"));
    QVERIFY(saver.saveSettings(path, &s));
    const QByteArray before = readAll(path);
    UpdateServerSettings changed = s;
    if (field == 0)
        changed.products.products[0].description = value;
    else if (field == 1)
        changed.general.serverName = value;
    else if (field == 2)
        changed.products.products[0].components[0].versions[0].locations[0].path = value;
    else
        changed.products.products[0].components[0].name = value;
    QCOMPARE(saver.saveSettings(path, &changed), saved);
    // Loaded in both cases: after a refused save the file on disk must still be one that the
    // server can start from.
    std::unique_ptr<UpdateServerSettings> back(UpdateServerSettingsLoader(path).loadSettings());
    QVERIFY(back);
    if (saved) {
        // Compares the description only, so a row with saved true has to use field 0.
        QCOMPARE(back->products.products.at(0).description, value);
    } else {
        QCOMPARE(readAll(path), before);
        QCOMPARE(back->products.products.size(), s.products.products.size());
    }
}

// A configuration file the server may write in a folder where it may make
// no file (an administrator's folder): the save writes the file itself.
// The folder is marked immutable, which stops new entries but not writes
// to the files already there.
void UpdateSettingsTest::saveInAFolderThatTakesNoNewFile()
{
    // A folder of its own, because the immutable flag on the shared one would stop the other tests
    // from making files.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.xml"));
    UpdateServerSettingsSaver saver;
    UpdateServerSettings s = sample();
    // The file has to exist before the folder is marked, as no entry can be added afterwards.
    QVERIFY(saver.saveSettings(path, &s));
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), folder.path()});
    // A chattr that is not installed also ends here: waitForFinished returns false for a process
    // that did not start.
    if (!chattr.waitForFinished(10000) || chattr.exitStatus() != QProcess::NormalExit || chattr.exitCode() != 0)
        QSKIP("the folder cannot be made immutable here (chattr +i needs root on a file system that has it)");
    // Takes the flag off on every way out, a failed check included. Being declared after the
    // QTemporaryDir it is destroyed first, and that order matters: the folder cannot be emptied or
    // removed while it is immutable.
    struct Release
    {
        QString folder;
        ~Release() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder}); }
    } release{folder.path()};
    // Proves that the flag works on this file system; otherwise the save below could pass by
    // making a new file.
    QVERIFY(!QFile(folder.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly));

    s.products.products[0].description = QStringLiteral("после загрузки сборки");
    QVERIFY(saver.saveSettings(path, &s));
    UpdateServerSettingsLoader loader(path);
    QScopedPointer<UpdateServerSettings> back(loader.loadSettings());
    QVERIFY(back);
    // Reading the new text back shows that the true result above meant a real write and that the
    // file is still complete.
    QCOMPARE(back->products.products.value(0).description, QStringLiteral("после загрузки сборки"));
}

QTEST_GUILESS_MAIN(UpdateSettingsTest)
#include "tst_updatesettings.moc"
