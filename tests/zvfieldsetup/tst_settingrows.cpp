// The trees of the sort dialog and of the displayed-fields dialog: which
// fields and groups get a row, the displayed positions (groups counted),
// the visibility column, the frozen columns, the ticks from the stored
// setting or from the default view setting, and the row flags.
#include "displayedrows.h"
#include "sortrows.h"

#include <QtTest>

namespace {

// Builds a FieldInfo from the parts the row builders are tested on. The caption is the alias plus
// " caption", so a check can tell whether a row took its text from comment or from the alias.
FieldInfo field(const QString &alias, int viewOrder, const QString &group = QString(),
                const QVariantMap &properties = QVariantMap())
{
    FieldInfo info;
    info.fieldMetaAlias = alias;
    info.comment = alias + QStringLiteral(" caption");
    info.fieldType.editType = QStringLiteral("string");
    info.viewOrder = viewOrder;
    info.fieldGroupMetaAlias = group;
    info.properties = properties;
    return info;
}

// A group is an ordinary FieldInfo whose properties hold isGroup = true; the parent group goes
// into fieldGroupMetaAlias, just as the group of a plain field does.
FieldInfo group(const QString &alias, int viewOrder, const QString &parent = QString())
{
    FieldInfo info = field(alias, viewOrder, parent);
    info.properties.insert(QStringLiteral("isGroup"), true);
    return info;
}

// Finds the first row with this name. A missing row gives an empty map, from which later lookups
// read false, 0 or an empty string, so compare names() first: a negated check alone would also
// pass for a row that is not there.
QVariantMap rowNamed(const QVariantList &rows, const QString &name)
{
    for (const QVariant &row : rows) {
        if (row.toMap().value(QStringLiteral("name")).toString() == name)
            return row.toMap();
    }
    return QVariantMap();
}

QStringList names(const QVariantList &rows)
{
    QStringList result;
    for (const QVariant &row : rows)
        result << row.toMap().value(QStringLiteral("name")).toString();
    return result;
}

// Reads one key of one cell of the row's "columns" list. An index past the end gives an invalid
// QVariant instead of an assertion, and toInt() turns that into 0, which is also a valid displayed
// position.
QVariant column(const QVariantMap &row, int index, const char *key = "name")
{
    return row.value(QStringLiteral("columns")).toList().value(index).toMap().value(QLatin1String(key));
}

} // namespace

