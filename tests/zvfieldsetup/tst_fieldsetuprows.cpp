// The rows of the field-settings dialogs: which link rows may open (depth
// and the dictionaries already on the path), what an opening makes of the
// linked dictionary's fields, the row ids and placeholders, and the order
// of the main tree; the rows of the filter editor's operator and option
// trees; the part-tables tree and the condition on a part table's field.
#include "fieldsetuprows.h"
#include "fieldsetupdialog.h"

#include <QJsonDocument>
#include <QtTest>

using namespace zvfieldsetup;

namespace {

FieldInfo makeField(const QString &alias, const QString &caption, const QString &editType, int viewOrder,
                    const QString &linkedTable = QString())
{
    FieldInfo field;
    field.fieldMetaAlias = alias;
    field.tableMetaAlias = QStringLiteral("Организации");
    field.comment = caption;
    field.fieldType.editType = editType;
    field.viewOrder = viewOrder;
    if (!linkedTable.isEmpty())
        field.properties.insert(QStringLiteral("ltid"), linkedTable);
    return field;
}

// A prepared main-tree row of the field, as prepareMainFields leaves it.
FieldInfo mainRow(FieldInfo field)
{
    field.properties.insert(QStringLiteral("treeItemName"), field.fieldMetaAlias);
    field.properties.insert(QStringLiteral("caption"), field.comment);
    return field;
}

// A string field of the group, and a named group of the parent, for the
// trees' order and placement cases.
FieldInfo groupedField(const QString &alias, const QString &group, int order)
{
    FieldInfo f = makeField(alias, alias, QStringLiteral("string"), order);
    f.fieldGroupMetaAlias = group;
    return f;
}

FieldInfo fieldGroup(const QString &alias, const QString &parent, int order)
{
    FieldInfo g;
    g.fieldMetaAlias = alias;
    g.comment = alias;
    g.fieldGroupMetaAlias = parent;
    g.viewOrder = order;
    return g;
}

// The rows the filter editor prepares for one of its trees ("main", "part":
// the part table "Части", "link": the link row "Ссылка" opened) of these
// fields and groups.
QList<FieldInfo> preparedTree(const QString &tree, const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    if (tree == QLatin1String("main")) {
        FieldsHelper helper(QStringLiteral("Организации"), QString(), QString(), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
        for (const FieldInfo &f : fields)
            helper.addField(f, true);
        for (const FieldInfo &g : groups)
            helper.addFieldGroup(g);
        helper.setFields(fields);
        return prepareMainFields(helper);
    }
    if (tree == QLatin1String("part"))
        return preparePartTableFields(QStringLiteral("Части"), QStringLiteral("Части"), QStringLiteral("Организации"),
                                      fields, groups);
    const FieldInfo link = mainRow(makeField(QStringLiteral("Ссылка"), QStringLiteral("Ссылка"), QStringLiteral("link"), 1,
                                             QStringLiteral("7")));
    return prepareLinkedFields(link, fields, QList<FieldInfo>(), groups);
}

// Two dictionaries linking to each other and to themselves: organisations
// (id 5) with a parent organisation and a store; stores (id 7) with their
// owner organisation.
QList<FieldInfo> fieldsOf(const QString &tableId)
{
    if (tableId == QLatin1String("5"))
        return {makeField(QStringLiteral("Наименование"), QStringLiteral("Наименование"), QStringLiteral("string"), 1),
                makeField(QStringLiteral("Родитель"), QStringLiteral("Родитель"), QStringLiteral("link"), 2,
                          QStringLiteral("5")),
                makeField(QStringLiteral("Склад"), QStringLiteral("Склад"), QStringLiteral("link"), 3,
                          QStringLiteral("7"))};
    return {makeField(QStringLiteral("Адрес"), QStringLiteral("Адрес"), QStringLiteral("string"), 1),
            makeField(QStringLiteral("Владелец"), QStringLiteral("Владелец"), QStringLiteral("link"), 2,
                      QStringLiteral("5"))};
}

// Fields a (view order 1), b (2, group G), hm (7, group H) and groups G
// (3), P (4), Q (5, under P, empty), H (6, "columnHidden"), all of them
// displayed; with a self-link, the link "Родитель" (8) too.
void fillOrderFixture(FieldsHelper &helper, bool selfLink = false)
{
    const auto group = [](const QString &alias, const QString &parent, int order, bool columnHidden) {
        FieldInfo g;
        g.fieldMetaAlias = alias;
        g.comment = alias;
        g.fieldGroupMetaAlias = parent;
        g.viewOrder = order;
        if (columnHidden)
            g.properties.insert(QStringLiteral("ps"), QStringLiteral("columnHidden"));
        return g;
    };
    FieldInfo a = makeField(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("string"), 1);
    FieldInfo b = makeField(QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("string"), 2);
    b.fieldGroupMetaAlias = QStringLiteral("G");
    FieldInfo hm = makeField(QStringLiteral("hm"), QStringLiteral("hm"), QStringLiteral("string"), 7);
    hm.fieldGroupMetaAlias = QStringLiteral("H");
    QList<FieldInfo> fields{a, b, hm};
    if (selfLink)
        fields << makeField(QStringLiteral("Родитель"), QStringLiteral("Родитель"), QStringLiteral("link"), 8,
                            QStringLiteral("5"));
    for (const FieldInfo &field : qAsConst(fields))
        helper.addField(field, true);
    for (const FieldInfo &g : {group(QStringLiteral("G"), QString(), 3, false), group(QStringLiteral("P"), QString(), 4, false),
                               group(QStringLiteral("Q"), QStringLiteral("P"), 5, false),
                               group(QStringLiteral("H"), QString(), 6, true)})
        helper.addFieldGroup(g);
    helper.setFields(fields);
}

// A tree item and what lies beneath it: "caption[child,child]".
QString shapeOf(const QTreeWidgetItem *item)
{
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shapeOf(item->child(i));
    return children.isEmpty() ? item->text(0) : QStringLiteral("%1[%2]").arg(item->text(0), children.join(QLatin1Char(',')));
}

// The rows a dialog's tree can never place: a row hangs under the row
// whose name its "group" is, and that row must in turn reach the top
// (rootName) through group rows, without coming back to itself.
QStringList rowsWithoutParent(const QString &rootName, const QVariantList &rows)
{
    QHash<QString, QString> parentOfGroup;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (row.value(QStringLiteral("isGroup")).toBool())
            parentOfGroup.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("group")).toString());
    }
    QStringList lost;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        QString group = row.value(QStringLiteral("group")).toString();
        QSet<QString> seen;
        while (group != rootName) {
            if (!parentOfGroup.contains(group) || seen.contains(group)) {
                lost << row.value(QStringLiteral("name")).toString();
                break;
            }
            seen.insert(group);
            group = parentOfGroup.value(group);
        }
    }
    return lost;
}

// A row of an opened link's rows, as makeFieldTreeItems makes them.
QVariant treeRow(const QString &name, const QString &group, bool isGroup)
{
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("group"), group},
                       {QStringLiteral("isGroup"), isGroup},
                       {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}};
}

