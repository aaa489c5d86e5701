// The alias picker ("aliasedit"): the choice dialog's tree keeps only the
// kinds that the type format names and the items whose caption holds the
// search text (taken as plain text), choosing writes the alias (through the
// value templates when the view format gives them), clearing empties it, and
// the value goes in and out of the editor unchanged.
#include "fieldeditpluginsenv.h"

#include "aliaseditdialog.h"
#include "aliaseditobjectswidget.h"
#include "aliaspickerfieldedit.h"

#include "advancedlineedit.h"
#include "controller/baseframes.h"
#include "fieldedits/fieldeditcreator.h"
#include "formtestutil.h"
#include "systemutils.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The type format travels under the key "ve" and the view format under "vf". They are inserted
// after the further properties, so they win if the same key is also given in more.
FieldInfo aliasField(const QString &typeFormat, const QString &viewFormat = QString(),
                     const QVariantMap &more = QVariantMap())
{
    QVariantMap properties = more;
    properties.insert(QStringLiteral("ve"), typeFormat);
    properties.insert(QStringLiteral("vf"), viewFormat);
    return zvfieldeditstest::field(QStringLiteral("aliasedit"), QStringLiteral("ПсевдонимОбъекта"), properties);
}

// Walks the tree level by level with a queue: each item taken from the front puts its children at
// the end. The pointers hold only until the next search, which clears and rebuilds the tree, so
// lists must not be kept across a call of setSearch.
QList<QTreeWidgetItem *> allItems(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending.append(tree->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeFirst();
        items.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return items;
}

// Gives the first match in level order, or null when the alias is not in the tree. Look an item up
// again after each search, since the earlier pointer is gone with the old tree.
QTreeWidgetItem *itemByAlias(QTreeWidget *tree, const QString &alias)
{
    for (QTreeWidgetItem *item : allItems(tree))
        if (item->data(0, AliasEditObjectsWidget::AliasRole).toString() == alias)
            return item;
    return nullptr;
}

// A set, so a kind counts once however many items have it. The root and the group levels count as
// well, which is how a test sees that the path to a hit is still there.
QSet<QString> purposesOf(QTreeWidget *tree)
{
    QSet<QString> purposes;
    for (QTreeWidgetItem *item : allItems(tree))
        purposes.insert(item->data(0, AliasEditObjectsWidget::PurposeRole).toString());
    return purposes;
}

// Sorted, so comparisons do not depend on the order in the tree. Duplicates are kept on purpose of
// the comparison: an object built twice gives a longer list and fails it.
QStringList aliasesOf(QTreeWidget *tree, const QString &purpose)
{
    QStringList aliases;
    for (QTreeWidgetItem *item : allItems(tree))
        if (item->data(0, AliasEditObjectsWidget::PurposeRole).toString() == purpose)
            aliases.append(item->data(0, AliasEditObjectsWidget::AliasRole).toString());
    aliases.sort();
    return aliases;
}

// Calls the search slot by name right after setting the text, without waiting for the search
// frame's timer. In the same thread the call is direct, so the tree is already rebuilt on return,
// unless another build is running at that moment.
void setSearch(AliasEditObjectsWidget *panel, const QString &text)
{
    panel->getSearchFrame()->setSearchText(text);
    QMetaObject::invokeMethod(panel, "search", Q_ARG(QVariantMap, QVariantMap()));
}

} // namespace

class AliasPickerTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget *m_host = nullptr;

    // Returns a bare pointer that the caller wraps in a unique_ptr, so each editor is gone before
    // the shared host is deleted. The result is null when the registry made an editor of another
    // class.
    AliasPickerFieldEdit *makeEdit(const FieldInfo &info, ChangesChecker *checker = nullptr)
    {
        return qobject_cast<AliasPickerFieldEdit *>(zvfieldeditstest::makeEdit(m_host, info, checker));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        // The database has to be open before any editor or dialog is made, since the tree and the
        // captions come from its objects. No extra rows are needed, hence the null SQL.
        QVERIFY2(zvfieldeditplugintest::openDemo(m_db, {new AliasPickerFieldEditCreator()}, nullptr, &error), qPrintable(error));
        m_host = zvfieldeditstest::makeHost(QSize(520, 80));
        m_host->show();
        // The host is on screen before the first test, because the editor tests use it as parent
        // and one of them saves a picture of it.
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }

    // The library the program loads: its metadata, its one creator and the
    // editor it makes.
    void pluginFileServesTheEditType()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("AliasPickerFieldEditCreator"), QStringLiteral("aliasedit"),
            aliasField(QStringLiteral("Справочники")), QStringLiteral("AliasPickerFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Runs after the last test, also when initTestCase stopped before making the host. The pointer
    // is null then, and deleting null does nothing.
    void cleanupTestCase() { delete m_host; }

    void registryServesTheEditType()
    {
        QVERIFY(FieldEditCreator::getFieldEditCreator(QStringLiteral("aliasedit")));
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(QStringLiteral("Справочники"))));
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), QStringLiteral("AliasPickerFieldEdit"));
        // The container, the line and the choose and clear buttons; the view
        // button is never among them.
        const QList<QWidget *> widgets = edit->widgets();
        // The count is fixed on purpose: a widget added to the list or left out of it fails here,
        // even if the single checks below still hold.
        QCOMPARE(widgets.size(), 4);
        QVERIFY(!widgets.contains(edit->getViewButton()));
        QCOMPARE(edit->widget()->objectName(), QStringLiteral("fieldEditContainer"));
        QCOMPARE(edit->getLineEdit()->objectName(), QStringLiteral("aliasPickerFieldEditTextEdit"));
    }

    // The option words are sought in the whole type format, after "#" too.
    void optionWordsOfTheTypeFormat_data()
    {
        QTest::addColumn<QString>("typeFormat");
        QTest::addColumn<bool>("viewButton");
        QTest::addColumn<bool>("nameMode");
        QTest::newRow("kinds only") << "Справочники" << false << false;
        QTest::newRow("view button after #") << "Справочники#КнопкаПросмотраОбъекта" << true << false;
        QTest::newRow("view button without #") << "КнопкаПросмотраОбъекта" << true << false;
        QTest::newRow("name mode") << "Справочники#ОтображатьНаименованиеОбъекта" << false << true;
        QTest::newRow("option words are case-sensitive") << "Справочники#кнопкаПросмотраОбъекта" << false << false;
    }

    void optionWordsOfTheTypeFormat()
    {
        QFETCH(QString, typeFormat);
        QFETCH(bool, viewButton);
        QFETCH(bool, nameMode);
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(typeFormat)));
        // isHidden() reads the button's own flag, so the result does not depend on whether its
        // parent is shown.
        QCOMPARE(!edit->getViewButton()->isHidden(), viewButton);
        QCOMPARE(edit->isNameMode(), nameMode);
        // In name mode the line shows a caption instead of the alias, so it is disabled: text
        // typed there could not serve as the value.
        QCOMPARE(edit->getLineEdit()->isEnabled(), !nameMode);
    }

    // setField / getField: what goes in comes out, per mode.
    void valuesGoInAndOut_data()
    {
        QTest::addColumn<QString>("typeFormat");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("outValue");
        QTest::addColumn<QString>("outView");
        // The view "x" that goes in is ignored while the line is editable. The line shows the
        // alias, and the alias comes back as both value and view.
        QTest::newRow("alias") << "Справочники" << false << "Номенклатура" << "x" << "Номенклатура"
                               << "Номенклатура" << "Номенклатура";
        QTest::newRow("empty") << "Справочники" << false << "" << "" << "" << "" << "";
        // With read-only set, the line shows the view, and getField gives the line's text for both
        // parts, so Товары comes back here and not Номенклатура.
        QTest::newRow("read-only shows the view") << "Справочники" << true << "Номенклатура" << "Товары"
                                                  << "Товары" << "Товары" << "Товары";
        // The line text and the view in this row are placeholders: the test replaces both with the
        // caption it reads from the object.
        QTest::newRow("name mode shows the caption, keeps the alias")
            << "Справочники#ОтображатьНаименованиеОбъекта" << false << "Номенклатура" << "" << "Номенклатура"
            << "Номенклатура" << "Номенклатура";
        // An alias without an object is not lost: the line shows a message, the view comes back
        // empty, and the value is still НетТакого.
        QTest::newRow("name mode, unknown object")
            << "Справочники#ОтображатьНаименованиеОбъекта" << false << "НетТакого" << "v"
            << "Не найден выбранный объект" << "НетТакого" << "";
    }

    void valuesGoInAndOut()
    {
        QFETCH(QString, typeFormat);
        QFETCH(bool, readOnly);
        QFETCH(QString, value);
        QFETCH(QString, view);
        QFETCH(QString, line);
        QFETCH(QString, outValue);
        QFETCH(QString, outView);
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(typeFormat)));
        // Set before the value goes in, since the mode decides whether the line shows the value or
        // the view.
        edit->setReadOnly(readOnly);
        FieldInfo info = edit->getField();
        info.currentValue = value;
        info.currentView = view;
        edit->setField(info);
        QString expectedLine = line;
        // The caption of the goods dictionary, whatever the demo calls it.
        if (edit->isNameMode() && value == QStringLiteral("Номенклатура")) {
            // Asks the object for its caption, so the test does not break when the demo data
            // renames it. The check that follows matters: with an empty caption, two empty texts
            // would compare as equal.
            expectedLine = objectHelper->fillObjectCaption(objectHelper->getObjectByAlias(value), false);
            QVERIFY(!expectedLine.isEmpty());
            outView = expectedLine;
        }
        QCOMPARE(edit->getLineEdit()->text(), expectedLine);
        QCOMPARE(edit->getField().currentValue.toString(), outValue);
        QCOMPARE(edit->getField().currentView, outView);
    }

    void typedTextIsTheValue()
    {
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(QStringLiteral("Справочники"))));
        // Stands for typing: outside name mode getField reads the line, so the text becomes value
        // and view without setField being called.
        edit->getLineEdit()->setText(QStringLiteral("Склады"));
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("Склады"));
        QCOMPARE(edit->getField().currentView, QStringLiteral("Склады"));
    }

    // The kinds of the type format (the part before "#"): shown and choosable.
    void dialogKindsFromTheTypeFormat_data()
    {
        // Shown kinds include the levels needed to reach an object, selectable kinds are those
        // that may be chosen. For "Справочники" the root and dict_tables are only the path, and
        // dict_table is the choice.
        QTest::addColumn<QString>("typeFormat");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("selectable");
        QTest::newRow("dictionaries") << "Справочники" << QStringList{"root", "dict_tables", "dict_table"}
                                      << QStringList{"dict_table"};
        QTest::newRow("after # does not count") << "Подсистемы#Справочники"
                                                << QStringList{"root", "subsystems", "subsystem"}
                                                << QStringList{"subsystem"};
        // Unlike the dictionaries, the group level is selectable here along with the procedures
        // themselves.
        QTest::newRow("procedures") << "Процедуры" << QStringList{"root", "procedure", "procedures"}
                                    << QStringList{"procedure", "procedures"};
        // One word opens the whole path to the fields of dictionaries, functions, registers and
        // parts. The tables and groups on the way are shown, but only the four field kinds can be
        // chosen.
        QTest::newRow("part fields bring fields too")
            << "ПоляТабличныхЧастей"
            << QStringList{"root", "dict_tables", "dict_table", "function_tables", "function_table",
                           "register_tables", "register_table", "table_fields", "table_field",
                           "register_dimension_fields", "register_dimension_field", "register_value_fields",
                           "register_value_field", "part_tables", "part_table", "part_table_fields",
                           "part_table_field"}
            << QStringList{"table_field", "register_dimension_field", "register_value_field", "part_table_field"};
        // Without any kind the root alone remains and nothing can be chosen.
        QTest::newRow("empty") << "" << QStringList{"root"} << QStringList();
    }

    void dialogKindsFromTheTypeFormat()
    {
        QFETCH(QString, typeFormat);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, selectable);
        // The text is cut at "#" first and both lists are derived from the rest:
        // "Подсистемы#Справочники" leaves the subsystems, so no dictionary kind appears. Both
        // comparisons include the order of the kinds.
        const QString kinds = AliasEditDialog::kindsText(typeFormat);
        QCOMPARE(AliasEditDialog::shownKinds(kinds), shown);
        QCOMPARE(AliasEditDialog::selectableKinds(kinds), selectable);
    }

    // Conditions: the field's constraint and the further conditions, then
    // the aliases per kind they allow.
    void conditionsNarrowTheAliases_data()
    {
        // The constraint goes into the property "scq" and the further conditions into "afl". The
        // last column holds the aliases that the conditions allow for tables.
        QTest::addColumn<QString>("constraint");
        QTest::addColumn<QString>("further");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QStringList>("tableAliases");
        QTest::newRow("none") << "" << "" << QStringList() << QStringList();
        QTest::newRow("constraint keeps its text") << "Таблица=Склады" << "" << QStringList{"Таблица=Склады"}
                                                   << QStringList{"Склады"};
        // The text is split at "|" and the empty part stays in the list, yet adds no alias. Of the
        // dotted name Демо.Номенклатура only the last part, Номенклатура, becomes the filter.
        QTest::newRow("empty part between two |")
            << "" << "Таблица=Склады||Таблица=Демо.Номенклатура"
            << QStringList{"Таблица=Склады", "", "Таблица=Демо.Номенклатура"} << QStringList{"Склады", "Номенклатура"};
    }

    void conditionsNarrowTheAliases()
    {
        QFETCH(QString, constraint);
        QFETCH(QString, further);
        QFETCH(QStringList, conditions);
        QFETCH(QStringList, tableAliases);
        QVariantMap more;
        // An empty column leaves the property out altogether, so the row "none" covers a field
        // that has neither of the two.
        if (!constraint.isEmpty())
            more.insert(QStringLiteral("scq"), constraint);
        if (!further.isEmpty())
            more.insert(QStringLiteral("afl"), further);
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(QStringLiteral("Таблицы"), QString(), more)));
        QCOMPARE(edit->collectConditions(), conditions);
        const QMap<QString, QStringList> filters = AliasEditDialog::aliasFilters(conditions);
        // The word "Таблица" applies to dictionary and register tables alike, so both kinds get
        // the same list. A kind without a filter reads as an empty list, which is what the row
        // "none" expects.
        QCOMPARE(filters.value(QStringLiteral("dict_table")), tableAliases);
        QCOMPARE(filters.value(QStringLiteral("register_table")), tableAliases);
    }

    void viewFormatGivesTheTemplates_data()
    {
        QTest::addColumn<QString>("viewFormat");
        QTest::addColumn<QString>("templates");
        // The text is cut at both "#" signs, which leaves " dict_table ", and then trimmed. The
        // part before the first sign and the part after the second do not reach the dialog.
        QTest::newRow("between two #, trimmed") << "Не выбран# dict_table #rest" << "dict_table";
        QTest::newRow("without #, whole") << "dict_table|table_field" << "dict_table|table_field";
    }

    void viewFormatGivesTheTemplates()
    {
        QFETCH(QString, viewFormat);
        QFETCH(QString, templates);
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(QStringLiteral("Справочники"), viewFormat)));
        QCOMPARE(edit->dialogViewFormat(), templates);
    }

    // The tree of the dialog: only the kinds of the type format, narrowed by
    // the search text, which is a plain text.
    void treeKeepsKindsAndSearchText()
    {
        // The dialog is never run here: its constructor already fills the tree, so the panel can
        // be searched and read directly.
        AliasEditDialog dialog(QStringLiteral("Справочники"), QString(), QStringList());
        QTreeWidget *tree = dialog.getObjectsWidget()->getTree();
        // The brackets around the set are needed, because the macro would otherwise split its
        // arguments at the commas inside the braces.
        QCOMPARE(purposesOf(tree), (QSet<QString>{"root", "dict_tables", "dict_table"}));
        const QStringList all = aliasesOf(tree, QStringLiteral("dict_table"));
        QVERIFY2(all.contains(QStringLiteral("Номенклатура")) && all.contains(QStringLiteral("Склады")),
                 qPrintable(all.join(QLatin1Char(' '))));

        // Only dictionaries enable Ok.
        QPushButton *ok = dialog.getButtonBox()->button(QDialogButtonBox::Ok);
        // The root is no dictionary, so Ok must go off with it and come on again with Склады.
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(!ok->isEnabled());
        tree->setCurrentItem(itemByAlias(tree, QStringLiteral("Склады")));
        QVERIFY(ok->isEnabled());

        AliasEditObjectsWidget *panel = dialog.getObjectsWidget();
        // Both captions are copied before the first search, since the items they come from do not
        // survive the rebuild.
        const QString groupCaption = tree->topLevelItem(0)->child(0)->text(0);
        const QString caption = itemByAlias(tree, QStringLiteral("Номенклатура"))->text(0);
        // Takes a piece from inside the caption in lower case, so the match must ignore case and
        // work away from the start. A caption "Номенклатура" would give "омен".
        setSearch(panel, caption.mid(1, 4).toLower());
        QCOMPARE(aliasesOf(tree, QStringLiteral("dict_table")), QStringList{QStringLiteral("Номенклатура")});
        // The chain up to the root stays.
        QCOMPARE(purposesOf(tree), (QSet<QString>{"root", "dict_tables", "dict_table"}));
        // Pattern characters match themselves only.
        for (const QString &text : {QStringLiteral("%"), QStringLiteral(".*"), QStringLiteral("_")}) {
            // These would match everything or any character as SQL or regular expression patterns.
            // As plain text they occur in no dictionary caption of the demo, so a hit means that
            // they were read as patterns.
            setSearch(panel, text);
            QVERIFY2(aliasesOf(tree, QStringLiteral("dict_table")).isEmpty(), qPrintable(text));
        }
        // The group's caption matches: the group with everything below it.
        QCOMPARE(tree->topLevelItemCount(), 0);
        setSearch(panel, groupCaption);
        QCOMPARE(aliasesOf(tree, QStringLiteral("dict_table")), all);
        // An empty text lifts the filter and brings back the full list.
        setSearch(panel, QString());
        QCOMPARE(aliasesOf(tree, QStringLiteral("dict_table")), all);
    }

    // A search that arrives while the tree is being built (the program's
    // wait dialog runs the events at every item: the search frame's timer
    // runs out then) is built once this build is done: the tree is the one
    // of the last search, each object once. Built inside the running build,
    // it cleared the items the build went on filling (freed memory) and
    // left a tree of both searches mixed.
    void aSearchDuringTheBuildIsBuiltAfterIt()
    {
        AliasEditDialog dialog(QStringLiteral("Справочники"), QString(), QStringList());
        AliasEditObjectsWidget *panel = dialog.getObjectsWidget();
        QTreeWidget *tree = panel->getTree();
        const QString caption = itemByAlias(tree, QStringLiteral("Склады"))->text(0);
        const QString later = caption.mid(1, 3).toLower();
        // A reference run: the later search done alone gives the aliases and the number of items
        // to expect. The empty search afterwards restores the full tree.
        setSearch(panel, later);
        const QStringList expected = aliasesOf(tree, QStringLiteral("dict_table"));
        const int expectedItems = allItems(tree).size();
        setSearch(panel, QString());

        // Serves as the context of the connection, which ends with it when the test returns, so
        // later tests build their trees without this handler.
        QObject waiting;
        // Plays the part of the wait dialog: whenever the build reports progress and allows
        // events, pending events are run in the middle of the build.
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &waiting,
                [](qlonglong, bool *, bool processEvents) {
                    if (processEvents)
                        QCoreApplication::processEvents();
                });
        int arrived = 0;
        // A timer of zero fires at the next processing of events. The test itself runs none before
        // the search below, so it fires inside that search's build.
        QTimer::singleShot(0, panel, [panel, &arrived, later]() {
            ++arrived;
            setSearch(panel, later);
        });
        setSearch(panel, QStringLiteral("ом"));
        // Proves that the second search really came during the call above. If it had not, the
        // comparisons below would say nothing about overlapping searches.
        QCOMPARE(arrived, 1);
        QCOMPARE(aliasesOf(tree, QStringLiteral("dict_table")), expected);
        // The aliases cover the dictionaries only. The item count also catches a root or a group
        // that was built twice.
        QCOMPARE(allItems(tree).size(), expectedItems);
    }

    void conditionsFilterTheTree()
    {
        // One condition uses the general word for tables and the other the kind itself. They add
        // up rather than exclude each other, so both dictionaries stay.
        AliasEditDialog dialog(QStringLiteral("Справочники"), QString(),
                               QStringList{QStringLiteral("Таблица=Склады"), QStringLiteral("dict_table=Организации")});
        QTreeWidget *tree = dialog.getObjectsWidget()->getTree();
        QCOMPARE(aliasesOf(tree, QStringLiteral("dict_table")),
                 (QStringList{QStringLiteral("Организации"), QStringLiteral("Склады")}));
    }

    void valueTextOfAnItem_data()
    {
        QTest::addColumn<QString>("viewFormat");
        QTest::addColumn<QString>("value");
        // The grouping level takes part with its own alias.
        QTest::newRow("chain of aliases") << "" << "Справочники.Склады";
        // The kind's name in the view format is a placeholder for the alias of that kind:
        // "Справочник.dict_table" in the next row becomes "Справочник.Склады", with the other text
        // kept.
        QTest::newRow("template of the kind") << "dict_table" << "Склады";
        QTest::newRow("template with text") << "Справочник.dict_table" << "Справочник.Склады";
    }

    void valueTextOfAnItem()
    {
        QFETCH(QString, viewFormat);
        QFETCH(QString, value);
        AliasEditDialog dialog(QStringLiteral("Справочники"), viewFormat, QStringList());
        QTreeWidget *tree = dialog.getObjectsWidget()->getTree();
        tree->setCurrentItem(itemByAlias(tree, QStringLiteral("Склады")));
        QCOMPARE(dialog.getSelectedAlias(), value);
        // The root is not a selectable kind, so the dialog gives an empty alias for it whatever
        // the view format is.
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(dialog.getSelectedAlias(), QString());
        // A chain selects its item path, as deep as it matches.
        dialog.setCurrentAlias(QStringLiteral("Справочники.Склады"));
        QCOMPARE(tree->currentItem(), itemByAlias(tree, QStringLiteral("Склады")));
        // The first part finds the group and the second finds nothing below it, so the selection
        // stops at the group, the first child of the root.
        dialog.setCurrentAlias(QStringLiteral("Справочники.НетТакого"));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    }

    // The editor end to end: choose in the dialog (PNG of it), the change
    // and the action signal; clear; cancel changes nothing.
    void chooseWritesTheAliasAndClearEmptiesIt()
    {
        ChangesChecker checker;
        // The view format "#dict_table#" yields the template dict_table, so the choice is written
        // as "Склады". Without a template it would be the chain "Справочники.Склады".
        std::unique_ptr<AliasPickerFieldEdit> edit(
            makeEdit(aliasField(QStringLiteral("Справочники"), QStringLiteral("#dict_table#")), &checker));
        QSignalSpy actions(edit.get(), &AliasPickerFieldEdit::fieldEditAction);
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        QString png;
        // The action must be set up before the click, because the click runs the dialog and
        // returns only once it is closed.
        zvfieldeditplugintest::onNextModalDialog([&png](QDialog *dialog) {
            auto *panel = dialog->findChild<AliasEditObjectsWidget *>();
            QTreeWidget *tree = panel->getTree();
            setSearch(panel, QStringLiteral("скла"));
            // Looked up after the search, as the search has replaced the items.
            tree->setCurrentItem(itemByAlias(tree, QStringLiteral("Склады")));
            dialog->resize(700, 360);
            png = zvformtest::savePng(dialog, QStringLiteral("aliaspicker-dialog"));
            dialog->accept();
        });
        edit->getSelectButton()->click();
        // The name of the picture is set only inside the action, so an empty one means that no
        // dialog was acted in.
        QVERIFY(!png.isEmpty());
        qInfo() << "dialog PNG:" << png;
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Склады"));
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("Склады"));
        QCOMPARE(actions.size(), 1);
        // The signal carries a map with the alias before and after. The field started empty, so
        // the old one is empty here.
        QCOMPARE(actions.at(0).at(0).toMap().value(QStringLiteral("oldAlias")).toString(), QString());
        QCOMPARE(actions.at(0).at(0).toMap().value(QStringLiteral("newAlias")).toString(), QStringLiteral("Склады"));
        QVERIFY(!changes.isEmpty());
        zvformtest::savePng(m_host, QStringLiteral("aliaspicker-chosen"));

        // The same object again: a change, no action.
        changes.clear();
        zvfieldeditplugintest::onNextModalDialog([](QDialog *dialog) {
            auto *panel = dialog->findChild<AliasEditObjectsWidget *>();
            panel->getTree()->setCurrentItem(itemByAlias(panel->getTree(), QStringLiteral("Склады")));
            dialog->accept();
        });
        edit->getSelectButton()->click();
        // The count is still 1, since the action signal needs an alias that differs, while the
        // checker is told of each confirmed choice.
        QCOMPARE(actions.size(), 1);
        QVERIFY(!changes.isEmpty());

        // Cancel: nothing changes, nothing is reported.
        changes.clear();
        zvfieldeditplugintest::onNextModalDialog([](QDialog *dialog) {
            auto *panel = dialog->findChild<AliasEditObjectsWidget *>();
            // Another object is made current before the dialog is rejected, so a selection that
            // slipped through in spite of the cancel would show in the value.
            panel->getTree()->setCurrentItem(itemByAlias(panel->getTree(), QStringLiteral("Номенклатура")));
            dialog->reject();
        });
        edit->getSelectButton()->click();
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("Склады"));
        QCOMPARE(actions.size(), 1);
        QVERIFY(changes.isEmpty());

        edit->getClearButton()->click();
        QCOMPARE(edit->getLineEdit()->text(), QString());
        QCOMPARE(edit->getField().currentValue.toString(), QString());
        QCOMPARE(actions.size(), 2);
        // Clearing goes the same way as choosing: the second signal names Склады as the old alias
        // and an empty text as the new one.
        QCOMPARE(actions.at(1).at(0).toMap().value(QStringLiteral("oldAlias")).toString(), QStringLiteral("Склады"));
        QCOMPARE(actions.at(1).at(0).toMap().value(QStringLiteral("newAlias")).toString(), QString());
        // Clearing an empty field reports a change but no action.
        changes.clear();
        edit->getClearButton()->click();
        QCOMPARE(actions.size(), 2);
        QVERIFY(!changes.isEmpty());
    }

    // Read-only keeps the buttons working (they follow the field's flag).
    void readOnlyLineButWorkingButtons()
    {
        std::unique_ptr<AliasPickerFieldEdit> edit(makeEdit(aliasField(QStringLiteral("Справочники"))));
        // This call changes the state of the line only. Code that wants the buttons off as well
        // cannot rely on it.
        edit->setReadOnly(true);
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QVERIFY(edit->getSelectButton()->isEnabled());
        QVERIFY(edit->getClearButton()->isEnabled());
    }
};

QTEST_MAIN(AliasPickerTest)
#include "tst_db_aliaspickerfieldedit.moc"
