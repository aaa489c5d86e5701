/*
 * Builds module filters in memory, pushes them through ModuleFilterSerializer as JSON and compares
 * what comes back. One case checks a whole tree, two data-driven cases check how odd documents and
 * ids are read, and the last two cover the purpose registry and the filter file. The registry is
 * reached through static calls and keeps its entries from one case to the next, so counts are
 * taken as differences. The file case relies on initTestCase() having moved the data directory
 * into a temporary one.
 */
#include "modulediagramwidgethelper.h"
#include "modulefilter.h"
#include "systemutils.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Nodes start enabled here, while a node read from JSON without the key is disabled. modulesList
// and childs keep their defaults and are filled by the caller.
QSharedPointer<ModuleComponentFilter> node(const QString &object, const QString &parentObject, quint64 id,
                                           bool enabled = true)
{
    auto n = QSharedPointer<ModuleComponentFilter>::create();
    n->object = object;
    n->parentObject = parentObject;
    n->objectId = id;
    n->enabled = enabled;
    return n;
}

// Compares two filter trees member by member.
bool sameTree(const QSharedPointer<ModuleComponentFilter> &a, const QSharedPointer<ModuleComponentFilter> &b)
{
    // Two null trees are equal, a null and a real one are not; past this point both pointers can
    // be dereferenced.
    if (!a || !b)
        return !a && !b;
    // Comparing the child counts here keeps b->childs.at(i) in range in the loop below.
    if (a->modulesList != b->modulesList || a->enabled != b->enabled || a->objectId != b->objectId
        || a->object != b->object || a->parentObject != b->parentObject || a->childs.size() != b->childs.size())
        return false;
    // Children are compared by position, so the same nodes in another order count as a different
    // tree.
    for (int i = 0; i < a->childs.size(); ++i)
        if (!sameTree(a->childs.at(i), b->childs.at(i)))
            return false;
    return true;
}

} // namespace

// Module filters: JSON round trip (placeholder id included), the reading
// rules for missing and mistyped keys, the purpose registry, the filter file.
class TestModuleFilter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() first, then the cases in the order declared here; a slot ending
    // in _data supplies the rows for the case of the same name.
    void initTestCase();
    void roundTripKeepsTheTree();
    void readingRules_data();
    void readingRules();
    void idsReadAsUnsigned_data();
    void idsReadAsUnsigned();
    void purposeRegistry();
    void filterFile();

private:
    // The directory is deleted with this object, so it outlasts all the cases.
    QTemporaryDir home;
};

void TestModuleFilter::initTestCase()
{
    QVERIFY(home.isValid());
    // On Linux QStandardPaths takes the data location from this variable, so it has to be set
    // before the path below is asked for. Test mode stays off because it would replace the
    // location with its own.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    // The next call goes through the systemUtils pointer, so the object has to be created first.
    new SystemUtils();
    systemUtils->setUserAppLocalDataDirPath(QStringLiteral("zvtest"), QStringLiteral("diagram"));
}

void TestModuleFilter::roundTripKeepsTheTree()
{
    auto filter = QSharedPointer<ModuleFilter>::create();
    // The second id is 2^53 + 1, which a double rounds to 2^53.
    filter->modules = {7, 9007199254740993ULL};
    auto root = node("root", "", 0);
    auto folder = node("dict_tables", "root", 0);
    // The two children share object and parentObject and differ only in id and enabled, so a
    // reader that merged nodes by name would fail sameTree().
    folder->childs << node("dict_table", "dict_tables", 0, false) << node("dict_table", "dict_tables", 42);
    auto registers = node("registers", "root", 0);
    registers->modulesList = {7};
    auto empty = node("procedures", "root", 0);
    // The names are empty, yet the node has to survive although the reader drops empty child
    // objects. It is the only child of the third branch, hence childs.at(2) in the check below.
    empty->childs << node("", "", ModuleComponentFilter::PlaceholderId, false);
    auto modules = node("modules", "root", 0);
    modules->childs << node("module", "modules", 7);
    root->childs << folder << registers << empty << modules;
    filter->componentFilter = root;
    ModuleDiagramWidgetHelper::insertPurposes(QStringLiteral("root"), QStringLiteral("dict_tables"));

    const QByteArray json = ModuleFilterSerializer::toJson(filter);
    QVERIFY(json.endsWith("}\n"));
    QVERIFY(json.contains("    \"componentFilter\""));
    const QSharedPointer<ModuleFilter> back = ModuleFilterSerializer::fromJson(json);
    QVERIFY(back);
    // Ids above 2^53 are not exact in a JSON number; 7 is.
    QVERIFY(back->modules.contains(7));
    QVERIFY(sameTree(back->componentFilter, root));
    // The placeholder survives a save and load, and a second round is stable.
    QCOMPARE(back->componentFilter->childs.at(2)->childs.first()->objectId, ModuleComponentFilter::PlaceholderId);
    // The comparison starts from the filter already read once, so the rounding of the large id in
    // the first pass does not matter.
    QCOMPARE(ModuleFilterSerializer::toJson(back), ModuleFilterSerializer::toJson(ModuleFilterSerializer::fromJson(ModuleFilterSerializer::toJson(back))));
}