QString compactJson(const QVariantList &list)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact));
}

// "name:comment" makes an option, a trailing ":hidden" hides it from users.
QList<ObjectHelper::OptionCache> makeOptions(const QStringList &specs)
{
    QList<ObjectHelper::OptionCache> options;
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        ObjectHelper::OptionCache option;
        option.name = parts.value(0);
        option.comment = parts.value(1);
        option.isHiddenForUser = parts.value(2) == QLatin1String("hidden");
        option.isSystem = parts.value(2) == QLatin1String("system");
        options << option;
    }
    return options;
}

} // namespace

class FieldSetupRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void whichLinksOpen_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<bool>("calculated");
        QTest::addColumn<bool>("opens");
        QTest::newRow("link at the top") << "link" << "7" << QStringList() << false << true;
        QTest::newRow("file like a link") << "file" << "7" << QStringList() << false << true;
        QTest::newRow("plain field") << "string" << "7" << QStringList() << false << false;
        QTest::newRow("no dictionary") << "link" << "" << QStringList() << false << false;
        QTest::newRow("calculated link") << "link" << "7" << QStringList() << true << false;
        QTest::newRow("second level") << "link" << "7" << QStringList{"5"} << false << true;
        QTest::newRow("third level") << "link" << "9" << QStringList{"5", "7"} << false << true;
        QTest::newRow("below the third level") << "link" << "11" << QStringList{"5", "7", "9"} << false << false;
        QTest::newRow("dictionary already on the path") << "link" << "5" << QStringList{"5"} << false << false;
        QTest::newRow("cycle back to the first") << "link" << "5" << QStringList{"5", "7"} << false << false;
    }

    void whichLinksOpen()
    {
        QFETCH(QString, editType);
        QFETCH(QString, target);
        QFETCH(QStringList, chain);
        QFETCH(bool, calculated);
        QFETCH(bool, opens);
        FieldInfo field = mainRow(makeField(QStringLiteral("Ссылка"), QStringLiteral("Ссылка"), editType, 1, target));
        if (!chain.isEmpty())
            field.properties.insert(QStringLiteral("linkChain"), chain);
        if (calculated)
            field.properties.insert(QStringLiteral("cf"), true);
        QCOMPARE(canExpandLink(field), opens);
    }

    // Opening every link row over and over, as a user could, ends: a
    // self-link opens once, a cycle of links stops when it comes back, and
    // no row lies deeper than three links.
    void openingEveryLinkEnds()
    {
        QList<FieldInfo> pending;
        for (const FieldInfo &field : fieldsOf(QStringLiteral("5")))
            pending << mainRow(field);
        int opened = 0;
        int deepest = 0;
        QStringList names;
        while (!pending.isEmpty()) {
            const FieldInfo link = pending.takeFirst();
            names << link.properties.value(QStringLiteral("treeItemName")).toString();
            if (!canExpandLink(link))
                continue;
            QVERIFY2(++opened < 50, "link expansion does not end");
            const QList<FieldInfo> children = prepareLinkedFields(
                link, fieldsOf(link.properties.value(QStringLiteral("ltid")).toString()), QList<FieldInfo>());
            for (const FieldInfo &child : children)
                deepest = qMax(deepest, int(linkChain(child).size()));
            pending << children;
        }
        QVERIFY(deepest <= maxLinkDepth);
        QVERIFY(names.contains(QStringLiteral("Родитель.Склад.Владелец")));
        // The parent's parent is a plain row: the dictionary is on its path.
        QVERIFY(names.contains(QStringLiteral("Родитель.Родитель")));
        QVERIFY(!names.contains(QStringLiteral("Родитель.Родитель.Наименование")));
        QVERIFY(!names.contains(QStringLiteral("Склад.Владелец.Склад.Адрес")));
        // Родитель, Склад, Родитель.Склад and Склад.Владелец.
        QCOMPARE(opened, 4);
    }

    void linkedFieldsGrowByOneStep()
    {
        FieldInfo store = mainRow(makeField(QStringLiteral("Склад"), QStringLiteral("Склад "), QStringLiteral("link"), 3,
                                            QStringLiteral("7")));
        // The link lies in the part table "Филиалы" of the organisations.
        store.tableMetaAlias = QStringLiteral("Филиалы");
        store.properties.insert(QStringLiteral("dictPartTableMetaAlias"), QStringLiteral("Организации"));
        const QList<FieldInfo> children = prepareLinkedFields(store, fieldsOf(QStringLiteral("7")), QList<FieldInfo>());
        QCOMPARE(children.size(), 2);
        const FieldInfo owner = children.at(1);
        QCOMPARE(owner.fieldMetaAlias, QStringLiteral("Склад.Владелец"));
        QCOMPARE(owner.tableMetaAlias, QStringLiteral("Филиалы"));
        QCOMPARE(owner.properties.value(QStringLiteral("treeItemName")).toString(), QStringLiteral("Склад.Владелец"));
        QCOMPARE(owner.properties.value(QStringLiteral("treeItemGroupName")).toString(), QStringLiteral("Склад"));
        QCOMPARE(owner.properties.value(QStringLiteral("caption")).toString(), QStringLiteral("Склад.Владелец"));
        QCOMPARE(owner.properties.value(QStringLiteral("dictPartTableMetaAlias")).toString(), QStringLiteral("Организации"));
        QCOMPARE(owner.properties.value(QStringLiteral("displayedOrder")).toInt(), -1);
        // Its condition names the main table and the part table.
        const QVariantMap data = rowData(owner, QStringLiteral("Организации"));
        QCOMPARE(data.value(QStringLiteral("tma")).toString(), QStringLiteral("Организации"));
        QCOMPARE(data.value(QStringLiteral("dpa")).toString(), QStringLiteral("Филиалы"));
        // One level further the names grow again; the store of the owner
        // organisation is the dictionary this path started from.
        const QList<FieldInfo> deeper = prepareLinkedFields(owner, fieldsOf(QStringLiteral("5")), QList<FieldInfo>());
        QCOMPARE(deeper.size(), 3);
        QCOMPARE(deeper.first().fieldMetaAlias, QStringLiteral("Склад.Владелец.Наименование"));
        QCOMPARE(deeper.first().properties.value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Склад.Владелец.Наименование"));
        QCOMPARE(deeper.first().tableMetaAlias, QStringLiteral("Филиалы"));
        QCOMPARE(linkChain(deeper.first()), (QStringList{"7", "5"}));
        QVERIFY(!canExpandLink(deeper.at(1))); // Родитель: organisations again
        QVERIFY(!canExpandLink(deeper.at(2))); // Склад: stores again
    }

    // Opening a link to the goods keeps their field groups: "Основное"
    // with a subgroup "Цены", a field outside any group, a group holding
    // nothing (left out) and a field naming a group the goods do not
    // describe (it hangs under the link row). Fields and groups come by
    // view order, and placed beneath the link row they hang under their
    // groups.
    void linkedFieldsKeepTheirGroups()
    {
        FieldInfo goods = mainRow(makeField(QStringLiteral("Товар"), QStringLiteral("Товар"), QStringLiteral("link"), 1,
                                            QStringLiteral("9")));
        const auto goodsField = [](const QString &alias, const QString &group, int order) {
            FieldInfo field = makeField(alias, alias, QStringLiteral("string"), order);
            field.tableMetaAlias = QStringLiteral("Номенклатура");
            field.fieldGroupMetaAlias = group;
            return field;
        };
        const auto groupOf = [](const QString &alias, const QString &parent, int order) {
            FieldInfo group;
            group.fieldMetaAlias = alias;
            group.comment = alias;
            group.tableMetaAlias = QStringLiteral("Номенклатура");
            group.fieldGroupMetaAlias = parent;
            group.viewOrder = order;
            return group;
        };
        const QList<FieldInfo> fields{goodsField(QStringLiteral("Наименование"), QStringLiteral("Основное"), 1),
                                      goodsField(QStringLiteral("Цена"), QStringLiteral("Цены"), 2),
                                      goodsField(QStringLiteral("Код"), QString(), 3),
                                      goodsField(QStringLiteral("Вес"), QStringLiteral("Нет такой"), 4)};
        const QList<FieldInfo> groups{groupOf(QStringLiteral("Цены"), QStringLiteral("Основное"), 1),
                                      groupOf(QStringLiteral("Основное"), QString(), 2),
                                      groupOf(QStringLiteral("Прочее"), QString(), 3)};
        const QList<FieldInfo> children = prepareLinkedFields(goods, fields, QList<FieldInfo>(), groups);
        QStringList shape;
        for (const FieldInfo &entry : children)
            shape << QStringLiteral("%1<%2|%3|%4").arg(entry.properties.value(QStringLiteral("treeItemName")).toString(),
                                                        entry.properties.value(QStringLiteral("treeItemGroupName")).toString(),
                                                        entry.properties.value(QStringLiteral("caption")).toString(),
                                                        entry.fieldMetaAlias);
        QCOMPARE(shape, (QStringList{"Товар.Наименование<Товар.Основное|Товар.Наименование|Товар.Наименование",
                                     "Товар.Цены<Товар.Основное|Товар.Цены|Цены",
                                     "Товар.Цена<Товар.Цены|Товар.Цена|Товар.Цена",
                                     "Товар.Основное<Товар|Товар.Основное|Основное",
                                     "Товар.Код<Товар|Товар.Код|Товар.Код",
                                     "Товар.Вес<Товар|Товар.Вес|Товар.Вес"}));
        QVERIFY(!children.at(0).properties.value(QStringLiteral("isGroup")).toBool());
        QVERIFY(children.at(3).properties.value(QStringLiteral("isGroup")).toBool());
        // A group's own aliases stay; its fields take the main table's.
        QCOMPARE(children.at(3).tableMetaAlias, QStringLiteral("Номенклатура"));
        QCOMPARE(children.at(0).tableMetaAlias, QStringLiteral("Организации"));
        // Placed beneath the link row, every row hangs under its group.
        int counter = 10;
        QTreeWidgetItem link{QStringList{QStringLiteral("Товар")}};
        link.setData(0, treeNameRole, QStringLiteral("Товар"));
        placeRowsUnder(&link, makeFieldTreeItems(children, counter));
        QCOMPARE(shapeOf(&link), QStringLiteral("Товар[Основное[Наименование,Цены[Цена]],Код,Вес]"));
        QCOMPARE(counter, 16);
    }

    // Rows placed beneath an opened link row: a row coming before its
    // group waits for it, a subgroup before its parent too; siblings keep
    // the order of the rows; a row naming a group that never comes hangs
    // under the link row, after the others.
    void placedRowsWaitForTheirGroup()
    {
        QTreeWidgetItem link{QStringList{QStringLiteral("Л")}};
        link.setData(0, treeNameRole, QStringLiteral("Л"));
        const QVariantList rows{treeRow(QStringLiteral("a"), QStringLiteral("Г"), false),
                                treeRow(QStringLiteral("Под"), QStringLiteral("Г"), true),
                                treeRow(QStringLiteral("b"), QStringLiteral("Под"), false),
                                treeRow(QStringLiteral("x"), QStringLiteral("Нет"), false),
                                treeRow(QStringLiteral("Г"), QStringLiteral("Л"), true),
                                treeRow(QStringLiteral("c"), QStringLiteral("Г"), false),
                                treeRow(QStringLiteral("d"), QString(), false)};
        const QList<QTreeWidgetItem *> items = placeRowsUnder(&link, rows);
        QCOMPARE(shapeOf(&link), QStringLiteral("Л[Г[a,Под[b],c],d,x]"));
        QCOMPARE(items.size(), rows.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i)->data(0, treeNameRole), rows.at(i).toMap().value(QStringLiteral("name")));
    }

    void rowIdsAndPlaceholders()
    {
        QList<FieldInfo> fields;
        for (const FieldInfo &field : fieldsOf(QStringLiteral("5")))
            fields << mainRow(field);
        fields[0].properties.insert(QStringLiteral("displayedOrder"), 0);
        int counter = 1;
        const QVariantList rows = makeFieldTreeItems(fields, counter, true);
        QStringList shape;
        for (const QVariant &value : rows) {
            const QVariantMap row = value.toMap();
            shape << QStringLiteral("%1:%2/%3").arg(row.value(QStringLiteral("id")).toString(),
                                                    row.value(QStringLiteral("name")).toString(),
                                                    row.value(QStringLiteral("group")).toString());
        }
        QCOMPARE(shape, (QStringList{"1:Наименование/", "2:Родитель/", "3:dummy_2/Родитель", "4:Склад/",
                                     "5:dummy_4/Склад"}));
        QCOMPARE(counter, 6);
        const QVariantList first = rows.at(0).toMap().value(QStringLiteral("columns")).toList();
        QCOMPARE(first.at(0).toMap().value(QStringLiteral("isChecked")).toBool(), true);
        QCOMPARE(first.at(2).toMap().value(QStringLiteral("caption")).toString(), QStringLiteral("visible"));
        const QVariantList second = rows.at(1).toMap().value(QStringLiteral("columns")).toList();
        QCOMPARE(second.at(0).toMap().value(QStringLiteral("isChecked")).toBool(), false);
        QCOMPARE(second.at(2).toMap().value(QStringLiteral("caption")).toString(), QStringLiteral("hidden"));
        QVERIFY(rows.at(1).toMap().value(QStringLiteral("isGroup")).toBool());
        // The counter goes on across calls: ids stay unique in one tree.
        const QVariantList more = makeFieldTreeItems(fields.mid(0, 1), counter);
        QCOMPARE(more.first().toMap().value(QStringLiteral("id")).toInt(), 6);
    }

    // A hidden field (a password hash, its salt) is a row of none of the
    // dialogs, neither of the table itself nor behind a link to it.
    void hiddenFieldsAreNotOffered()
    {
        FieldInfo hash = makeField(QStringLiteral("ХешПароля"), QStringLiteral("Хеш пароля"), QStringLiteral("string"), 3);
        hash.fieldType.fieldKind = QStringLiteral("hidden");
        QVERIFY(hiddenInDialogs(hash));
        QVERIFY(!hiddenInDialogs(fieldsOf(QStringLiteral("7")).first()));
        const FieldInfo store = mainRow(makeField(QStringLiteral("Склад"), QStringLiteral("Склад"), QStringLiteral("link"),
                                                  3, QStringLiteral("7")));
        QStringList names;
        for (const FieldInfo &field : prepareLinkedFields(store, fieldsOf(QStringLiteral("7")) << hash, QList<FieldInfo>()))
            names << field.fieldMetaAlias;
        QCOMPARE(names, (QStringList{"Склад.Адрес", "Склад.Владелец"}));
    }

    // The main tree offers every field of the table's data unit, the
    // columns the user hid included, but never one the user may not access;
    // nor does an opened link row.
    void mainTreeOffersOnlyAccessibleFields()
    {
        if (!dataHelper)
            dataHelper = new DataHelper();
        const QString purpose = QStringLiteral("доступ.Организации");
        FieldInfo name = makeField(QStringLiteral("Наименование"), QStringLiteral("Наименование"), QStringLiteral("string"), 1);
        FieldInfo salary = makeField(QStringLiteral("Оклад"), QStringLiteral("Оклад"), QStringLiteral("string"), 2);
        salary.setAccessible(false);
        FieldInfo note = makeField(QStringLiteral("Примечание"), QStringLiteral("Примечание"), QStringLiteral("string"), 3);
        DataHelper::DataUnit unit(purpose);
        unit.fields = {name, salary, note};
        dataHelper->addDataUnit(unit);
        FieldsHelper helper(purpose, QString(), QString(), nullptr, nullptr, nullptr, nullptr, nullptr);
        helper.addField(name, false);
        helper.addField(note, false);
        // The list shows only the name: the note is a column the user hid.
        helper.setFields({name});
        QStringList offered;
        for (const FieldInfo &field : prepareMainFields(helper))
            offered << field.fieldMetaAlias;
        QCOMPARE(offered, (QStringList{"Наименование", "Примечание"}));
        // Nor does an opened link row offer it.
        const FieldInfo link = mainRow(makeField(QStringLiteral("Владелец"), QStringLiteral("Владелец"),
                                                 QStringLiteral("link"), 4, QStringLiteral("5")));
        offered.clear();
        for (const FieldInfo &field : prepareLinkedFields(link, unit.fields, QList<FieldInfo>()))
            offered << field.fieldMetaAlias;
        QCOMPARE(offered, (QStringList{"Владелец.Наименование", "Владелец.Примечание"}));
    }

    // The main tree's fields come in their view order whatever order the
    // list shows its columns in; the display order is the second cell.
    void mainTreeFieldsComeInTheirViewOrder()
    {
        FieldsHelper helper(QStringLiteral("Организации"), QString(), QString(), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
        const QList<FieldInfo> fields = fieldsOf(QStringLiteral("5"));
        for (const FieldInfo &field : fields)
            helper.addField(field, true);
        // The list shows "Склад" first and "Родитель" not at all: the
        // displayed copies carry the list's order as their view order.
        FieldInfo store = fields.at(2);
        store.viewOrder = 10;
        FieldInfo name = fields.at(0);
        name.viewOrder = 20;
        helper.setFields({store, name});
        QStringList order;
        for (const FieldInfo &field : prepareMainFields(helper))
            order << QStringLiteral("%1 %2").arg(field.fieldMetaAlias)
                         .arg(field.properties.value(QStringLiteral("displayedOrder")).toInt());
        QCOMPARE(order, (QStringList{"Наименование 1", "Родитель -1", "Склад 0"}));
    }

    // The operator tree: the three grouping operators in the catalogue's
    // order, then the custom condition; one caption cell each, no id, icon
    // or flags. Both trees share one column.
    void operatorTreeRows()
    {
        const QVariantList rows = operatorTreeItems(ObjectBase::getAllOperators()) + customFilterTreeItems();
        QCOMPARE(compactJson(rows),
                 QString::fromUtf8(
                     "[{\"columns\":[{\"caption\":\"Группа И\"}],\"data\":{\"fo\":\"operatorAnd\"},\"name\":\"operatorAnd\"},"
                     "{\"columns\":[{\"caption\":\"Группа ИЛИ\"}],\"data\":{\"fo\":\"operatorOr\"},\"name\":\"operatorOr\"},"
                     "{\"columns\":[{\"caption\":\"Отрицание\"}],\"data\":{\"fo\":\"operatorNot\"},\"name\":\"operatorNot\"},"
                     "{\"columns\":[{\"caption\":\"Произвольный\"}],\"data\":{\"af\":\"af\"},\"name\":\"af\"}]"));
        QCOMPARE(compactJson(operatorTreeColumns()), QStringLiteral("[{\"name\":\"column\"}]"));
    }

    void optionTreeOrderAndHiding_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("no options") << QStringList() << false << QStringList();
        QTest::newRow("only hidden options") << QStringList{"a:Б:hidden", "b:А:hidden"} << false << QStringList();
        QTest::newRow("by caption, not by name")
            << QStringList{"a:Валюта", "b:Адрес", "c:Банк"} << false << QStringList{"b", "c", "a"};
        QTest::newRow("hidden left out whatever its caption")
            << QStringList{"a:Б", "b::hidden", "c:А:hidden", "d:В"} << false << QStringList{"a", "d"};
        QTest::newRow("empty caption first") << QStringList{"a:Адрес", "b:"} << false << QStringList{"b", "a"};
        // Code units, not the locale: capitals before small letters.
        QTest::newRow("case-sensitive") << QStringList{"a:адрес", "b:Банк"} << false << QStringList{"b", "a"};
        // The system options' values are the administrator's.
        QTest::newRow("system options, a user") << QStringList{"a:Б:system", "b:А", "c:В:system"} << false
                                                << QStringList{"b"};
        QTest::newRow("system options, the administrator")
            << QStringList{"a:Б:system", "b:А", "c:В:hidden"} << true << QStringList{"b", "a"};
    }

    void optionTreeOrderAndHiding()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, administrator);
        QFETCH(QStringList, listed);
        QStringList names;
        for (const QVariant &row : optionTreeItems(makeOptions(options), administrator))
            names << row.toMap().value(QStringLiteral("name")).toString();
        QCOMPARE(names, listed);
    }

    void optionTreeRowShape()
    {
        const QVariantList rows = optionTreeItems(makeOptions({"ОсновнаяВалюта:Валюта учета"}), false);
        QCOMPARE(compactJson(rows),
                 QString::fromUtf8("[{\"columns\":[{\"caption\":\"Валюта учета\"}],"
                                   "\"data\":{\"optionCaption\":\"Валюта учета\",\"optionName\":\"ОсновнаяВалюта\"},"
                                   "\"group\":\"\",\"isGroup\":false,\"name\":\"ОсновнаяВалюта\"}]"));
        QCOMPARE(compactJson(optionTreeItems({}, false)), QStringLiteral("[]"));
        // Equal captions: both listed, next to each other.
        const QVariantList same = optionTreeItems(makeOptions({"x:Б", "a:А", "y:Б", "z:В"}), false);
        QCOMPARE(same.size(), 4);
        QStringList middle{same.at(1).toMap().value(QStringLiteral("name")).toString(),
                           same.at(2).toMap().value(QStringLiteral("name")).toString()};
        middle.sort();
        QCOMPARE(middle, (QStringList{"x", "y"}));
    }

    // ---- the part-tables tree -------------------------------------------------------------------

    void partTablesOfferedByTheirFeatures_data()
    {
        QTest::addColumn<QString>("features");
        QTest::addColumn<bool>("offered");
        QTest::newRow("none") << "" << true;
        QTest::newRow("other features") << "useitemsbuffer_directedit" << true;
        QTest::newRow("only noaddtofilter") << "noaddtofilter" << false;
        QTest::newRow("among others") << "useitemsbuffer,noaddtofilter" << false;
    }

    void partTablesOfferedByTheirFeatures()
    {
        QFETCH(QString, features);
        QFETCH(bool, offered);
        QCOMPARE(partTableOffered(features), offered);
    }

    // The contacts of a supplier: the link to the owner, two fields in a
    // group "Связь" under "Сведения", a field the filter never offers and
    // an empty group. The rows hang under the table's row by its alias, the
    // captions start with the table's caption, fields and groups come by
    // view order (the subgroup "Связь" before its parent).
    void partTableFieldsHangUnderTheirTable()
    {
        const auto partField = [](const QString &alias, const QString &group, int order) {
            FieldInfo field = makeField(alias, alias + QLatin1Char(' '), QStringLiteral("string"), order);
            field.tableMetaAlias = QStringLiteral("КонтактыПоставщика");
            field.fieldGroupMetaAlias = group;
            return field;
        };
        const auto groupOf = [](const QString &alias, const QString &parent, int order) {
            FieldInfo group;
            group.fieldMetaAlias = alias;
            group.comment = alias;
            group.fieldGroupMetaAlias = parent;
            group.viewOrder = order;
            return group;
        };
        FieldInfo owner = partField(QStringLiteral("Ссылка"), QString(), 0);
        owner.fieldType.editType = QStringLiteral("link");
        owner.properties.insert(QStringLiteral("ltid"), QStringLiteral("5"));
        FieldInfo hidden = partField(QStringLiteral("Служебное"), QString(), 4);
        hidden.properties.insert(QStringLiteral("ps"), QStringLiteral("nofilter"));
        const QList<FieldInfo> fields{owner, partField(QStringLiteral("Телефон"), QStringLiteral("Связь"), 3),
                                      partField(QStringLiteral("Контакт"), QStringLiteral("Связь"), 2), hidden};
        const QList<FieldInfo> groups{groupOf(QStringLiteral("Связь"), QStringLiteral("Сведения"), 1),
                                      groupOf(QStringLiteral("Пустая"), QString(), 2),
                                      groupOf(QStringLiteral("Сведения"), QString(), 3)};
        const QList<FieldInfo> prepared = preparePartTableFields(
            QStringLiteral("КонтактыПоставщика"), QStringLiteral(" Контакты "), QStringLiteral("Поставщики"), fields,
            groups);
        QStringList shape;
        for (const FieldInfo &entry : prepared)
            shape << QStringLiteral("%1<%2|%3|%4").arg(entry.properties.value(QStringLiteral("treeItemName")).toString(),
                                                        entry.properties.value(QStringLiteral("treeItemGroupName")).toString(),
                                                        entry.properties.value(QStringLiteral("caption")).toString(),
                                                        entry.properties.value(QStringLiteral("displayedOrder")).toString());
        QCOMPARE(shape, (QStringList{
                            "КонтактыПоставщика.Ссылка<КонтактыПоставщика|Контакты.Ссылка|-1",
                            "КонтактыПоставщика.Связь<КонтактыПоставщика.Сведения|Связь|-1",
                            "КонтактыПоставщика.Контакт<КонтактыПоставщика.Связь|Контакты.Контакт|-1",
                            "КонтактыПоставщика.Телефон<КонтактыПоставщика.Связь|Контакты.Телефон|-1",
                            "КонтактыПоставщика.Сведения<КонтактыПоставщика|Сведения|-1"}));
        for (int i = 0; i < prepared.size(); ++i) {
            QCOMPARE(prepared.at(i).properties.value(QStringLiteral("isGroup")).toBool(), i == 1 || i == 4);
            QVERIFY(!prepared.at(i).properties.contains(QStringLiteral("dictVirtualPartTableMetaAlias")));
        }
        // A field's condition names the main table and its part table.
        const FieldInfo contact = prepared.at(2);
        QCOMPARE(contact.fieldMetaAlias, QStringLiteral("Контакт"));
        QCOMPARE(contact.properties.value(QStringLiteral("dictPartTableMetaAlias")).toString(), QStringLiteral("Поставщики"));
        const QVariantMap data = rowData(contact, QStringLiteral("Поставщики"));
        QCOMPARE(data.value(QStringLiteral("fma")).toString(), QStringLiteral("Контакт"));
        QCOMPARE(data.value(QStringLiteral("tma")).toString(), QStringLiteral("Поставщики"));
        QCOMPARE(data.value(QStringLiteral("dpa")).toString(), QStringLiteral("КонтактыПоставщика"));
        QVERIFY(!data.contains(QStringLiteral("vptma")));
        // A main field names no part table.
        const QVariantMap mainData = rowData(mainRow(fieldsOf(QStringLiteral("5")).first()), QStringLiteral("Организации"));
        QCOMPARE(mainData.value(QStringLiteral("tma")).toString(), QStringLiteral("Организации"));
        QVERIFY(!mainData.contains(QStringLiteral("dpa")));
    }

    // A virtual part table's entries, groups too, carry its alias and the
    // link between the two tables; a row's condition names it.
    void virtualPartEntriesCarryTheirLink()
    {
        FieldInfo quantity = makeField(QStringLiteral("Количество"), QStringLiteral("Количество"),
                                       QStringLiteral("integer"), 2);
        quantity.tableMetaAlias = QStringLiteral("СтрокиПоставки");
        quantity.fieldGroupMetaAlias = QStringLiteral("Учет");
        FieldInfo group;
        group.fieldMetaAlias = QStringLiteral("Учет");
        const QList<FieldInfo> prepared = preparePartTableFields(
            QStringLiteral("ПоставкиНоменклатуры"), QStringLiteral("Поставки номенклатуры"), QStringLiteral("Номенклатура"),
            {quantity}, {group}, QStringLiteral("ПоставкиНоменклатуры"), QStringLiteral("Номенклатура"));
        QCOMPARE(prepared.size(), 2);
        for (const FieldInfo &entry : prepared) {
            QCOMPARE(entry.properties.value(QStringLiteral("dictVirtualPartTableMetaAlias")).toString(),
                     QStringLiteral("ПоставкиНоменклатуры"));
            QCOMPARE(entry.properties.value(QStringLiteral("linkFieldMetaAlias")).toString(), QStringLiteral("Номенклатура"));
        }
        const QVariantMap data = rowData(prepared.at(1), QStringLiteral("Номенклатура"));
        QCOMPARE(data.value(QStringLiteral("tma")).toString(), QStringLiteral("Номенклатура"));
        QCOMPARE(data.value(QStringLiteral("dpa")).toString(), QStringLiteral("СтрокиПоставки"));
        QCOMPARE(data.value(QStringLiteral("vptma")).toString(), QStringLiteral("ПоставкиНоменклатуры"));
    }

    // The tree's rows: the table rows first, then the fields numbered on
    // from the same counter; a table row is a group without data, display
    // order 0 and "hidden"; a link of a part table gets its placeholder.
    void partTreeRowsShareOneCounter()
    {
        int counter = 1;
        QVariantList rows{partTableTreeItem(counter++, QStringLiteral("КонтактыПоставщика"), QStringLiteral("Контакты"))};
        QCOMPARE(compactJson(rows),
                 QString::fromUtf8("[{\"autoGroup\":false,\"columns\":[{\"caption\":\"Контакты\"},{\"caption\":0},"
                                   "{\"caption\":\"hidden\"}],\"data\":{},\"group\":\"\",\"icon\":\"fields/parts_table\",\"id\":1,\"isGroup\":true,"
                                   "\"name\":\"КонтактыПоставщика\"}]"));
        FieldInfo owner = makeField(QStringLiteral("Ссылка"), QStringLiteral("Поставщик"), QStringLiteral("link"), 0,
                                    QStringLiteral("5"));
        owner.tableMetaAlias = QStringLiteral("КонтактыПоставщика");
        rows << makeFieldTreeItems(preparePartTableFields(QStringLiteral("КонтактыПоставщика"), QStringLiteral("Контакты"),
                                                          QStringLiteral("Поставщики"), {owner}, {}),
                                   counter);
        QStringList shape;
        for (const QVariant &value : rows)
            shape << QStringLiteral("%1:%2/%3").arg(value.toMap().value(QStringLiteral("id")).toString(),
                                                    value.toMap().value(QStringLiteral("name")).toString(),
                                                    value.toMap().value(QStringLiteral("group")).toString());
        QCOMPARE(shape, (QStringList{"1:КонтактыПоставщика/", "2:КонтактыПоставщика.Ссылка/КонтактыПоставщика",
                                     "3:dummy_2/КонтактыПоставщика.Ссылка"}));
        QCOMPARE(counter, 4);
        // The row shows the field's own caption, the condition the full one.
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("columns")).toList().first().toMap()
                     .value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Поставщик"));
    }

    // The condition on a part table's field: the main records having a
    // matching row, through the part's link to its owner.
    void partRowConditionText()
    {
        QCOMPARE(FieldsHelper::partRowCondition(QStringLiteral("Поставщики"), QStringLiteral("КонтактыПоставщика"),
                                                QStringLiteral("Ссылка"),
                                                QStringLiteral("КонтактыПоставщика.Контакт = 'А'")),
                 QStringLiteral("Поставщики.Код IN (SELECT КонтактыПоставщика.Ссылка FROM КонтактыПоставщика AS "
                                "КонтактыПоставщика WHERE (КонтактыПоставщика.Контакт = 'А'))"));
    }

    // The universal storage's name and value fields are left out; the view
    // field of a name field is marked and takes its linked table unless it
    // has its own; other fields stay as they are.
    void universalStorageFieldsGiveWayToTheirView()
    {
        QList<FieldInfo> fields{makeField(QStringLiteral("Наименование"), QStringLiteral("Наименование"),
                                          QStringLiteral("string"), 1),
                                makeField(QStringLiteral("УХ_П_Цвет"), QStringLiteral("Цвет"), QStringLiteral("string"), 2),
                                makeField(QStringLiteral("УХ_Н_Цвет"), QStringLiteral("Цвет"), QStringLiteral("link"), 3),
                                makeField(QStringLiteral("УХ_З_Цвет"), QStringLiteral("Цвет"), QStringLiteral("string"), 4),
                                makeField(QStringLiteral("УХ_П_Вес"), QStringLiteral("Вес"), QStringLiteral("string"), 5),
                                makeField(QStringLiteral("УХ_Н_Вес"), QStringLiteral("Вес"), QStringLiteral("link"), 6),
                                makeField(QStringLiteral("ух_н_строчные"), QStringLiteral("x"), QStringLiteral("string"), 7)};
        fields[2].properties.insert(QStringLiteral("ltma"), QStringLiteral("Цвета"));
        fields[4].properties.insert(QStringLiteral("usstma"), QStringLiteral("Свой"));
        fields[5].properties.insert(QStringLiteral("ltma"), QStringLiteral("Веса"));
        removeUniversalStorageFields(fields);
        QStringList left;
        for (const FieldInfo &field : fields)
            left << QStringLiteral("%1:%2:%3")
                        .arg(field.fieldMetaAlias,
                             field.properties.value(QStringLiteral("neusvfe")).toBool() ? QStringLiteral("marked")
                                                                                         : QStringLiteral("-"),
                             field.properties.value(QStringLiteral("usstma")).toString());
        QCOMPARE(left, (QStringList{"Наименование:-:", "УХ_П_Цвет:marked:Цвета", "УХ_П_Вес:marked:Свой",
                                    "ух_н_строчные:-:"}));
    }

    // Groups in the tree: a group holding a field and every group above it,
    // each under its parent, in the table's order of its groups; a group
    // holding nothing stays out. The groups of a loop go to the top level,
    // a subgroup of one stays under it.
    void nestedGroupsKeepTheirParents()
    {
        const auto group = [](const QString &alias, const QString &parent, int order) {
            FieldInfo g;
            g.fieldMetaAlias = alias;
            g.fieldGroupMetaAlias = parent;
            g.viewOrder = order;
            return g;
        };
        FieldInfo inner = makeField(QStringLiteral("Поле"), QStringLiteral("Поле"), QStringLiteral("string"), 1);
        inner.fieldGroupMetaAlias = QStringLiteral("Внутренняя");
        FieldInfo top = makeField(QStringLiteral("Другое"), QStringLiteral("Другое"), QStringLiteral("string"), 2);
        top.fieldGroupMetaAlias = QStringLiteral("Вторая");
        const QList<FieldInfo> groups{group(QStringLiteral("Глубокая"), QStringLiteral("Внутренняя"), 1),
                                      group(QStringLiteral("Внутренняя"), QStringLiteral("Внешняя"), 2),
                                      group(QStringLiteral("Вторая"), QString(), 3),
                                      group(QStringLiteral("Внешняя"), QString(), 4),
                                      group(QStringLiteral("Пустая"), QString(), 0)};
        const auto shapeOf = [](const QList<FieldInfo> &shown) {
            QStringList shape;
            for (const FieldInfo &g : shown)
                shape << g.fieldMetaAlias + QLatin1Char('/') + g.fieldGroupMetaAlias;
            return shape;
        };
        QCOMPARE(shapeOf(groupsToShow({inner, top}, groups)),
                 (QStringList{"Внутренняя/Внешняя", "Вторая/", "Внешняя/"}));
        FieldInfo looped = inner;
        looped.fieldGroupMetaAlias = QStringLiteral("Под");
        const QList<FieldInfo> loop{group(QStringLiteral("Икс"), QStringLiteral("Игрек"), 1),
                                    group(QStringLiteral("Под"), QStringLiteral("Икс"), 2),
                                    group(QStringLiteral("Игрек"), QStringLiteral("Икс"), 3),
                                    group(QStringLiteral("Сам"), QStringLiteral("Сам"), 4)};
        FieldInfo own = top;
        own.fieldGroupMetaAlias = QStringLiteral("Сам");
        QCOMPARE(shapeOf(groupsToShow({looped, own}, loop)), (QStringList{"Икс/", "Под/Икс", "Игрек/", "Сам/"}));
    }

    // Every field tree lists its fields and groups together by view order:
    // a field may come before its group, a subgroup before its parent (the
    // trees place a row once its parent is there). Fields f1 (1), f2 (2, in
    // G), f5 (5); groups G (3, under T) and T (4).
    void fieldTreesTakeTheViewOrder_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("main tree") << "main" << QStringList{"f1", "f2", "G", "T", "f5"};
        QTest::newRow("part table") << "part"
                                    << QStringList{"Части.f1", "Части.f2", "Части.G", "Части.T", "Части.f5"};
        QTest::newRow("opened link row") << "link"
                                         << QStringList{"Ссылка.f1", "Ссылка.f2", "Ссылка.G", "Ссылка.T", "Ссылка.f5"};
    }

    void fieldTreesTakeTheViewOrder()
    {
        QFETCH(QString, tree);
        QFETCH(QStringList, names);
        const QList<FieldInfo> fields{groupedField(QStringLiteral("f5"), QString(), 5), groupedField(QStringLiteral("f2"), QStringLiteral("G"), 2),
                                      groupedField(QStringLiteral("f1"), QString(), 1)};
        const QList<FieldInfo> groups{fieldGroup(QStringLiteral("T"), QString(), 4), fieldGroup(QStringLiteral("G"), QStringLiteral("T"), 3)};
        const QList<FieldInfo> prepared = preparedTree(tree, fields, groups);
        QStringList order;
        for (const FieldInfo &entry : prepared)
            order << entry.properties.value(QStringLiteral("treeItemName")).toString();
        QCOMPARE(order, names);
    }

    // Groups the metadata gets wrong: X and Y each the parent of the
    // other, a subgroup S whose parent is described nowhere, a field g of
    // a group described nowhere. Every tree still shows every row: the
    // groups of the loop and S at the top of their tree (the table's row,
    // the link row), g there too, f under X and h under S.
    void everyRowFindsItsParent_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("root");
        QTest::newRow("main tree") << "main" << "";
        QTest::newRow("part table") << "part" << "Части";
        QTest::newRow("opened link row") << "link" << "Ссылка";
    }

    void everyRowFindsItsParent()
    {
        QFETCH(QString, tree);
        QFETCH(QString, root);
        const QList<FieldInfo> fields{groupedField(QStringLiteral("f"), QStringLiteral("X"), 1),
                                      groupedField(QStringLiteral("g"), QStringLiteral("Нет"), 2),
                                      groupedField(QStringLiteral("h"), QStringLiteral("S"), 3)};
        const QList<FieldInfo> groups{fieldGroup(QStringLiteral("X"), QStringLiteral("Y"), 4),
                                      fieldGroup(QStringLiteral("Y"), QStringLiteral("X"), 5),
                                      fieldGroup(QStringLiteral("S"), QStringLiteral("Пропала"), 6)};
        const QList<FieldInfo> prepared = preparedTree(tree, fields, groups);
        int counter = 1;
        const QVariantList rows = makeFieldTreeItems(prepared, counter);
        QCOMPARE(rowsWithoutParent(root, rows), QStringList());
        QTreeWidgetItem top{QStringList{root}};
        top.setData(0, treeNameRole, root);
        placeRowsUnder(&top, rows);
        QCOMPARE(shapeOf(&top), root + QStringLiteral("[g,X[f],Y,S[h]]"));
    }

    // The main tree: an entry's display order is its place among the
    // displayed fields and groups together; a group is displayed whatever
    // "columnHidden" says (a field is not); a group whose only content is
    // an empty subgroup is still a row, the empty subgroup is not.
    void mainTreeOrdersFieldsAndGroupsTogether()
    {
        FieldsHelper helper(QStringLiteral("Организации"), QString(), QString(), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
        fillOrderFixture(helper);
        QMap<QString, int> orders;
        for (const FieldInfo &entry : prepareMainFields(helper))
            orders.insert(entry.fieldMetaAlias, entry.properties.value(QStringLiteral("displayedOrder")).toInt());
        const QMap<QString, int> expected{{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}, {QStringLiteral("G"), 2},
                                          {QStringLiteral("H"), 3}, {QStringLiteral("hm"), 4}, {QStringLiteral("P"), -1}};
        QCOMPARE(orders, expected);
    }

    // Opening a link of the table to itself gives its rows the display
    // orders of the main tree: the same list of displayed fields and
    // groups, so a group has its place there too.
    void selfLinkRowsTakeTheMainTreesOrders()
    {
        FieldsHelper helper(QStringLiteral("Организации"), QString(), QString(), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
        fillOrderFixture(helper, true);
        QMap<QString, int> main;
        FieldInfo link;
        for (const FieldInfo &entry : prepareMainFields(helper)) {
            main.insert(entry.fieldMetaAlias, entry.properties.value(QStringLiteral("displayedOrder")).toInt());
            if (entry.fieldMetaAlias == QStringLiteral("Родитель"))
                link = entry;
        }
        QCOMPARE(main.value(QStringLiteral("Родитель")), 5);
        QMap<QString, int> opened;
        for (const FieldInfo &entry :
             prepareLinkedFields(link, helper.getFields(), displayedFieldsAndGroups(helper), helper.getFieldGroups()))
            opened.insert(entry.properties.value(QStringLiteral("treeItemName")).toString().section(QLatin1Char('.'), 1),
                          entry.properties.value(QStringLiteral("displayedOrder")).toInt());
        QCOMPARE(opened, main);
    }

    // A row of the field trees carries its data for a drop, its icon and no
    // group of its own making; a link row is draggable, not bold, and its
    // placeholder repeats its cells.
    void rowsCarryDataIconsAndFlags()
    {
        QList<FieldInfo> fields;
        for (const FieldInfo &field : fieldsOf(QStringLiteral("5")))
            fields << mainRow(field);
        FieldInfo group;
        group.fieldMetaAlias = QStringLiteral("Реквизиты");
        group.properties.insert(QStringLiteral("isGroup"), true);
        group.properties.insert(QStringLiteral("treeItemName"), group.fieldMetaAlias);
        fields.prepend(group);
        int counter = 1;
        const QVariantList rows = makeFieldTreeItems(fields, counter);
        const QVariantMap groupRow = rows.at(0).toMap();
        QCOMPARE(groupRow.value(QStringLiteral("icon")).toString(), QStringLiteral("fields/group"));
        QCOMPARE(groupRow.value(QStringLiteral("columns")).toList().at(2).toMap().value(QStringLiteral("caption")).toString(),
                 QStringLiteral("hidden"));
        const QVariantMap plain = rows.at(1).toMap();
        QCOMPARE(plain.value(QStringLiteral("icon")).toString(), QStringLiteral("fields/default"));
        // The display order cell holds the number itself.
        const QVariant order = plain.value(QStringLiteral("columns")).toList().at(1).toMap().value(QStringLiteral("caption"));
        QCOMPARE(order.userType(), int(QMetaType::Int));
        QCOMPARE(order.toInt(), -1);
        QVERIFY(plain.contains(QStringLiteral("autoGroup")) && !plain.value(QStringLiteral("autoGroup")).toBool());
        QVERIFY(!plain.contains(QStringLiteral("flags")));
        const QVariantMap data = plain.value(QStringLiteral("data")).toMap();
        QCOMPARE(data.value(QStringLiteral("fma")).toString(), QStringLiteral("Наименование"));
        QCOMPARE(data.value(QStringLiteral("tma")).toString(), QStringLiteral("Организации"));
        QCOMPARE(data.value(QStringLiteral("fsp")).toString(), QStringLiteral("{}"));
        const QVariantMap link = rows.at(2).toMap();
        QCOMPARE(link.value(QStringLiteral("flags")).toMap(),
                 (QVariantMap{{QStringLiteral("itemIsEnabled"), true}, {QStringLiteral("itemIsSelectable"), true},
                              {QStringLiteral("itemIsDragEnabled"), true}}));
        const QVariantList cells = link.value(QStringLiteral("columns")).toList();
        QCOMPARE(cells.at(0).toMap().value(QStringLiteral("font")).toMap(),
                 (QVariantMap{{QStringLiteral("bold"), false}}));
        const QVariantMap dummy = rows.at(3).toMap();
        QCOMPARE(dummy.value(QStringLiteral("name")).toString(), QStringLiteral("dummy_3"));
        QCOMPARE(dummy.value(QStringLiteral("columns")).toList(), cells);
        QVERIFY(!dummy.value(QStringLiteral("autoGroup"), true).toBool());
    }

    // The displayed-fields save request of a dialog's tree: elements in
    // tens, each item before its children; an item with children is a
    // group in the table's setting; an item without column data is passed
    // over with its children. In a list the column's own "isGroup" sorts
    // the elements and the marks become view settings.
    void displayedElementsOfTheTree()
    {
        const auto item = [](const QString &name, bool checked, bool group, const QVariantList &children) {
            return QVariantMap{{QStringLiteral("isEnabled"), true},
                               {QStringLiteral("columnsData"),
                                QVariantList{QVariantMap{{QStringLiteral("rowData"), name},
                                                         {QStringLiteral("checked"), checked},
                                                         {QStringLiteral("isGroup"), group},
                                                         {QStringLiteral("groupId"), 7},
                                                         {QStringLiteral("groupRowData"), QStringLiteral("g")}}}},
                               {QStringLiteral("childrenData"), children}};
        };
        const QVariantMap noColumns{{QStringLiteral("columnsData"), QVariantList()},
                                    {QStringLiteral("childrenData"), QVariantList{item(QStringLiteral("lost"), true,
                                                                                       false, QVariantList())}}};
        const QVariantList items{item(QStringLiteral("a"), true, false, QVariantList()),
                                 item(QStringLiteral("B"), true, true,
                                      QVariantList{item(QStringLiteral("b1"), false, false, QVariantList()),
                                                   item(QStringLiteral("b2"), true, false, QVariantList())}),
                                 noColumns, item(QStringLiteral("c"), false, false, QVariantList())};
        const QVariantMap table = displayedElementsOfItems(items, false);
        const auto entry = [](int order, bool visible) {
            return QVariant(QVariantMap{{QStringLiteral("order"), order}, {QStringLiteral("visible"), visible}});
        };
        QCOMPARE(table.value(QStringLiteral("fields")).toMap(),
                 (QVariantMap{{QStringLiteral("a"), entry(10, true)},
                              {QStringLiteral("b1"), entry(30, false)},
                              {QStringLiteral("b2"), entry(40, true)},
                              {QStringLiteral("c"), entry(50, false)}}));
        QCOMPARE(table.value(QStringLiteral("groups")).toMap(), (QVariantMap{{QStringLiteral("B"), entry(20, true)}}));
        QVERIFY(table.value(QStringLiteral("anyChecked")).toBool());
        const QVariantList unchecked{item(QStringLiteral("a"), false, false, QVariantList())};
        QVERIFY(!displayedElementsOfItems(unchecked, false).value(QStringLiteral("anyChecked")).toBool());

        const QVariantMap list = displayedElementsOfItems(items, true);
        QStringList fields;
        for (const QVariant &value : list.value(QStringLiteral("fields")).toList()) {
            const QVariantMap element = value.toMap();
            fields << QStringLiteral("%1:%2:%3:%4:%5")
                          .arg(element.value(QStringLiteral("fieldMetaAlias")).toString())
                          .arg(element.value(QStringLiteral("order")).toInt())
                          .arg(element.value(QStringLiteral("viewSetting")).toString())
                          .arg(element.value(QStringLiteral("groupId")).toInt())
                          .arg(element.value(QStringLiteral("groupMetaAlias")).toString());
        }
        QCOMPARE(fields, (QStringList{QStringLiteral("a:10:visibleInList:7:g"), QStringLiteral("b1:30:hiddenInList:7:g"),
                                      QStringLiteral("b2:40:visibleInList:7:g"), QStringLiteral("c:50:hiddenInList:7:g")}));
        const QVariantList groups = list.value(QStringLiteral("groups")).toList();
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().toMap().value(QStringLiteral("fieldMetaAlias")).toString(), QStringLiteral("B"));
        QCOMPARE(groups.first().toMap().value(QStringLiteral("order")).toInt(), 20);
    }
};

QTEST_MAIN(FieldSetupRowsTest)
#include "tst_fieldsetuprows.moc"
