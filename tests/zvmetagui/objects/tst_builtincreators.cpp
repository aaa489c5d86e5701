// The built-in creators of the two groups, as the registry holds them after
// both loads: class, creator base, description, icon, group and the two
// switches of every row, the first group's precedence over a later creator
// of its class, and the first group whole after its own load (the start-up
// builds the project dialog, with its tree, before the second load).
#include "objectsenv.h"

#include "formtestutil.h"
#include "objects/objectdatasource.h"

#include <QtTest>

using namespace zvobjectstest;

namespace {

struct Row
{
    const char *objectClass;
    const char *base;
    const char *description;
    const char *icon;
    const char *group;
    bool containerRequired;
    bool autoConnections;
};

const char *const widgetBase = "ObjectWidgetCreator";
const char *const controllerBase = "ObjectControllerCreator";
const char *const dataSourceBase = "ObjectDataSourceCreator";
const char *const plainBase = "ObjectBaseCreator";
const char *const basicGroup = "Основные виджеты";

const Row firstGroup[] = {
    {"baseDataDialog", widgetBase, "Простой диалог", "components/components_base_item_dialog", "Окна", false, false},
    {"baseSimpleFrame", widgetBase, "Простой фрейм", "components/components_base_simple_frame", "Контейнеры", false,
     false},
    {"baseScrollArea", widgetBase, "Область прокрутки", "components/components_base_scroll_area", "Контейнеры", false,
     false},
    {"baseFrame", widgetBase, "Улучшенный фрейм", "components/components_base_frame", "Контейнеры", false, false},
    {"baseRadioGroupFrame", widgetBase, "Фрейм с радиогруппами", "components/components_base_radio_group_frame",
     "Контейнеры", false, false},
    {"baseLabel", widgetBase, "Подпись", "components/components_base_label", basicGroup, false, false},
    {"baseImageFrame", widgetBase, "Изображение", "components/components_base_caption_label", basicGroup, false, false},
    {"baseFieldEditFrame", widgetBase, "Фрейм редактора поля", "components/components_base_frame", basicGroup, false,
     false},
    {"baseToolButton", widgetBase, "Кнопка панели инструментов", "components/components_base_tool_button", basicGroup,
     false, false},
    {"baseButtonGroup", widgetBase, "Группа кнопок", "components/components_base_button_group", basicGroup, false,
     false},
    {"baseSeparatorLabel", widgetBase, "Разделитель", "components/components_base_separator_label", basicGroup, false,
     false},
    {"baseBoxLayout", widgetBase, "Линейный компоновщик", "components/components_base_box_layout", "Слои", false, false},
    {"baseGridLayout", widgetBase, "Компоновщик по сетке", "components/components_base_grid_layout", "Слои", false,
     false},
    {"horizontalSpacer", widgetBase, "Горизонтальная распорка", "components/components_base_spacer_horizontal",
     "Пружинки", false, false},
    {"verticalSpacer", widgetBase, "Вертикальная распорка", "components/components_base_spacer_vertical", "Пружинки",
     false, false},
    {"baseSplitter", widgetBase, "Стандартный сплиттер", "components/components_base_splitter", "Слои", false, false},
    {"baseController", controllerBase, "Стандартный контроллер", "components/components_base_controller",
     "Контроллеры", false, false},
    {"baseTimer", plainBase, "Таймер", "components/components_base_timer", "Контроллеры", false, false},
    {"baseFileWatcher", plainBase, "Наблюдатель файловой системы", "components/components_base_timer", "Контроллеры",
     false, false},
    {"baseTreeWidget", widgetBase, "Простое дерево групп", "components/components_base_tree_widget", "Таблицы", false,
     false},
    {"baseTreeView", widgetBase, "Простое дерево групп view", "components/components_base_tree_widget", "Таблицы",
     false, false},
};

const Row secondGroup[] = {
    {"baseDataWindow", widgetBase, "Главное окно", "components/components_base_main_window", "Окна", false, false},
    {"baseMessageBox", widgetBase, "Окно системного сообщения", "components/components_base_message_box", "Окна", false,
     false},
    {"baseCommonFrame", widgetBase, "Обычный фрейм", "components/components_base_common_frame", "Контейнеры", false,
     false},
    {"baseTabWidget", widgetBase, "Виджет вкладок", "components/components_base_tab_widget", "Контейнеры", false,
     false},
    {"baseFlowLayout", widgetBase, "Текучий компоновщик", "components/components_base_flow_layout", "Слои", false,
     false},
    {"baseTableLayout", widgetBase, "Табличный компоновщик", "components/components_base_table_layout", "Слои", false,
     false},
    {"baseComponentLayout", widgetBase, "Компоновщик компонент", "components/components_base_component_layout", "Слои",
     false, false},
    {"baseCaptionLabel", widgetBase, "Заголовок", "components/components_base_caption_label", basicGroup, false, false},
    {"baseHeaderLabel", widgetBase, "Заголовок таблицы", "components/components_base_header_label", basicGroup, false,
     false},
    {"baseSearchFrame", widgetBase, "Фрейм поиска", "components/components_base_search_frame", basicGroup, false,
     false},
    {"subsystemNavigationBar", widgetBase, "Навигатор главного меню", "components/components_base_label", basicGroup,
     false, false},
    {"collectionView", widgetBase, "ФреймКоллекции", "components/components_base_label", basicGroup, false, false},
    {"baseDiagramWidget", widgetBase, "Простая диаграмма", "components/components_base_table", "Контейнеры", false,
     false},
    {"baseTabBar", widgetBase, "Панель вкладок", "components/components_base_tab_widget", basicGroup, false, false},
    // "baseWebView" is registered by the web view's library, which the
    // program opens on the first web view (tests/zvapp tst_webviewcreator).
    {"baseFieldFrame", widgetBase, "Поле ввода", "components/components_base_field_frame", "Поля", true, false},
    {"baseTable", widgetBase, "Таблица", "components/components_base_table", "Таблицы", false, true},
    {"baseGroupsTree", widgetBase, "Дерево групп", "components/components_base_groups_tree", "Таблицы", false, true},
    {"baseTableWidget", widgetBase, "Простая таблица", "components/components_base_table", "Таблицы", false, false},
    {"baseDataSource", dataSourceBase, "Источник данных", "components/components_base_data_source",
     "Источники данных", false, false},
    {"baseObjectSource", plainBase, "Источник объектов", "components/components_base_object_source",
     "Источники объектов", false, false},
};

// The creator base a creator was made on: its nearest library base class.
QString baseOf(const ObjectBaseCreator *creator)
{
    for (const char *name : {widgetBase, controllerBase, dataSourceBase}) {
        if (creator->inherits(name))
            return QLatin1String(name);
    }
    return QLatin1String(plainBase);
}

} // namespace

