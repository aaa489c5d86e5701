// The collection panel without a database: layouts of the element types,
// the drop-down labels and the information item, the tree that opens in
// place, the selection marks, the captions, the wheel, moving and closing.
#include "navigationenv.h"

#include "navigation/collectionview.h"

#include "flowlayout.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "stylehelper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvnavigationtest;

namespace {

// Wraps a name and a value as the kind of property a view's constructor takes in its list.
// flatClicksAndSelection() casts to the same class when it reads a property back from a panel.
ObjectPropertyPointer value(const QString &name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, v, true));
}

// Builds a panel that belongs to no form. The element type goes into the list even when it is an
// empty string, while an empty layout type or menu type is left out, so those rows test an absent
// property and not one with an empty value. The caller owns the result: most tests hold it in a
// QScopedPointer, and panelOutlivesTheWindowThatHeldIt() deletes it by hand because the order
// matters there.
CollectionView *makeView(const QString &elementType, const QString &layoutType = QString(),
                         const QString &menuType = QString())
{
    ObjectPropertyList properties{value(QStringLiteral("collectionViewItemTemplate"), elementType)};
    if (!layoutType.isEmpty())
        properties << value(QStringLiteral("collectionViewLayoutType"), layoutType);
    if (!menuType.isEmpty())
        properties << value(QStringLiteral("menuType"), menuType);
    auto *view = new CollectionView(properties);
    // No form controller stands behind these panels to refresh them, so the helper does it before
    // a test asks for the layout or fills the panel.
    view->refreshWidget();
    return view;
}

// Makes one menu element in the map form that fillCollection() takes. The text serves as caption
// and as "execMethod" alike, so a test can recognise an element by either key.
QVariantMap record(const QString &text, const QString &purpose, quint64 param, int level = 0, bool group = false)
{
    // The param is wrapped as quint64 on purpose: the variant then holds an unsigned 64-bit
    // number, where a plain literal would be stored as an int.
    QVariantMap m{{QStringLiteral("text"), text},
                  {QStringLiteral("textCentral"), text},
                  {QStringLiteral("purpose"), purpose},
                  {QStringLiteral("execMethod"), text},
                  {QStringLiteral("param"), QVariant::fromValue<quint64>(param)}};
    // Level 0 and "no group" leave their keys out instead of storing 0 or false, so a flat record
    // has no "level" key.
    if (level)
        m.insert(QStringLiteral("level"), level);
    if (group)
        m.insert(QStringLiteral("isGroupElement"), true);
    return m;
}

// Searches the item's whole subtree and takes the first label found, or null when there is none.
// It suits the drop-down items, whose look is told by the object name of that label.
QLabel *innerLabel(QWidget *item)
{
    const QList<QLabel *> labels = item->findChildren<QLabel *>();
    return labels.isEmpty() ? nullptr : labels.first();
}

} // namespace

