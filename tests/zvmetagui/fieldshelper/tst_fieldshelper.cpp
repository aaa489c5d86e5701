// The fields helper's own rules, without a database (its user settings are
// then not stored): sort marks, one-line field lists, extra conditions,
// the nested header with column numbers, the default display of grouped
// fields, the filter tree's merging and condition texts, cell widgets and
// alignment, tree searches and the next current row.
#include "fieldshelperenv.h"

#include "fieldshelper/fieldshelper.h"

#include "boundedimage.h"
#include "datahelper.h"
#include "guihelper.h"
#include "pngfixture.h"
#include "systemutils.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"

#include <QBuffer>
#include <QItemSelectionModel>
#include <QPainter>
#include <QRegularExpression>
#include <QLabel>
#include <QStandardItem>
#include <QtTest>

#include <functional>

using namespace FieldsHeaderRoles;

namespace {

// Builds a field whose name, query alias and meta alias are all the same text, so a test can look
// it up by any of them. Its query value is the alias behind the table alias: "a" gives "Т.a",
// which the select lists expected in queryParts rely on. An empty group leaves the field at the
// top level of the header. No width is set here.
FieldInfo field(const QString &alias, int order, const QString &group = QString(),
                const QString &editType = QStringLiteral("string"))
{
    FieldInfo info(alias, QVariant(), QString(), QString());
    info.fieldName = alias;
    info.fieldQueryAlias = alias;
    info.fieldMetaAlias = alias;
    info.comment = alias.toUpper();
    info.tableMetaAlias = QStringLiteral("Т");
    info.fieldType.editType = editType;
    info.fieldType.fieldKind = QStringLiteral("field");
    info.fieldQuery.valueQuery = QStringLiteral("Т.%1").arg(alias);
    info.viewOrder = order;
    info.fieldGroupMetaAlias = group;
    return info;
}

// Builds a sort entry in the form the helper takes: an ordinary field with its direction under
// "so". The record code goes through the helper's own factory instead.
FieldInfo sort(const QString &alias, const QString &order)
{
    // The code sort has to be made by FieldsHelper itself, because the tests expect it to be told
    // apart from user sorts and to get no mark in the header.
    if (alias == QStringLiteral("Код"))
        return FieldsHelper::makeRecordCodeSort(order);
    FieldInfo info = field(alias, 0);
    info.properties.insert(QStringLiteral("so"), order);
    return info;
}

// Gives bare base64 without a data URL prefix, the form in which the image cell cases hand over
// their values.
QString base64Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// White with a blue upper left quarter, so a scaled picture has visible content and is not one
// flat colour.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::blue);
    return image;
}

