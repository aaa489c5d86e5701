// The fields helper over a real table view of the demo goods: the
// multi-level header, sorting by a header click and the ORDER parts, the
// user settings of the view kept in "НастройкаТаблиц" and restored by a
// new helper, a filter by a cell value read from PostgreSQL, and the saved
// sort and filter texts that are not trusted when read back.
#include "fieldshelperenv.h"

#include "fieldshelper/fieldshelper.h"

#include "datahelper.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QStandardItem>
#include <QtTest>

using namespace FieldsHeaderRoles;

namespace {

const QString goods = QStringLiteral("Номенклатура");

// Puts the name and the price into one group "Товар", the group into
// "Сведения"; what a data unit with field groups gives.
void groupFields(QList<FieldInfo> &fields)
{
    for (FieldInfo &field : fields)
        if (field.fieldMetaAlias == QStringLiteral("Наименование") || field.fieldMetaAlias == QStringLiteral("Цена"))
            field.fieldGroupMetaAlias = QStringLiteral("Товар");
}

FieldInfo group(const QString &alias, const QString &caption, const QString &parent, int order)
{
    FieldInfo info(alias);
    info.fieldMetaAlias = alias;
    info.comment = caption;
    info.fieldGroupMetaAlias = parent;
    info.viewOrder = order;
    return info;
}

} // namespace

class DbFieldsHelperTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QString purpose;

    QStringList rows(const QString &sql) { return m_db.query(sql); }

    // What the table component does on a refresh: the data unit runs with
    // the helper's conditions and orders, the model gets the selected
    // fields' texts.
    int fillModel(FieldsHelper *helper, HierarchicalTableModel *model)
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(goods, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QStringList conditions;
        for (const QString &condition : {helper->filterForSelect(), helper->additionalSelectionForSelect()})
            if (!condition.isEmpty())
                conditions.append(condition);
        // The data source puts the table's alias into the record-code order.
        QStringList orders = helper->sortsForSelect();
        for (QString &order : orders)
            order.replace(QStringLiteral("@tableMetaAlias@"), goods);
        unit->refresh(conditions, QueryBindValueList(), orders);
        const int count = unit->getDataItemsCount();
        unit->prepareDataItems(0, count);
        model->beginResetModel();
        model->setRowCount(count);
        const QStringList aliases = helper->getSelectMetaAliases();
        model->setColumnCount(aliases.size());
        for (int row = 0; row < count; ++row)
            for (int column = 0; column < aliases.size(); ++column) {
                const QModelIndex cell = model->index(row, column);
                model->setData(cell, unit->getObjectFieldView(aliases.at(column), row), Qt::DisplayRole);
                model->setData(cell, unit->getObjectFieldValue(aliases.at(column), row), FieldCellRoles::ValueRole);
            }
        model->endResetModel();
        return count;
    }

    QStringList column(HierarchicalTableModel *model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    // A header click as the table component answers it: the clicked field,
    // then the record code, saved and marked.
    void clickSort(FieldsHelper *helper, int section, bool ascending)
    {
        const QString order = ascending ? QStringLiteral("ASC NULLS FIRST") : QStringLiteral("DESC NULLS LAST");
        FieldInfo field = helper->getField(section);
        field.properties.insert(QStringLiteral("so"), order);
        helper->removeSorts();
        helper->addSort(field);
        helper->addSort(FieldsHelper::makeRecordCodeSort(order));
        helper->saveSorts();
        helper->refreshHeaderData(nullptr, QStringList(), QVariantMap());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldshelpertest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        rows(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                            "(4, 'O''Brien', 1, 10, false), (5, 'OBrien', 1, 20, false), "
                            "(6, 'O''Brien Ltd', 1, 30, false), (7, 'x'' OR ''1''=''1', 1, 40, false)"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(goods, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        purpose = unit->getDataPurpose();
        QVERIFY(!purpose.isEmpty());
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void headerSortsAndSettings()
    {
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        view.resize(640, 260);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_test"), QString(), &groupFields,
            QList<FieldInfo>(), true, false));
        QCOMPARE(helper->getSetting(), QStringLiteral("s_content.dict_goods_test"));
        helper->addFieldGroup(group(QStringLiteral("Товар"), QStringLiteral("Товар"), QStringLiteral("Сведения"), 1));
        helper->addFieldGroup(group(QStringLiteral("Сведения"), QStringLiteral("Сведения"), QString(), 1));
        helper->clearSettings();
        helper->setupFields();
        const QStringList aliases = helper->getSelectMetaAliases();
        QVERIFY2(aliases.contains(QStringLiteral("Наименование")) && aliases.contains(QStringLiteral("Цена")),
                 qPrintable(aliases.join(',')));

        // Header: "Сведения" over "Товар" over the name and the price.
        HierarchicalHeaderModel *header = helper->getFieldsHeaderModel();
        QStandardItem *top = nullptr;
        for (int c = 0; c < header->columnCount(); ++c)
            if (header->item(0, c) && header->item(0, c)->data(GroupMetaAliasRole) == QStringLiteral("Сведения"))
                top = header->item(0, c);
        QVERIFY(top);
        QCOMPARE(top->columnCount(), 1);
        QStandardItem *inner = top->child(0, 0);
        QCOMPARE(inner->data(GroupMetaAliasRole).toString(), QStringLiteral("Товар"));
        QCOMPARE(inner->columnCount(), 2);
        QStringList leaves{inner->child(0, 0)->data(FieldMetaAliasRole).toString(),
                           inner->child(0, 1)->data(FieldMetaAliasRole).toString()};
        leaves.sort();
        QCOMPARE(leaves, (QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")}));
        QVERIFY2(!view.horizontalHeader()->sectionsMovable(), "a grouped header keeps its sections in place");

        // A click on the name column sorts by it, then by the record code.
        const int nameColumn = helper->getFieldIndex(QStringLiteral("Наименование"));
        QVERIFY(nameColumn >= 0);
        QVERIFY(helper->getIsSectionClickable(nameColumn));
        clickSort(helper.get(), nameColumn, false);
        QCOMPARE(helper->getSorts().size(), 2);
        QCOMPARE(helper->getSorts().at(1).properties.value(QStringLiteral("rfma")).toString(), QStringLiteral("Код"));
        const QStringList orders = helper->sortsForSelect();
        QCOMPARE(orders.size(), 2);
        QVERIFY2(orders.at(0).endsWith(QStringLiteral(" DESC NULLS LAST")), qPrintable(orders.at(0)));
        QVERIFY2(orders.at(0).contains(QStringLiteral("Наименование")), qPrintable(orders.at(0)));
        const QVariantMap marks = FieldsHelper::getHeaderSortsData(helper->getSorts()).toMap();
        QCOMPARE(marks.value(QStringLiteral("Наименование")).toMap().value(QStringLiteral("fieldNumber")).toInt(), 0);
        QCOMPARE(marks.value(QStringLiteral("Наименование")).toMap().value(QStringLiteral("ascOrder")).toBool(), false);

        QCOMPARE(fillModel(helper.get(), &model), 7);
        const QStringList names = column(&model, nameColumn);
        QVERIFY2(names.value(0) == QStringLiteral("Чай чёрный"), qPrintable(names.join("|") + " / " + orders.join("|") + " / " + helper->getSelectMetaAliases().join(",")));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        zvfieldshelpertest::savePng(&view, QStringLiteral("fieldshelper-grouped-header"));

        // The marks of the header follow the sort.
        QStandardItem *nameItem = nullptr;
        for (int c = 0; c < inner->columnCount(); ++c)
            if (inner->child(0, c)->data(FieldMetaAliasRole) == QStringLiteral("Наименование"))
                nameItem = inner->child(0, c);
        QVERIFY(nameItem);
        QCOMPARE(nameItem->data(SortNumberRole).toInt(), 0);
        QCOMPARE(nameItem->data(AscendingOrderRole).toBool(), false);

        // Widths and order as the user leaves them.
        const int priceColumn = helper->getFieldIndex(QStringLiteral("Цена"));
        view.horizontalHeader()->setStretchLastSection(false);
        view.setColumnWidth(priceColumn, 173);
        QVERIFY(helper->saveFieldsWidth());
        QVERIFY(helper->saveFieldsOrder());

        const QString stored = rows(QStringLiteral("SELECT column_sorting FROM s_content.reg_table_settings "
                                                   "WHERE table_name = 's_content.dict_goods_test' AND user_id = 1"))
                                   .value(0);
        QVERIFY2(stored.startsWith(QStringLiteral("{\"sortSettings\":[{\"fieldMetaAlias\":\"Наименование\",")),
                 qPrintable(stored));
        QVERIFY2(stored.contains(QStringLiteral("{\"fieldMetaAlias\":\"Код\",\"sortOrder\":\"DESC NULLS LAST\"}")),
                 qPrintable(stored));
        const QString widths = rows(QStringLiteral("SELECT column_widths FROM s_content.reg_table_settings "
                                                   "WHERE table_name = 's_content.dict_goods_test'"))
                                   .value(0);
        QVERIFY2(widths.contains(QStringLiteral("\"Цена\":173")), qPrintable(widths));

        // A new helper for the same setting, after a fresh read of the
        // settings, restores the sorts and the widths.
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        HierarchicalTableView secondView;
        HierarchicalTableModel secondModel;
        secondView.setModel(&secondModel);
        std::unique_ptr<FieldsHelper> second(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &secondView, &secondModel, QStringLiteral("_test"), QString(), &groupFields,
            QList<FieldInfo>(), false, false));
        second->addFieldGroup(group(QStringLiteral("Товар"), QStringLiteral("Товар"), QStringLiteral("Сведения"), 1));
        second->addFieldGroup(group(QStringLiteral("Сведения"), QStringLiteral("Сведения"), QString(), 1));
        second->setupFields();
        QCOMPARE(second->sortsForSelect(), orders);
        QCOMPARE(secondView.columnWidth(second->getFieldIndex(QStringLiteral("Цена"))), 173);
        QCOMPARE(second->getSelectMetaAliases(), helper->getSelectMetaAliases());
    }

    void columnOrderRoundTrip()
    {
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_order"), QString(), nullptr,
            QList<FieldInfo>(), true, false));
        const QStringList before = helper->getSelectMetaAliases();
        QVERIFY(before.size() >= 2);
        // The user drags the last column to the front.
        view.horizontalHeader()->moveSection(before.size() - 1, 0);
        QVERIFY(helper->saveFieldsOrder());
        helper->setupFields();
        QStringList expected = before;
        expected.prepend(expected.takeLast());
        QCOMPARE(helper->getSelectMetaAliases(), expected);

        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        HierarchicalTableView secondView;
        HierarchicalTableModel secondModel;
        secondView.setModel(&secondModel);
        std::unique_ptr<FieldsHelper> second(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &secondView, &secondModel, QStringLiteral("_order"), QString(), nullptr,
            QList<FieldInfo>(), false, false));
        QCOMPARE(second->getSelectMetaAliases(), expected);
    }

    // Where a list's column order comes from: the first opening stores the
    // order the description's view orders give as the user's own setting
    // (display and order), and every later opening reads that setting. A
    // view order changed afterwards in the metadata by hand reaches the
    // user only once his setting is gone (the columns dialog's reset),
    // caches emptied and the program started again or not.
    void storedColumnOrderWinsOverALaterViewOrder()
    {
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_view_order"), QString(), nullptr,
            QList<FieldInfo>(), true, false));
        QVERIFY(helper);
        // A setting of its own, apart from the helper's.
        const QString setting = helper->getSetting() + QStringLiteral("_by_hand");
        globalUserSettings.deleteSettingValue(setting, 2);
        globalUserSettings.deleteSettingValue(setting, 1);
        FieldInfo first(QStringLiteral("Первое"), QVariant(), QString(), QString());
        FieldInfo second(QStringLiteral("Второе"), QVariant(), QString(), QString());
        first.viewOrder = 10;
        second.viewOrder = 20;
        const auto aliases = [](const QList<FieldInfo> &fields) {
            QStringList names;
            for (const FieldInfo &field : fields)
                names << field.fieldMetaAlias;
            return names;
        };
        const QStringList described{QStringLiteral("Первое"), QStringLiteral("Второе")};
        QCOMPARE(aliases(helper->getDisplayedFields(setting, {first, second}, {}, true, QString())), described);
        QVERIFY(!globalUserSettings.getSettingValue(setting, 2).isEmpty());

        // The view orders changed by hand, the settings read anew from the
        // database as at the next start.
        first.viewOrder = 20;
        second.viewOrder = 10;
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        QCOMPARE(aliases(helper->getDisplayedFields(setting, {first, second}, {}, true, QString())), described);

        // Without the user's setting the description's order holds again.
        globalUserSettings.deleteSettingValue(setting, 2);
        QCOMPARE(aliases(helper->getDisplayedFields(setting, {first, second}, {}, true, QString())),
                 (QStringList{QStringLiteral("Второе"), QStringLiteral("Первое")}));
        globalUserSettings.deleteSettingValue(setting, 2);
        globalUserSettings.deleteSettingValue(setting, 1);
    }

    void cellFilterFromDatabase()
    {
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_filter"), QString(), nullptr,
            QList<FieldInfo>(), true, false));
        const int nameColumn = helper->getFieldIndex(QStringLiteral("Наименование"));
        QVERIFY(nameColumn >= 0);
        QVERIFY(helper->addCurrentFilter(nameColumn, QStringLiteral("O'Brien"), QVariant(), QStringLiteral("O'Brien")));
        QVERIFY2(helper->filterForSelect().contains(QStringLiteral("= 'O''Brien')")),
                 qPrintable(helper->filterForSelect()));
        QVERIFY(helper->haveEditableFilters());
        QCOMPARE(fillModel(helper.get(), &model), 1);
        QCOMPARE(column(&model, nameColumn), QStringList{QStringLiteral("O'Brien")});

        // A second filter on the same column replaces the first; a value
        // made to look like a condition is only a value.
        QVERIFY(helper->addCurrentFilter(nameColumn, QStringLiteral("x' OR '1'='1"), QVariant(), QString()));
        QCOMPARE(FieldsHelper::getFilterFieldMetaAliases(helper->getFilters()).size(), 1);
        QCOMPARE(fillModel(helper.get(), &model), 1);
        QCOMPARE(column(&model, nameColumn), QStringList{QStringLiteral("x' OR '1'='1")});

        // An extra condition holding OR stays inside its brackets.
        helper->setAdditionalSelection(QStringLiteral("script"),
                                       QStringLiteral("Номенклатура.Цена = 10 OR Номенклатура.Цена = 20"));
        QCOMPARE(fillModel(helper.get(), &model), 0);
        helper->setAdditionalSelection(QStringLiteral("script"), QString());

        // Filters that are not to be saved are applied but left out of the row.
        QVariantList filters = helper->getFilters();
        QVariantMap root = filters.first().toMap();
        QVariantList top = root.value(QStringLiteral("ch")).toList();
        QVariantMap unsaved = top.first().toMap();
        unsaved.insert(QStringLiteral("uuid"), QStringLiteral("unsaved"));
        unsaved.insert(QStringLiteral("nsdb"), true);
        top.append(unsaved);
        root.insert(QStringLiteral("ch"), top);
        helper->saveFilters(QVariantList{root});
        QCOMPARE(FieldsHelper::getFilterFieldMetaAliases(helper->getFilters()).size(), 2);
        const QString saved = rows(QStringLiteral("SELECT column_filters FROM s_content.reg_table_settings "
                                                  "WHERE table_name = 's_content.dict_goods_filter'"))
                                  .value(0);
        QVERIFY2(saved.contains(QStringLiteral("cmSQL")), qPrintable(saved));
        QVERIFY2(!saved.contains(QStringLiteral("unsaved")), qPrintable(saved));

        helper->removeFilters(true);
        QVERIFY(helper->filterForSelect().isEmpty());
        QVERIFY(!helper->haveEditableFilters());
        QCOMPARE(fillModel(helper.get(), &model), 7);
    }

    // The filter by an empty cell finds the rows whose field is empty (IS
    // NULL), whatever the field's type: a number's empty cell made
    // "= '0'" and showed the rows of price 0 in place of the empty one, a
    // text's "= ''" none. An empty text that is no NULL stays "= ''".
    void cellFilterOfAnEmptyCellFindsTheEmptyRows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("where");
        QTest::newRow("a number") << QStringLiteral("Цена") << QVariant() << QStringLiteral("price IS NULL");
        QTest::newRow("a typed null number") << QStringLiteral("Цена") << QVariant(QVariant::Double)
                                             << QStringLiteral("price IS NULL");
        QTest::newRow("a price of 0") << QStringLiteral("Цена") << QVariant(0) << QStringLiteral("price = 0");
    }

    void cellFilterOfAnEmptyCellFindsTheEmptyRows()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, where);
        rows(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES "
                            "(41, 'Без цены', 1, NULL, false), (42, 'Даром', 1, 0, false)"));
        const auto drop = qScopeGuard([this] { rows(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (41, 42)")); });
        QStringList names = rows(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE %1").arg(where));
        names.sort();
        QVERIFY(names.contains(QStringLiteral("Без цены")) || names.contains(QStringLiteral("Даром")));
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_empty"), QString(), nullptr,
            QList<FieldInfo>(), true, false));
        const int filtered = helper->getFieldIndex(field);
        QVERIFY(filtered >= 0);
        QVERIFY(helper->addCurrentFilter(filtered, value, QVariant(), QString()));
        fillModel(helper.get(), &model);
        QStringList shown = column(&model, helper->getFieldIndex(QStringLiteral("Наименование")));
        shown.sort();
        QVERIFY2(shown == names, qPrintable(shown.join(QLatin1Char('|')) + QStringLiteral(" / ") + helper->filterForSelect()));
        helper->removeFilters(true);
    }

    // Saved texts are a database row: an ORDER text that is not a direction
    // and a field filter whose condition text was changed are not run.
    void storedTextsAreNotTrusted()
    {
        const QString setting = QStringLiteral("s_content.dict_goods_stored");
        globalUserSettings.setSettingValue(
            setting,
            QStringLiteral("{\"sortSettings\":[{\"fieldMetaAlias\":\"Наименование\",\"sortOrder\":\"ASC; DROP TABLE x\"}]}"), 3);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, QStringLiteral("_stored"), QString(), nullptr,
            QList<FieldInfo>(), false, false));
        QCOMPARE(helper->sortsForSelect().size(), 1);
        QVERIFY2(helper->sortsForSelect().first().endsWith(QStringLiteral(" ASC NULLS FIRST")),
                 qPrintable(helper->sortsForSelect().first()));

        const int nameColumn = helper->getFieldIndex(QStringLiteral("Наименование"));
        QVERIFY(helper->addCurrentFilter(nameColumn, QStringLiteral("O'Brien"), QVariant(), QString()));
        QString stored = globalUserSettings.getSettingValue(setting, 4);
        const QString original = helper->filterForSelect();
        QVERIFY(stored.contains(QStringLiteral("O''Brien")));
        stored.replace(QStringLiteral("= 'O''Brien'"), QStringLiteral("= 'O''Brien' OR TRUE"));
        globalUserSettings.setSettingValue(setting, stored, 4);
        helper->setupFilters();
        QCOMPARE(helper->filterForSelect(), original);
        QCOMPARE(fillModel(helper.get(), &model), 1);
    }

    // A condition on a field reached through a link, as the filter dialog
    // saves it ("ИдентификаторРодительскойЗаписи.Наименование"), reads back from the settings and
    // runs; one whose path leads nowhere, or through a field that is no
    // link, is left out; a value made to look like a condition stays a value.
    void linkPathFilterReadBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("rows");
        QTest::newRow("one link") << QStringLiteral("ИдентификаторРодительскойЗаписи.Наименование") << QStringLiteral("Продукты") << true << 6;
        // The dialog opens a link to a dictionary already followed once only.
        QTest::newRow("a dictionary followed twice")
            << QStringLiteral("ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.Наименование") << QStringLiteral("Продукты") << false << 7;
        QTest::newRow("a value like a condition")
            << QStringLiteral("ИдентификаторРодительскойЗаписи.Наименование") << QStringLiteral("x' OR '1'='1") << true << 0;
        QTest::newRow("unknown field at the end") << QStringLiteral("ИдентификаторРодительскойЗаписи.Нет") << QStringLiteral("1") << false << 7;
        QTest::newRow("a step that is no link") << QStringLiteral("Цена.Наименование") << QStringLiteral("1") << false << 7;
        QTest::newRow("unknown link") << QStringLiteral("Нет.Наименование") << QStringLiteral("1") << false << 7;
    }

    void linkPathFilterReadBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        QFETCH(int, rows);
        const QString name = QStringLiteral("_link");
        const QString setting = QStringLiteral("s_content.dict_goods") + name;
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, name, QString(), nullptr, QList<FieldInfo>(), false, false));
        // The element as the filter dialog makes it for a link row: the
        // target's field named by the path over the main table.
        FieldInfo name0 = helper->getField(helper->getFieldIndex(QStringLiteral("Наименование")));
        name0.fieldMetaAlias = path;
        name0.comment = path;
        for (const char *key : {"rtma", "rfma", "dutma", "dufma"})
            name0.properties.remove(QLatin1String(key));
        QVariantMap element = FieldInfo::getFieldFilterByValueWithOperator(name0, value, QStringLiteral("="), QVariant(),
                                                                           false, QVariant());
        element.insert(QStringLiteral("e"), true);
        helper->saveFilters(QVariantList{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                                     {QStringLiteral("ch"), QVariantList{element}}}});
        QVERIFY(globalUserSettings.getSettingValue(setting, 4).contains(path));

        std::unique_ptr<FieldsHelper> again(FieldsHelper::fillFieldsHelper(
            purpose, nullptr, nullptr, &view, &model, name, QString(), nullptr, QList<FieldInfo>(), false, false));
        again->setupFilters();
        QCOMPARE(again->haveEditableFilters(), kept);
        QCOMPARE(FieldsHelper::getFilterFieldMetaAliases(again->getFilters()).size(), kept ? 1 : 0);
        if (kept)
            QVERIFY2(again->filterForSelect().contains(QStringLiteral("%1.%2 =").arg(goods, path)),
                     qPrintable(again->filterForSelect()));
        QCOMPARE(fillModel(again.get(), &model), rows);
        again->removeFilters(true);
    }
};

QTEST_MAIN(DbFieldsHelperTest)
#include "tst_db_fieldshelper.moc"
