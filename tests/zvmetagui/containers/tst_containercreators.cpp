/*
 * Holds a table of component classes and checks, row by row, what the creator registered for each
 * class name answers. The data function declares the columns and fills the rows; Qt Test then runs
 * the test function once per row. Each run looks the creator up by class name, compares its texts
 * and flags, and then constructs one component to compare what the component itself answers. The
 * shared setup runs once, before the first row.
 */
#include "containersenv.h"

#include "objectguihelper/objectguihelper.h"

#include "systemutils.h"

#include <QtTest>

using namespace zvcontainerstest;

// The creators of the container and label components answer their class,
// description, icon and palette group, and build components that answer
// their class alias.
class TestContainerCreators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void creatorsDescribeTheirComponents_data();
    void creatorsDescribeTheirComponents();
};

void TestContainerCreators::initTestCase()
{
    initGlobals();
}

// Column names and types here have to match the QFETCH calls in the test function; Qt checks them
// only at run time. Values are streamed in column order, so a new column needs a value at the same
// place in each row.
void TestContainerCreators::creatorsDescribeTheirComponents_data()
{
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("container");
    const QString base = QStringLiteral("Основные виджеты");
    QTest::newRow("box") << "baseBoxLayout" << "Линейный компоновщик" << "components/components_base_box_layout"
                         << "Слои" << "ЛинейныйКомпоновщик" << true;
    QTest::newRow("flow") << "baseFlowLayout" << "Текучий компоновщик" << "components/components_base_flow_layout"
                          << "Слои" << "ТекучийКомпоновщик" << true;
    QTest::newRow("grid") << "baseGridLayout" << "Компоновщик по сетке" << "components/components_base_grid_layout"
                          << "Слои" << "КомпоновщикПоСетке" << true;
    // Both spacers expect the same alias, so an alias does not identify one component class.
    QTest::newRow("horizontal spacer") << "horizontalSpacer" << "Горизонтальная распорка"
                                       << "components/components_base_spacer_horizontal" << "Пружинки"
                                       << "ЗаполнительПространства" << false;
    QTest::newRow("vertical spacer") << "verticalSpacer" << "Вертикальная распорка"
                                     << "components/components_base_spacer_vertical" << "Пружинки"
                                     << "ЗаполнительПространства" << false;
    // The alias is the description with its space here, while the box row joins the two words into
    // one; the two columns cannot be derived from each other.
    QTest::newRow("splitter") << "baseSplitter" << "Стандартный сплиттер" << "components/components_base_splitter"
                              << "Слои" << "Стандартный сплиттер" << true;
    QTest::newRow("label") << "baseLabel" << "Подпись" << "components/components_base_label" << base << "Подпись"
                           << false;
    QTest::newRow("caption label") << "baseCaptionLabel" << "Заголовок" << "components/components_base_caption_label"
                                   << base << "Заголовок" << false;
    QTest::newRow("separator label") << "baseSeparatorLabel" << "Разделитель"
                                     << "components/components_base_separator_label" << base << "Разделитель" << false;
    // The tool button accepts children although it sits in the group of the labels, while the
    // button group below does not.
    QTest::newRow("tool button") << "baseToolButton" << "Кнопка панели инструментов"
                                 << "components/components_base_tool_button" << base << "Кнопка" << true;
    QTest::newRow("button group") << "baseButtonGroup" << "Группа кнопок" << "components/components_base_button_group"
                                  << base << "ГруппаКнопок" << false;
    QTest::newRow("tab widget") << "baseTabWidget" << "Виджет вкладок" << "components/components_base_tab_widget"
                                << "Контейнеры" << "ВиджетВкладок" << true;
    QTest::newRow("frame") << "baseFrame" << "Улучшенный фрейм" << "components/components_base_frame"
                           << "Контейнеры" << "УлучшенныйФрейм" << true;
    QTest::newRow("message box") << "baseMessageBox" << "Окно системного сообщения"
                                 << "components/components_base_message_box" << "Окна" << "ОкноСообщения" << false;
}

void TestContainerCreators::creatorsDescribeTheirComponents()
{
    QFETCH(QString, objectClass);
    QFETCH(QString, description);
    QFETCH(QString, icon);
    QFETCH(QString, group);
    QFETCH(QString, alias);
    QFETCH(bool, container);
    // The lookup result may be null for an unknown class, and the QVERIFY that follows returns
    // from the function before the pointer is used.
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
    QVERIFY(creator);
    QCOMPARE(creator->getObjectClass(), objectClass);
    QCOMPARE(creator->getObjectDescription(), description);
    QCOMPARE(creator->getObjectIconName(), icon);
    // The palette icon is in the theme.
    QVERIFY(!systemUtils->getImage(icon).isEmpty());
    QCOMPARE(creator->getObjectGroup(), group);
    QVERIFY(!creator->isContainerRequired());
    QVERIFY(!creator->haveAutoConnections());
    // The cast gives null for a creator that is not an ObjectWidgetCreator, and the && keeps
    // isToolWidget from being called on it.
    auto *widgetCreator = dynamic_cast<ObjectWidgetCreator *>(creator.data());
    QVERIFY(widgetCreator && !widgetCreator->isToolWidget());
    // The message box shows itself when refreshed: build it without a refresh.
    ObjectBase *object = creator->construct(ObjectPropertyList());
    // A failed QVERIFY ends this row, so a null component never reaches the two comparisons.
    QVERIFY(object);
    QCOMPARE(object->getObjectClassAlias(), alias);
    QCOMPARE(object->isCanAddChild(), container);
    // The component was built directly by the creator and belongs to no form, so the test deletes
    // it itself.
    delete object;
}

// Qt Test's main function comes from this macro. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestContainerCreators)
#include "tst_containercreators.moc"