void TestModuleFilter::readingRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("isNull");
    // The last three columns are fillers when isNull is true, and the last two when hasTree is
    // false, because readingRules() does not look at them then.
    QTest::addColumn<bool>("hasTree");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("children");
    QTest::newRow("not json") << QByteArray("{oops") << true << false << false << 0;
    QTest::newRow("array") << QByteArray("[1]") << true << false << false << 0;
    QTest::newRow("empty text") << QByteArray("") << true << false << false << 0;
    QTest::newRow("empty object") << QByteArray("{}") << false << false << false << 0;
    QTest::newRow("empty tree") << QByteArray(R"({"componentFilter": {}})") << false << false << false << 0;
    QTest::newRow("enabled missing") << QByteArray(R"({"componentFilter": {"object": "root"}})") << false << true << false << 0;
    QTest::newRow("enabled mistyped") << QByteArray(R"({"componentFilter": {"object": "root", "enabled": "yes"}})") << false << true << false << 0;
    // Of the three entries the empty object and the number 5 are dropped, which leaves one child.
    QTest::newRow("empty children skipped")
        << QByteArray(R"({"componentFilter": {"enabled": true, "childs": [{}, {"object": "x"}, 5]}})") << false << true << true << 1;
}

void TestModuleFilter::readingRules()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, isNull);
    QFETCH(bool, hasTree);
    QFETCH(bool, enabled);
    QFETCH(int, children);
    const QSharedPointer<ModuleFilter> filter = ModuleFilterSerializer::fromJson(json);
    QCOMPARE(filter.isNull(), isNull);
    // There is no filter to dereference in these rows.
    if (isNull)
        return;
    QCOMPARE(!filter->componentFilter.isNull(), hasTree);
    if (hasTree) {
        QCOMPARE(filter->componentFilter->enabled, enabled);
        QCOMPARE(filter->componentFilter->childs.size(), children);
    }
    // A filter with modules and no tree writes the modules only.
    auto modulesOnly = QSharedPointer<ModuleFilter>::create();
    modulesOnly->modules = {3};
    // With a purpose registered, the missing "purposes" key below shows that the registry is left
    // out when there is no tree, not that it was empty.
    ModuleDiagramWidgetHelper::insertPurposes(QStringLiteral("a.b"));
    QCOMPARE(QJsonDocument::fromJson(ModuleFilterSerializer::toJson(modulesOnly)).object().keys(),
             QStringList{QStringLiteral("modules")});
    QCOMPARE(ModuleFilterSerializer::toJson(QSharedPointer<ModuleFilter>::create()), QByteArray("{\n}\n"));
}

// An id is read as its number converted to an unsigned 64-bit integer:
// -1 is 2^64 - 1, the placeholder id, not 0 (the id of the unchecked "all"
// entry); only numbers past what the conversion can hold are guarded.
void TestModuleFilter::idsReadAsUnsigned_data()
{
    // The number stays text so that it enters the JSON exactly as written, without passing through
    // a C++ type.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<quint64>("id");
    QTest::newRow("-1") << QByteArray("-1") << ModuleComponentFilter::PlaceholderId;
    QTest::newRow("-2") << QByteArray("-2") << quint64(18446744073709551614ULL);
    QTest::newRow("3") << QByteArray("3") << quint64(3);
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << quint64(9223372036854775808ULL);
    // As a double this becomes 2^64, one past the largest quint64, so it has to be held at the top
    // value.
    QTest::newRow("2^64 - 1 as a JSON number") << QByteArray("18446744073709551615") << ModuleComponentFilter::PlaceholderId;
    QTest::newRow("far past the top") << QByteArray("1e30") << ModuleComponentFilter::PlaceholderId;
    // Small negatives wrap around, as -2 does to 2^64 - 2, but a number this far below ends at 0.
    QTest::newRow("far below") << QByteArray("-1e30") << quint64(0);
}

