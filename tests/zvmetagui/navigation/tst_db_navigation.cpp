// The main window's navigation on the demo database, on a private Xvfb
// screen: the object source lists the menu's subsystems into a collection
// panel, the navigation bar follows the path, a chosen dictionary leaves as
// "GET", and the menu search writes its page, which the
// web view shows.
#include "navigationenv.h"

#include "navigation/baseobjectsource.h"
#include "navigation/collectionview.h"
#include "navigation/subsystemnavigationbar.h"
#include "webview/basewebview.h"

#include "dbutils.h"
#include "guihelper.h"
#include "systemutils.h"
#include "objectdatatestenv.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecthelper_structures.h"
#include "platformtestenv.h"
#include "projectsettings.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEngineView>
#include <QtTest>

using namespace zvnavigationtest;

namespace {

// The form the tests run on. The names given here are the ones initTestCase() looks up, so a name
// changed on one side must be changed on the other. The data source stands among the widgets and
// is found by the same lookup.
const char formBody[] =
    "<widget class=\"navForm\" name=\"form\">"
    "<dataSource class=\"baseObjectSource\" name=\"ИсточникОбъектовЦентральнойКоллекции\"/>"
    "<widget class=\"subsystemNavigationBar\" name=\"bar\"/>"
    "<widget class=\"collectionView\" name=\"leftMenu\">"
    "<property name=\"collectionViewItemTemplate\"><string>ЭлементКоллекцииЛевогоМеню</string></property>"
    "<property name=\"maximumHeight\"><int>90</int></property>"
    "</widget>"
    "<widget class=\"collectionView\" name=\"collection\">"
    "<property name=\"collectionViewItemTemplate\"><string>ЭлементКоллекцииЦентральнойОбласти</string></property>"
    "</widget>"
    "<widget class=\"baseWebView\" name=\"web\"/>"
    "</widget>";

// Takes the captions in the order of the list. An element without "text" gives an empty string, so
// the result has as many entries as the input.
QStringList captions(const QVariantList &items)
{
    QStringList result;
    for (const QVariant &item : items)
        result << item.toMap().value(QStringLiteral("text")).toString();
    return result;
}

} // namespace