class TestBuiltInCreators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsOfTheTwoGroups_data();
    void rowsOfTheTwoGroups();
    void theFirstGroupKeepsItsClasses();
    void theFirstLoadGivesTheFirstGroup();

private:
    QStringList missingAfterTheFirstLoad;
    QStringList presentAfterTheFirstLoad;
};

// The start-up of the GUI helper, without the test creators of the other
// object tests (they would take "baseDataSource" and "baseController").
void TestBuiltInCreators::initTestCase()
{
    // What the first load alone registers, as the program has it when it
    // shows the project dialog.
    ObjectBaseCreator::loadImportantInternalObjectCreators();
    for (const Row &row : firstGroup) {
        if (!ObjectBaseCreator::getObjectCreator(QLatin1String(row.objectClass)))
            missingAfterTheFirstLoad << QLatin1String(row.objectClass);
    }
    for (const Row &row : secondGroup) {
        if (ObjectBaseCreator::getObjectCreator(QLatin1String(row.objectClass)))
            presentAfterTheFirstLoad << QLatin1String(row.objectClass);
    }
    QVERIFY(zvformtest::initGuiFormGlobals(0x00ff0000, true));
}

void TestBuiltInCreators::rowsOfTheTwoGroups_data()
{
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("containerRequired");
    QTest::addColumn<bool>("autoConnections");
    const auto add = [](const Row &row) {
        QTest::newRow(row.objectClass) << QString::fromLatin1(row.objectClass) << QString::fromLatin1(row.base)
                                       << QString::fromUtf8(row.description) << QString::fromLatin1(row.icon)
                                       << QString::fromUtf8(row.group) << row.containerRequired
                                       << row.autoConnections;
    };
    for (const Row &row : firstGroup)
        add(row);
    for (const Row &row : secondGroup)
        add(row);
}

void TestBuiltInCreators::rowsOfTheTwoGroups()
{
    QFETCH(QString, objectClass);
    QFETCH(QString, base);
    QFETCH(QString, description);
    QFETCH(QString, icon);
    QFETCH(QString, group);
    QFETCH(bool, containerRequired);
    QFETCH(bool, autoConnections);
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    QVERIFY(creator);
    QCOMPARE(creator->getObjectClass(), objectClass);
    QCOMPARE(baseOf(creator), base);
    QCOMPARE(creator->getObjectDescription(), description);
    QCOMPARE(creator->getObjectIconName(), icon);
    QCOMPARE(creator->getObjectGroup(), group);
    QCOMPARE(creator->isContainerRequired(), containerRequired);
    QCOMPARE(creator->haveAutoConnections(), autoConnections);
    // The creator interface is that of the creator bases; a creator made
    // directly on ObjectBaseCreator answers its class name only.
    QCOMPARE(answersInterface(creator, ObjectBaseCreator_iid), base != QLatin1String(plainBase));
    // The library's own creators do not declare the widget-creator
    // interface: they are not listed among the widget plug-ins.
    QVERIFY(!answersInterface(creator, ObjectWidgetCreator_iid));
}

// A later registration under a class of the first group is refused.
void TestBuiltInCreators::theFirstGroupKeepsItsClasses()
{
    const QPointer<ObjectBaseCreator> before = ObjectBaseCreator::getObjectCreator(QStringLiteral("baseLabel"));
    QVERIFY(before);
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestLabel>(QStringLiteral("baseLabel")));
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseLabel")).data(), before.data());
}

// The first load registers the whole first group and nothing of the
// second: the project dialog's tree ("baseTreeView") is there when the
// start-up shows the dialog, before the second load.
void TestBuiltInCreators::theFirstLoadGivesTheFirstGroup()
{
    QCOMPARE(missingAfterTheFirstLoad, QStringList());
    QCOMPARE(presentAfterTheFirstLoad, QStringList());
}

QTEST_MAIN(TestBuiltInCreators)
#include "tst_builtincreators.moc"