void TestModuleFilter::idsReadAsUnsigned()
{
    QFETCH(QByteArray, number);
    QFETCH(quint64, id);
    // The same number goes into objectId, the node's modulesList and the filter's modules, so the
    // three places must follow one rule. In the row "3" the modules hold 3 twice; both sets then
    // shrink to {3} and still match.
    const QSharedPointer<ModuleFilter> filter = ModuleFilterSerializer::fromJson(
        "{\"componentFilter\":{\"enabled\":true,\"object\":\"dict_table\",\"objectId\":" + number +
        ",\"modulesList\":[" + number + ",5]},\"modules\":[" + number + ",3]}");
    QVERIFY(filter && filter->componentFilter);
    QCOMPARE(filter->componentFilter->objectId, id);
    QCOMPARE(filter->modules, (QSet<quint64>{id, 3}));
    QCOMPARE(filter->componentFilter->modulesList, (QSet<quint64>{id, 5}));
}

void TestModuleFilter::purposeRegistry()
{
    // Registering the same pair twice must leave the parent lookup unchanged.
    ModuleDiagramWidgetHelper::insertPurposes(QStringLiteral("dict_tables"), QStringLiteral("dict_table"));
    ModuleDiagramWidgetHelper::insertPurposes(QStringLiteral("dict_tables"), QStringLiteral("dict_table"));
    QCOMPARE(ModuleDiagramWidgetHelper::getParentPurpose(QStringLiteral("dict_table")), QStringLiteral("dict_tables"));
    QCOMPARE(ModuleDiagramWidgetHelper::getParentPurpose(QStringLiteral("never")), QString());
    // Two new entries are expected: "modules.module", and an empty string for the 5, which is not
    // text.
    const int before = ModuleDiagramWidgetHelper::getPurposes().size();
    ModuleFilterSerializer::fromJson(R"({"purposes": ["modules.module", 5]})");
    QVERIFY(ModuleDiagramWidgetHelper::getPurposes().contains(QStringLiteral("modules.module")));
    QVERIFY(ModuleDiagramWidgetHelper::getPurposes().contains(QString()));
    QCOMPARE(ModuleDiagramWidgetHelper::getPurposes().size(), before + 2);
    // A later document adds its purposes to the registry and does not replace those already there.
    ModuleFilterSerializer::fromJson(R"({"purposes": ["x.y"]})");
    QVERIFY(ModuleDiagramWidgetHelper::getPurposes().contains(QStringLiteral("modules.module")));
}

void TestModuleFilter::filterFile()
{
    // This goes before any write: if the path were outside the temporary directory, the case would
    // stop here and leave the user's own filter file alone.
    QVERIFY(ModuleFilterSerializer::filterFilePath().startsWith(home.path()));
    QVERIFY(ModuleFilterSerializer::filterFilePath().endsWith(QStringLiteral("/zvdbeditorfilter.conf")));
    // No other case saves a filter, so the file does not exist yet and loading gives empty text,
    // which reads as a null filter.
    QCOMPARE(ModuleFilterSerializer::loadFilterStr(), QString());
    QVERIFY(!ModuleFilterSerializer::fromJson(ModuleFilterSerializer::loadFilterStr().toUtf8()));
    ModuleFilterSerializer::saveFilterStr(QStringLiteral("{\"modules\": [5]}"));
    QVERIFY(ModuleFilterSerializer::fromJson(ModuleFilterSerializer::loadFilterStr().toUtf8())->modules.contains(5));
    // The new text has 2 characters against 16 before, so leftovers of the old content would show
    // up in the comparison.
    ModuleFilterSerializer::saveFilterStr(QStringLiteral("{}"));
    QCOMPARE(ModuleFilterSerializer::loadFilterStr(), QStringLiteral("{}"));
}

// The class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TestModuleFilter)
#include "tst_modulefilter.moc"