// The pictures a tool tip carries as PNG data URLs.
QList<QImage> embedded(const QString &html)
{
    QList<QImage> images;
    // Matches double-quoted PNG data URLs in a src attribute and nothing else. A picture embedded
    // in another format would not be counted, and the size checks on the result would then fail.
    const QRegularExpression data(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    auto it = data.globalMatch(html);
    while (it.hasNext())
        images << QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG");
    return images;
}

// Opens all levels first and closes them afterwards, so every item lies inside the one before.
// Depth 2 gives <ul><li>пункт 0<ul><li>пункт 1</li></ul></li></ul>: two elements per level, which
// matters when the depth is set against a nesting bound.
QString nestedList(int depth)
{
    QString html;
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("<ul><li>пункт ") + QString::number(i);
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("</li></ul>");
    return html;
}

// Makes one filter element whose meta-query, pure SQL and display texts are the same, so a test
// that needs them to differ must overwrite them. The field is "a" unless "fma" is replaced. The
// "a" flag is set because an element with a uuid but without this flag is taken as a removal.
QVariantMap condition(const QString &uuid, const QString &cmSql, bool editable = true)
{
    QVariantMap element{{QStringLiteral("cmSQL"), cmSql},
                        {QStringLiteral("cpSQL"), cmSql},
                        {QStringLiteral("cshow"), cmSql},
                        {QStringLiteral("fma"), QStringLiteral("a")},
                        {QStringLiteral("e"), editable},
                        {QStringLiteral("a"), true}};
    // With no uuid key the element is anonymous: adding it again appends a second copy and
    // replaces nothing.
    if (!uuid.isEmpty())
        element.insert(QStringLiteral("uuid"), uuid);
    return element;
}

// Reduces elements to their meta-query texts, so that order, duplicates and replacements can be
// compared as one string list.
QStringList texts(const QVariantList &top)
{
    QStringList result;
    for (const QVariant &element : top)
        result.append(element.toMap().value(QStringLiteral("cmSQL")).toString());
    return result;
}

// The filters are a list whose first element is the root, with the conditions as its children
// under "ch". The empty list is handled first, because first() must not be called on an empty
// list.
QVariantList topLevel(FieldsHelper &helper)
{
    const QVariantList filters = helper.getFilters();
    return filters.isEmpty() ? QVariantList() : filters.first().toMap().value(QStringLiteral("ch")).toList();
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot once per row of the
// matching _data slot. The tests build their own helpers and views, but the global dataHelper is
// shared, so units and cached fields added to it are still there for later tests.
class FieldsHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The globals come first: the data helper is created here just when it is still null
        // afterwards, so an instance already in place is kept.
        zvfieldshelpertest::initGlobals();
        if (!dataHelper)
            dataHelper = new DataHelper();
    }

    // Expected marks read alias:ascending:number, with "-" where the entry has no number at all.
    // With the code sort last, a single field gets 0 and two fields get 1 and 2; two fields
    // without the code sort get no number. The code itself has no mark, so sorting by it alone
    // gives an empty string.
    void headerSortsData_data()
    {
        QTest::addColumn<QList<FieldInfo>>("sorts");
        QTest::addColumn<QString>("marks");
        const QString asc = QStringLiteral("ASC NULLS FIRST");
        const QString desc = QStringLiteral("DESC NULLS LAST");
        QTest::newRow("one field and the code") << QList<FieldInfo>{sort("A", desc), sort("Код", desc)} << "A:false:0";
        QTest::newRow("two fields and the code")
            << QList<FieldInfo>{sort("A", asc), sort("B", desc), sort("Код", asc)} << "A:true:1 B:false:2";
        QTest::newRow("two fields") << QList<FieldInfo>{sort("A", asc), sort("B", asc)} << "A:true:- B:true:-";
        QTest::newRow("the code alone") << QList<FieldInfo>{sort("Код", asc)} << "";
        // The query takes the direction in any case; the mark follows it.
        QTest::newRow("lower case ascending") << QList<FieldInfo>{sort("A", "asc nulls first")} << "A:true:0";
        QTest::newRow("lower case descending") << QList<FieldInfo>{sort("A", "desc")} << "A:false:0";
    }

    void headerSortsData()
    {
        QFETCH(QList<FieldInfo>, sorts);
        QFETCH(QString, marks);
        const QVariantMap data = FieldsHelper::getHeaderSortsData(sorts).toMap();
        QStringList parts;
        // A QVariantMap is walked in key order, so the joined text has a fixed order whatever the
        // order of the sorts.
        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
            const QVariantMap entry = it.value().toMap();
            // A missing number is written as "-" to keep it apart from 0, since toString on a
            // missing value would give an empty text and toInt would give 0.
            parts.append(QStringLiteral("%1:%2:%3")
                             .arg(it.key(), entry.value(QStringLiteral("ascOrder")).toBool() ? "true" : "false",
                                  entry.contains(QStringLiteral("fieldNumber"))
                                      ? entry.value(QStringLiteral("fieldNumber")).toString()
                                      : QStringLiteral("-")));
        }
        QCOMPARE(parts.join(QLatin1Char(' ')), marks);
    }

    // The whole text has to be a known direction, in any letter case. The last two rows begin with
    // a valid "ASC" and are still refused, so a check of the beginning alone would not pass. The
    // order becomes part of the query text, which is why an empty one is refused too.
    void sortOrdersAllowed_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("asc") << "ASC" << true;
        QTest::newRow("desc nulls last") << "DESC NULLS LAST" << true;
        QTest::newRow("lower case") << "asc nulls first" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("statement") << "ASC; DELETE FROM x" << false;
        QTest::newRow("expression") << "ASC, (SELECT 1)" << false;
    }

    void sortOrdersAllowed()
    {
        QFETCH(QString, order);
        QFETCH(bool, allowed);
        QCOMPARE(FieldsHelper::isAllowedSortOrder(order), allowed);
    }

    // Parentheses decide how the text is read. With both, it is split at commas; with none, "a,b"
    // is one item and keeps its comma; with just the opening one, the result is an empty list.
    // Blanks are not trimmed, so " a " is a different item from "a".
    void multiLineFieldLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("items") << "(a,b)" << QStringList{"a", "b"};
        QTest::newRow("empty item dropped") << "(a,,b)" << QStringList{"a", "b"};
        QTest::newRow("blanks kept") << "( a ,b)" << QStringList{" a ", "b"};
        QTest::newRow("no parenthesis") << "a,b" << QStringList{"a,b"};
        QTest::newRow("not closed") << "(a,b" << QStringList();
        QTest::newRow("nothing inside") << "()" << QStringList();
    }

    void multiLineFieldLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(FieldsHelper::getFieldsFromMultiLine(text), items);
        // An empty list is written as "()", which the "nothing inside" row reads back as an empty
        // list, so the two functions agree on it.
        QCOMPARE(FieldsHelper::setFieldsToMultiLine(QStringList()), QStringLiteral("()"));
        QCOMPARE(FieldsHelper::setFieldsToMultiLine({"x", "y"}), QStringLiteral("(x,y)"));
    }

    void queryParts()
    {
        // All widget and model pointers are null: the query texts have to work for a helper that
        // has no table to show.
        FieldsHelper helper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                            nullptr, nullptr);
        // The parts come out in key order, "a" before "b", not in the order they were set, and the
        // blank one under "c" is dropped. The brackets matter: Y = 3 AND X = 1 OR X = 2 without
        // them would accept a row with X = 2 and any Y.
        helper.setAdditionalSelection(QStringLiteral("b"), QStringLiteral("X = 1 OR X = 2"));
        helper.setAdditionalSelection(QStringLiteral("a"), QStringLiteral("Y = 3"));
        helper.setAdditionalSelection(QStringLiteral("c"), QStringLiteral("   "));
        QCOMPARE(helper.additionalSelectionForSelect(), QStringLiteral("(Y = 3) AND (X = 1 OR X = 2)"));
        // An empty condition reads back as TRUE, so a WHERE clause built from it is still valid
        // SQL and restricts nothing.
        helper.setWhereForSelect(QString());
        QCOMPARE(helper.getWhereForSelect(), QStringLiteral("TRUE"));
        helper.setJoinsForSelect(QStringLiteral("J1"));
        // A second call appends to the joins and puts nothing between them, so a caller has to
        // bring its own blank or line break.
        helper.setJoinsForSelect(QStringLiteral("J2"));
        QCOMPARE(helper.getJoinsForSelect(), QStringLiteral("J1J2"));
        QCOMPARE(helper.fieldsForQuery(), QStringLiteral("*"));

        // Select lists: a field not for select stays displayed; a join once.
        FieldInfo a = field(QStringLiteral("a"), 1);
        a.fieldQuery.joins = QStringList{QStringLiteral("JOIN x")};
        FieldInfo b = field(QStringLiteral("b"), 2);
        b.fieldQuery.joins = QStringList{QStringLiteral("JOIN x")};
        FieldInfo c = field(QStringLiteral("c"), 3);
        // The field keeps its column but leaves the select list: three columns, two selected
        // aliases.
        c.forSelect = false;
        helper.setFields({a, b, c});
        QCOMPARE(helper.columnCount(), 3);
        QCOMPARE(helper.getSelectMetaAliases(), (QStringList{"a", "b"}));
        // The star stays in front when fields are listed, and the two identical join texts of a
        // and b give one join in the next check.
        QCOMPARE(helper.fieldsForQuery(), QStringLiteral("*,\nТ.a AS a,\nТ.b AS b"));
        QCOMPARE(helper.joinsForQuery(), QStringLiteral("JOIN x"));
        // An index out of range gives an empty field and not a failure, so callers can tell by the
        // empty alias.
        QCOMPARE(helper.getField(-1).fieldMetaAlias, QString());
        // No width was given to this field, so 100 is the default width.
        QCOMPARE(helper.getField(2).fieldWidth, 100);
        QCOMPARE(helper.getField(1).fieldMetaAlias, QStringLiteral("b"));

        // Overrides: a caption as "cc", a hidden column out of the lists.
        helper.setColumnCaption(QStringLiteral("a"), QStringLiteral("Первое"));
        helper.setColumnVisible(QStringLiteral("b"), false);
        QVERIFY(!helper.getColumnVisible(QStringLiteral("b")));
        // Overrides are kept by alias and survive a new field list: the same three fields are set
        // again, and now b is missing from the select list as hidden, while c is still missing as
        // not for select.
        helper.setFields({a, b, c});
        QCOMPARE(helper.getSelectMetaAliases(), QStringList{"a"});
        QCOMPARE(helper.getDisplayedFieldsList().first().properties.value(QStringLiteral("cc")).toString(),
                 QStringLiteral("Первое"));
        QCOMPARE(helper.getColumnCaption(QStringLiteral("a")), QStringLiteral("Первое"));
        // An alias without a column counts as not visible.
        QVERIFY(!helper.getColumnVisible(QStringLiteral("nobody")));
    }

    void nestedHeaderWithNumbers()
    {
        // View and model are declared before the helper, so they are destroyed after it and its
        // pointers to them hold for its whole life.
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        FieldsHelper helper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr, &view,
                            &model);
        QCOMPARE(helper.getFieldsHeaderView()->objectName(), QStringLiteral("fieldsHeaderView"));
        QCOMPARE(helper.getFieldsHeaderModel()->objectName(), QStringLiteral("fieldsHeaderModel"));
        FieldInfo h = field(QStringLiteral("H"), 1);
        FieldInfo g = field(QStringLiteral("G"), 1, QStringLiteral("H"));
        helper.addFieldGroup(h);
        helper.addFieldGroup(g);
        // A group alias that was not added does not lose the field: D ends up at the top level
        // beside C.
        FieldInfo stray = field(QStringLiteral("D"), 4, QStringLiteral("nosuchgroup"));
        helper.setFields({field(QStringLiteral("A"), 1, QStringLiteral("G")), field(QStringLiteral("B"), 2, QStringLiteral("G")),
                          field(QStringLiteral("C"), 3), stray});
        helper.setShowColumnNumbers(true);
        HierarchicalHeaderModel *header = helper.getFieldsHeaderModel();
        // One column per displayed field: the header's sections.
        QCOMPARE(header->columnCount(), 4);
        // Item positions are not section numbers. The top row holds three items, H at 0, C at 1
        // and D at 2, while the header counts four columns because H spans A and B.
        QStandardItem *top = header->item(0, 0);
        QCOMPARE(top->data(GroupMetaAliasRole).toString(), QStringLiteral("H"));
        QCOMPARE(top->columnCount(), 1);
        QStandardItem *inner = top->child(0, 0);
        QCOMPARE(inner->data(GroupMetaAliasRole).toString(), QStringLiteral("G"));
        QCOMPARE(inner->columnCount(), 2);
        QStringList numbers;
        // With numbers on, a field's item has one child that carries the number. Numbers start at
        // 1 and run on across groups in display order, so C after the two fields of G is 3.
        for (QStandardItem *leaf : {inner->child(0, 0), inner->child(0, 1), header->item(0, 1), header->item(0, 2)}) {
            QVERIFY(leaf->data(HasColumnNumberRole).toBool());
            QVERIFY(leaf->child(0, 0)->data(ColumnNumberItemRole).toBool());
            numbers.append(leaf->data(FieldMetaAliasRole).toString() + leaf->child(0, 0)->text());
        }
        QCOMPARE(numbers, (QStringList{"A1", "B2", "C3", "D4"}));
        QVERIFY(!view.horizontalHeader()->sectionsMovable());
        QCOMPARE(view.horizontalHeader()->count(), 4);
        QCOMPARE(view.horizontalHeader()->sectionSize(3), 100);
        view.resize(420, 160);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        zvfieldshelpertest::savePng(&view, QStringLiteral("fieldshelper-column-numbers"));

        // Marks: filtered and second of three sorts; removing the filters
        // changes only the filter mark.
        helper.addSort(sort("A", QStringLiteral("ASC NULLS FIRST")));
        helper.addSort(sort("C", QStringLiteral("DESC NULLS LAST")));
        helper.addSort(sort("Код", QStringLiteral("ASC NULLS FIRST")));
        QVariantMap onC = condition(QStringLiteral("u1"), QStringLiteral("Т.C = 1"));
        // The builder names field "a", so the alias is changed to put the filter mark on column C.
        onC.insert(QStringLiteral("fma"), QStringLiteral("C"));
        helper.addFilters({onC});
        // This pointer is used again after the filters are removed, so removing them has to update
        // the marks on the existing items. Building the header anew would leave it dangling.
        QStandardItem *c = header->item(0, 1);
        QVERIFY(c->data(FilteredRole).toBool());
        QCOMPARE(c->data(SortNumberRole).toInt(), 2);
        QCOMPARE(c->data(AscendingOrderRole).toBool(), false);
        // The argument limits the removal to editable filters; the condition on C is editable by
        // the builder's default.
        helper.removeFilters(true);
        QVERIFY(!c->data(FilteredRole).toBool());
        QCOMPARE(c->data(SortNumberRole).toInt(), 2);

        // Clicks: a column whose field may not be sorted, then no sorting.
        FieldInfo fixed = field(QStringLiteral("F"), 5);
        fixed.properties.insert(QStringLiteral("nsf"), true);
        // The first section follows its field, the second is barred by "nsf", and section 7, which
        // has no field, counts as clickable. Switching off sorting for the whole table then
        // overrides the sections' own answers.
        helper.setFields({field(QStringLiteral("A"), 1), fixed});
        QVERIFY(helper.getIsSectionClickable(0));
        QVERIFY(!helper.getIsSectionClickable(1));
        QVERIFY(helper.getIsSectionClickable(7));
        helper.setNoSort(true);
        QVERIFY(!helper.getIsSectionClickable(0));
    }

    // Groups whose parents lead round in a circle (a metabase where G is
    // put in H while H is in G, or longer) head their fields once each,
    // the circle broken where it closes: the header was built up the
    // parents without end and the program died of it when the table
    // opened (a saved display names fields of such groups).
    void circularGroupsHeadTheirFieldsOnce_data()
    {
        // A pair reads group:parent, so "G:H" puts G inside H. In the last row G is not part of
        // the circle but leads into it, so watching for a return to the starting group alone would
        // not end the climb.
        QTest::addColumn<QStringList>("parents");
        QTest::newRow("two groups") << QStringList{"G:H", "H:G"};
        QTest::newRow("three groups") << QStringList{"G:H", "H:K", "K:G"};
        QTest::newRow("a circle above a chain") << QStringList{"G:H", "H:K", "K:H"};
    }

    void circularGroupsHeadTheirFieldsOnce()
    {
        QFETCH(QStringList, parents);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        FieldsHelper helper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr, &view,
                            &model);
        // Groups are added one by one, so a parent may be named before it is known: with "G:H"
        // first, H is added in the next step.
        for (const QString &pair : parents)
            helper.addFieldGroup(field(pair.section(QLatin1Char(':'), 0, 0), 1, pair.section(QLatin1Char(':'), 1, 1)));
        helper.setFields({field(QStringLiteral("A"), 1, QStringLiteral("G")), field(QStringLiteral("B"), 2, QStringLiteral("G")),
                          field(QStringLiteral("C"), 3)});
        helper.setHeader();
        HierarchicalHeaderModel *header = helper.getFieldsHeaderModel();
        QCOMPARE(header->columnCount(), 3);
        // Every field is a leaf once, A and B under one group G.
        QStringList leaves;
        QStandardItem *groupOfA = nullptr;
        // The walk needs a std::function because it calls itself by name. It records the parent of
        // A on the way, which the checks below need to tell one shared group from two.
        std::function<void(QStandardItem *, QStandardItem *)> walk = [&](QStandardItem *item, QStandardItem *parent) {
            // Null items are normal here: the header counts its sections, three in this test,
            // while A and B share one top item, so the loop below asks for positions that hold
            // nothing.
            if (!item)
                return;
            if (!item->data(FieldMetaAliasRole).toString().isEmpty()) {
                leaves << item->data(FieldMetaAliasRole).toString();
                if (item->data(FieldMetaAliasRole).toString() == QLatin1String("A"))
                    groupOfA = parent;
            }
            for (int c = 0; c < item->columnCount(); ++c)
                walk(item->child(0, c), item);
        };
        for (int c = 0; c < header->columnCount(); ++c)
            walk(header->item(0, c), nullptr);
        // Sorted because this check is about each field appearing once; a field headed twice would
        // show up as a repeated alias.
        leaves.sort();
        QCOMPARE(leaves, (QStringList{"A", "B", "C"}));
        QVERIFY(groupOfA);
        QCOMPARE(groupOfA->data(GroupMetaAliasRole).toString(), QStringLiteral("G"));
        // Two columns under the parent of A mean that A and B share one G item and were not given
        // one each.
        QCOMPARE(groupOfA->columnCount(), 2);
    }

    // A data unit that asks for totals: the totals row under the table
    // view follows its columns, texts and section moves; one that does not
    // leaves all three totals pointers null.
    void totalsRow()
    {
        // The unit must be registered before the helper is created, because the totals row is
        // already expected right after construction. The unit stays in the global data helper and
        // is used again at the end of this test.
        DataHelper::DataUnit unit(QStringLiteral("totals.unit"));
        unit.tableShowBasement = true;
        dataHelper->addDataUnit(unit);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        model.setRowCount(3);
        view.setModel(&model);
        view.resize(400, 200);
        FieldsHelper helper(QStringLiteral("totals.unit"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                            &view, &model);
        QVERIFY(helper.getBasementTableView());
        QCOMPARE(helper.getBasementTableView()->objectName(), QStringLiteral("basementTableView"));
        QCOMPARE(helper.getBasementTableModel()->objectName(), QStringLiteral("basementTableModel"));
        helper.setFields({field(QStringLiteral("a"), 1), field(QStringLiteral("b"), 2), field(QStringLiteral("c"), 3)});
        helper.setHeader();
        HierarchicalTableModel *totals = helper.getBasementTableModel();
        QCOMPARE(totals->columnCount(), 3);
        // Texts are set by field alias and land in that field's column, here index 1. The unknown
        // alias is passed over: cell 0 stays empty and the 42 is kept.
        helper.setBasementText(QStringLiteral("b"), QStringLiteral("42"));
        helper.setBasementText(QStringLiteral("nobody"), QStringLiteral("7"));
        QCOMPARE(totals->index(0, 1).data().toString(), QStringLiteral("42"));
        QCOMPARE(totals->index(0, 0).data().toString(), QString());
        // Moves the last column, c, to the front. Its logical index stays 2, so the totals row has
        // to report visual position 0 for logical index 2 to stay under the table's columns.
        view.horizontalHeader()->moveSection(2, 0);
        QCOMPARE(helper.getBasementTableView()->horizontalHeader()->visualIndex(2), 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The totals row is placed by this call, after the view has its real size on screen. A
        // rectangle's bottom() is its last pixel row, so one that ends with a view 200 pixels high
        // has bottom 199, hence the minus one.
        helper.resizeWidgets();
        QVERIFY(helper.getFieldsTableViewBottomMargin() > 0);
        QCOMPARE(helper.getBasementTableView()->geometry().bottom(), view.height() - 1);

        HierarchicalTableView plainView;
        HierarchicalTableModel plainModel;
        plainView.setModel(&plainModel);
        // Read before the helper exists, so the comparison shows that a helper without totals
        // leaves the view's scroll bar setting as it was.
        const Qt::ScrollBarPolicy before = plainView.horizontalScrollBarPolicy();
        FieldsHelper plain(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                           &plainView, &plainModel);
        QVERIFY(!plain.getBasementTableView() && !plain.getBasementTableModel() && !plain.getBasementTableWigdet());
        QCOMPARE(plainView.horizontalScrollBarPolicy(), before);

        // A view deleted before its helper takes its header and totals row
        // with it; the helper then deletes only what is left.
        auto *ownView = new HierarchicalTableView();
        HierarchicalTableModel ownModel;
        ownView->setModel(&ownModel);
        auto *owned = new FieldsHelper(QStringLiteral("totals.unit"), QStringLiteral("s"), QString(), nullptr, nullptr,
                                       nullptr, ownView, &ownModel);
        QVERIFY(owned->getBasementTableView());
        delete ownView;
        // The getters have to read null once the view is gone. A pointer left over here would be
        // deleted a second time by the helper's destructor.
        QVERIFY(!owned->getBasementTableView());
        QVERIFY(!owned->getFieldsHeaderView());
        delete owned;
    }

    void defaultDisplayOfGroupedFields()
    {
        FieldsHelper helper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                            nullptr, nullptr);
        FieldInfo name = field(QStringLiteral("name"), 1);
        FieldInfo comment = field(QStringLiteral("comment"), 2);
        // Marks the field as hidden by default, which is what the two calls below treat
        // differently.
        comment.properties.insert(QStringLiteral("dvs"), QStringLiteral("hiddenInList"));
        // A member listed before its group is placed in the group's turn.
        FieldInfo member = field(QStringLiteral("member"), 0, QStringLiteral("grp"));
        FieldInfo group = field(QStringLiteral("grp"), 3);
        FieldInfo empty = field(QStringLiteral("empty"), 4);
        const QList<FieldInfo> fields{member, name, comment};
        const QList<FieldInfo> groups{group, empty};

        // With the flag true, fields hidden by default are left out. The member's own order 0 does
        // not put it first: its group has order 3, so it follows name, with 40 against 10. The
        // group without fields adds nothing.
        QList<FieldInfo> shown = helper.getDisplayedFields(QStringLiteral("s"), fields, groups, true, QString());
        QStringList aliases;
        for (const FieldInfo &f : shown)
            aliases.append(f.fieldMetaAlias + QLatin1Char('=')
                           + f.properties.value(QStringLiteral("som")).toMap().value(QStringLiteral("order")).toString());
        QCOMPARE(aliases, (QStringList{"name=10", "member=40"}));

        // With the flag false the hidden field is returned as well, in its place and marked
        // visible=false, so a caller can still offer it.
        shown = helper.getDisplayedFields(QStringLiteral("s"), fields, groups, false, QString());
        aliases.clear();
        for (const FieldInfo &f : shown)
            aliases.append(f.fieldMetaAlias + QLatin1Char('=')
                           + f.properties.value(QStringLiteral("som")).toMap().value(QStringLiteral("visible")).toString());
        QCOMPARE(aliases, (QStringList{"name=true", "comment=false", "member=true"}));

        // A saved setting that names "name" only shows "name" only.
        shown = helper.getDisplayedFields(QStringLiteral("s"), fields, groups, true,
                                          QStringLiteral("{\"selectFields\":{\"name\":{\"order\":5,\"visible\":true}}}"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().fieldMetaAlias, QStringLiteral("name"));
        QCOMPARE(shown.first().viewOrder, 5);
        QCOMPARE(shown.first().fieldWidth, 100);
    }

    void filterTree()
    {
        FieldsHelper helper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                            nullptr, nullptr);
        QVERIFY(helper.filterForSelect().isEmpty());
        QVERIFY(!helper.haveEditableFilters());

        // Anonymous elements are appended; one with a uuid is replaced.
        helper.addFilters({condition(QString(), QStringLiteral("Т.a = 1")), condition(QString(), QStringLiteral("Т.a = 1"))});
        QCOMPARE(texts(topLevel(helper)).size(), 2);
        helper.addFilters({condition(QStringLiteral("u"), QStringLiteral("Т.b = 1"))});
        helper.addFilters({condition(QStringLiteral("u"), QStringLiteral("Т.b = 2"))});
        QCOMPARE(texts(topLevel(helper)), (QStringList{"Т.a = 1", "Т.a = 1", "Т.b = 2"}));
        // Without "a" an element with a uuid removes its namesake.
        QVariantMap removal{{QStringLiteral("uuid"), QStringLiteral("u")}};
        helper.addFilters({removal});
        QCOMPARE(texts(topLevel(helper)), (QStringList{"Т.a = 1", "Т.a = 1"}));

        // Condition texts: a condition in brackets, a group as it is, an
        // element without a meta-query text nowhere.
        const QVariantMap group{{QStringLiteral("fo"), QStringLiteral("operatorOr")},
                                {QStringLiteral("cmSQL"), QStringLiteral("(Т.x = 1 OR Т.y = 2)")},
                                {QStringLiteral("cpSQL"), QStringLiteral("(x = 1 OR y = 2)")},
                                {QStringLiteral("cshow"), QStringLiteral("x или y")},
                                {QStringLiteral("ch"), QVariantList{}}};
        QVariantMap silent = condition(QString(), QString());
        // This element has a pure SQL text but an empty meta-query text, and that is enough to
        // leave it out: "z = 1" is missing even from the pure SQL result.
        silent.insert(QStringLiteral("cpSQL"), QStringLiteral("z = 1"));
        const QVariantList tree{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorOr")},
                                            {QStringLiteral("ch"), QVariantList{condition(QString(), QStringLiteral("Т.a = 1")),
                                                                                group, silent}}}};
        helper.setFilters(tree);
        // The top elements are joined with AND whatever operator the root carries. The plain
        // condition gets brackets added; the group is taken as it is, so it does not end up in
        // double ones.
        QCOMPARE(helper.filterForSelect(), QStringLiteral("(Т.a = 1) AND (Т.x = 1 OR Т.y = 2)"));
        QCOMPARE(helper.filterForSelectForPureSql(), QStringLiteral("(Т.a = 1) AND (x = 1 OR y = 2)"));
        // The text for the user has one element per line and takes the group's own wording.
        QCOMPARE(helper.filterForShow(), QStringLiteral("(Т.a = 1)\nx или y"));
        QVERIFY(helper.haveEditableFilters());

        // Removing the editable ones drops the group too and keeps the root's operator.
        helper.removeFilters(true);
        QCOMPARE(texts(topLevel(helper)), QStringList());
        QCOMPARE(helper.getFilters().first().toMap().value(QStringLiteral("fo")).toString(),
                 QStringLiteral("operatorOr"));

        // All filters of a field with the same prefilled flag.
        QVariantMap p1 = condition(QStringLiteral("p1"), QStringLiteral("Т.a > 1"), false);
        p1.insert(QStringLiteral("p"), true);
        QVariantMap p2 = condition(QStringLiteral("p2"), QStringLiteral("Т.a < 9"), false);
        p2.insert(QStringLiteral("p"), true);
        QVariantMap other = condition(QStringLiteral("o"), QStringLiteral("Т.b = 1"));
        other.insert(QStringLiteral("fma"), QStringLiteral("b"));
        helper.addFilters({p1, p2, other});
        FieldInfo all = field(QStringLiteral("a"), 0);
        // With this property the field and its "p" flag choose what goes, and no uuid is needed:
        // p1 and p2 are both removed, while the condition on "b" stays.
        all.properties.insert(QStringLiteral("deleteAllFieldFilters"), true);
        all.properties.insert(QStringLiteral("p"), true);
        helper.removeFilter(all, QString());
        QCOMPARE(texts(topLevel(helper)), QStringList{"Т.b = 1"});
        QCOMPARE(FieldsHelper::getFilterFieldMetaAliases(helper.getFilters()), QStringList{"b"});

        // A filter field's element found and removed by its uuid.
        FieldInfo byUuid = field(QStringLiteral("b"), 0);
        // Here the uuid inside "f" picks the element. The text comes back without the brackets
        // that filterForSelect would add, and after the removal it is empty.
        byUuid.properties.insert(QStringLiteral("f"), QVariantMap{{QStringLiteral("uuid"), QStringLiteral("o")}});
        QCOMPARE(helper.getFilter(byUuid), QStringLiteral("Т.b = 1"));
        helper.removeFilter(byUuid, QString());
        QVERIFY(helper.getFilter(byUuid).isEmpty());
    }

    void cellWidgetsAndAlignment_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("alignment");
        // The widget does not follow from the type alone: this row and the next are both strings,
        // and the alias "Цвет" makes the difference.
        QTest::newRow("colour") << "string" << "Цвет" << "" << "ColorLabel" << int(Qt::AlignLeft);
        QTest::newRow("plain string") << "string" << "Имя" << "" << "" << int(Qt::AlignLeft);
        QTest::newRow("bool") << "bool" << "Флаг" << "" << "CheckBox" << int(Qt::AlignLeft);
        QTest::newRow("html") << "html" << "Текст" << "" << "HtmlLabel" << int(Qt::AlignLeft);
        QTest::newRow("image") << "imageplus" << "Фото" << "" << "ImageLabel" << int(Qt::AlignLeft);
        QTest::newRow("url") << "url" << "Адрес" << "" << "UrlLabel" << int(Qt::AlignLeft);
        // The presence of the "slider" key is enough, even with the value false. The float row has
        // settings without that key and gets no widget.
        QTest::newRow("slider") << "integer" << "Оценка" << "{\"slider\":false}" << "NumberSlider" << int(Qt::AlignRight);
        QTest::newRow("integer") << "integer" << "Число" << "" << "" << int(Qt::AlignRight);
        QTest::newRow("float") << "float" << "Вес" << "{\"min\":1}" << "" << int(Qt::AlignRight);
        QTest::newRow("money") << "rub" << "Цена" << "" << "" << int(Qt::AlignRight);
        QTest::newRow("banned cell") << "bannedforeditcelllabel" << "Я" << "" << "" << int(Qt::AlignCenter);
        QTest::newRow("date") << "date" << "Дата" << "" << "" << int(Qt::AlignLeft);
    }

    void cellWidgetsAndAlignment()
    {
        QFETCH(QString, editType);
        QFETCH(QString, alias);
        QFETCH(QString, settings);
        QFETCH(QString, widget);
        QFETCH(int, alignment);
        FieldInfo info = field(alias, 0, QString(), editType);
        // Settings are stored as JSON text, and a row without them leaves the property out
        // altogether, as for a field that has none.
        if (!settings.isEmpty())
            info.properties.insert(QStringLiteral("ve"), settings);
        QCOMPARE(FieldsHelper::getCellWidget(info), widget);
        // Alignment is taken from the field type alone, so alias and settings cannot change it:
        // the slider is right-aligned like the plain integer.
        QCOMPARE(FieldsHelper::getFieldAlignment(info.fieldType), alignment);
    }

    // An image cell shows its picture fitted to 400 pixels a side and one
    // past the image bounds the default image, never decoding it; the tool
    // tip is the cell's picture.
    void imageCells()
    {
        QVERIFY(guiHelper);
        // Loading from an invalid value gives the default image itself; its size is what the case
        // past the bounds must show.
        const QImage fallback = guiHelper->loadImageFromData(QVariant(), QStringLiteral("default_image"));
        QVERIFY(!fallback.isNull());
        const struct
        {
            const char *name;
            QString value;
            QSize picture;
        } cases[] = {
            {"past the bounds", QString::fromLatin1(pngfixture::blackPng(16000, 16000).toBase64()), fallback.size()},
            {"large", base64Png(pattern(1000, 600)), QSize(400, 240)},
            {"small", base64Png(pattern(30, 20)), QSize(30, 20)},
        };
        for (const auto &c : cases) {
            QPixmap picture;
            QVariant toolTip;
            QVERIFY(FieldsHelper::cellPicture(QStringLiteral("ImageLabel"), c.value, FieldInfo(), &picture, &toolTip));
            // The cases run in a plain loop and not as data rows, so the case name is passed along
            // to show which one failed.
            QVERIFY2(picture.size() == c.picture, c.name);
            const QList<QImage> shown = embedded(toolTip.toString());
            QVERIFY2(shown.size() == 1 && shown.first().size() == c.picture, c.name);
        }
    }

    // An HTML cell is laid out once per value; its tool tip keeps the text
    // and carries its pictures within bounds, and an empty text has none.
    void htmlCellsLaidOutOnce()
    {
        const QString huge = QStringLiteral("data:image/png;base64,")
                             + QString::fromLatin1(pngfixture::blackPng(16000, 16000).toBase64());
        const QString html = QStringLiteral("<p>Первая <b>строка</b><img src=\"%1\"></p>").arg(huge);
        // The counter belongs to the class and other tests raise it too, so the test compares the
        // difference and not an absolute number.
        const int before = FieldsHelper::cellPicturesMade();
        QPixmap first;
        QVariant tip;
        QVERIFY(FieldsHelper::cellPicture(QStringLiteral("HtmlLabel"), html, FieldInfo(), &first, &tip));
        // Repaints the cell three times. The tool tip is asked for on the first repaint and a null
        // pointer is passed on the others, so both ways have to find the stored picture.
        for (int paint = 0; paint < 3; ++paint) {
            QPixmap again;
            QVariant tipAgain;
            // The same text held by another string, as a refreshed row holds it.
            FieldsHelper::cellPicture(QStringLiteral("HtmlLabel"), QString(html.constData(), html.size()), FieldInfo(),
                                      &again, paint == 0 ? &tipAgain : nullptr);
            // Equal cache keys mean that it is the same pixmap data. A picture laid out again
            // would look alike but have another key.
            QCOMPARE(again.cacheKey(), first.cacheKey());
            if (paint == 0)
                QCOMPARE(tipAgain, tip);
        }
        QCOMPARE(FieldsHelper::cellPicturesMade(), before + 1);
        QVERIFY(tip.toString().contains(QStringLiteral("Первая")));
        // The oversized data URL must not travel on into the tool tip, where Qt would decode it; a
        // picture of 1 x 1 stands in its place.
        QVERIFY(!tip.toString().contains(huge));
        const QList<QImage> pictures = embedded(tip.toString());
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().size(), QSize(1, 1));

        QPixmap none;
        QVariant noTip;
        // Markup that holds nothing but a blank counts as empty, so its tool tip is an empty text.
        // The cell still gets a picture of its own and not the one stored for the earlier text.
        FieldsHelper::cellPicture(QStringLiteral("HtmlLabel"), QStringLiteral("<p> </p>"), FieldInfo(), &none, &noTip);
        QCOMPARE(noTip.toString(), QString());
        QVERIFY(none.toImage() != first.toImage());
    }

    // Past the size or nesting bound an HTML cell shows its plain text: the
    // HTML importer never sees it.
    void htmlCellsPastTheBounds_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("starts");
        QString words;
        // Runs until the text is longer than the bound, and the <p> tags added later lengthen it
        // further, so the row stays past the limit if the constant changes.
        while (words.size() <= BoundedRichText::maxChars)
            words += QStringLiteral("слово <b>жирное</b> ");
        QTest::newRow("10,000 nested items") << nestedList(10000) << true << QStringLiteral("пункт 0 пункт 1 пункт 2");
        QString items;
        // The <= gives one item more than the bound. The list is flat, so the number of items and
        // not the nesting is tested.
        for (int i = 0; i <= BoundedRichText::maxListItems; ++i)
            items += QStringLiteral("<li>пункт ") + QString::number(i);
        QTest::newRow("a list of too many items") << QStringLiteral("<ul>") + items + QStringLiteral("</ul>") << true
                                                  << QStringLiteral("пункт 0 пункт 1");
        QTest::newRow("longer than the bound") << QStringLiteral("<p>") + words + QStringLiteral("</p>") << true
                                               << QStringLiteral("слово жирное слово");
        // A level has two elements, ul and li, so half the bound less one stays just inside: a
        // bound of 100 would give 49 levels and 98 open elements.
        QTest::newRow("nested within the bound") << nestedList(BoundedRichText::maxNesting / 2 - 1) << false
                                                 << QStringLiteral("пункт 0");
    }

    void htmlCellsPastTheBounds()
    {
        QFETCH(QString, html);
        QFETCH(bool, plain);
        QFETCH(QString, starts);
        QPixmap picture;
        QVariant toolTip;
        QVERIFY(FieldsHelper::cellPicture(QStringLiteral("HtmlLabel"), html, FieldInfo(), &picture, &toolTip));
        QPixmap empty;
        // An empty cell serves as the blank reference: a picture that differs from it has
        // something drawn in it. Null is accepted when no tool tip is wanted.
        FieldsHelper::cellPicture(QStringLiteral("HtmlLabel"), QString(), FieldInfo(), &empty, nullptr);
        QVERIFY(picture.toImage() != empty.toImage());
        const QString tip = toolTip.toString();
        // List markup in the tool tip shows that the rich text was kept; the plain form must not
        // contain any.
        QCOMPARE(tip.contains(QStringLiteral("<li")), !plain);
        if (plain) {
            // The order matters: the plain text is cut to length first and turned into HTML
            // afterwards, so the cut cannot fall inside a tag or an entity.
            QCOMPARE(tip, Qt::convertFromPlainText(BoundedRichText::plainText(html).left(
                              BoundedRichText::maxToolTipChars)));
        }
        // The tool tip is HTML in both cases, so it is read back through a document. simplified()
        // turns line breaks and indents into single blanks, which lets list items compare as
        // "пункт 0 пункт 1".
        QTextDocument shown;
        shown.setHtml(tip);
        QVERIFY(shown.toPlainText().simplified().startsWith(starts));
    }

    void treeRows()
    {
        HierarchicalTreeWidget tree;
        tree.setColumnCount(3);
        // The cell refers to its field by the key returned from this cache, so the field must be
        // stored before the row is added.
        const QString colourKey = dataHelper->addFieldToCache(field(QStringLiteral("Цвет"), 0));
        // The lists run in parallel with one entry per column. Column 0 is plain text, column 1 a
        // colour label and column 2 a check box.
        HierarchicalTreeWidgetItem *top = FieldsHelper::addItem(
            {QStringLiteral("Первый"), QStringLiteral("red"), QString()}, {QVariant(1), QVariant("red"), QVariant(true)},
            {QVariant(), QVariant(), QVariant()}, {QString(), QStringLiteral("ColorLabel"), QStringLiteral("CheckBox")},
            {QString(), colourKey, QString()}, &tree, nullptr);
        top->setData(0, Qt::UserRole, 5);
        // The colour cell gets a real widget and its edit value is cleared, so no "red" is painted
        // beneath the label. The check box is not a widget but a pixmap stored under a role.
        QVERIFY(tree.itemWidget(top, 1));
        QVERIFY(!top->data(1, Qt::EditRole).isValid());
        QVERIFY(!top->data(2, FieldCellRoles::CellPixmapRole).value<QPixmap>().isNull());
        // Twice on a colour cell leaves one label.
        FieldsHelper::createCellWidgets(top, 1, &tree);
        // No event loop runs inside the test, so deferred deletions are carried out by hand. A
        // label given up with deleteLater would otherwise still be a child of the tree and be
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(tree.findChildren<QLabel *>().size(), 1);

        // The lists may be shorter than the tree's three columns.
        auto *child = FieldsHelper::addItem({QStringLiteral("Ребёнок")}, {QVariant(2)}, {QVariant()}, {QString()},
                                            {QString()}, &tree, top);
        child->setData(0, Qt::UserRole, 7);
        auto *deeper = FieldsHelper::addItem({QStringLiteral("Внук")}, {QVariant(3)}, {QVariant()}, {QString()},
                                             {QString()}, &tree, child);
        // The same id as the second top-level item below, on purpose: the two searches for 9 must
        // give different items depending on where they start.
        deeper->setData(0, Qt::UserRole, 9);
        auto *second = FieldsHelper::addItem({QStringLiteral("Второй")}, {QVariant(4)}, {QVariant()}, {QString()},
                                             {QString()}, &tree, nullptr);
        second->setData(0, Qt::UserRole, 9);
        // A top-level item is found before any child with the same id.
        QCOMPARE(FieldsHelper::findItem(9, &tree), second);
        // A search that starts at an item goes below its direct children: the match is a
        // grandchild of top. An id that is nowhere gives null.
        QCOMPARE(FieldsHelper::findItem(9, top), deeper);
        QCOMPARE(FieldsHelper::findItem(7, &tree), child);
        QVERIFY(!FieldsHelper::findItem(99, &tree));
    }

    // View and widget differ in the direction they prefer. With rows 2 and 3 of five selected, the
    // view goes on to row 4 after the block and the widget back to row 1 before it. With 3 and 4
    // nothing follows, so both give 2. With every row selected there is no candidate, written as
    // -1.
    void nextCurrentRow_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("viewRow");
        QTest::addColumn<int>("widgetRow");
        QTest::newRow("a block inside") << QList<int>{2, 3} << 4 << 1;
        QTest::newRow("a block at the end") << QList<int>{3, 4} << 2 << 2;
        QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4} << -1 << -1;
    }

    void nextCurrentRow()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, viewRow);
        QFETCH(int, widgetRow);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        model.setRowCount(5);
        model.setColumnCount(1);
        view.setModel(&model);
        FieldsHelper viewHelper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, nullptr,
                                &view, &model);
        // The rows are selected without making any of them current, so the result has to come from
        // the selection.
        for (int row : selected)
            view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
        const QModelIndex index = viewHelper.findNewCurrentIndex();
        QCOMPARE(index.isValid() ? index.row() : -1, viewRow);

        HierarchicalTableWidget table;
        table.setRowCount(5);
        table.setColumnCount(1);
        // The cells need items: item() gives null for an empty cell, so selecting it would fail
        // and there would be no item to return. The table owns them and deletes them.
        for (int row = 0; row < 5; ++row)
            table.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
        // This helper gets the table widget, with view and model null, and so takes the item-based
        // way to the next row.
        FieldsHelper widgetHelper(QStringLiteral("none"), QStringLiteral("s"), QString(), nullptr, nullptr, &table,
                                  nullptr, nullptr);
        for (int row : selected)
            table.item(row, 0)->setSelected(true);
        QTableWidgetItem *item = widgetHelper.findNewCurrentItem();
        QCOMPARE(item ? item->row() : -1, widgetRow);
    }
};

// Creates the application object that widgets and pixmaps need before the tests run. The moc
// output is included below it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(FieldsHelperTest)
#include "tst_fieldshelper.moc"