// QTest runs each private slot as a separate test function. Every slot builds its own fields and
// groups, so the slots share no state and can be run singly or in another order.
class SettingRowsTest : public QObject
{
    Q_OBJECT

private slots:
    // Follows one small table through fieldsWithDisplayedOrder and treeRows: positions are
    // zero-based, are numbered over fields and groups together, and are -1 for what the table does
    // not show.
    void sortPositionsCountGroups()
    {
        const QList<FieldInfo> fields{field(QStringLiteral("A"), 1), field(QStringLiteral("B"), 3, QStringLiteral("G")),
                                      field(QStringLiteral("C"), 4)};
        // The view orders of fields and groups interleave: A 1, G 2, B 3, C 4, Empty 5. The
        // expected row order can therefore come only from merging both lists, not from appending
        // one to the other.
        const QList<FieldInfo> groups{group(QStringLiteral("G"), 2), group(QStringLiteral("Empty"), 5)};
        // The table shows A, the group G and B (in view order).
        const QList<FieldInfo> displayed{field(QStringLiteral("B"), 3, QStringLiteral("G")),
                                         field(QStringLiteral("A"), 1), group(QStringLiteral("G"), 2)};
        // The displayed list is passed as B, A, G on purpose. Sorted by view order (1, 2, 3) it
        // becomes A, G, B, which gives the positions 0, 1 and 2 expected below.
        const QVariantList rows =
            zvsortrows::treeRows(zvsortrows::fieldsWithDisplayedOrder(fields, groups, displayed));
        QCOMPARE(names(rows), (QStringList{"A", "G", "B", "C", "Empty"}));
        // G has position 1 and still reads "hidden", so the visibility column cannot be derived
        // from the position alone: a group takes up a number but is not itself a visible column.
        const struct
        {
            const char *name;
            int order;
            const char *shown;
        } expected[] = {{"A", 0, "visible"}, {"G", 1, "hidden"}, {"B", 2, "visible"}, {"C", -1, "hidden"},
                        {"Empty", -1, "hidden"}};
        for (const auto &e : expected) {
            const QVariantMap row = rowNamed(rows, QLatin1String(e.name));
            QCOMPARE(column(row, 1).toInt(), e.order);
            // The position is stored in the cell twice, as its value and as its caption, and both
            // must agree.
            QCOMPARE(column(row, 1, "caption").toInt(), e.order);
            QCOMPARE(column(row, 2).toString(), QLatin1String(e.shown));
            QCOMPARE(row.value(QStringLiteral("columns")).toList().size(), 4);
        }
        // A group with no field at any depth still has its row.
        const QVariantMap empty = rowNamed(rows, QStringLiteral("Empty"));
        QCOMPARE(empty.value(QStringLiteral("icon")).toString(), QStringLiteral("fields/group"));
        QVERIFY(empty.value(QStringLiteral("isGroup")).toBool());
        // Top level against inside a group.
        QVERIFY(rowNamed(rows, QStringLiteral("A")).value(QStringLiteral("autoGroup")).toBool());
        QCOMPARE(rowNamed(rows, QStringLiteral("A")).value(QStringLiteral("group")).toString(), QString());
        QVERIFY(!rowNamed(rows, QStringLiteral("B")).value(QStringLiteral("autoGroup")).toBool());
        QCOMPARE(rowNamed(rows, QStringLiteral("B")).value(QStringLiteral("group")).toString(), QStringLiteral("G"));
        QCOMPARE(column(rowNamed(rows, QStringLiteral("A")), 0, "caption").toString(), QStringLiteral("A caption"));
        // Column 3 gives 4, the view order C was built with, although C is not displayed and has
        // -1 in column 1.
        QCOMPARE(column(rowNamed(rows, QStringLiteral("C")), 3).toInt(), 4);
    }

    // Of the seven fields given, two remain. The others drop out through hiddenInDialogs in ps, a
    // true nsf, the prefixes УХ_Н_ and УХ_З_, and the hidden field kind.
    void sortRowsLeaveOutUnsortableFields()
    {
        // The value "x hiddenInDialogs" shows that ps is searched for the word, not compared as a
        // whole. The lower-case ух_н_Поле must stay, because the prefix test is case-sensitive.
        const QList<FieldInfo> fields{
            field(QStringLiteral("Hidden"), 1, QString(), {{QStringLiteral("ps"), QStringLiteral("x hiddenInDialogs")}}),
            field(QStringLiteral("NoSort"), 2, QString(), {{QStringLiteral("nsf"), true}}),
            field(QString::fromUtf8("УХ_Н_Поле"), 3), field(QString::fromUtf8("УХ_З_Поле"), 4),
            field(QString::fromUtf8("ух_н_Поле"), 5),
            field(QStringLiteral("Column"), 6, QString(), {{QStringLiteral("ps"), QStringLiteral("columnHidden")}})};
        // A field no list ever shows (a password hash) is no sort key: the
        // list would be ordered by a secret.
        FieldInfo hash = field(QStringLiteral("ХешПароля"), 7);
        hash.fieldType.fieldKind = QStringLiteral("hidden");
        // Column is passed as displayed, so the -1 expected for it below must come from its
        // columnHidden mark and not from its absence in this list.
        const QList<FieldInfo> displayed{field(QStringLiteral("Column"), 6)};
        const QVariantList rows =
            zvsortrows::treeRows(zvsortrows::fieldsWithDisplayedOrder(fields + QList<FieldInfo>{hash}, QList<FieldInfo>(),
                                                                      displayed));
        QCOMPARE(names(rows), (QStringList{QString::fromUtf8("ух_н_Поле"), "Column"}));
        // A hidden column is offered, but as not displayed.
        QCOMPARE(column(rowNamed(rows, QStringLiteral("Column")), 1).toInt(), -1);
        QCOMPARE(column(rowNamed(rows, QStringLiteral("Column")), 2).toString(), QStringLiteral("hidden"));
    }