// Each test function builds its own panels, so no panel state passes from one to the next. What
// they share is the globals from initTestCase() and the user in globalProjectSettings, which
// favouritesRecordOfTheCurrentUser() leaves set to its last row for the tests after it.
class TestCollectionView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
    }

    // Rows for layoutsOfTheElementTypes(); Qt Test pairs the two by the "_data" ending. An empty
    // layoutType means that the property is absent, and the element type's own default applies. An
    // empty layoutClass means that no layout is expected, as in the last row, where a layout type
    // is given without an element type.
    void layoutsOfTheElementTypes_data()
    {
        // Qt Test stores a plain literal streamed into a row as a QString, so these columns have
        // to be declared as QString, or the row is refused for a wrong type.
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("layoutType");
        QTest::addColumn<QString>("layoutClass");
        QTest::addColumn<QString>("frameName");
        QTest::newRow("left, empty") << "ЭлементКоллекцииЛевогоМеню" << "" << "QVBoxLayout" << "baseCollectionView";
        QTest::newRow("left, flowing") << "ЭлементКоллекцииЛевогоМеню" << "Текучий" << "FlowLayout" << "baseCollectionView";
        QTest::newRow("central, empty") << "ЭлементКоллекцииЦентральнойОбласти" << "" << "FlowLayout" << "centralCollectionFrame";
        QTest::newRow("central, vertical") << "ЭлементКоллекцииЦентральнойОбласти" << "Вертикальный" << "QVBoxLayout" << "baseCollectionView";
        QTest::newRow("drop-down, empty") << "ЭлементВыпадающегоМеню" << "" << "QVBoxLayout" << "baseCollectionView";
        QTest::newRow("drop-down, horizontal") << "ЭлементВыпадающегоМеню" << "Горизонтальный" << "QHBoxLayout" << "baseCollectionView";
        QTest::newRow("no element type") << "" << "Текучий" << "" << "baseCollectionView";
    }

    void layoutsOfTheElementTypes()
    {
        QFETCH(QString, elementType);
        QFETCH(QString, layoutType);
        QFETCH(QString, layoutClass);
        QFETCH(QString, frameName);
        // QVERIFY and QCOMPARE return from the function when they fail, so the scoped pointer is
        // what frees the panel on those paths too.
        QScopedPointer<CollectionView> view(makeView(elementType, layoutType));
        QLayout *layout = view->getItemsLayout();
        // The case without a layout has to be split off first: the other branch reads the layout's
        // meta object and would follow a null pointer.
        if (layoutClass.isEmpty())
            QVERIFY(!layout);
        else
            QCOMPARE(QString::fromLatin1(layout->metaObject()->className()), layoutClass);
        QCOMPARE(view->getWidget()->objectName(), frameName);
        // Nothing has been filled in yet, so there is no item to measure and the three heights are
        // 0. The close button's frame gets its height only with a fill, as the drop-down test
        // shows.
        QCOMPARE(view->getItemHeight(), 0);
        QCOMPARE(view->calculateHeight(), 0);
        QCOMPARE(view->getCloseButtonFrameHeight(), 0);
    }

    // The flowing layouts: the left menu's packs its items without gaps in
    // columns of at most 270 pixels; the central tiles keep the style's
    // spacings between them and any width; the drop-down labels flow
    // downwards without gaps, in columns of any width.
    void flowingLayoutsOfTheElementTypes_data()
    {
        // A maxColumnWidth of 0 stands for no limit. The direction travels as an int so that it
        // can be compared with the layout's flags after the same cast.
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<bool>("styleSpacing");
        QTest::addColumn<int>("maxColumnWidth");
        QTest::addColumn<int>("direction");
        QTest::newRow("left") << "ЭлементКоллекцииЛевогоМеню" << false << 270 << int(Qt::Horizontal);
        QTest::newRow("central") << "ЭлементКоллекцииЦентральнойОбласти" << true << 0 << int(Qt::Horizontal);
        QTest::newRow("drop-down") << "ЭлементВыпадающегоМеню" << false << 0 << int(Qt::Vertical);
    }

    void flowingLayoutsOfTheElementTypes()
    {
        QFETCH(QString, elementType);
        QFETCH(bool, styleSpacing);
        QFETCH(int, maxColumnWidth);
        QFETCH(int, direction);
        QScopedPointer<CollectionView> view(makeView(elementType, QStringLiteral("Текучий")));
        // The cast checks the class and gives access to the layout's own getters in one step. It
        // yields null for another layout class, and the next line stops the test before the
        // pointer is used.
        auto *flow = qobject_cast<FlowLayout *>(view->getItemsLayout());
        QVERIFY(flow);
        QVERIFY(flow->parentWidget());
        // The expected gaps are asked from the style of the widget that holds the layout, not
        // written as numbers, so the test holds under a style with other spacings.
        QStyle *style = flow->parentWidget()->style();
        const int horizontal = styleSpacing ? style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) : 0;
        const int vertical = styleSpacing ? style->pixelMetric(QStyle::PM_LayoutVerticalSpacing) : 0;
        // Keeps the central row from passing by accident: if the style's spacing were 0 or
        // negative, "style spacing" could not be told from "no gaps". The first half of the
        // condition lets the two rows without gaps through.
        QVERIFY(!styleSpacing || horizontal > 0);
        QCOMPARE(flow->horizontalSpacing(), horizontal);
        QCOMPARE(flow->verticalSpacing(), vertical);
        QCOMPARE(flow->maxColumnWidth(), maxColumnWidth);
        QCOMPARE(flow->contentsMargins(), QMargins());
        QCOMPARE(int(flow->directions()), direction);
    }

    // One panel goes through several stages here: an empty fill, four labels, presses, the wheel,
    // closing and reopening. Later counts and scroll values build on the earlier stages, so a step
    // can't be moved or dropped alone.
    void dropDownLabelsByLevelAndTheInformationItem()
    {
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементВыпадающегоМеню"), QStringLiteral("Текучий")));
        QVERIFY(view->getDroppedScrollArea());
        // An empty list on a flowing drop-down panel still makes one item, the information label.
        // The next fill replaces it: the count goes from 1 to 4, not to 5.
        view->fillCollection({});
        QCOMPARE(view->itemsCount(), 1);
        QCOMPARE(innerLabel(view->itemAt(0))->text(), QStringLiteral("Информация отсутствует"));
        QVERIFY(view->getCloseButtonFrameHeight() > 0);

        // Only the first record carries "collectionName", and the panel takes the text of its name
        // label from it.
        QVariantMap first = record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 1, 1);
        first.insert(QStringLiteral("collectionName"), QStringLiteral("Разделы"));
        view->fillCollection({first, record(QStringLiteral("Группа"), QString(), 2, 2, true),
                              record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 3, 3),
                              record(QStringLiteral("Глубоко"), QStringLiteral("dict_table"), 4, 4)});
        QCOMPARE(view->itemsCount(), 4);
        QStringList names;
        for (int i = 0; i < 4; ++i)
            names << innerLabel(view->itemAt(i))->objectName();
        // The label's object name, by which a style sheet can address it, depends on level and
        // group: the level 1 subsystem gets the header's name, the level 2 group and the level 3
        // element get names with their level, and level 4 falls back to "baseLabel".
        QCOMPARE(names, (QStringList{QStringLiteral("dropSubsystemTextLabel"), QStringLiteral("dropMenuTextLabelGroupLvl2"),
                                     QStringLiteral("dropMenuTextLabelLvl3"), QStringLiteral("baseLabel")}));
        QCOMPARE(view->getCollectionNameLabel()->text(), QStringLiteral("Разделы"));
        // A drop-down panel does not list its items as a property of its own, unlike the left
        // menu's panel in flatClicksAndSelection().
        QVERIFY(!ObjectProperty::findInList(view->getProperties(), QStringLiteral("collectionViewItems")));
        // The panel has not been shown yet, so isVisible() would be false for each of its
        // children. isVisibleTo() tells whether the label would appear if the panel did, and so
        // whether it was hidden itself.
        QVERIFY(!view->getCollectionNameLabel()->isVisibleTo(view->getWidget()));
        // Headers and group labels ignore clicks; other labels choose.
        QSignalSpy chosen(view.data(), &CollectionView::menuSelected);
        // A press without a release is enough to choose, so the test sends presses only. The same
        // spy runs on to the background check below, which is why that one expects the count to
        // stay at 1.
        QTest::mousePress(view->itemAt(0), Qt::LeftButton);
        QTest::mousePress(view->itemAt(1), Qt::LeftButton);
        QCOMPARE(chosen.count(), 0);
        QTest::mousePress(view->itemAt(2), Qt::RightButton);
        QCOMPARE(chosen.count(), 0);
        QTest::mousePress(view->itemAt(2), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        // A press on the panel's background (its scroll area, outside the
        // items) chooses nothing: an empty record would send the object
        // source a "GET" of no element (docs/zvmetagui-navigation.md).
        QSignalSpy shown(view.data(), &CollectionView::showCollection);
        QTest::mousePress(view->getDroppedScrollArea(), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(shown.count(), 0);
        QWidget *panel = view->getWidget();
        styleHelper->setStyleSheet(panel, QStringLiteral("collectionView"));
        // The template sizes the scrolled content; the labels flow top to
        // bottom, then into the next column.
        view->setSCrollAreaSize(600, 100);
        panel->resize(420, 140);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        zvformtest::savePng(panel, QStringLiteral("collection-dropdown"));
        // The wheel scrolls sideways by half a page.
        view->getWidget()->resize(200, 120);
        // Content 2000 pixels wide in a panel of 200 gives the horizontal bar a range to move in.
        // The range is set when the scroll area is laid out, so the test waits for it before
        // touching the bar.
        view->setSCrollAreaSize(2000, 100);
        view->getWidget()->show();
        QScrollBar *bar = view->getDroppedScrollArea()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The page step is set only after the range has appeared, as the scroll area writes it too
        // when it lays itself out. The odd value pins the rounding: 101 / 2 is 50 in whole
        // numbers, so the bar goes from 100 to 150.
        bar->setPageStep(101);
        bar->setValue(100);
        // One notch of an ordinary wheel: the angle is -120 on the vertical axis and there is no
        // pixel distance. The panel turns this vertical movement into a horizontal one.
        QWheelEvent towards(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->getDroppedScrollArea(), &towards);
        QCOMPARE(bar->value(), 150);
        // The user turns the wheel over a label of the panel: the window
        // system's event comes to the label under the pointer and goes up
        // through the scroll area (sent as the window system sends it, so
        // that it travels up as a spontaneous event does).
        QLabel *label = innerLabel(view->itemAt(2));
        QVERIFY(label);
        const QPointF inside(2, 2);
        // The opposite notch, +120, takes the same 50 off again, from 150 back to 100.
        QWheelEvent overLabel(inside, label->mapToGlobal(inside.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&overLabel);
        // notify() is called directly because sendEvent() would clear the spontaneous flag that
        // has just been set.
        qApp->notify(label, &overLabel);
        QCOMPARE(bar->value(), 100);
        // Closing hides the panel and says so.
        QSignalSpy closed(view.data(), &CollectionView::collectionClosed);
        view->closeCollection();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!view->isVisible());
        // Placing the panel also shows it again, so a closed panel needs no separate call to
        // reopen.
        view->setWidgetPosition(10, 20);
        QVERIFY(view->isVisible());
        // No information item but on a flowing drop-down panel.
        QScopedPointer<CollectionView> central(makeView(QStringLiteral("ЭлементКоллекцииЦентральнойОбласти")));
        central->fillCollection({});
        QCOMPARE(central->itemsCount(), 0);
    }

    // A tile takes the look its panel's style gives tiles
    // (QFrame[collectionItem="true"]), filled into a panel on screen (as at
    // the login, the window shown first) or into one shown after.
    void tilesTakeTheirLook_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("panel on screen") << true;
        QTest::newRow("panel shown after") << false;
    }

    void tilesTakeTheirLook()
    {
        QFETCH(bool, shownFirst);
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЦентральнойОбласти")));
        QWidget *panel = view->getWidget();
        // Qt matches a property selector when it polishes a widget and does not look again by
        // itself when the property changes. The border therefore appears only if a tile has
        // "collectionItem" by then or is polished anew afterwards.
        panel->setStyleSheet(QStringLiteral("QFrame[collectionItem=\"true\"] { border: 3px solid rgb(200, 10, 20); }"));
        panel->resize(420, 200);
        if (shownFirst) {
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
        }
        view->fillCollection({record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 12),
                              record(QStringLiteral("Заказы"), QStringLiteral("dict_table"), 13)});
        if (!shownFirst) {
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
        }
        QCOMPARE(view->itemsCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QWidget *tile = view->itemAt(i);
            QVERIFY(tile->property("collectionItem").toBool());
            // A child added to a panel already on screen may become visible only after the event
            // loop has run, so this waits instead of checking once.
            QTRY_VERIFY(tile->isVisible());
            const QImage drawn = tile->grab().toImage();
            // The left border is 3 pixels wide and covers x = 0 to 2, so x = 1 lies in its middle.
            // Half the height keeps the point away from the corners and the caption.
            QCOMPARE(drawn.pixelColor(1, drawn.height() / 2), QColor(200, 10, 20));
        }
    }

    // Follows a flat left menu panel through presses, selection, a second fill, the captions and a
    // refresh. The panel is never shown, so visibility is read relative to the item.
    void flatClicksAndSelection()
    {
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЛевогоМеню")));
        QVariantMap subsystem = record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 10);
        subsystem.insert(QStringLiteral("properties"), QVariantMap{{QStringLiteral("isDependingOnDict"), false}});
        view->fillCollection({subsystem, record(QStringLiteral("Пересчёт"), QStringLiteral("procedure"), 11),
                              record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 12)});
        QCOMPARE(view->itemsCount(), 3);
        QCOMPARE(view->itemAt(0)->property("text").toString(), QStringLiteral("Склад"));
        // The shown items as a property of the panel.
        const auto shownItems = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(view->getProperties(), QStringLiteral("collectionViewItems")));
        QVERIFY(shownItems);
        const QVariantList listed = shownItems->value.toList();
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(2).toMap().value(QStringLiteral("execMethod")).toString(), QStringLiteral("Склады"));
        QCOMPARE(listed.at(2).toMap().value(QStringLiteral("param")).toULongLong(), quint64(12));
        // record() sets neither of these keys: the panel adds "image" to what it lists and does
        // not add "addMethod".
        QVERIFY(listed.at(2).toMap().contains(QStringLiteral("image")));
        QVERIFY(!listed.at(2).toMap().contains(QStringLiteral("addMethod")));
        QVERIFY(view->itemAt(0)->property("menuItem").toBool());
        QSignalSpy footer(view.data(), &CollectionView::allowFooterChangeForSystem);
        QSignalSpy chosen(view.data(), &CollectionView::menuSelected);
        QSignalSpy shown(view.data(), &CollectionView::showCollection);
        // Pressing a subsystem sends three signals once each. Pressing the dictionary further down
        // adds one to menuSelected but leaves the footer signal at 1, so that one depends on the
        // kind of element.
        QTest::mousePress(view->itemAt(0), Qt::LeftButton);
        QCOMPARE(footer.count(), 1);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(shown.count(), 1);
        // The press also copies the chosen record into the panel's own properties, where "purpose"
        // can be read afterwards.
        QCOMPARE(view->getObjectProperty(QStringLiteral("purpose")).toString(), QStringLiteral("subsystem"));
        QTest::mousePress(view->itemAt(2), Qt::LeftButton);
        QCOMPARE(footer.count(), 1);
        QCOMPARE(chosen.count(), 2);
        // The selection marks: a procedure without indicator; nothing
        // matching leaves the marks.
        view->setSelection(view->itemAt(1)->property("itemProperties"));
        // setSelection() is given a record, not an index, and finds the item itself. Passing an
        // item's own "itemProperties" is the way to select that very item.
        QCOMPARE(view->getSelectedItemIndex(), 1);
        QVERIFY(view->itemAt(1)->property("menuSelected").toBool());
        QVERIFY(!view->itemAt(1)->property("showIndicator").toBool());
        view->setSelection(view->itemAt(2)->property("itemProperties"));
        QCOMPARE(view->getSelectedItemIndex(), 2);
        QVERIFY(!view->itemAt(1)->property("menuSelected").toBool());
        QVERIFY(view->itemAt(2)->property("showIndicator").toBool());
        view->setSelection(record(QStringLiteral("Нет"), QStringLiteral("dict_table"), 99));
        QCOMPARE(view->getSelectedItemIndex(), 2);
        // A new fill takes the marks away with the old items, and so the
        // selection: the element chosen next is marked also when it stands
        // where the old selected item stood (docs/zvmetagui-navigation.md).
        view->fillCollection({record(QStringLiteral("Касса"), QStringLiteral("subsystem"), 20),
                              record(QStringLiteral("Кассы"), QStringLiteral("dict_table"), 21),
                              record(QStringLiteral("Чеки"), QStringLiteral("dict_table"), 22)});
        // The old index 2 would still be valid in the new list of three, so a kept index would
        // point at an element nobody chose. It has to fall back to -1.
        QCOMPARE(view->getSelectedItemIndex(), -1);
        // With nothing selected, the request to show the indicator must not put one on the item
        // that now stands in the old place.
        view->showCurrentIndicatorForDroppedCollection(true);
        QVERIFY(!view->itemAt(2)->property("showIndicator").toBool());
        view->setSelection(view->itemAt(2)->property("itemProperties"));
        QCOMPARE(view->getSelectedItemIndex(), 2);
        QVERIFY(view->itemAt(2)->property("menuSelected").toBool());
        QVERIFY(view->itemAt(2)->property("showIndicator").toBool());
        // Moving the selection takes the marks off the old item as well as setting them on the new
        // one, so one item is marked at a time.
        view->setSelection(view->itemAt(1)->property("itemProperties"));
        QVERIFY(!view->itemAt(2)->property("menuSelected").toBool());
        QVERIFY(view->itemAt(1)->property("menuSelected").toBool());
        // Captions hidden and shown again.
        auto captionVisible = [&view]() {
            // The label is looked up anew on each call, by its object name, and a missing label
            // counts as hidden. isVisibleTo() is needed again because the panel is not on screen.
            const QList<QLabel *> labels = view->itemAt(0)->findChildren<QLabel *>(QStringLiteral("leftMenuItemCaption"));
            return !labels.isEmpty() && labels.first()->isVisibleTo(view->itemAt(0));
        };
        QVERIFY(captionVisible());
        // The call is a toggle in spite of its name: the first one hides the captions, the second
        // brings them back.
        view->showItemsCaptions();
        QVERIFY(!captionVisible());
        view->showItemsCaptions();
        QVERIFY(captionVisible());
        // A refresh removes the items, and the selection with them.
        view->refreshWidget();
        QCOMPARE(view->itemsCount(), 0);
        QCOMPARE(view->getSelectedItemIndex(), -1);
    }

    // With the menu type "subsystems_tree" the panel keeps its elements as nested nodes in
    // getCollectionItems(). itemsCount() covers flat items only and stays 0, so the tree tests
    // reach frames through the nodes.
    void treeOpensInPlace()
    {
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЛевогоМеню"), QString(),
                                                     QStringLiteral("subsystems_tree")));
        auto *box = qobject_cast<QVBoxLayout *>(view->getItemsLayout());
        QVERIFY(box);
        view->fillCollection({record(QStringLiteral("Справочники"), QStringLiteral("subsystem"), 1),
                              record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 2)});
        QCOMPARE(view->getCollectionItems().size(), 2);
        QCOMPARE(view->itemsCount(), 0);
        QCOMPARE(box->count(), 3); // two items and the stretch
        QFrame *store = view->getCollectionItems().at(1)->widgetFrame;
        QCOMPARE(store->property("itemLevel").toString(), QStringLiteral("0"));
        QSignalSpy chosen(view.data(), &CollectionView::menuSelected);
        QSignalSpy footer(view.data(), &CollectionView::allowFooterChangeForSystem);
        // A click opens the subsystem: the source answers with its children.
        connect(view.data(), &CollectionView::menuSelected, view.data(), [&view](const QVariant &) {
            // This runs inside the press, as the connection is direct. The panel then has an item
            // being opened, so the records go below that item and do not replace the top level,
            // and the children are there when mousePress() returns.
            view->fillCollection({record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 3),
                                  record(QStringLiteral("Пересчёт"), QStringLiteral("procedure"), 4)});
        });
        QTest::mousePress(store, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        // Opening a tree item does not touch the footer, unlike a press on a subsystem in a flat
        // or minimised panel.
        QCOMPARE(footer.count(), 0);
        QCOMPARE(view->getLastTopItemFrame(), store);
        CollectionView::CollectionItem *storeItem = view->getCollectionItems().at(1);
        QVERIFY(storeItem->expanded);
        QCOMPARE(storeItem->childItems.size(), 2);
        // The node counts levels from 1 and the frame's "itemLevel" from 0, as text: the child has
        // level 2 and "1", and a top item has "0".
        QCOMPARE(storeItem->childItems.first()->level, 2);
        QFrame *child = storeItem->childItems.first()->widgetFrame;
        QCOMPARE(child->property("itemLevel").toString(), QStringLiteral("1"));
        // The children follow their parent in the column.
        QCOMPARE(box->indexOf(child), box->indexOf(store) + 1);
        QVERIFY(store->property("menuSelected").toBool());
        const QList<QLabel *> indent = child->findChildren<QLabel *>(QStringLiteral("leftMenuItemIndent"));
        // Depth is drawn with text: the first level below the top is indented by a label of six
        // spaces.
        QCOMPARE(indent.first()->text(), QString(6, QLatin1Char(' ')));
        view->getWidget()->resize(260, 300);
        view->getWidget()->show();
        QTest::qWait(100);
        zvformtest::savePng(view->getWidget(), QStringLiteral("collection-tree"));
        // A second click closes it and says nothing.
        QTest::mousePress(store, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        // storeItem is a top node and outlives the closing. Its child nodes are gone after the
        // second press, so child must not be used from here on.
        QVERIFY(!storeItem->expanded);
        QVERIFY(storeItem->childItems.isEmpty());
        QVERIFY(!store->property("menuSelected").toBool());
    }

    void treeMinimisedAndRestored()
    {
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЛевогоМеню"), QString(),
                                                     QStringLiteral("subsystems_tree")));
        view->fillCollection({record(QStringLiteral("Справочники"), QStringLiteral("subsystem"), 1),
                              record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 2)});
        auto children = [&view](const QVariant &) {
            view->fillCollection({record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 3)});
        };
        // The connection is kept in a variable so that it can be cut later by itself, without
        // touching others on the same signal.
        QMetaObject::Connection opening = connect(view.data(), &CollectionView::menuSelected, view.data(), children);
        QFrame *store = view->getCollectionItems().at(1)->widgetFrame;
        QTest::mousePress(store, Qt::LeftButton);
        QCOMPARE(view->getCollectionItems().at(1)->childItems.size(), 1);
        // Cut before minimising, which sends menuSelected itself: with the answer still connected,
        // that signal would call fillCollection() again and blur the checks that follow.
        disconnect(opening);

        // Minimising closes the open item and announces it.
        QSignalSpy chosen(view.data(), &CollectionView::menuSelected);
        QSignalSpy shown(view.data(), &CollectionView::showCollection);
        view->changeCollectionIsMinimizedFlag();
        QVERIFY(view->getCollectionMinimizedFlag());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Склад"));
        QVERIFY(view->getCollectionItems().at(1)->childItems.isEmpty());
        QVERIFY(!view->getCurrentCollectionItem());
        // While minimised the tree takes no items, and a press chooses as
        // on a flat panel.
        view->fillCollection({record(QStringLiteral("Лишнее"), QStringLiteral("dict_table"), 9)});
        QVERIFY(view->getCollectionItems().at(1)->childItems.isEmpty());
        QSignalSpy footer(view.data(), &CollectionView::allowFooterChangeForSystem);
        QFrame *books = view->getCollectionItems().at(0)->widgetFrame;
        QTest::mousePress(books, Qt::LeftButton);
        QCOMPARE(footer.count(), 1);
        // The last top item moves on to the pressed one. That is the item restoring will open, so
        // "Справочники" is expected below and not "Склад".
        QCOMPARE(view->getLastTopItemFrame(), books);
        QVERIFY(!store->property("menuSelected").toBool());
        view->setSelection(books->property("itemProperties"));
        QVERIFY(books->property("menuSelected").toBool());
        QVERIFY(books->property("showIndicator").toBool());

        // Restoring opens the last top item again.
        chosen.clear();
        // Both spies are emptied first, so the counts below belong to the restoring alone.
        shown.clear();
        view->changeCollectionIsMinimizedFlag();
        QVERIFY(!view->getCollectionMinimizedFlag());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(chosen.first().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Справочники"));
        // The reopened item becomes the current one even though nobody answers the signal with
        // children here.
        QVERIFY(view->getCurrentCollectionItem());
        QCOMPARE(view->getCurrentCollectionItem()->widgetFrame, books);
    }

    // The panel's widgets belong to the window they are put into, while the view object only
    // refers to them. Deleting the window first means that the view's destructor, with open tree
    // nodes in hand, must not touch widgets that are already gone.
    void panelOutlivesTheWindowThatHeldIt()
    {
        auto *view = makeView(QStringLiteral("ЭлементКоллекцииЛевогоМеню"), QString(), QStringLiteral("subsystems_tree"));
        auto *window = new QWidget();
        view->getWidget()->setParent(window);
        view->fillCollection({record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 2)});
        QObject::connect(view, &CollectionView::menuSelected, view, [view](const QVariant &) {
            view->fillCollection({record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 3)});
        });
        QTest::mousePress(view->getCollectionItems().first()->widgetFrame, Qt::LeftButton);
        QCOMPARE(view->getCollectionItems().first()->childItems.size(), 1);
        // The window goes first, with the panel's widgets; the panel after.
        delete window;
        delete view;
        auto *dropped = makeView(QStringLiteral("ЭлементВыпадающегоМеню"), QStringLiteral("Текучий"));
        auto *host = new QWidget();
        // The same order for a drop-down panel, which has a scroll area and labels instead of tree
        // nodes.
        dropped->getWidget()->setParent(host);
        dropped->fillCollection({record(QStringLiteral("Склады"), QStringLiteral("dict_table"), 3, 1)});
        delete host;
        delete dropped;
        // Carries out deletions put off with deleteLater() now, so that a second deletion of the
        // same widget shows up in this test and not in a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // User id 0 stands for nobody logged in, and the condition then asks for NULL instead of
    // comparing with 0.
    void favouritesRecordOfTheCurrentUser_data()
    {
        QTest::addColumn<quint64>("userId");
        QTest::addColumn<QString>("condition");
        QTest::newRow("user 17") << quint64(17) << "Избранное.Пользователь = 17";
        QTest::newRow("no user") << quint64(0) << "Избранное.Пользователь IS NULL";
    }

    void favouritesRecordOfTheCurrentUser()
    {
        QFETCH(quint64, userId);
        QFETCH(QString, condition);
        // Only the id is changed in a copy of the current user, so the other fields stay as the
        // globals set them.
        UserInfo user = globalProjectSettings.getUser();
        user.id = userId;
        globalProjectSettings.setUser(user);
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЦентральнойОбласти")));
        view->fillCollection({record(QStringLiteral("Склад"), QStringLiteral("subsystem"), 1)});
        // An item is selected beforehand so that the -1 after the switch shows a selection being
        // dropped and not one that never existed.
        view->setSelection(view->itemAt(0)->property("itemProperties"));
        QSignalSpy on(view.data(), &CollectionView::menuSelectedFavorites);
        QSignalSpy off(view.data(), &CollectionView::menuSelectedDefault);
        view->changeCollectionIsFavoritesFlag();
        QCOMPARE(on.count(), 1);
        QCOMPARE(view->itemsCount(), 0);
        QCOMPARE(view->getSelectedItemIndex(), -1);
        // The dictionary's property map (none without a database) with the
        // element's keys over it, not the dictionary's identity in map form.
        const QVariantMap favourites = on.first().first().toMap();
        // A QVariantMap returns its keys in sorted order, so the expected list is alphabetical.
        // The comparison is exact: one key more or less fails it.
        QCOMPARE(QStringList(favourites.keys()),
                 (QStringList{QStringLiteral("execMethod"), QStringLiteral("param"), QStringLiteral("properties"),
                              QStringLiteral("purpose"), QStringLiteral("text"), QStringLiteral("toolTip")}));
        const QVariantMap properties = favourites.value(QStringLiteral("properties")).toMap();
        QCOMPARE(properties.value(QStringLiteral("dictWhereCondition")).toString(), condition);
        QVERIFY(properties.value(QStringLiteral("isDependingOnDict")).toBool());
        QCOMPARE(properties.value(QStringLiteral("objectIdFieldMetaAlias")).toString(), QStringLiteral("КодОбъекта"));
        // The second call switches back and sends the default signal, without sending the
        // favourites record again.
        view->changeCollectionIsFavoritesFlag();
        QCOMPARE(off.count(), 1);
        QCOMPARE(on.count(), 1);
    }

    void moveAnimatesTheLeftEdge()
    {
        QScopedPointer<CollectionView> view(makeView(QStringLiteral("ЭлементКоллекцииЛевогоМеню")));
        QWidget host;
        host.resize(600, 300);
        view->getWidget()->setParent(&host);
        view->getWidget()->setGeometry(100, 10, 200, 100);
        host.show();
        // Only the left edge moves: from x = 100 with width 200, the right edge stays at 300, so
        // at x = 0 the width has to be 300. The change is animated, hence the wait of up to two
        // seconds.
        view->moveCollection(0);
        QTRY_COMPARE_WITH_TIMEOUT(view->getWidget()->geometry(), QRect(0, 10, 300, 100), 2000);
        // The host is declared after the view and so is destroyed before it. Taking the panel out
        // keeps its widget from being deleted as the host's child.
        view->getWidget()->setParent(nullptr);
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in a source file, so
// its meta-object code must be compiled here, after the class.
ZV_NAVIGATION_TEST_MAIN(TestCollectionView)
#include "tst_collectionview.moc"