// The test functions share one form, one source and one database, and run in the order they are
// declared. Several start where the one before stopped: the back button test needs "Склад" open,
// and the dictionary test needs "Справочники" open. A test can't be moved, or run alone, without
// setting up that state.
class TestDbNavigation : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // The form is what cleanupTestCase() deletes. The five pointers below refer to objects found
    // inside it and are not deleted separately.
    ObjectWidget *form = nullptr;
    BaseObjectSource *source = nullptr;
    SubsystemNavigationBar *bar = nullptr;
    CollectionView *collection = nullptr;
    CollectionView *leftMenu = nullptr;
    BaseWebView *web = nullptr;

    // Gives null when the name is not in the form and also when it belongs to an object of another
    // class. It needs the form to be built already.
    template<class T>
    T *child(const QString &name)
    {
        return qobject_cast<T *>(form->findObjectInChildObjects(name));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00FFFFFF);
        initGlobals();
        QVERIFY(guiHelper);
        // When a check fails in initTestCase(), Qt Test runs none of the test functions. An image
        // set that can't be read thus stops the run here, instead of showing up as odd picture
        // differences in the image tests.
        QVERIFY(!systemUtils->getImage(QStringLiteral("menu/setting")).isEmpty());
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        // The id 1 returns in favouritesOfTheUserWithTheManagerLast(), which adds rows for this
        // user and expects the condition "Избранное.Пользователь = 1".
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        // The program's start-up names the menu's root for the project: the
        // demo's "Главная".
        objectDataHelper->getMenuSubsystemFunction = [](const QString &) -> quint64 { return 4001; };
        // The function that names the root is set before this call, and both come before the form
        // is built: the first test expects the source to stand on 4001 without having been told.
        objectDataHelper->loadAdditionalProjectSettings(QString());

        form = zvformtest::buildForm(QString::fromUtf8(formBody));
        QVERIFY(form);
        source = child<BaseObjectSource>(QStringLiteral("ИсточникОбъектовЦентральнойКоллекции"));
        bar = child<SubsystemNavigationBar>(QStringLiteral("bar"));
        collection = child<CollectionView>(QStringLiteral("collection"));
        leftMenu = child<CollectionView>(QStringLiteral("leftMenu"));
        web = child<BaseWebView>(QStringLiteral("web"));
        // One check for the five lookups, made before the connections, since connecting a null
        // object would only print a warning and leave the tests to fail later.
        QVERIFY(source && bar && collection && leftMenu && web);
        // The form's controller refreshes its widgets once built.
        for (ObjectWidget *view : {static_cast<ObjectWidget *>(collection), static_cast<ObjectWidget *>(leftMenu)})
            view->refreshWidget();
        // The connections of the main window's template.
        connect(source, &BaseObjectSource::loadChildSystems, collection, &CollectionView::fillCollection);
        // The bar and the source form a loop: the source's choice sets the headers, and a header
        // chosen in the bar comes back to the source as a new current element.
        connect(source, &BaseObjectSource::subsystemSelected, bar, &SubsystemNavigationBar::makeHeaders);
        connect(collection, &CollectionView::menuSelected, collection, &CollectionView::setSelection);
        // Qt calls slots in the order in which they were connected. The pressed item is therefore
        // marked first, and only then does the source answer, for a subsystem by refilling this
        // same panel.
        connect(collection, &CollectionView::menuSelected, source, &BaseObjectSource::currentSystemChanged);
        connect(collection, &CollectionView::menuSelectedFavorites, source, &BaseObjectSource::currentSystemChanged);
        // The left menu sends its choice to the source but is not connected to loadChildSystems,
        // so its items stay the same while the central collection changes.
        connect(leftMenu, &CollectionView::menuSelected, source, &BaseObjectSource::currentSystemChanged);
        connect(bar, &SubsystemNavigationBar::selectMenuItem, source, &BaseObjectSource::currentSystemChanged);
        connect(source, &BaseObjectSource::refreshSearchResultWebView, web, &BaseWebView::loadWebViewByLink);
        form->getWidget()->resize(900, 700);
        form->getWidget()->show();
        // The form stays on screen for the whole run; the isVisible() check and the mouse clicks
        // of the following tests rely on it.
        QVERIFY(QTest::qWaitForWindowExposed(form->getWidget()));
    }

    void cleanupTestCase()
    {
        // The form goes before the connection is closed, because its source reads from the
        // database. The pointer starts as null, so this also works when initTestCase() ended
        // before the form was built.
        delete form;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void startsFromTheMenuSubsystemAndShowsItsSections()
    {
        QVERIFY(source->isStartFromMainMenu());
        QCOMPARE(source->getObjectInfo().objectPurpose, QStringLiteral("subsystem"));
        QCOMPARE(source->getObjectInfo().objectId, DBSerial(4001));
        // The spies have to exist before makeDefaultMenu(), as its signals are sent during the
        // call. One call gives one list, one selected subsystem and one change, with no repeats.
        QSignalSpy lists(source, &BaseObjectSource::loadChildSystems);
        QSignalSpy selected(source, &BaseObjectSource::subsystemSelected);
        QSignalSpy changed(source, &BaseObjectSource::currentSubsystemChanged);
        source->makeDefaultMenu();
        QCOMPARE(lists.count(), 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(changed.count(), 1);
        const QVariantList items = lists.first().first().toList();
        QCOMPARE(captions(items), (QStringList{QStringLiteral("Справочники"), QStringLiteral("Склад"),
                                               QStringLiteral("Администрирование"), QStringLiteral("Сервис")}));
        const QVariantMap first = items.first().toMap();
        QCOMPARE(first.value(QStringLiteral("purpose")).toString(), QStringLiteral("subsystem"));
        // 4002 is "Справочники"; the image test and the added structure rows further down use this
        // id directly.
        QCOMPARE(first.value(QStringLiteral("param")).toULongLong(), quint64(4002));
        QCOMPARE(first.value(QStringLiteral("addMethod")).toString(), QStringLiteral("POST"));
        // A subsystem without such parameters has no "logicParams" key, rather than an empty value
        // under it.
        QVERIFY(!first.contains(QStringLiteral("logicParams")));
        // Without images of their own the elements show the theme's default image.
        QVERIFY(first.contains(QStringLiteral("imageCentral")));

        QVERIFY(collection->getItemsLayout());
        QCOMPARE(collection->itemsCount(), 4);
        QCOMPARE(collection->itemAt(0)->property("text").toString(), QStringLiteral("Справочники"));
        // The same records make different items in the two panels: the central collection sets
        // "centralItem", the left menu "menuItem".
        QVERIFY(collection->itemAt(0)->property("centralItem").toBool());
        QVERIFY(collection->itemAt(0)->isVisible());
        // The left menu shows the menu's sections once, as the program's
        // start fills it.
        leftMenu->fillCollection(items);
        QCOMPARE(leftMenu->itemsCount(), 4);
        QVERIFY(leftMenu->itemAt(1)->property("menuItem").toBool());
        QCOMPARE(bar->headersCount(), 1);
        // The root appears in the path as "Главное меню", not under its own name in the demo data.
        QCOMPARE(bar->headerLabelAt(0)->text(), QStringLiteral("Главное меню"));
        // With a single header there is nothing to go back to, so the button is hidden. It appears
        // once the path has two headers, as the next test checks.
        QVERIFY(!bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        QTest::qWait(100);
        zvformtest::savePng(form->getWidget(), QStringLiteral("navigation-menu"));
    }

    void choosingASubsystemGrowsThePath()
    {
        // A click on the item "Склад" of the panel.
        QFrame *store = collection->itemAt(1);
        // The pointer is good only up to the click: the source's answer refills the panel, so
        // store is not used afterwards.
        QVERIFY(store);
        QSignalSpy lists(source, &BaseObjectSource::loadChildSystems);
        QSignalSpy operations(source, &BaseObjectSource::executeOperation);
        QTest::mouseClick(store, Qt::LeftButton);
        QCOMPARE(lists.count(), 1);
        // A subsystem is listed and not opened as an object, so no operation leaves the source.
        // For a dictionary it is the other way round.
        QCOMPARE(operations.count(), 0);
        QCOMPARE(source->getObjectInfo().objectId, DBSerial(4003));
        // Both lists are joined into one string so that a failure prints them in full, where
        // comparing lists reports only the first difference. "Остатки товаров" stands in it twice:
        // two elements with the same caption are both kept.
        QCOMPARE(captions(lists.first().first().toList()).join(QLatin1Char(';')),
                 (QStringList{QStringLiteral("Заказы покупателей"), QStringLiteral("Остатки товаров"),
                              QStringLiteral("Пересчет остатков"), QStringLiteral("Остатки товаров"),
                              QStringLiteral("Сравнение остатков складов"), QStringLiteral("Поставки"),
                              QStringLiteral("Номенклатура (широкий)"), QStringLiteral("Справка об остатках")})
                     .join(QLatin1Char(';')));
        QCOMPARE(bar->headersCount(), 2);
        QCOMPARE(bar->headerLabelAt(1)->text(), QStringLiteral("Склад"));
        // The root's header turns into a link as soon as another header follows it.
        QCOMPARE(bar->headerLabelAt(0)->property("linkLabel").toBool(), true);
        QVERIFY(bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        QTest::qWait(100);
        const QString png = zvformtest::savePng(form->getWidget(), QStringLiteral("navigation-store"));
        QVERIFY(QFile::exists(png));
    }

    void theBackButtonReturnsToTheMenu()
    {
        QSignalSpy chosen(bar, &SubsystemNavigationBar::selectMenuItem);
        // The slot is called directly instead of clicking the button. The rest runs through the
        // connections: the bar sends the header's record, the source takes it as the current
        // element and the panel is refilled.
        bar->onHeaderbuttonClicked();
        QCOMPARE(chosen.count(), 1);
        const QVariantMap record = chosen.first().first().toMap();
        // The type is checked as well as the value, because toULongLong() would also accept an int
        // or a text. The id must come through the bar as an unsigned 64-bit number.
        QCOMPARE(record.value(QStringLiteral("param")).userType(), int(QMetaType::ULongLong));
        QCOMPARE(record.value(QStringLiteral("param")).toULongLong(), quint64(4001));
        QCOMPARE(record.value(QStringLiteral("text")).toString(), QStringLiteral("Главное меню"));
        QCOMPARE(bar->headersCount(), 1);
        QCOMPARE(source->getObjectInfo().objectId, DBSerial(4001));
        QCOMPARE(collection->itemsCount(), 4);
        // Subsystems first: the path collapses to the first header and the
        // new one.
        source->currentSystemChanged(collection->itemAt(0)->property("itemProperties"));
        // From here on "Справочники" is open, and the next test looks for its dictionary in that
        // list.
        QCOMPARE(bar->headersCount(), 2);
        QCOMPARE(bar->headerLabelAt(1)->text(), QStringLiteral("Справочники"));
    }

    void choosingADictionaryLeavesAsGet()
    {
        QSignalSpy lists(source, &BaseObjectSource::loadChildSystems);
        QSignalSpy operations(source, &BaseObjectSource::executeOperation);
        QSignalSpy dropped(source, &BaseObjectSource::setDroppedCollectionVisible);
        // The item is found by its caption and not by a fixed index, so the test does not depend
        // on where the section lists it.
        QFrame *stores = nullptr;
        for (int i = 0; i < collection->itemsCount(); ++i)
            if (collection->itemAt(i)->property("text").toString() == QStringLiteral("Склады"))
                stores = collection->itemAt(i);
        QVERIFY(stores);
        QTest::mouseClick(stores, Qt::LeftButton);
        // A dictionary does not refill the panel. That is why stores is still valid after the
        // click and its marks can be read further down.
        QCOMPARE(lists.count(), 0);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().first().toBool(), false);
        QCOMPARE(operations.count(), 1);
        QCOMPARE(operations.first().at(0).toString(), QStringLiteral("GET"));
        const QVariantMap params = operations.first().at(1).toMap();
        // The expected object is looked up by its alias, so the test holds no fixed id for the
        // dictionary.
        const ObjectHelper::ObjectInfo expected = objectHelper->getObjectByAlias(
            QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QCOMPARE(params.value(QStringLiteral("purpose")).toString(), expected.objectPurpose);
        QCOMPARE(params.value(QStringLiteral("param")).toULongLong(), quint64(expected.objectId));
        // The source's current element does move to the dictionary, while the bar keeps the path
        // of the subsystem it was chosen from.
        QCOMPARE(source->getObjectInfo().objectPurpose, expected.objectPurpose);
        // The path stays on the subsystem; the item is marked chosen.
        QCOMPARE(bar->headersCount(), 2);
        // The marks come from the connection of menuSelected to setSelection(), made in
        // initTestCase().
        QVERIFY(stores->property("menuSelected").toBool());
        QVERIFY(stores->property("showIndicator").toBool());
        // The menu's root chosen again clears the marks.
        collection->setSelection(QVariantMap{{QStringLiteral("param"), QVariant::fromValue<quint64>(4001)}});
        // The root matches no item in the panel and still clears the selection. Another record
        // without a match leaves the marks as they are, as tst_collectionview.cpp checks with the
        // param 99.
        QCOMPARE(collection->getSelectedItemIndex(), -1);
        QVERIFY(!stores->property("menuSelected").toBool());
    }

    void favouritesOfTheUserWithTheManagerLast()
    {
        // Turns a dictionary's alias into its id, so that the rows below can point at real
        // objects. The check after the three lookups stops the test if one of them gives 0.
        const auto dictId = [](const char *alias) {
            return objectHelper
                ->getObjectByAlias(QString::fromUtf8(alias), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                   ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")))
                .objectId;
        };
        const DBSerial stores = dictId("Склады");
        const DBSerial goods = dictId("Номенклатура");
        const DBSerial organisations = dictId("Организации");
        QVERIFY(stores && goods && organisations);
        QString error;
        // Six rows, one for each case: a folder, two favourites at the top, one inside the folder,
        // one of user 2, and one whose record 999999 does not exist. Three of them belong in the
        // top list, and the manager makes four. %1 stands in three rows and arg() fills them
        // together.
        const QString insert = QStringLiteral(
            "INSERT INTO s_content.dict_favorites (id, name, user_id, object_purpose, object_id, object_alias, is_group, "
            "parent_id, parent_object_purpose, parent_object_id) VALUES ");
        QVERIFY2(m_db.runSql(insert + QStringLiteral(
                                          "(9001, 'Папка справочников', 1, NULL, NULL, NULL, true, NULL, NULL, NULL),"
                                          "(9002, 'Мои склады', 1, 'dict_table', %1, 'Склады', false, NULL, 'dict_tables', 0),"
                                          "(9003, 'Организации <и> \"все\"', 1, 'dict_table', %2, 'Организации', false, NULL, 'dict_tables', 0),"
                                          "(9004, 'Номенклатура', 1, 'dict_table', %3, 'Номенклатура', false, 9001, 'dict_tables', 0),"
                                          "(9005, 'Чужие склады', 2, 'dict_table', %1, 'Склады', false, NULL, 'dict_tables', 0),"
                                          "(9006, 'Удалённый склад', 1, 'dict_item', 999999, 'Склады', false, NULL, 'dict_table', %1)")
                                          .arg(stores).arg(organisations).arg(goods),
                             &error),
                 qPrintable(error));

        QSignalSpy lists(source, &BaseObjectSource::loadChildSystems);
        QSignalSpy favourites(collection, &CollectionView::menuSelectedFavorites);
        // One call makes the whole round: the panel empties itself and sends the favourites
        // record, the source reads the user's rows, and its list fills the panel again.
        collection->changeCollectionIsFavoritesFlag();
        QVERIFY(collection->getCollectionIsFavoritesFlag());
        QCOMPARE(favourites.count(), 1);
        const QVariantMap record = favourites.first().first().toMap();
        QCOMPARE(record.value(QStringLiteral("properties")).toMap().value(QStringLiteral("dictWhereCondition")).toString(),
                 QStringLiteral("Избранное.Пользователь = 1"));
        QCOMPARE(lists.count(), 1);
        // The third caption holds angle brackets and quotes on purpose: it has to come back
        // exactly as it was stored, without escaping.
        const QVariantList items = lists.first().first().toList();
        // The folder first, then the user's favourites by name, the manager
        // last; another user's favourite and the one whose record is gone
        // are left out.
        QCOMPARE(captions(items), (QStringList{QStringLiteral("Папка справочников"), QStringLiteral("Мои склады"),
                                              QStringLiteral("Организации <и> \"все\""),
                                              QStringLiteral("Диспетчер избранного")}));
        const QVariantMap folder = items.at(0).toMap();
        QVERIFY(folder.value(QStringLiteral("isGroupElement")).toBool());
        // The folder's own row id becomes the group id. The source uses it, with the dictionary's
        // alias, to find the members when the folder is clicked.
        QCOMPARE(folder.value(QStringLiteral("dependingOnDictGroupId")).toULongLong(), quint64(9001));
        QCOMPARE(folder.value(QStringLiteral("dependingOnDictDictMetaAlias")).toString(), QStringLiteral("Избранное"));
        const QVariantMap mine = items.at(1).toMap();
        // A favourite's record describes the object it points at, not its row: param is the
        // dictionary's id and not 9002, and "execMethod" is the alias "Склады" while the caption
        // is "Мои склады".
        QVERIFY(mine.value(QStringLiteral("isFromFavorites")).toBool());
        QCOMPARE(mine.value(QStringLiteral("purpose")).toString(), QStringLiteral("dict_table"));
        QCOMPARE(mine.value(QStringLiteral("param")).toULongLong(), quint64(stores));
        QCOMPARE(mine.value(QStringLiteral("parentPurpose")).toString(), QStringLiteral("dict_tables"));
        QCOMPARE(mine.value(QStringLiteral("execMethod")).toString(), QStringLiteral("Склады"));
        const QVariantMap manager = items.last().toMap();
        QCOMPARE(manager.value(QStringLiteral("execMethod")).toString(), QStringLiteral("Избранное"));
        // The manager is an element that opens the favourites dictionary itself, and it carries
        // the same user condition along so that the dictionary is limited to this user too.
        QCOMPARE(manager.value(QStringLiteral("logicParams")).toMap().value(QStringLiteral("additionalWhereConditions")).toString(),
                 QStringLiteral("Избранное.Пользователь = 1"));
        QVERIFY(!manager.value(QStringLiteral("imageCentral")).toString().isEmpty());
        QCOMPARE(collection->itemsCount(), 4);
        QTest::qWait(100);
        zvformtest::savePng(form->getWidget(), QStringLiteral("navigation-favorites"));

        // The folder lists its members, without a manager.
        lists.clear();
        // The folder is replaced by its members during this click, so itemAt(0) means the folder
        // here and "Номенклатура" in the next click.
        QTest::mouseClick(collection->itemAt(0), Qt::LeftButton);
        QCOMPARE(lists.count(), 1);
        QCOMPARE(captions(lists.first().first().toList()), QStringList{QStringLiteral("Номенклатура")});
        // A favourite leaves as "GET" marked as coming from the favourites.
        QSignalSpy operations(source, &BaseObjectSource::executeOperation);
        QTest::mouseClick(collection->itemAt(0), Qt::LeftButton);
        QCOMPARE(operations.count(), 1);
        QCOMPARE(operations.first().at(0).toString(), QStringLiteral("GET"));
        // The mark has to survive the way from the record to the operation's parameters. It tells
        // whoever opens the object that it was reached through a favourite.
        QVERIFY(operations.first().at(1).toMap().value(QStringLiteral("isFromFavorites")).toBool());
        QCOMPARE(operations.first().at(1).toMap().value(QStringLiteral("param")).toULongLong(), quint64(goods));

        // Switching back asks for the default menu.
        QSignalSpy defaults(collection, &CollectionView::menuSelectedDefault);
        // menuSelectedDefault is not connected to the source in this form, so the panel stays
        // empty after the switch. The test then calls makeDefaultMenu() itself, to leave the usual
        // menu for the tests that follow.
        collection->changeCollectionIsFavoritesFlag();
        QCOMPARE(defaults.count(), 1);
        QCOMPARE(collection->itemsCount(), 0);
        QCOMPARE(collection->getSelectedItemIndex(), -1);
        source->makeDefaultMenu();
    }

    void dictionaryRecordsAsMenuElements()
    {
        // The demo's hierarchical catalogue as a dictionary-dependent
        // element whose records open the catalogue itself.
        const ObjectHelper::ObjectInfo catalogue = objectHelper->getObjectByAlias(
            QStringLiteral("КаталогТоваров"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(catalogue.objectId);
        // The settings of such an element: the flag that its children come from a dictionary, the
        // field that gives their captions, and the kind of element that a group's children become.
        QVariantMap settings{{QStringLiteral("isDependingOnDict"), true},
                             {QStringLiteral("elementCaptionFieldMetaAlias"), QStringLiteral("Наименование")},
                             {QStringLiteral("groupChildElementType"), QStringLiteral("record")}};
        // Reads one level below the given parent and returns the records alone. An entry with more
        // or fewer than one parameter makes the whole result empty, so the caption comparison
        // after it fails.
        auto level = [this](const ObjectHelper::ObjectInfo &parent) {
            QVariantList records;
            for (const auto &entry : source->getDependingOnDictChildElementInfos(parent)) {
                // Each entry carries only its record.
                if (entry.params.size() != 1)
                    return QVariantList();
                records << entry.params.value(QStringLiteral("dependingOnDictElementInfoMap"));
            }
            return records;
        };
        const QVariantList top = level(ObjectHelper::ObjectInfo(catalogue.objectPurpose, catalogue.objectId, 0, settings));
        QCOMPARE(captions(top), (QStringList{QStringLiteral("Бытовая химия"), QStringLiteral("Продукты питания")}));
        const QVariantMap food = top.at(1).toMap();
        QVERIFY(food.value(QStringLiteral("isGroupElement")).toBool());
        QCOMPARE(food.value(QStringLiteral("dependingOnDictGroupId")).toULongLong(), quint64(1));
        QCOMPARE(food.value(QStringLiteral("dependingOnDictDictMetaAlias")).toString(), QStringLiteral("КаталогТоваров"));
        // A group's record takes the settings along in "properties". That makes it enough by
        // itself: the next call passes it with an empty purpose and the id 0 and still gets the
        // members.
        QVERIFY(food.value(QStringLiteral("properties")).toMap().value(QStringLiteral("isDependingOnDict")).toBool());

        // A group lists its members: groups first, each part by caption.
        const QVariantList members = level(ObjectHelper::ObjectInfo(QString(), 0, 0, food));
        // Two groups first, then three records, each part sorted. Index 3 is therefore "Сахар",
        // the second record.
        QCOMPARE(captions(members), (QStringList{QStringLiteral("Кондитерские изделия"), QStringLiteral("Чай и кофе"),
                                                 QStringLiteral("Мука"), QStringLiteral("Сахар"), QStringLiteral("Соль")}));
        const QVariantMap sugar = members.at(3).toMap();
        QVERIFY(!sugar.value(QStringLiteral("isGroupElement")).toBool());
        QVERIFY(sugar.value(QStringLiteral("execChildLogic")).toBool());
        // Each such record opens the catalogue: purpose and param are those of the dictionary, and
        // the record's own id, 19 for sugar, travels in "logicParams" as "objectId".
        QCOMPARE(sugar.value(QStringLiteral("purpose")).toString(), catalogue.objectPurpose);
        QCOMPARE(sugar.value(QStringLiteral("param")).toULongLong(), quint64(catalogue.objectId));
        QCOMPARE(sugar.value(QStringLiteral("logicParams")).toMap().value(QStringLiteral("objectId")).toULongLong(),
                 quint64(19));
        QVERIFY(!sugar.contains(QStringLiteral("isFromFavorites")));

        // An extra condition comes first, the group condition after it.
        QVariantMap cheapOut = food;
        // The group's record is used again with a few keys changed. The price condition and the
        // group condition both apply, so of the five members only "Сахар" is left and the two
        // subgroups drop out as well.
        cheapOut.insert(QStringLiteral("dictWhereCondition"), QStringLiteral("КаталогТоваров.Цена > 50"));
        cheapOut.insert(QStringLiteral("groupChildElementType"), QStringLiteral("record"));
        cheapOut.insert(QStringLiteral("execChildLogic"), false);
        // The parameters are given as JSON text and come back as separate keys of the record. With
        // "execChildLogic" off, the record calls a script instead of opening the catalogue.
        cheapOut.insert(QStringLiteral("childElementLogicParams"),
                        QStringLiteral("{\"scriptFileName\": \"goods\", \"functionName\": \"open\"}"));
        const QVariantList expensive = level(ObjectHelper::ObjectInfo(QString(), 0, 0, cheapOut));
        QCOMPARE(captions(expensive), QStringList{QStringLiteral("Сахар")});
        const QVariantMap script = expensive.first().toMap();
        QVERIFY(script.value(QStringLiteral("execScript")).toBool());
        QCOMPARE(script.value(QStringLiteral("functionName")).toString(), QStringLiteral("open"));
        // The script receives the id of the record, 19, as its only argument. There is no "param",
        // since no object is to be opened.
        QCOMPARE(script.value(QStringLiteral("scriptArguments")).toList(), QVariantList{QVariant::fromValue<quint64>(19)});
        QVERIFY(!script.contains(QStringLiteral("param")));

        // Chosen, a group becomes the current element and lists its members.
        QSignalSpy lists(source, &BaseObjectSource::loadChildSystems);
        source->currentSystemChanged(food);
        QCOMPARE(lists.count(), 1);
        // The same two groups and three records as above, this time through the signal. The
        // default menu is put back afterwards for the next tests.
        QCOMPARE(captions(lists.first().first().toList()).size(), 5);
        source->makeDefaultMenu();
    }

    // A section's elements with no image in their rows nor in the metabase
    // all show the theme's default image; those with one show their own.
    void elementsWithoutAnImageShowTheDefaultImage()
    {
        // A source of its own, without a form or the connections of the shared one, so the panel
        // and the path on screen are not changed by this test.
        BaseObjectSource flat;
        QSignalSpy lists(&flat, &BaseObjectSource::loadChildSystems);
        const QVariantMap dictionaries{{QStringLiteral("param"), QVariant::fromValue<quint64>(4002)},
                                       {QStringLiteral("purpose"), QStringLiteral("subsystem")}};
        flat.currentSystemChanged(dictionaries);
        QCOMPARE(lists.count(), 1);
        const QVariantList items = lists.first().first().toList();
        // These are the rows from which the list was made, in the same order. The sizes are
        // compared first because the loop below pairs the two lists by index.
        const QList<ObjectHelper::SubsystemChildObjectInfo> children = flat.getSubsystemChildObjectInfos();
        QCOMPARE(items.size(), children.size());
        // Compared as pictures: a theme file that is a PNG is handed on as
        // its own bytes.
        const QImage defaultImage = guiHelper->loadImageFromData(QVariant(), QStringLiteral("default_image"));
        QVERIFY(!defaultImage.isNull());
        // Both pictures are converted to one format first, because QImage counts images of
        // different formats as unequal even when they show the same.
        const auto isDefault = [&defaultImage](const QVariant &png) {
            return guiHelper->loadImageFromData(png, QString()).convertToFormat(QImage::Format_ARGB32)
                   == defaultImage.convertToFormat(QImage::Format_ARGB32);
        };
        int without = 0;
        int with = 0;
        for (int i = 0; i < children.size(); ++i) {
            const ObjectHelper::SubsystemChildObjectInfo &c = children.at(i);
            const QVariantMap r = items.at(i).toMap();
            // An element has no image of its own only if both places are empty: its row in the
            // section and what the metabase gives for the object. The last argument separates the
            // central picture (false) from the menu's (true).
            const bool none = c.image.toString().isEmpty()
                              && objectHelper->fillObjectImageData(c.objectInfo, false).toString().isEmpty();
            const bool menuNone = c.menuImage.toString().isEmpty()
                                  && objectHelper->fillObjectImageData(c.objectInfo, true).toString().isEmpty();
            const QString text = r.value(QStringLiteral("text")).toString();
            // For the central picture this works both ways: the default appears exactly when there
            // is no image. For the menu's picture only one way is checked: without an image it
            // must be the default.
            QVERIFY2(isDefault(r.value(QStringLiteral("imageCentral"))) == none, qPrintable(text));
            QVERIFY2(!menuNone || isDefault(r.value(QStringLiteral("image"))), qPrintable(text));
            (none ? without : with)++;
        }
        // The section has elements of both sorts.
        QVERIFY(without > 0);
        QVERIFY(with > 0);
    }

    // A row's image may name an image of the theme ("panel/service", the
    // demo's two sections): the tile shows that image of the current theme.
    void rowNamingAThemeImageShowsIt()
    {
        BaseObjectSource flat;
        QSignalSpy lists(&flat, &BaseObjectSource::loadChildSystems);
        flat.currentSystemChanged(QVariantMap{{QStringLiteral("param"), QVariant::fromValue<quint64>(4001)},
                                              {QStringLiteral("purpose"), QStringLiteral("subsystem")}});
        QCOMPARE(lists.count(), 1);
        const QVariantList items = lists.first().first().toList();
        const QList<ObjectHelper::SubsystemChildObjectInfo> children = flat.getSubsystemChildObjectInfos();
        QCOMPARE(items.size(), children.size());
        // Counts the rows that name a theme image. The check for 2 at the end keeps the test from
        // passing when the loop has skipped every row.
        int named = 0;
        for (int i = 0; i < children.size(); ++i) {
            const QString name = children.at(i).image.toString();
            if (!name.startsWith(QStringLiteral("panel/")))
                continue;
            ++named;
            const QImage theme = guiHelper->loadImageFromData(QVariant(), name);
            QVERIFY2(!theme.isNull(), qPrintable(name));
            const QVariantMap r = items.at(i).toMap();
            // The tile carries picture data and not the name, so the data is loaded back and
            // compared with the theme's image in a common format.
            QCOMPARE(guiHelper->loadImageFromData(r.value(QStringLiteral("imageCentral")), QString())
                         .convertToFormat(QImage::Format_ARGB32),
                     theme.convertToFormat(QImage::Format_ARGB32));
        }
        QCOMPARE(named, 2);
    }

    void hierarchicalListGoesOneLevelDown()
    {
        BaseObjectSource hierarchical;
        hierarchical.setObjectProperty(QStringLiteral("isIerarhical"), true);
        // The property is set first and then the full list is handed back to the source, so that
        // it reads its settings again with the new value. isHierarchical() confirms that it took
        // effect.
        hierarchical.setProperties(hierarchical.getAllProperties());
        QVERIFY(hierarchical.isHierarchical());
        QSignalSpy lists(&hierarchical, &BaseObjectSource::loadChildSystems);
        QSignalSpy selected(&hierarchical, &BaseObjectSource::subsystemSelected);
        hierarchical.makeDefaultMenu();
        QCOMPARE(lists.count(), 1);
        // A hierarchical list does not report a selected subsystem, so a navigation bar connected
        // to this source would keep its path.
        QCOMPARE(selected.count(), 0);
        const QVariantList items = lists.first().first().toList();
        QStringList levels;
        // Puts level and caption into one string, such as "2:Организации", so that a comparison
        // covers both.
        for (const QVariant &item : items)
            levels << QStringLiteral("%1:%2").arg(item.toMap().value(QStringLiteral("level")).toInt())
                          .arg(item.toMap().value(QStringLiteral("text")).toString());
        QCOMPARE(levels.first(), QStringLiteral("1:Справочники"));
        QCOMPARE(levels.at(1), QStringLiteral("2:Организации"));
        // Each section is followed directly by its own elements: "Справочники" stands at 0, its
        // seven dictionaries at 1 to 7, and the next section at 8.
        QCOMPARE(levels.at(8), QStringLiteral("1:Склад"));
        // The four sections "Справочники" (seven dictionaries), "Склад" (seven
        // elements, "Поставки", the wide goods report and "Справка об
        // остатках" among them), "Администрирование" (one) and "Сервис"
        // (twenty-six: search, plan of works, report designer, Form 1, the
        // four service exports, tasks, the demo task's journal, options,
        // features, the log, task settings, exchange, the classifier
        // catalogue, the exchange protocols, the units' comparison, the
        // server connections, the template executors, the exchange
        // regulations and participants, the form elements, the form
        // settings, the attribute catalogue and the information structures).
        QCOMPARE(levels.size(), 4 + 7 + 8 + 1 + 26);
        // The records of this list are meant for labels and leave the images out. "collectionName"
        // is on the section's record and not on the element below it, which matches the drop-down
        // panel taking its name label from the first record.
        QVERIFY(!items.first().toMap().contains(QStringLiteral("image")));
        QVERIFY(items.first().toMap().contains(QStringLiteral("collectionName")));
        QVERIFY(!items.at(1).toMap().contains(QStringLiteral("collectionName")));
    }

    // The lists made while the main window is built take the structure the
    // menu bar has just read (the hierarchical list's second level too):
    // the same items; a row added since is not in them until the structure
    // is let go, then the lists read it afresh.
    void listsTakeTheMenuStructureJustRead()
    {
        BaseObjectSource hierarchical;
        hierarchical.setObjectProperty(QStringLiteral("isIerarhical"), true);
        hierarchical.setProperties(hierarchical.getAllProperties());
        QSignalSpy lists(&hierarchical, &BaseObjectSource::loadChildSystems);
        hierarchical.makeDefaultMenu();
        QCOMPARE(lists.count(), 1);
        // takeFirst() removes the signal from the spy as well, so each of the following calls is
        // again expected to bring the count to 1.
        const QVariantList fresh = lists.takeFirst().first().toList();

        BaseObjectSource::setReadMenuTree(4001, readSubsystemTree(objectHelper, 4001));
        // The tree is held for the class and not for one source. The guard lets it go even when a
        // check below returns early, so that later tests don't list from an old structure.
        auto letGo = qScopeGuard([] { BaseObjectSource::clearReadMenuTree(); });
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_subsystem_structure (id, subsystem_id, "
                                            "childsubsystem_id, caption, view_order) VALUES "
                                            "(990002, 4002, 4003, 'Добавлено', 9999)"),
                             &error),
                 qPrintable(error));
        // The row would change the lists of the following tests, so it is removed on each way out
        // of the function.
        auto removeRow = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subsystem_structure WHERE id = 990002"));
        });
        hierarchical.makeDefaultMenu();
        QCOMPARE(lists.count(), 1);
        // The new row is in the database by now, so an unchanged list shows that the items came
        // from the tree that was read and not from a new query.
        QCOMPARE(lists.takeFirst().first().toList(), fresh);

        BaseObjectSource::clearReadMenuTree();
        hierarchical.makeDefaultMenu();
        QCOMPARE(lists.count(), 1);
        const QVariantList again = lists.takeFirst().first().toList();
        // Exactly one more: the added entry stands on the second level below "Справочники", and
        // the list goes no deeper, so the elements of the subsystem it points at are not repeated.
        QCOMPARE(again.size(), fresh.size() + 1);
        QVERIFY(captions(again).contains(QStringLiteral("Добавлено")));
    }

    void menuSearchWritesAnEscapedPageThatTheWebViewShows()
    {
        QSignalSpy pages(source, &BaseObjectSource::refreshSearchResultWebView);
        // Part of a word in lower case is enough to find "Склады".
        source->recursiveSearch(QVariantMap{{QStringLiteral("text"), QStringLiteral("скл")}});
        QCOMPARE(pages.count(), 1);
        const QString url = pages.first().first().toString();
        // The signal carries the address of a file on disk, the form in which the web view's slot
        // takes it. It is turned back into a path to read the page.
        QVERIFY2(url.startsWith(QStringLiteral("file:///")), qPrintable(url));
        const QString path = QUrl(url).toLocalFile();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(QStringLiteral("<h1 class=\"menu-element-path\">Главное меню | Справочники</h1>")));
        QVERIFY(html.contains(QStringLiteral("\">Склады</a>")));
        QVERIFY(html.endsWith(QStringLiteral("</ul>\n</div>\n")));
        // The first link gives back its hit.
        const QRegularExpression link(QStringLiteral("href=\"resultLink:##([^\"]+)\">([^<]*)</a>"));
        // The first group of the expression is the link's payload, the second its caption. The
        // payload is base64 text, so it holds no quotes that could end the attribute early.
        const auto match = link.match(html);
        QVERIFY(match.hasMatch());
        // Undoes the link step by step: base64 to bytes, bytes to JSON, JSON to a map. The map has
        // to hold enough to open the hit without another search.
        const QVariantMap hit =
            QJsonDocument::fromJson(QByteArray::fromBase64(match.captured(1).toLatin1())).toVariant().toMap();
        QCOMPARE(hit.value(QStringLiteral("menuElementCaption")).toString(), QStringLiteral("Склады"));
        QCOMPARE(hit.value(QStringLiteral("objectPurpose")).toString(), QStringLiteral("dict_table"));
        QVERIFY(hit.value(QStringLiteral("childMenuElementObjectInfoList")).toList().isEmpty());

        // The connection hands the page to the web view (its render
        // process takes seconds on a loaded machine; the load may end in
        // the turn of the loop that shows the address).
        QSignalSpy finished(web, &BaseWebView::onLoadFinished);
        QTRY_COMPARE_WITH_TIMEOUT(web->getWebView()->url().toLocalFile(), path, 60000);
        // wait() returns only for a signal that arrives after the call. If the load has already
        // ended, waiting would run into the time limit, so the count is looked at first.
        QVERIFY(finished.count() > 0 || finished.wait(60000));
        QString text;
        // The web engine answers later through the callback, so the text is still empty on return.
        // The next line runs the event loop until the answer is there, which also keeps the
        // captured variable alive for it.
        web->getWebPage()->toPlainText([&text](const QString &result) { text = result; });
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
        QVERIFY(text.contains(QStringLiteral("Склады")));
        QVERIFY(text.contains(QStringLiteral("Главное меню | Справочники")));
        // The theme's sheet "menuSearchResult" is in force on the page: the
        // hits are listed without bullets.
        QString listStyle;
        // The script's result comes through a callback too and is awaited in the same way. It
        // reads the computed style, so it shows what the sheet does on the page and not just that
        // the sheet is there.
        web->getWebPage()->runJavaScript(
            QStringLiteral("getComputedStyle(document.querySelector('ul.search-results')).listStyleType"),
            [&listStyle](const QVariant &result) { listStyle = result.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(!listStyle.isEmpty(), 60000);
        QCOMPARE(listStyle, QStringLiteral("none"));
        web->getWidget()->setMinimumHeight(300);
        QTest::qWait(200);
        zvformtest::savePng(form->getWidget(), QStringLiteral("navigation-search"));

        pages.clear();
        // An empty search text still sends the signal, once, but with an empty address in place of
        // a page.
        source->recursiveSearch(QVariantMap{{QStringLiteral("text"), QString()}});
        QCOMPARE(pages.count(), 1);
        QVERIFY(pages.first().first().toString().isEmpty());
    }

    // A subsystem may be listed below itself (the structure's editor lets a
    // section hold the menu's root, as the menu bar knows): the search walks
    // each subsystem once on a path and still finds what lies below it.
    void menuSearchWalksASubsystemListedBelowItselfOnce()
    {
        QString error;
        // Two loops of different length: 4001 holds 4002, which now holds 4001 again, and 4003
        // holds itself. A search that simply went down would never come to an end.
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_subsystem_structure (id, subsystem_id, "
                                            "childsubsystem_id, caption, view_order) VALUES "
                                            "(990003, 4002, 4001, 'Снова главное', 9999), "
                                            "(990004, 4003, 4003, 'Склад в складе', 9999)"),
                             &error),
                 qPrintable(error));
        // Set up before the search, so that the loops are taken out again even when a check fails.
        auto removeRows = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subsystem_structure WHERE id IN (990003, 990004)"));
        });
        // The rows were written by plain SQL, past the helper, so what it has cached is dropped
        // before the search reads the structure.
        objectHelper->clearCache();
        QSignalSpy pages(source, &BaseObjectSource::refreshSearchResultWebView);
        source->recursiveSearch(QVariantMap{{QStringLiteral("text"), QStringLiteral("склады")}});
        QCOMPARE(pages.count(), 1);
        QFile file(QUrl(pages.first().first().toString()).toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Exactly one link: the dictionary is still found, and the way back through the root does
        // not list it a second time.
        QCOMPARE(html.count(QStringLiteral("\">Склады</a>")), 1);
    }
};

// This main() starts the program again on its own screen before the application object exists; the
// web view in the form needs that to draw.
ZV_NAVIGATION_TEST_MAIN(TestDbNavigation)
#include "tst_db_navigation.moc"
