// The filter and sort frames offscreen, without a database: the condition
// block, field drops and the tree's texts in the filter editor, moving
// elements with the mouse and the drop bin, and the sort order editor.
#include "filterframesenv.h"

#include "objects/objectbasecreator.h"
#include "objectbasetemplate.h"
#include "objectproperty.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDataStream>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace zvfiltertest;

namespace {

// The element of the tree whose condition is the given value, anywhere.
ObjectWidget *findElement(ObjectWidget *block, const QString &value)
{
    for (ObjectWidget *child : elementsOf(block)) {
        if (child->getObjectClass() == QLatin1String("conditionBlockFrame")) {
            if (ObjectWidget *found = findElement(child, value))
                return found;
        } else if (child->getValue(QStringLiteral("filterInfo")).toMap().value(QStringLiteral("c")).toList().value(0)
                       .toMap().value(QStringLiteral("v")).toString() == value) {
            return child;
        }
    }
    return nullptr;
}

// Blocks register new children at the end, so after a drop this is the new element; null when the
// block has none.
ObjectWidget *lastElement(ObjectWidget *block)
{
    const QList<ObjectWidget *> children = elementsOf(block);
    return children.isEmpty() ? nullptr : children.last();
}

// A field dropped into the block with the value set on the new element.
ObjectWidget *dropField(ObjectWidget *block, const QString &field, const QString &value)
{
    // A null result means no block, a refused drop or a block left without children. Where a full
    // block passes the field on to the block around it, dropOn is called directly instead, since
    // the last child here would then be the old one.
    if (!block || !dropOn(block->getWidget(), fieldData(QStringLiteral("Организации"), field)))
        return nullptr;
    ObjectWidget *element = lastElement(block);
    if (element)
        element->setValue(QStringLiteral("value"), QString(), value);
    return element;
}

ObjectPropertyList blockProperties(const QString &classes, bool acceptsDrops = true)
{
    // The child classes are one comma-separated text, passed on exactly as written, blanks
    // included. The operator is always OR, which is enough for tests of the block alone.
    return {value(QStringLiteral("operatorName"), QStringLiteral("operatorOr")),
            value(QStringLiteral("operatorCaption"), QStringLiteral("Группа ИЛИ")),
            value(QStringLiteral("operatorChildElementClasses"), classes),
            value(QStringLiteral("operatorIsDeleteable"), true),
            value(QStringLiteral("operatorIsMoveable"), true),
            value(QStringLiteral("operatorAcceptableDrops"), acceptsDrops)};
}

QVariantMap sortField(const QString &alias, const QString &caption, const QString &code)
{
    // The direction travels under "so" in the field's properties. The result is the map form of a
    // FieldInfo, and the sort tests turn it back into one before handing it to the frame.
    FieldInfo field;
    field.fieldMetaAlias = alias;
    field.comment = caption;
    field.fieldGroupMetaAlias = QStringLiteral("Поля таблицы");
    field.properties.insert(QStringLiteral("so"), code);
    return field.toMap();
}

} // namespace

class FilterFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
        // Checked first because the tests below create their widgets by class name. When
        // initTestCase fails, QtTest runs none of them, and the message names the class without a
        // creator.
        for (const char *objectClass : {"filterEditorFrame", "conditionBlockFrame", "dropBinFrame", "sortOrderFrame"})
            QVERIFY2(ObjectBaseCreator::getObjectCreator(QLatin1String(objectClass)), objectClass);
    }

    void creatorsDescribeTheirClasses_data()
    {
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("description");
        QTest::newRow("filter editor") << "filterEditorFrame" << "Редактор фильтров";
        QTest::newRow("condition block") << "conditionBlockFrame" << "Фрейм оператора";
        QTest::newRow("drop bin") << "dropBinFrame" << "Корзина";
        QTest::newRow("sort editor") << "sortOrderFrame" << "Редактор сортировки";
    }

    void creatorsDescribeTheirClasses()
    {
        // Each row checks one creator: its own description, the group that all four share and the
        // interface id under which it answers.
        QFETCH(QString, objectClass);
        QFETCH(QString, description);
        const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
        QVERIFY(creator);
        QCOMPARE(creator->getObjectDescription(), description);
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Плагины"));
        QVERIFY(answersInterface(creator, "Vorn.ZV.ObjectWidgetCreator/1.0"));
    }

    // The header comes from the storage component; the block registers only
    // children of its classes, always at the end, and reports deletions in
    // order.
    void conditionBlockKeepsItsChildren()
    {
        // The blank after the comma matters for this test: it becomes part of the second class
        // name, so the block will accept "filterFrame" but not "conditionBlockFrame".
        ObjectWidget *block = create(QStringLiteral("conditionBlockFrame"), QStringLiteral("Блок"),
                                     blockProperties(QStringLiteral("filterFrame, conditionBlockFrame")));
        QVERIFY(block);
        QWidget *frame = block->getWidget();
        auto *layout = qobject_cast<QBoxLayout *>(frame->layout());
        QVERIFY(layout);
        QVERIFY2(ObjectBaseCreator::getObjectCreator(QStringLiteral("conditionBlockFrameTemplate")), "the header component");
        // The title row is the first item of the layout from the start, before any child is added.
        QVERIFY(layout->count() > 0 && layout->itemAt(0)->widget());
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("operatorTitle"));
        QVERIFY2(frame->findChild<QLabel *>(QStringLiteral("pillowLabel")), "the drag handle is renamed");
        QVERIFY(frame->acceptDrops());

        ObjectWidget *first = create(QStringLiteral("filterFrame"), QStringLiteral("FilterFrame"), {});
        ObjectWidget *inner = create(QStringLiteral("conditionBlockFrame"), QStringLiteral("Вложенный"),
                                     blockProperties(QString()));
        // The first element is added without naming its widget, the others with theirs; both ways
        // have to end with the element registered.
        block->addChildWidget(nullptr, first);
        block->insertChildWidget(0, inner->getWidget(), inner);
        // " conditionBlockFrame" keeps its blank: the inner block is shown
        // (before the header) but not registered.
        QCOMPARE(layout->itemAt(0)->widget(), inner->getWidget());
        QCOMPARE(elementsOf(block), QList<ObjectWidget *>{first});

        ObjectWidget *second = create(QStringLiteral("filterFrame"), QStringLiteral("FilterFrame"), {});
        // Position 0 is asked for again, yet the element is registered after the first one: the
        // position concerns the layout, not the list of children.
        block->insertChildWidget(0, second->getWidget(), second);
        QCOMPARE(elementsOf(block), (QList<ObjectWidget *>{first, second}));

        // The property changes and reads back as false while the widget still accepts drops, so
        // the two are separate states and the property does not switch the widget.
        block->setValue(QStringLiteral("operatorAcceptableDrops"), QString(), false);
        QCOMPARE(block->getValue(QStringLiteral("operatorAcceptableDrops")).toBool(), false);
        QVERIFY2(frame->acceptDrops(), "the widget's drop acceptance is left as it was");
        QCOMPARE(block->getValue(QStringLiteral("operatorInfo")).toMap().value(QStringLiteral("operatorChildElementClasses")).toStringList(),
                 (QStringList{QStringLiteral("filterFrame"), QStringLiteral(" conditionBlockFrame")}));

        QStringList order;
        // Connected by name, because block is an ObjectWidget pointer here and the signals belong
        // to its concrete class.
        connect(block, SIGNAL(beforeDeleteChildElement(ObjectWidget *)), this, SLOT(noteBefore(ObjectWidget *)));
        connect(block, SIGNAL(childElementDeleted(ObjectWidget *)), this, SLOT(noteDeleted(ObjectWidget *)));
        // The note slots write through this pointer into the local list. It is set just around the
        // two calls and cleared before the list can go out of scope.
        notes = &order;
        QMetaObject::invokeMethod(block, "on_childElementDeleted", Q_ARG(ObjectWidget *, first));
        QMetaObject::invokeMethod(block, "on_childElementDeleted", Q_ARG(ObjectWidget *, inner));
        notes = nullptr;
        // Two calls leave two notes: the first signal comes while both children are still
        // registered, the second when one is left. The inner block was never registered, so its
        // deletion reports nothing.
        QCOMPARE(order, (QStringList{QStringLiteral("before 2"), QStringLiteral("deleted 1")}));

        QSignalSpy changed(block, SIGNAL(dataChanged(bool)));
        QSignalSpy deleted(block, SIGNAL(deleted(ObjectWidget *)));
        // The button's slot announces the deletion but does not destroy the block, which is still
        // compared below. The test therefore deletes the block and its children itself.
        QMetaObject::invokeMethod(block, "on_deleteOperatorButton_clicked");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().value<ObjectWidget *>(), block);
        delete first;
        delete second;
        delete inner;
        delete block;
    }

    void fieldDropBecomesElementAndOrMakesBlock()
    {
        EditorForm form;
        QVERIFY(form.editor);
        form.show();
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(main);
        QWidget *hint = main->getWidget()->findChild<QWidget *>(QStringLiteral("hintLabel"));
        // The hint counts as visible only once the form is shown, hence the show before this
        // check.
        QVERIFY(hint && hint->isVisible());

        QVERIFY(dropField(main, QStringLiteral("Наименование"), QStringLiteral("Альфа")));
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
        const QList<ObjectWidget *> children = elementsOf(main);
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.at(0)->getObjectClass(), QStringLiteral("filterFrame"));
        QCOMPARE(children.at(1)->getObjectClass(), QStringLiteral("conditionBlockFrame"));
        QCOMPARE(children.at(1)->getValue(QStringLiteral("operatorName")).toString(), QStringLiteral("operatorOr"));
        // The hint gives way as soon as the main block has children.
        QVERIFY(!hint->isVisible());
        QVERIFY(dropField(children.at(1), QStringLiteral("ИНН"), QStringLiteral("7701")));

        // An element, and a negation that holds its one child, refuse the
        // field: it goes on to the block around them.
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorNot"))));
        // The negation block is the newest child of main; its first field fills it, as it holds
        // one child at most.
        ObjectWidget *negation = lastElement(main);
        QVERIFY(dropField(negation, QStringLiteral("ИНН"), QStringLiteral("0")));
        QVERIFY(dropOn(children.at(0)->getWidget(), fieldData(QStringLiteral("Организации"), QStringLiteral("ИНН"))));
        QVERIFY(dropOn(negation->getWidget(), fieldData(QStringLiteral("Организации"), QStringLiteral("ИНН"))));
        // Both drops were accepted, but neither target grew. The main block now holds five: the
        // first element, the OR block, the negation and the two fields passed on to it.
        QCOMPARE(elementsOf(negation).size(), 1);
        QCOMPARE(elementsOf(children.at(0)).size(), 0);
        QCOMPARE(elementsOf(main).size(), 5);
        // A payload whose data map is empty is not taken in.
        QVERIFY(!dropOn(main->getWidget(), QVariantMap()));
        // Lets pending layout work finish before the picture is taken.
        QApplication::processEvents();
        QVERIFY(!savePng(form.root, QStringLiteral("filterframes-drops")).isEmpty());
    }

    // And(A, Or(B, C)): the three texts of the main block, the shown one with
    // the Russian words; the exported map rebuilds the same tree.
    void composesTextsAndRebuildsTheTree()
    {
        // Declared outside the scope so that it outlives the first form, and the second editor is
        // built from the exported data alone.
        QVariantList exported;
        {
            EditorForm form;
            ObjectWidget *main = mainBlock(form.editor);
            QVERIFY(dropField(main, QStringLiteral("Наименование"), QStringLiteral("A")));
            QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
            ObjectWidget *orBlock = lastElement(main);
            QVERIFY(dropField(orBlock, QStringLiteral("Наименование"), QStringLiteral("B")));
            QVERIFY(dropField(orBlock, QStringLiteral("ИНН"), QStringLiteral("C")));
            exported = filters(form.editor);
        }
        QCOMPARE(exported.size(), 1);
        const QVariantMap top = exported.first().toMap();
        // The leaf conditions as the elements write them: table alias, field alias and the value
        // in quotes. The expected text of the tree is put together from these three.
        const QString a = QStringLiteral("Организации.Наименование = 'A'");
        const QString b = QStringLiteral("Организации.Наименование = 'B'");
        const QString c = QStringLiteral("Организации.ИНН = 'C'");
        QCOMPARE(top.value(QStringLiteral("fo")).toString(), QStringLiteral("operatorAnd"));
        // (A) AND ((B) OR (C)), each block's text inside blanks.
        QCOMPARE(top.value(QStringLiteral("cmSQL")).toString(),
                 QStringLiteral(" ((%1) AND ( ((%2) OR (%3)) )) ").arg(a, b, c));
        // TestFilterElement puts one condition under both keys, so the texts composed from them
        // are equal as well.
        QCOMPARE(top.value(QStringLiteral("cpSQL")).toString(), top.value(QStringLiteral("cmSQL")).toString());
        QCOMPARE(top.value(QStringLiteral("cshow")).toString(),
                 QStringLiteral(" ((Наименование = \"A\") И ( ((Наименование = \"B\") ИЛИ (ИНН = \"C\")) )) "));

        // The exported list goes in as settingFilters, the same way saved filters do. Comparing
        // the whole export, not only the texts, also covers the flags and values of each element.
        EditorForm rebuilt({organisationFields(),
                            value(QStringLiteral("settingFilters"), exported)});
        QCOMPARE(filters(rebuilt.editor), exported);
        ObjectWidget *main = mainBlock(rebuilt.editor);
        QCOMPARE(elementsOf(main).size(), 2);
        QCOMPARE(elementsOf(elementsOf(main).at(1)).size(), 2);
        QWidget *hint = main->getWidget()->findChild<QWidget *>(QStringLiteral("hintLabel"));
        // This form is never shown, so isVisible would be false for any widget and prove nothing.
        // isHidden tells that the hint's parent was hidden explicitly.
        QVERIFY(hint && hint->parentWidget()->isHidden());
    }

    // The form's fixed elements come first; the user's elements and blocks
    // keep the order in which they were saved.
    void restoresPrefilledFirstAndKeepsTheUsersOrder()
    {
        // Builds an element in its saved form with the keys that matter here. It names no
        // operator, so the element falls back to its default one.
        const auto element = [](const char *value, bool prefilled, bool editable) {
            return QVariant(QVariantMap{{QStringLiteral("fma"), QStringLiteral("ИНН")},
                                        {QStringLiteral("tma"), QStringLiteral("Организации")},
                                        {QStringLiteral("a"), true},
                                        {QStringLiteral("p"), prefilled},
                                        {QStringLiteral("e"), editable},
                                        {QStringLiteral("c"), QVariantList{QVariantMap{{QStringLiteral("v"), QLatin1String(value)}}}}});
        };
        // The saved order is mixed on purpose: the fixed element stands second and the locked one
        // last, behind a block.
        const QVariantList children{element("user", false, true), element("fixed", true, false),
                                    QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorOr")},
                                                {QStringLiteral("ch"), QVariantList{element("inner", false, true)}}},
                                    element("locked", false, false)};
        EditorForm form({organisationFields(),
                         value(QStringLiteral("settingFilters"),
                               QVariantList{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                                        {QStringLiteral("ch"), children}}})});
        QStringList order;
        // Blocks are noted by a word and elements by their value, so one list shows both the order
        // and the kind of each child.
        for (ObjectWidget *child : elementsOf(mainBlock(form.editor))) {
            order << (child->getObjectClass() == QLatin1String("conditionBlockFrame")
                          ? QStringLiteral("block")
                          : child->getValue(QStringLiteral("filterInfo")).toMap().value(QStringLiteral("c")).toList()
                                .value(0).toMap().value(QStringLiteral("v")).toString());
        }
        // The prefilled element comes first, then the one that may not be edited although it was
        // saved last, then the user's element and block in their saved order.
        QCOMPARE(order, (QStringList{"fixed", "locked", "user", "block"}));
        // The user's part leaves out the prefilled element only.
        const QVariantList user = filters(form.editor, "getUserFilters").value(0).toMap().value(QStringLiteral("ch")).toList();
        // The locked element is not prefilled, so it counts as the user's: user, locked and the
        // block make three.
        QCOMPARE(user.size(), 3);
    }

    void quickFiltersModeAndHint()
    {
        // Created without the form helper, so nothing else owns the editor and the test deletes it
        // at the end.
        ObjectWidget *editor = create(QStringLiteral("filterEditorFrame"), QStringLiteral("Фильтры"),
                                      {value(QStringLiteral("filterEditorFrameQuickFiltersMode"), true),
                                       value(QStringLiteral("frameHintText"), QStringLiteral("Перетащите поле сюда"))});
        QVERIFY(editor);
        ObjectWidget *main = mainBlock(editor);
        QVERIFY(main);
        // A new editor has its main block as the only child object; in this mode the block has no
        // caption and cannot be deleted.
        QCOMPARE(editor->getChildObjects().size(), 1);
        const QVariantMap info = main->getValue(QStringLiteral("operatorInfo")).toMap();
        QCOMPARE(info.value(QStringLiteral("operatorCaption")).toString(), QString());
        QCOMPARE(info.value(QStringLiteral("operatorIsDeleteable")).toBool(), false);
        auto *hint = main->getWidget()->findChild<QLabel *>(QStringLiteral("hintLabel"));
        QVERIFY(hint);
        QCOMPARE(hint->text(), QStringLiteral("Перетащите поле сюда"));
        // The hint is made once: a later text does not reach it.
        editor->setProperties({value(QStringLiteral("frameHintText"), QStringLiteral("другой"))});
        // The refresh applies the changed property, and the label still keeps its first text.
        editor->refreshWidget();
        QCOMPARE(hint->text(), QStringLiteral("Перетащите поле сюда"));
        // The header row of every block is hidden in this mode.
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
        // Nothing is shown here, so the label is asked whether it would be visible if the title
        // row were. That separates a label hidden by the mode from one that merely sits in an
        // unshown window.
        QWidget *title = elementsOf(main).value(0)->getWidget()->findChild<QWidget *>(QStringLiteral("operatorTitle"));
        QVERIFY(title);
        QVERIFY(!title->findChild<QLabel *>(QStringLiteral("pillowLabel"))->isVisibleTo(title));
        delete editor;
    }

    // What the form designer's property list shows of the editor and the
    // block: each offered property with its caption, edit type and default.
    void framesOfferTheirProperties_data()
    {
        // The default is a QVariant column because its type differs from row to row: a flag, a
        // text or a list of texts.
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QVariant>("defaultValue");
        const QString editor = QStringLiteral("filterEditorFrame");
        const QString block = QStringLiteral("conditionBlockFrame");
        QTest::newRow("quick filters") << editor << "filterEditorFrameQuickFiltersMode"
                                       << "Режим быстрых фильтров" << "bool" << QVariant(false);
        QTest::newRow("hint text") << editor << "frameHintText" << "Подпись подсказки основного оператора"
                                   << "string"
                                   << QVariant(QStringLiteral("Для фильтрации переместите элемент из панели слева в "
                                                              "данную рабочую область"));
        QTest::newRow("operator name") << block << "operatorName" << "Наименование оператора" << "string"
                                       << QVariant(QString());
        QTest::newRow("operator caption") << block << "operatorCaption" << "Название оператора" << "string"
                                          << QVariant(QString());
        // Edited as a text, while its default is an empty list.
        QTest::newRow("child classes") << block << "operatorChildElementClasses"
                                       << "Список классов возможных дочерних элементов" << "string"
                                       << QVariant(QStringList());
        QTest::newRow("deletable") << block << "operatorIsDeleteable" << "Удаляемый" << "bool" << QVariant(true);
        QTest::newRow("movable") << block << "operatorIsMoveable" << "Перемещаемый" << "bool" << QVariant(true);
        QTest::newRow("accepts drops") << block << "operatorAcceptableDrops"
                                       << "Возможность принятия дочернего элемента" << "bool" << QVariant(true);
    }

    void framesOfferTheirProperties()
    {
        QFETCH(QString, objectClass);
        QFETCH(QString, property);
        QFETCH(QString, caption);
        QFETCH(QString, editType);
        QFETCH(QVariant, defaultValue);
        // Created with no properties at all, so what the list offers below comes from the frame
        // itself.
        ObjectWidget *frame = create(objectClass, QStringLiteral("Рамка"), {});
        QVERIFY(frame);
        // Null both when the property is missing and when it has another type, so the next check
        // covers the two cases.
        const auto offered =
            qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(frame->getProperties(), property));
        QVERIFY(offered);
        QVERIFY(offered->editableProperty);
        QCOMPARE(offered->attributes.value(QStringLiteral("caption")).toString(), caption);
        QCOMPARE(offered->attributes.value(QStringLiteral("editType")).toString(), editType);
        QCOMPARE(offered->attributes.value(QStringLiteral("defaultValue")), defaultValue);
        // The group is compared for the editor's own properties; the rows of the condition block
        // leave it open.
        if (objectClass == QLatin1String("filterEditorFrame"))
            QCOMPARE(offered->group, QStringLiteral("ФреймФильтров"));
        delete frame;
    }

    void composesEdgeCases()
    {
        EditorForm form;
        ObjectWidget *main = mainBlock(form.editor);
        // An editor without any element exports an empty list, not a main block without children.
        QVERIFY(filters(form.editor).isEmpty());
        // An empty OR block adds nothing; a lone child has no inner parentheses.
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
        QVERIFY(filters(form.editor).isEmpty());
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorNot"))));
        QVERIFY(dropField(lastElement(main), QStringLiteral("ИНН"), QStringLiteral("1")));
        const QVariantMap top = filters(form.editor).value(0).toMap();
        // The empty OR block adds no text, so the negation is the only part and the main block
        // joins nothing. The result is one condition inside NOT, with one pair of outer
        // parentheses.
        QCOMPARE(top.value(QStringLiteral("cmSQL")).toString(), QStringLiteral(" (NOT (Организации.ИНН = '1')) "));
        QCOMPARE(top.value(QStringLiteral("cshow")).toString(), QStringLiteral(" (НЕ (ИНН = \"1\")) "));
        // The empty OR block is left out of the exported children too: main holds two blocks, and
        // the negation alone is listed.
        QCOMPARE(top.value(QStringLiteral("ch")).toList().size(), 1);
        // The texts keep a quote of a value as a doubled quote.
        QVERIFY(dropField(main, QStringLiteral("Наименование"), QStringLiteral("O'Brien")));
        QVERIFY(filters(form.editor).value(0).toMap().value(QStringLiteral("cmSQL")).toString()
                    .contains(QStringLiteral("Организации.Наименование = 'O''Brien'")));
    }

    // Press on an element, move over another block, release: the element is
    // in that block. Then press, move over the drop bin and release there:
    // the element is gone; the bin lights up under the pointer.
    void mouseMovesElementsAndTheBinDeletesThem()
    {
        EditorForm form;
        ObjectWidget *main = mainBlock(form.editor);
        // Dropped into the main block first and moved into the OR block later, so the move crosses
        // from one parent to another.
        ObjectWidget *moved = dropField(main, QStringLiteral("Наименование"), QStringLiteral("moved"));
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
        ObjectWidget *orBlock = lastElement(main);
        ObjectWidget *stays = dropField(orBlock, QStringLiteral("ИНН"), QStringLiteral("stays"));
        QVERIFY(moved && stays);
        // Shown before the first press, because the mouse points are computed from the sizes the
        // widgets get in the layout.
        form.show(640, 560);
        QSignalSpy binVisible(form.editor, SIGNAL(changeTrashBoxVisible(bool)));

        QWidget *movedWidget = moved->getWidget();
        // A press in the middle of an editable element starts the drag at once, without any move.
        mouse(form.root, QEvent::MouseButtonPress, movedWidget, QPoint(movedWidget->width() / 2, movedWidget->height() / 2));
        bool dragging = false;
        QMetaObject::invokeMethod(form.editor, "isDragging", Q_RETURN_ARG(bool, dragging));
        QVERIFY(dragging);
        // The editor announces the bin by a signal, and the bin on the same form becomes visible
        // with it.
        QCOMPARE(binVisible.count(), 1);
        QVERIFY(form.bin->getWidget()->isVisible());
        // During the drag the element belongs to no block: it is off the block's list, and its
        // widget hangs on the form itself, where it can follow the pointer over all blocks.
        QVERIFY(!elementsOf(main).contains(moved));
        QCOMPARE(movedWidget->parentWidget(), form.root);

        QWidget *staysWidget = stays->getWidget();
        // Coming from elsewhere the placeholder goes above the element under
        // the pointer; one more move over its lower half puts it below.
        mouse(form.root, QEvent::MouseMove, staysWidget, QPoint(staysWidget->width() / 2, staysWidget->height() - 3));
        // The placeholder is a frame put into the layout of the block under the pointer; it marks
        // the place where a release would insert the element.
        auto *placeholder = form.root->findChild<QFrame *>(QStringLiteral("dragFrame"));
        QVERIFY(placeholder);
        QCOMPARE(placeholder->parentWidget(), orBlock->getWidget());
        auto *orLayout = qobject_cast<QBoxLayout *>(orBlock->getWidget()->layout());
        // One less than the index of the element means directly above it, although the pointer is
        // already in its lower half.
        QCOMPARE(orLayout->indexOf(placeholder), orLayout->indexOf(staysWidget) - 1);
        mouse(form.root, QEvent::MouseMove, staysWidget, QPoint(staysWidget->width() / 2, staysWidget->height() - 3));
        // The same point again now counts as a move within the element, and the lower half puts
        // the placeholder directly below.
        QCOMPARE(orLayout->indexOf(placeholder), orLayout->indexOf(staysWidget) + 1);
        // Gives the moved placeholder its size and position in the layout, from which the release
        // point is computed.
        QApplication::processEvents();
        mouse(form.root, QEvent::MouseButtonRelease, placeholder, QPoint(placeholder->width() / 2, placeholder->height() / 2));
        QMetaObject::invokeMethod(form.editor, "isDragging", Q_RETURN_ARG(bool, dragging));
        QVERIFY(!dragging);
        // The list of children and the layout are checked apart, as they are two orders: the
        // element has to be registered in the OR block and also stand where the placeholder was.
        QCOMPARE(elementsOf(orBlock), (QList<ObjectWidget *>{stays, moved}));
        QCOMPARE(movedWidget->parentWidget(), orBlock->getWidget());
        QCOMPARE(orLayout->indexOf(movedWidget), orLayout->indexOf(staysWidget) + 1);
        QVERIFY(!form.bin->getWidget()->isVisible());
        QVERIFY(!savePng(form.root, QStringLiteral("filterframes-moved")).isEmpty());

        // Into the drop bin.
        QApplication::processEvents();
        staysWidget = stays->getWidget();
        mouse(form.root, QEvent::MouseButtonPress, staysWidget, QPoint(staysWidget->width() / 2, staysWidget->height() / 2));
        QWidget *box = form.bin->getWidget();
        QVERIFY(box->isVisible());
        QApplication::processEvents();
        // Over the box the bin is marked as selected, which is also the state the picture shows.
        mouse(form.root, QEvent::MouseMove, box, QPoint(box->width() / 2, box->height() / 2));
        QCOMPARE(box->property("selected").toBool(), true);
        QVERIFY(!savePng(form.root, QStringLiteral("filterframes-over-bin")).isEmpty());
        // A point 40 pixels above the box: leaving it takes the mark off, and coming back before
        // the release is what makes the release count.
        mouse(form.root, QEvent::MouseMove, box, QPoint(box->width() / 2, -40));
        QCOMPARE(box->property("selected").toBool(), false);
        mouse(form.root, QEvent::MouseMove, box, QPoint(box->width() / 2, box->height() / 2));
        // The release destroys the element, so a QPointer watches it; the plain pointer must not
        // be used after that.
        QPointer<ObjectWidget> guard(stays);
        mouse(form.root, QEvent::MouseButtonRelease, box, QPoint(box->width() / 2, box->height() / 2));
        QVERIFY2(guard.isNull(), "the element released over the bin is deleted");
        QCOMPARE(elementsOf(orBlock), QList<ObjectWidget *>{moved});
        QVERIFY(!box->isVisible());
        // The placeholder goes with the end of the drag, whether the element was inserted or
        // deleted.
        QVERIFY(!form.root->findChild<QFrame *>(QStringLiteral("dragFrame")));
    }

    // A prefilled element never moves; one that may not be edited moves only
    // by its handle; a release below the tree, away from the bin, ends the
    // drag with the element back in its place (the drag used to go on).
    void pressStartsDragsWhereAllowed()
    {
        // Saved elements with the two flags that decide about dragging: "fixed" is prefilled,
        // "locked" is neither prefilled nor editable.
        const auto element = [](const char *value, bool prefilled, bool editable) {
            return QVariant(QVariantMap{{QStringLiteral("fma"), QStringLiteral("ИНН")},
                                        {QStringLiteral("tma"), QStringLiteral("Организации")},
                                        {QStringLiteral("a"), true},
                                        {QStringLiteral("p"), prefilled},
                                        {QStringLiteral("e"), editable},
                                        {QStringLiteral("c"), QVariantList{QVariantMap{{QStringLiteral("v"), QLatin1String(value)}}}}});
        };
        EditorForm form({organisationFields(),
                         value(QStringLiteral("settingFilters"),
                               QVariantList{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                                        {QStringLiteral("ch"), QVariantList{element("fixed", true, false),
                                                                                            element("locked", false, false)}}}})});
        form.show(640, 480);
        const QList<ObjectWidget *> children = elementsOf(mainBlock(form.editor));
        QCOMPARE(children.size(), 2);
        // Asks the editor each time, as the state changes with each press and release.
        const auto dragging = [&form]() {
            bool result = false;
            QMetaObject::invokeMethod(form.editor, "isDragging", Q_RETURN_ARG(bool, result));
            return result;
        };
        // A press on the body starts nothing for either element, since neither may be edited.
        for (ObjectWidget *child : children) {
            QWidget *widget = child->getWidget();
            mouse(form.root, QEvent::MouseButtonPress, widget, QPoint(widget->width() / 2, widget->height() / 2));
            QVERIFY(!dragging());
        }
        QWidget *fixedPillow = children.at(0)->getWidget()->findChild<QWidget *>(QStringLiteral("pillowLabel"));
        // The handle does not help a prefilled element; the flag p outranks the place of the
        // press.
        mouse(form.root, QEvent::MouseButtonPress, fixedPillow, QPoint(2, 2));
        QVERIFY2(!dragging(), "a prefilled element stays");
        QWidget *lockedPillow = children.at(1)->getWidget()->findChild<QWidget *>(QStringLiteral("pillowLabel"));
        // For an element that is merely not editable, the handle is the one place that starts a
        // drag.
        mouse(form.root, QEvent::MouseButtonPress, lockedPillow, QPoint(2, 2));
        QVERIFY(dragging());

        // Without a widget the point is taken in the form: 10 pixels above the lower edge of the
        // 480 pixel high form, beneath the tree.
        mouse(form.root, QEvent::MouseButtonRelease, nullptr, QPoint(320, 470));
        QVERIFY2(!dragging(), "released below the tree");
        // The same children in the same order: the element is registered again, and its place is
        // not lost.
        QCOMPARE(elementsOf(mainBlock(form.editor)), children);
        QVERIFY(!form.root->findChild<QFrame *>(QStringLiteral("dragFrame")));
    }

    // Drag "Наименование" below "ИНН", then end the drag anywhere but in
    // the tree: released beside the dialog at the height of its button
    // row, a new press on another condition, the filter read (a save,
    // "Применить") while the drag goes on. The condition is back where it
    // came from and in the filter; it used to show nowhere, a new press
    // lost it for good and the save stored the filter without it.
    // (The filter lists a block's conditions in the order they came into
    // it, the tree shows them in their places.)
    void aDragEndedOutsideTheTreePutsItsConditionBack_data()
    {
        // The text selects the branch that ends the drag; the checks after the branches are the
        // same for the four rows.
        QTest::addColumn<QString>("end");
        QTest::newRow("released beside the dialog") << "beside";
        QTest::newRow("released below the tree") << "below";
        QTest::newRow("a new press") << "press";
        QTest::newRow("read while dragging") << "read";
    }

    void aDragEndedOutsideTheTreePutsItsConditionBack()
    {
        QFETCH(QString, end);
        EditorForm form;
        ObjectWidget *main = mainBlock(form.editor);
        // "Наименование" is dropped first and so stands above "ИНН", an order the checks at the
        // end rely on.
        ObjectWidget *name = dropField(main, QStringLiteral("Наименование"), QStringLiteral("Ромашка"));
        ObjectWidget *inn = dropField(main, QStringLiteral("ИНН"), QStringLiteral("7701"));
        QVERIFY(name && inn);
        form.show(640, 480);
        const auto dragging = [&form]() {
            bool result = false;
            QMetaObject::invokeMethod(form.editor, "isDragging", Q_RETURN_ARG(bool, result));
            return result;
        };
        // Reading the filter is not neutral here: it ends a running drag, which the "read" row
        // depends on. That is why it is not called in the middle of the other rows.
        const auto conditions = [&form]() {
            return filters(form.editor).value(0).toMap().value(QStringLiteral("cmSQL")).toString();
        };
        QWidget *nameWidget = name->getWidget();
        mouse(form.root, QEvent::MouseButtonPress, nameWidget, QPoint(nameWidget->width() / 2, nameWidget->height() / 2));
        QVERIFY(dragging());
        QVERIFY(!elementsOf(main).contains(name));
        QWidget *innWidget = inn->getWidget();
        // Two equal moves: the first puts the placeholder above "ИНН", the second below it. The
        // drag has then really left its starting place, so a return there cannot come about by
        // accident.
        mouse(form.root, QEvent::MouseMove, innWidget, QPoint(innWidget->width() / 2, innWidget->height() - 3));
        mouse(form.root, QEvent::MouseMove, innWidget, QPoint(innWidget->width() / 2, innWidget->height() - 3));
        QVERIFY(form.root->findChild<QFrame *>(QStringLiteral("dragFrame")));

        if (end == QLatin1String("beside")) {
            // Ten pixels to the right of the form, so the release lies outside the window and not
            // just outside the tree.
            mouse(form.root, QEvent::MouseButtonRelease, nullptr, QPoint(form.root->width() + 10, form.root->height() - 10));
        } else if (end == QLatin1String("below")) {
            mouse(form.root, QEvent::MouseButtonRelease, nullptr, QPoint(form.root->width() / 2, form.root->height() - 10));
        } else if (end == QLatin1String("press")) {
            // The press ends the drag and starts none: the tree under the
            // pointer changes as the condition returns.
            mouse(form.root, QEvent::MouseButtonPress, innWidget, QPoint(innWidget->width() / 2, innWidget->height() / 2));
        } else {
            // Both conditions have to be in the text already in this first read, during which the
            // drag is ended.
            const QString read = conditions();
            QVERIFY2(read.contains(QStringLiteral("Наименование")) && read.contains(QStringLiteral("ИНН")), qPrintable(read));
        }
        QVERIFY(!dragging());
        const QList<ObjectWidget *> back = elementsOf(main);
        // Membership is compared without the order, since the returned condition is registered
        // after "ИНН". Its visible place is checked through the layout below.
        QVERIFY(back.size() == 2 && back.contains(name) && back.contains(inn));
        // During the drag the widget hung on the form; it has to be back under the main block, or
        // it would float over the tree.
        QCOMPARE(name->getWidget()->parentWidget(), main->getWidget());
        QLayout *layout = main->getWidget()->layout();
        QVERIFY2(layout->indexOf(name->getWidget()) < layout->indexOf(inn->getWidget()), "back in its place, above ИНН");
        QVERIFY(name->getWidget()->isVisible());
        QVERIFY(!form.root->findChild<QFrame *>(QStringLiteral("dragFrame")));
        // Reads the filter after the drag in each row, so the two conditions must be complete with
        // their values, not merely present in the tree.
        const QString text = conditions();
        QVERIFY2(text.contains(QStringLiteral("Организации.Наименование = 'Ромашка'"))
                     && text.contains(QStringLiteral("Организации.ИНН = '7701'")),
                 qPrintable(text));
    }

    void pressOnTheMainBlockStartsNoDrag()
    {
        EditorForm form;
        ObjectWidget *main = mainBlock(form.editor);
        form.show();
        // The point lies near the corner of the main block, on the block itself and not on a
        // child. The flag below starts as true, so a call that never arrived could not pass.
        mouse(form.root, QEvent::MouseButtonPress, main->getWidget(), QPoint(5, 5));
        bool dragging = true;
        QMetaObject::invokeMethod(form.editor, "isDragging", Q_RETURN_ARG(bool, dragging));
        QVERIFY(!dragging);
    }

    // The pointer colour runs from #efefef at the top of the form to #ef0000
    // at its bottom; a release over the box is reported even while hidden.
    void dropBinFollowsThePointer()
    {
        EditorForm form;
        form.show(400, 400);
        QWidget *box = form.bin->getWidget();
        // The bin is made visible directly, with no drag in the editor, so the test sees the bin's
        // own handling of the mouse.
        QMetaObject::invokeMethod(form.bin, "trashBoxVisibleChanged", Q_ARG(bool, true));
        QApplication::processEvents();
        QSignalSpy entered(form.bin, SIGNAL(enterOnTrashBox()));
        QSignalSpy left(form.bin, SIGNAL(leaveFromTrashBox()));
        QSignalSpy released(form.bin, SIGNAL(mouseReleaseOnTrashBox()));
        const int height = form.root->height();
        // Red stays at ef while green and blue fall with the height: from 239 at the top to 0 at
        // the bottom. Halfway gives 119, which is 77 in hexadecimal.
        const QList<QPair<int, QString>> points{{0, QStringLiteral("#efefef")},
                                                {height / 2, QStringLiteral("#ef7777")},
                                                {height, QStringLiteral("#ef0000")}};
        for (const auto &point : points) {
            mouse(form.root, QEvent::MouseMove, nullptr, QPoint(2, point.first));
            QVERIFY2(box->styleSheet().contains(QStringLiteral("stop:0 %1").arg(point.second)), qPrintable(box->styleSheet()));
        }
        // Three moves outside the box give three signals, although the pointer never was inside:
        // the signal goes out with each move there, not only when the box is left.
        QCOMPARE(left.count(), 3);
        mouse(form.root, QEvent::MouseMove, box, QPoint(box->width() / 2, box->height() / 2));
        mouse(form.root, QEvent::MouseMove, box, QPoint(box->width() / 2, box->height() / 2 + 1));
        // Entering works the same way: two moves inside the box, two signals.
        QCOMPARE(entered.count(), 2);
        QVERIFY(box->property("selected").toBool());
        QVERIFY(box->styleSheet().contains(QStringLiteral("#ff0000")));

        QMetaObject::invokeMethod(form.bin, "trashBoxVisibleChanged", Q_ARG(bool, false));
        mouse(form.root, QEvent::MouseButtonRelease, box, QPoint(box->width() / 2, box->height() / 2));
        // The bin was just hidden, and the release is still reported.
        QCOMPARE(released.count(), 1);
        mouse(form.root, QEvent::MouseMove, nullptr, QPoint(2, 2));
        // The count stays at 3, so moves are no longer reported while the bin is hidden.
        QCOMPARE(left.count(), 3);

        // The two texts are set independently: the empty first one changes nothing, while the
        // second takes effect at once in the style sheet.
        QMetaObject::invokeMethod(form.bin, "changeTrashBoxBackgrounds", Q_ARG(QString, QString()),
                                  Q_ARG(QString, QStringLiteral("#123456")));
        QVERIFY(box->styleSheet().contains(QStringLiteral("#123456")));
        QVERIFY2(box->styleSheet().contains(QStringLiteral("qradialgradient(cx: 0.5, cy: 1, radius: 1.0")),
                 "an empty text leaves that background");
    }

    // A block's delete button takes the block and all inside it out of the
    // tree; an element's own deletion takes it alone; a negation that lost
    // its child takes a field again.
    void deletionWalksTheTree()
    {
        EditorForm form;
        ObjectWidget *main = mainBlock(form.editor);
        // Builds main with an OR block and the element 3; the OR block holds the element 1 and a
        // negation, which holds the element 2.
        QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
        ObjectWidget *orBlock = lastElement(main);
        QVERIFY(dropField(orBlock, QStringLiteral("ИНН"), QStringLiteral("1")));
        QVERIFY(dropOn(orBlock->getWidget(), operatorData(QStringLiteral("operatorNot"))));
        ObjectWidget *negation = lastElement(orBlock);
        ObjectWidget *negated = dropField(negation, QStringLiteral("ИНН"), QStringLiteral("2"));
        ObjectWidget *single = dropField(main, QStringLiteral("ИНН"), QStringLiteral("3"));
        // The editor keeps all of them in one flat list, whatever their depth: main, the OR block,
        // the negation and three elements make six.
        QCOMPARE(form.editor->getChildObjects().size(), 6);

        QPointer<ObjectWidget> negatedGuard(negated);
        // The element only asks for its deletion by a signal; taking it off the tree and
        // destroying it is left to the receiver.
        QMetaObject::invokeMethod(negated, "requestDeletion");
        // Objects given to deleteLater wait for a DeferredDelete event, which is sent explicitly
        // here, so the guard can be checked without returning to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(negatedGuard.isNull());
        QVERIFY(elementsOf(negation).isEmpty());
        // With its one child gone, the negation opens for drops again, which the next drop uses.
        QCOMPARE(negation->getValue(QStringLiteral("operatorAcceptableDrops")).toBool(), true);
        QVERIFY(dropField(negation, QStringLiteral("ИНН"), QStringLiteral("4")));

        // Guards on the block, the negation inside it and the element inside that, three levels
        // deep. The last is the element 4, dropped just above.
        QList<QPointer<ObjectWidget>> inside{orBlock, negation, lastElement(negation)};
        QMetaObject::invokeMethod(orBlock, "on_deleteOperatorButton_clicked");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<ObjectWidget> &gone : inside)
            QVERIFY(gone.isNull());
        QCOMPARE(elementsOf(main), QList<ObjectWidget *>{single});
        // Just the main block and the element 3 are left; nothing of the deleted branch stays in
        // the editor's list.
        QCOMPARE(form.editor->getChildObjects().size(), 2);
        // The text has only the remaining condition, without an empty part for the deleted block.
        QCOMPARE(filters(form.editor).value(0).toMap().value(QStringLiteral("cmSQL")).toString(),
                 QStringLiteral(" (Организации.ИНН = '3') "));
    }

    // A drag over the box itself lights it; leaving or dropping puts it out.
    void dropBinTakesDrags()
    {
        EditorForm form;
        QWidget *box = form.bin->getWidget();
        // The events keep a pointer to the mime data, so it has to live until the last of them is
        // sent.
        QMimeData mime;
        mime.setData(QStringLiteral("itemNames"), QByteArray("x"));
        // Sent straight to the box, with no real drag by the window system, so the test also works
        // offscreen.
        QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(box->property("selected").toBool());
        QDragLeaveEvent leave;
        QApplication::sendEvent(box, &leave);
        QVERIFY(!box->property("selected").toBool());
        // The box has to be lit again first, so that the last check shows the drop, and not the
        // leave before it, putting it out.
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPoint(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(!box->property("selected").toBool());
    }

    // Expanding the tree item of a link field offers its fields.
    void linkFieldExpansion()
    {
        FieldInfo link;
        link.fieldMetaAlias = QStringLiteral("Организация");
        link.tableMetaAlias = QStringLiteral("Заказы");
        link.comment = QStringLiteral("Организация");
        link.fieldType = FieldType(QStringLiteral("link"));
        // Copied from the link, so the two fields share the table and differ in name and type; the
        // caption is of no interest here.
        FieldInfo text = link;
        text.fieldMetaAlias = QStringLiteral("Номер");
        text.fieldType = FieldType(QStringLiteral("string"));
        EditorForm form({ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("allFields"), {link, text}))});
        QSignalSpy expanded(form.editor, SIGNAL(afterExpandLinkField(FieldInfo, QVariantMap)));
        // Builds the payload of a tree item as for a drop and adds the flag cf, which the editor
        // reads to decide whether to ask for the fields.
        const auto expand = [&](const QString &field, bool cf) {
            QVariantMap item = fieldData(QStringLiteral("Заказы"), field);
            item.insert(QStringLiteral("cf"), cf);
            QMetaObject::invokeMethod(form.editor, "afterExpandFilterEditorTreeItem", Q_ARG(QVariantMap, item));
        };
        expand(QStringLiteral("Номер"), false);
        expand(QStringLiteral("Организация"), true);
        // Neither call emits: "Номер" is no link, and the link came with cf set. Only a link with
        // cf false gets through, as the next call shows.
        QCOMPARE(expanded.count(), 0);
        expand(QStringLiteral("Организация"), false);
        QCOMPARE(expanded.count(), 1);
        QCOMPARE(expanded.first().first().value<FieldInfo>().fieldMetaAlias, QStringLiteral("Организация"));
    }

    // The direction column starts inside the tree's view at the sort
    // dialog's width and in a narrow view (at a fixed 390 px it began past
    // the dialog's edge), and the captions keep their room.
    void sortFrameDirectionStartsInsideTheView_data()
    {
        // The width is that of the whole frame; the tree's view inside it is narrower, so the
        // checks measure the view itself.
        QTest::addColumn<int>("width");
        QTest::newRow("dialog") << 390;
        QTest::newRow("narrow") << 260;
        QTest::newRow("wide") << 900;
    }

    void sortFrameDirectionStartsInsideTheView()
    {
        QFETCH(int, width);
        const QVariantList sorts{sortField(QStringLiteral("a"), QStringLiteral("Наименование"), QStringLiteral("ASC")),
                                 sortField(QStringLiteral("Код"), QStringLiteral("Код"), QStringLiteral("ASC"))};
        QList<FieldInfo> fields;
        for (const QVariant &sort : sorts)
            fields << FieldInfo(sort.toMap());
        ObjectWidget *frame = create(QStringLiteral("sortOrderFrame"), QStringLiteral("SortOrderFrame"),
                                     {ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingSorts"), fields))});
        QVERIFY(frame);
        QWidget *widget = frame->getWidget();
        // The width is set before the frame is shown, so the columns are laid out for it from the
        // beginning.
        widget->resize(width, 300);
        widget->show();
        // The view has its final width only after the window is exposed and the pending events are
        // handled; measured earlier, the numbers could belong to another size.
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QCoreApplication::processEvents();
        auto *tree = widget->findChild<QTreeWidget *>(QStringLiteral("advancedTreeWidget"));
        QVERIFY(tree && tree->topLevelItemCount() > 0);
        const int viewWidth = tree->viewport()->width();
        // Column 1 holds the direction. Its position is relative to the view, so it is negative
        // when scrolled off to the left and beyond the width when it starts past the edge.
        const int start = tree->header()->sectionViewportPosition(1);
        // The start has to lie in the first three quarters: in a view 240 pixels wide, below 180.
        QVERIFY2(start >= 0 && start < viewWidth * 3 / 4,
                 qPrintable(QStringLiteral("the direction starts at %1 of a %2 px view").arg(start).arg(viewWidth)));
        // QTreeView declares sizeHintForColumn as protected, while it is public in
        // QAbstractItemView, so the call goes through a pointer to the base class.
        const QAbstractItemView *view = tree;
        // The captions get the width they ask for or, when they are too long for that, at least
        // two fifths of the view: 96 of 240 pixels.
        QVERIFY2(tree->columnWidth(0) >= qMin(view->sizeHintForColumn(0), viewWidth * 2 / 5),
                 qPrintable(QStringLiteral("%1 of %2, hint %3").arg(tree->columnWidth(0)).arg(viewWidth).arg(view->sizeHintForColumn(0))));
        widget->hide();
    }

    // A table's sort may carry its direction in another case or with the
    // placement of empty values PostgreSQL gives it anyway (a field's
    // direction of the metadata, a setting of a script): the editor shows
    // it as the table orders and saves it so. It used to show them all as
    // ascending, and a save without a change reversed the table's order.
    void sortFrameReadsEveryDirectionSpelling_data()
    {
        // The first column is what a sort brings along, the second what the editor must write for
        // it on a save without any change.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("saved");
        QTest::newRow("one of the four") << "DESC NULLS LAST" << "DESC NULLS LAST";
        QTest::newRow("lower case") << "desc" << "DESC";
        QTest::newRow("mixed case, empty values last") << "Desc Nulls Last" << "DESC NULLS LAST";
        // PostgreSQL puts empty values first when descending and last when ascending, so these two
        // spellings say nothing more than the plain direction and are shortened to it.
        QTest::newRow("descending, empty values first said") << "DESC NULLS FIRST" << "DESC";
        QTest::newRow("ascending, empty values last said") << "asc nulls last" << "ASC";
        QTest::newRow("lower case ascending, empty values first") << "asc nulls first" << "ASC NULLS FIRST";
        // A missing direction and a text that is no direction end the same way, as ascending with
        // empty values first; the given text never gets into the saved settings.
        QTest::newRow("no direction") << "" << "ASC NULLS FIRST";
        QTest::newRow("no order at all") << "DROP TABLE x" << "ASC NULLS FIRST";
    }

    void sortFrameReadsEveryDirectionSpelling()
    {
        QFETCH(QString, given);
        QFETCH(QString, saved);
        // The row under test stands before "Код", so it is the bottom row of the tree and also
        // decides the direction of the closing "Код".
        QList<FieldInfo> fields{FieldInfo(sortField(QStringLiteral("a"), QStringLiteral("Поле А"), given)),
                                FieldInfo(sortField(QStringLiteral("Код"), QStringLiteral("Код"), QStringLiteral("ASC")))};
        ObjectWidget *frame = create(QStringLiteral("sortOrderFrame"), QStringLiteral("SortOrderFrame"),
                                     {ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingSorts"), fields))});
        QVERIFY(frame);
        QSignalSpy sent(frame, SIGNAL(sendSortSettings(QVariantList)));
        QMetaObject::invokeMethod(frame, "save");
        QCOMPARE(sent.count(), 1);
        const QVariantList list = sent.first().first().toList();
        QCOMPARE(list.size(), 2);
        // The saved entries name the direction "sortOrder", while the loaded fields carry it as
        // "so".
        QCOMPARE(list.first().toMap().value(QStringLiteral("sortOrder")).toString(), saved);
        // The closing "Код" takes over the direction alone, without the placement of empty values:
        // "ASC NULLS FIRST" above it gives "ASC".
        QCOMPARE(list.last().toMap().value(QStringLiteral("sortOrder")).toString(),
                 saved.startsWith(QLatin1String("ASC")) ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }

    // [a asc, b desc nulls first] through load and save keeps its order; a
    // dropped field comes first; the bottom row decides the closing "Код".
    void sortFrameKeepsItsOrder()
    {
        const QVariantList sorts{sortField(QStringLiteral("a"), QStringLiteral("Поле А"), QStringLiteral("ASC")),
                                 sortField(QStringLiteral("b"), QStringLiteral("Поле Б"), QStringLiteral("DESC")),
                                 sortField(QStringLiteral("Код"), QStringLiteral("Код"), QStringLiteral("ASC"))};
        QList<FieldInfo> fields;
        for (const QVariant &sort : sorts)
            fields << FieldInfo(sort.toMap());
        ObjectWidget *frame = create(QStringLiteral("sortOrderFrame"), QStringLiteral("SortOrderFrame"),
                                     {ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingSorts"), fields))});
        QVERIFY(frame);
        QSignalSpy sent(frame, SIGNAL(sendSortSettings(QVariantList)));
        // The alias is read as UTF-8 because some of them are Russian; the directions are plain
        // ASCII.
        const auto entry = [](const char *alias, const char *order) {
            return QVariant(QVariantMap{{QStringLiteral("fieldMetaAlias"), QString::fromUtf8(alias)},
                                        {QStringLiteral("sortOrder"), QLatin1String(order)}});
        };
        // "Код" was given as ascending but is expected descending: it follows b, the bottom row.
        const QVariantList expected{entry("a", "ASC"), entry("b", "DESC"), entry("Код", "DESC")};
        QMetaObject::invokeMethod(frame, "save");
        // takeFirst empties the spy, so each later comparison sees the emission of its own save.
        QCOMPARE(sent.takeFirst().first().toList(), expected);
        // A second save without a change must give the same list: saving may not alter the rows or
        // add a second "Код".
        QMetaObject::invokeMethod(frame, "save");
        QCOMPARE(sent.takeFirst().first().toList(), expected);
        // Loaded again from what was saved.
        frame->refreshWidget();
        QMetaObject::invokeMethod(frame, "save");
        QCOMPARE(sent.takeFirst().first().toList(), expected);

        auto *tree = frame->getWidget()->findChild<QTreeWidget *>(QStringLiteral("advancedTreeWidget"));
        QVERIFY(tree);
        // Two rows for three sorts: the closing "Код" is not shown, it is added on saving.
        QCOMPARE(tree->topLevelItemCount(), 2);
        tree->setCurrentItem(tree->topLevelItem(0));
        // Moving the top row up takes it round to the bottom, so a, b becomes b, a. Column 2 holds
        // the alias.
        QMetaObject::invokeMethod(frame, "onItemMoveUpClicked");
        QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("b"));
        QCOMPARE(tree->topLevelItem(1)->text(2), QStringLiteral("a"));

        QSignalSpy created(frame, SIGNAL(sortItemsCreated(QVariantList)));
        QMimeData mime;
        QByteArray names;
        {
            QDataStream stream(&names, QIODevice::WriteOnly);
            // The payload is read back in the order it is streamed, so the order of these texts
            // counts; the first comes out as the alias in the saved list below.
            stream << QStringLiteral("ПорядковыйНомер") << QStringLiteral("№") << QStringLiteral("Поля таблицы");
        }
        mime.setData(QStringLiteral("itemNames"), names);
        // A drop goes where the drag entered.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame->getWidget(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame->getWidget(), &drop);
        QVERIFY2(drop.isAccepted(), qPrintable(QString::number(tree->topLevelItemCount())));
        QCOMPARE(created.count(), 1);
        // A dropped field lands at the top and begins as ascending with empty values first, the
        // same default as for a missing direction.
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("По возрастанию (пустые значения в начале)"));
        // The dropped row itself may not be edited as a text.
        QVERIFY(!(tree->topLevelItem(0)->flags() & Qt::ItemIsEditable));
        frame->getWidget()->resize(720, 160);
        QVERIFY(!savePng(frame->getWidget(), QStringLiteral("filterframes-sort")).isEmpty());
        // After the drop the rows are the new field, b, a. Moving b down restores a before b, and
        // the bottom row is descending again.
        tree->setCurrentItem(tree->topLevelItem(1));
        QMetaObject::invokeMethod(frame, "onItemMoveDownClicked");
        QMetaObject::invokeMethod(frame, "save");
        // The new field is saved with its default and "Код" is descending again because of b; with
        // a still at the bottom it would have been ascending.
        QCOMPARE(sent.takeFirst().first().toList(),
                 (QVariantList{entry("ПорядковыйНомер", "ASC NULLS FIRST"), entry("a", "ASC"), entry("b", "DESC"),
                               entry("Код", "DESC")}));

        QSignalSpy deleted(frame, SIGNAL(sortItemsDeleted(QVariantList)));
        // The top row is removed each time until the tree is empty; each removal sends a signal of
        // its own, three for three rows.
        while (tree->topLevelItemCount() > 0) {
            tree->setCurrentItem(tree->topLevelItem(0));
            QMetaObject::invokeMethod(frame, "onItemDeleteClicked");
        }
        QCOMPARE(deleted.count(), 3);
        QMetaObject::invokeMethod(frame, "save");
        // With no row left to follow, the closing "Код" is still saved, and ascending.
        QCOMPARE(sent.takeFirst().first().toList(), QVariantList{entry("Код", "ASC")});
        delete frame;
    }

    // QtTest runs only private slots without parameters, so these two are not taken for tests. The
    // number they note is what the block has registered at the moment of the signal.
    void noteBefore(ObjectWidget *) { if (notes) notes->append(QStringLiteral("before %1").arg(countRegistered())); }
    void noteDeleted(ObjectWidget *) { if (notes) notes->append(QStringLiteral("deleted %1").arg(countRegistered())); }

private:
    int countRegistered() const
    {
        // sender() is set only while a slot runs for a signal, so this works just from the two
        // slots above; called otherwise it gives -1.
        auto *block = qobject_cast<ObjectWidget *>(sender());
        return block ? elementsOf(block).size() : -1;
    }

    // Null outside the part of the test that records the signals, and the slots then note nothing.
    QStringList *notes = nullptr;
};

// The test class is declared in this source file, so its moc code is included after it, where the
// class is known.
QTEST_MAIN(FilterFramesTest)
#include "tst_filterframes.moc"