    // G1 has no field of its own but reaches one through G2, so it must not count as empty; fields
    // are looked for at every depth below a group.
    void emptyGroupsFollowSubgroups()
    {
        // G1 holds G2, which holds a field; G3 holds nothing.
        const QList<FieldInfo> groups{group(QStringLiteral("G1"), 1), group(QStringLiteral("G2"), 2, "G1"),
                                      group(QStringLiteral("G3"), 3)};
        const QList<FieldInfo> fields{field(QStringLiteral("a"), 4, QStringLiteral("G2"))};
        // The sort and displayed-fields dialogs each have their own emptyFieldGroups. Both get the
        // same data here, so a change to one that alters the result shows up against the other.
        QCOMPARE(zvsortrows::emptyFieldGroups(fields, groups), QStringList{"G3"});
        QCOMPARE(zvdisplayedrows::emptyFieldGroups(fields, groups), QStringList{"G3"});
    }

    void displayedFrozenColumnsAreDisabled()
    {
        const QList<FieldInfo> groups{group(QStringLiteral("A"), 1)};
        const QList<FieldInfo> fields{field(QStringLiteral("a1"), 2, QStringLiteral("A")),
                                      field(QStringLiteral("b"), 3), field(QStringLiteral("c"), 4)};
        // The last argument is the number of frozen columns. With 2, the fields a1 and b are
        // frozen and c stays enabled. Group A is disabled too but uses up none of the count;
        // otherwise A and a1 would be the two and b would be enabled.
        const QVariantList rows = zvdisplayedrows::tableModeRows(fields, groups, fields, groups, 2);
        QCOMPARE(names(rows), (QStringList{"A", "a1", "b", "c"}));
        const QList<bool> enabled{false, false, false, true};
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).toMap().value(QStringLiteral("isEnabled")).toBool(), enabled.at(i));
    }

    void displayedTicksFromTheStoredSetting()
    {
        const FieldInfo shown = field(QStringLiteral("shown"), 1);
        FieldInfo hidden = field(QStringLiteral("hidden"), 2);
        // The stored setting sits under "som" as a map, and its visible = false unticks the field
        // while the field keeps its place among the displayed ones.
        hidden.properties.insert(QStringLiteral("som"), QVariantMap{{QStringLiteral("visible"), false}});
        const FieldInfo extra = field(QStringLiteral("extra"), 0);
        const QList<FieldInfo> fields{shown, hidden, extra};
        const QVariantList rows = zvdisplayedrows::tableModeRows(fields, QList<FieldInfo>(), {hidden, shown},
                                                                 QList<FieldInfo>(), 0);
        // The displayed ones first in their order (hidden ones too), then
        // the others, unticked, whatever their view order.
        QCOMPARE(names(rows), (QStringList{"shown", "hidden", "extra"}));
        // The two unticked rows have different causes: "hidden" is displayed but has visible =
        // false, while "extra" is missing from the displayed list. Its view order 0 would
        // otherwise put it first.
        const QList<bool> ticked{true, false, false};
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(column(rows.at(i).toMap(), 0, "isChecked").toBool(), ticked.at(i));
        QCOMPARE(column(rows.first().toMap(), 0, "caption").toString(), QStringLiteral("shown caption"));
    }

    void displayedOfferedFieldsAndFlags()
    {
        FieldInfo fixed = field(QStringLiteral("fixed"), 1);
        // In table mode a field that is not chosen gets a row whose tick the user cannot change,
        // as the itemIsUserCheckable check below shows.
        fixed.chosen = false;
        const QList<FieldInfo> given{
            fixed, field(QStringLiteral("a"), 2, QStringLiteral("G")),
            field(QStringLiteral("hiddenCol"), 3, QStringLiteral("H"), {{QStringLiteral("ps"), QStringLiteral("xcolumnHiddeny")}}),
            field(QStringLiteral("caseOther"), 4, QString(), {{QStringLiteral("ps"), QStringLiteral("ColumnHidden")}})};
        // Only hiddenCol is dropped. The mark is matched as a substring, so "xcolumnHiddeny"
        // counts, and case-sensitively, so "ColumnHidden" in caseOther does not.
        const QList<FieldInfo> offered = zvdisplayedrows::offeredFields(given);
        QCOMPARE(offered.size(), 3);
        // A group holding only a hidden column is not offered in table mode.
        const QList<FieldInfo> groups = zvdisplayedrows::markedGroups(
            {group(QStringLiteral("G"), 5), group(QStringLiteral("H"), 6)},
            zvdisplayedrows::emptyFieldGroups(offered, {group(QStringLiteral("G"), 5), group(QStringLiteral("H"), 6)}));
        const QVariantList rows = zvdisplayedrows::tableModeRows(offered, groups, offered, groups, 0);
        // H has no row, since its only field was not offered and it was marked as empty. Rows
        // follow the view order, not the nesting: a (2) comes before its own group G (5) and is
        // tied to it by the row's "group" value.
        QCOMPARE(names(rows), (QStringList{"fixed", "a", "caseOther", "G"}));
        const auto flags = [&rows](const QString &name) {
            return rowNamed(rows, name).value(QStringLiteral("flags")).toMap();
        };
        QVERIFY(!flags(QStringLiteral("fixed")).value(QStringLiteral("itemIsUserCheckable")).toBool());
        QVERIFY(flags(QStringLiteral("a")).value(QStringLiteral("itemIsUserCheckable")).toBool());
        // Tests that the key is absent, which is stricter than reading it as false. Only the group
        // row is checked to carry a true itemIsDropEnabled.
        QVERIFY(!flags(QStringLiteral("a")).contains(QStringLiteral("itemIsDropEnabled")));
        QVERIFY(flags(QStringLiteral("G")).value(QStringLiteral("itemIsDropEnabled")).toBool());
        QCOMPARE(rowNamed(rows, QStringLiteral("G")).value(QStringLiteral("icon")).toString(),
                 QStringLiteral("fields/group"));
        QCOMPARE(rowNamed(rows, QStringLiteral("a")).value(QStringLiteral("group")).toString(), QStringLiteral("G"));
        QVERIFY(!rowNamed(rows, QStringLiteral("a")).value(QStringLiteral("autoGroup")).toBool());
    }

    // In list mode the ticks come from "dvs": visibleInList ticks and hiddenInList does not. A
    // field with dvs set to QString() is ticked, while "none", which has no such entry and is not
    // chosen, is not.
    void listModeTicksFromTheDefaultViewSetting()
    {
        FieldInfo none = field(QStringLiteral("none"), 1);
        none.chosen = false;
        const QList<FieldInfo> fields{none,
                                      field(QStringLiteral("empty"), 2, QString(), {{QStringLiteral("dvs"), QString()}}),
                                      field(QStringLiteral("visible"), 3, QString(),
                                            {{QStringLiteral("dvs"), QStringLiteral("visibleInList")}}),
                                      field(QStringLiteral("hidden"), 4, QString(),
                                            {{QStringLiteral("dvs"), QStringLiteral("hiddenInList")}})};
        // Every given group is offered, even one without fields.
        const QVariantList rows = zvdisplayedrows::listModeRows(fields, {field(QStringLiteral("G"), 5)});
        QCOMPARE(names(rows), (QStringList{"none", "empty", "visible", "hidden", "G"}));
        const QList<bool> ticked{false, true, true, false, false};
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            QCOMPARE(column(row, 0, "isChecked").toBool(), ticked.at(i));
            // This holds for "none" as well, so chosen = false does not lock the tick here as it
            // does in table mode.
            QVERIFY(row.value(QStringLiteral("flags")).toMap().value(QStringLiteral("itemIsUserCheckable")).toBool());
            QVERIFY(row.value(QStringLiteral("isEnabled")).toBool());
        }
        // G was built with field(), without the isGroup property, so listModeRows must set the
        // mark itself for whatever arrives in its group list.
        QVERIFY(rows.last().toMap().value(QStringLiteral("isGroup")).toBool());
    }
};

// Supplies main() and the application object. The moc file has to be included after it because a
// Q_OBJECT class declared in a .cpp file has no header for its meta-object code to be compiled
// from.
QTEST_MAIN(SettingRowsTest)
#include "tst_settingrows.moc"
