// The dictionary-link editor on PostgreSQL: the search of typed text with
// its pop-up list and keys, texts with quotes, "%" and markup, the commit on
// focus loss, the select button's operation and the dependent fields that
// one meta query fills.
#include "fieldeditsenv.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldtextedit.h"

#include "advancedtextedit.h"
#include "objectguihelper/objectguihelper.h"

#include "dbutils.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "tablelock.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The goods added beside the demo's own records; the tests name these ids and texts. 12 and 13
// form a pair: "100%" read as a pattern would also find "1000". 14 carries apostrophes (doubled
// for SQL), 15 carries tags, and the five "Зефир" records exceed a search limit of 3.
const char rowsSql[] = R"sql(
INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES
    (11, 'Кофе растворимый', 1, 300.00, false),
    (12, 'Сок 100% яблочный', 1, 90.00, false),
    (13, 'Сок 1000 капель', 1, 80.00, false),
    (14, 'Чай ''Кавычки''', 1, 10.00, false),
    (15, 'Гамма <b>жирная</b>', 1, 5.00, false),
    (16, 'Зефир №1', 1, 1.00, false),
    (17, 'Зефир №2', 1, 1.00, false),
    (18, 'Зефир №3', 1, 1.00, false),
    (19, 'Зефир №4', 1, 1.00, false),
    (20, 'Зефир №5', 1, 1.00, false);
)sql";

// Answers the "GET" operation the way the selection form will: it takes
// the line edit handed over and puts the chosen record into it.
class SelectionStandIn : public QObject
{
    Q_OBJECT

public:
    // The id that onOperation puts into the line edit, set by the test before the click.
    // onChildOperation leaves it unused, and clear() keeps it.
    quint64 answer = 0;
    QString operation;
    QStringList names;
    // Values by property name, for the variant properties alone: "lineEdit" holds an object, so it
    // shows up in names but has no entry here.
    QVariantMap values;
    // The names of the properties flagged as logic parameters, in the order received; they are in
    // names as well.
    QStringList logicParams;
    // Counted across operations, while the fields filled by record() describe the last one. A
    // count that stays at 0 proves that a click raised nothing.
    int operations = 0;
    int childOperations = 0;
    ObjectHelper::ObjectInfo object;
    // The whole list as received, kept so that a test can find the refresh receiver in it and send
    // the list back the way a saved form would.
    ObjectPropertyList received;

    void clear()
    {
        operation.clear();
        names.clear();
        values.clear();
        logicParams.clear();
        operations = childOperations = 0;
        object = ObjectHelper::ObjectInfo();
        received.clear();
    }

public slots:
    // Runs inside the button's click, so the field holds the answer as soon as click() returns.
    // The argument types must stay spelled as in the SIGNAL and SLOT strings of the tests, because
    // those connections are matched by text at run time.
    void onOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                     ObjectHelper::ObjectOperation _operation, ObjectPropertyList properties, ObjectOperationResult &result)
    {
        ++operations;
        AdvancedLineEdit *edit = record(objectInfo, parentObjectInfo, _operation, properties, result);
        FieldDictTextEdit::setIdToLineEdit(edit, answer, true);
    }

    // The add and view buttons raise the child operation; nothing answers.
    void onChildOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                          ObjectHelper::ObjectOperation _operation, ObjectPropertyList properties,
                          ObjectOperationResult &result)
    {
        ++childOperations;
        record(objectInfo, parentObjectInfo, _operation, properties, result);
    }

private:
    // Stores one operation for the checks, replacing the one before, and returns the line edit
    // handed over under "lineEdit". The result is null when that property is missing or holds
    // another kind of object.
    AdvancedLineEdit *record(const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo,
                             const ObjectHelper::ObjectOperation &_operation, const ObjectPropertyList &properties,
                             ObjectOperationResult &result)
    {
        Q_UNUSED(parentObjectInfo)
        Q_UNUSED(result)
        operation = _operation;
        object = objectInfo;
        received = properties;
        names.clear();
        values.clear();
        logicParams.clear();
        AdvancedLineEdit *edit = nullptr;
        for (const ObjectPropertyPointer &property : properties) {
            names.append(property->name);
            if (property->logicParamProperty)
                logicParams.append(property->name);
            // The property's class decides how it is read: variants go to values, and an object
            // holder is looked at for the line edit. Other kinds leave just their name.
            if (auto *variant = qobject_cast<ObjectQVariantProperty *>(property.data()))
                values.insert(property->name, variant->value);
            if (auto *holder = qobject_cast<ObjectQObjectProperty *>(property.data()))
                if (property->name == QLatin1String("lineEdit"))
                    edit = qobject_cast<AdvancedLineEdit *>(holder->object.data());
        }
        return edit;
    }
};

} // namespace

// The tests share one database, one link description and one shown host window. An editor is made
// by the test that needs it and deleted at its end. Tests that alter m_link or the global user put
// the former state back, because later tests start from it.
class DbFieldEditDictTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // The description of the goods' link to their parent group, read from the metabase in
    // initTestCase. makeEditor() builds from it, so a test that needs other settings changes it
    // just around that call.
    FieldInfo m_link;
    // Null until initTestCase gets that far; deleting it in cleanupTestCase is then harmless even
    // when the set-up stopped early.
    QWidget *m_host = nullptr;

    // Makes the editor through the registry, as a form would, places it in the host and connects
    // its signals. Returns null when the registry answers with another editor class. The caller
    // deletes the editor.
    FieldDictTextEdit *makeEditor(ChangesChecker *checker = nullptr)
    {
        auto *edit = qobject_cast<FieldDictTextEdit *>(FieldEditCreator::createFieldEdit(m_link, checker, m_host));
        if (edit && edit->widget()) {
            m_host->layout()->addWidget(edit->widget());
            // Applies the layout at once; otherwise the new widget would get its place in a later
            // pass of the event loop.
            m_host->layout()->activate();
            edit->connectSignals(nullptr, {});
        }
        return edit;
    }

    // Types the text and runs the search that follows the typing pause. Null means that no list is
    // open: the typing started no search, or the search ended without a list. Tests that expect
    // null therefore look at the editor's value too.
    QListWidget *search(FieldDictTextEdit *edit, const QString &text)
    {
        // Lets events left over from an earlier step, such as a closing list, run before the focus
        // moves to this editor.
        QApplication::processEvents();
        edit->getLineEdit()->setFocus();
        edit->getLineEdit()->clear();
        zvfieldeditstest::typeText(edit->getLineEdit(), text);
        // The running timer is the sign that the keys were taken as a search; without it there is
        // nothing to bring forward.
        if (!edit->getTypingTimer()->isActive())
            return nullptr;
        // The pause after the last key, without waiting for it.
        edit->lineEditTimeoutEdited();
        return edit->getPopupList();
    }

private slots:
    // The order matters: the globals first, then the database and the extra goods, then the
    // program's connection to it. The link field comes last, because its description is read
    // through that connection.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldeditstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(rowsSql), &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        // Spell checking switched on, as the program's start-up would load it.
        ObjectHelper::FunctionalFeatureCache spellCheck;
        // spellCheckFieldsGetATextEdit relies on this feature being on: the settings word
        // "spellCheck" is tested together with it.
        spellCheck.name = QStringLiteral("RunSpellCheck");
        spellCheck.value = true;
        objectHelper->addFunctionalFeature(spellCheck);
        // The goods' link to their parent group: a link field of the demo.
        ObjectDataUnit *goods = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(QStringLiteral("Номенклатура"),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(goods);
        goods->refresh(false);
        // The field is looked up by its alias. If the demo lacked it, m_link would stay an empty
        // description and the comparison of the edit type below would stop the whole run.
        for (const FieldInfo &field : goods->getObjectFields(false))
            if (field.fieldMetaAlias == QStringLiteral("ИдентификаторРодительскойЗаписи"))
                m_link = field;
        QCOMPARE(m_link.fieldType.editType, QStringLiteral("link"));
        m_host = new QWidget();
        new QVBoxLayout(m_host);
        m_host->resize(420, 200);
        m_host->show();
        // The tests set focus, send keys and ask whether buttons are visible, which needs a window
        // that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }

    // The host and the widgets in it go first, while the connection is still open. The check of
    // dbUtils covers a set-up that ended before the globals were made.
    void cleanupTestCase()
    {
        delete m_host;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // "кофе" matches the demo's record 3 and the added record 11, so a list opens instead of a
    // direct choice. The test then goes through both ways out of the list: Return takes the
    // current entry, Escape leaves the value alone.
    void typedTextListsMatchesAndKeysChoose()
    {
        FieldDictTextEdit *edit = makeEditor();
        QVERIFY(edit);
        QSignalSpy selected(edit, SIGNAL(valueSelected()));
        QListWidget *list = search(edit, QStringLiteral("кофе"));
        QVERIFY2(list, "two matches give a pop-up list");
        QCOMPARE(list->count(), 2);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << qobject_cast<QLabel *>(list->itemWidget(list->item(i)))->text();
        // Sorted because the order of the matches is not part of what is tested.
        texts.sort();
        // The matched part is set in bold with the record's own capital letter, although the text
        // was typed in lower case: the search ignores case and does not change the view.
        QCOMPARE(texts, (QStringList{QStringLiteral("<b>Кофе</b> молотый"), QStringLiteral("<b>Кофе</b> растворимый")}));
        zvfieldeditstest::savePng(list, QStringLiteral("fieldedit-dict-popup"));

        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(list->currentItem());
        // An entry carries its record's id in the user role. Either match may come first, so the
        // expected view below is picked by the id found here.
        const quint64 chosen = list->currentItem()->data(Qt::UserRole).toULongLong();
        QVERIFY(chosen == 3 || chosen == 11);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(edit->getValue().toULongLong(), chosen);
        QCOMPARE(edit->getView(), chosen == 3 ? QStringLiteral("Кофе молотый") : QStringLiteral("Кофе растворимый"));
        // One choice gives one signal; a second would make listeners handle the same choice twice.
        QCOMPARE(selected.count(), 1);
        // The list goes away through the event loop, so the check waits for it instead of
        // expecting it at once.
        QTRY_VERIFY(!edit->getPopupList());

        list = search(edit, QStringLiteral("кофе"));
        QVERIFY(list);
        // The guard turns null when the list object is really deleted, which a list that is merely
        // hidden would not show.
        QPointer<QListWidget> guard(list);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY2(guard.isNull(), "Escape closes the list and the closed list is deleted");
        // The search cleared the line edit and typed over it, yet the record chosen before is
        // still the value: giving up a search does not clear the link.
        QCOMPARE(edit->getValue().toULongLong(), chosen);
        delete edit;
    }

    // Each text holds characters that mean something to SQL, to LIKE or to rich text. The id is
    // the record found when they are taken as plain characters, 0 when no record has them.
    void searchTextIsLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("id");
        // As a wildcard the percent sign would let "100%" match "Сок 1000 капель" too; two matches
        // would open a list instead of choosing 12.
        QTest::newRow("percent sign") << QStringLiteral("100%") << 12ULL;
        // With "_" standing for any character, "10_0" would match the "1000" of record 13 and
        // choose it; taken literally it matches no record.
        QTest::newRow("underscore matches nothing") << QStringLiteral("10_0") << 0ULL;
        QTest::newRow("quote") << QStringLiteral("'Кавычки'") << 14ULL;
        // The backslash is LIKE's default escape character in PostgreSQL, so it could change the
        // meaning of what follows it in the pattern.
        QTest::newRow("backslash") << QStringLiteral("Сок\\") << 0ULL;
        // Placed in the statement unescaped, the quote would end the string and the rest would be
        // a condition true for every record. As a text it matches none.
        QTest::newRow("quote and condition") << QStringLiteral("' OR '1'='1") << 0ULL;
        // The tags stored in record 15 are ordinary characters to the search, so they can be typed
        // and found.
        QTest::newRow("markup") << QStringLiteral("<b>жир") << 15ULL;
    }

    // A single match is taken without asking, so the outcome is read from the value and not from a
    // list: "100%" gives 12 straight away, "10_0" gives 0.
    void searchTextIsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(quint64, id);
        FieldDictTextEdit *edit = makeEditor();
        QListWidget *list = search(edit, text);
        QVERIFY2(!list, "one match or none: no list");
        QCOMPARE(edit->getValue().toULongLong(), id);
        delete edit;
    }

    // The entries are rich-text labels, so the record's own tags must be escaped while the bold
    // marks of the match stay real. "м" matches "Гамма <b>жирная</b>" through its first word, and
    // "жирн" holds no "м", so the bold marks cannot split the text looked for.
    void markupInViewsIsShownAsText()
    {
        FieldDictTextEdit *edit = makeEditor();
        QListWidget *list = search(edit, QStringLiteral("м"));
        QVERIFY(list);
        // Guards against an empty success: without it the test would pass even if record 15 were
        // not in the list.
        bool found = false;
        for (int i = 0; i < list->count(); ++i) {
            auto *label = qobject_cast<QLabel *>(list->itemWidget(list->item(i)));
            if (label && label->text().contains(QStringLiteral("жирн"))) {
                QVERIFY2(label->text().contains(QStringLiteral("&lt;b&gt;")), qPrintable(label->text()));
                found = true;
            }
        }
        QVERIFY(found);
        list->close();
        delete edit;
    }

    // The typed text stays, marked, and the field is invalid (put back to
    // the earlier record's view, the text was lost without a word); the
    // record held before stays its value.
    void focusLossWithUnmatchedTextKeepsItMarked()
    {
        FieldDictTextEdit *edit = makeEditor();
        FieldInfo stored = m_link;
        // The state a data source gives, an id with its view. It is what the field must still hold
        // after the failed search.
        stored.currentValue = QVariant::fromValue<quint64>(2);
        stored.currentView = QStringLiteral("Чай чёрный");
        edit->setField(stored);
        // The focus methods are called directly, so the result does not depend on how the window
        // system hands out focus.
        edit->setFocusIn(Qt::TabFocusReason);
        // With the old view selected the typed text replaces it; otherwise the two would run
        // together.
        edit->getLineEdit()->selectAll();
        zvfieldeditstest::typeText(edit->getLineEdit(), QStringLiteral("нет такой"));
        // The test does not end the typing pause itself: leaving the field has to settle the text.
        edit->setFocusOut(Qt::TabFocusReason);
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("нет такой"));
        QCOMPARE(edit->getValue().toULongLong(), 2ULL);
        // Value and text now disagree, 2 against "нет такой", and the invalid state is what tells
        // a form about it.
        QVERIFY(!edit->isFieldValid());
        delete edit;
    }

    void selectButtonRaisesTheOperation()
    {
        SelectionStandIn standIn;
        standIn.answer = 3;
        connect(objectGuiHelper,
                SIGNAL(executeOperationSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
                &standIn,
                SLOT(onOperation(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)));
        FieldDictTextEdit *edit = makeEditor();
        QToolButton *select = guiHelper->getEditButton(edit->getLineEdit());
        QVERIFY(select);
        select->click();
        QCOMPARE(standIn.operation, QStringLiteral("GET"));
        // The first seven properties are compared in order; properties that depend on the field's
        // settings come after them and are tested in buttonsHandTheFormsTheirProperties.
        QCOMPARE(standIn.names.mid(0, 7),
                 (QStringList{"unique", "currentObjectId", "additionalSelection", "rootWhereCondition",
                              "additionalFilters", "lineEdit", "modal"}));
        QCOMPARE(edit->getValue().toULongLong(), 3ULL);
        // The answer was an id alone, so the view shown was read for that record.
        QCOMPARE(edit->getView(), QStringLiteral("Кофе молотый"));
        disconnect(objectGuiHelper, nullptr, &standIn, nullptr);
        delete edit;
    }

    // The word in the settings decides, not the edit type: the two "string" rows differ in nothing
    // else and expect different widgets.
    void spellCheckFieldsGetATextEdit_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("spellCheck");
        QTest::newRow("string") << "string" << "spellCheck" << true;
        QTest::newRow("string without the word") << "string" << "notUseCheckerTimer" << false;
        QTest::newRow("text") << "text" << "spellCheck" << true;
        QTest::newRow("big text") << "bigtext" << "spellCheck" << true;
    }

    // The widget's class is the first evidence: a field with spell checking gets a text edit, the
    // plain string a line edit. Both are then asked for what goes with that choice.
    void spellCheckFieldsGetATextEdit()
    {
        QFETCH(QString, editType);
        QFETCH(QString, settings);
        QFETCH(bool, spellCheck);
        QVERIFY2(objectHelper->getFunctionalFeatureValue(QStringLiteral("RunSpellCheck")), "switched on in the fixture");
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Описание"),
                                                 {{QStringLiteral("ps"), settings}, {QStringLiteral("ve"), QStringLiteral("999")}});
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, m_host);
        QVERIFY(edit);
        auto *textEdit = qobject_cast<AdvancedTextEdit *>(edit->widget());
        QCOMPARE(bool(textEdit), spellCheck);
        // Starts as the opposite of the expected answer, so a call that wrote nothing back would
        // fail the comparison.
        bool reported = !spellCheck;
        // Called by name because the editor is held as a plain FieldEdit; invokeMethod returns
        // false if the editor has no such method.
        QVERIFY(QMetaObject::invokeMethod(edit, "getSpellCheck", Q_RETURN_ARG(bool, reported)));
        QCOMPARE(reported, spellCheck);
        if (textEdit) {
            QVERIFY(textEdit->isSpellCheckEnabled());
            // A misspelt word on purpose: checking may mark it, but the value read back must be
            // the text as it was put in.
            info.currentValue = QStringLiteral("Текст с ашибкой");
            edit->setField(info);
            QCOMPARE(edit->getValue().toString(), QStringLiteral("Текст с ашибкой"));
            // A text that looks like markup is a text: shown as typed and
            // read back whole, tags included.
            info.currentValue = QStringLiteral("<b>Акция</b> до 5 числа");
            edit->setField(info);
            QCOMPARE(textEdit->toPlainText(), QStringLiteral("<b>Акция</b> до 5 числа"));
            QCOMPARE(edit->getValue().toString(), QStringLiteral("<b>Акция</b> до 5 числа"));
        } else if (auto *line = qobject_cast<AdvancedLineEdit *>(edit->widget())) {
            QVERIFY2(line->validator(), "without spell checking the format gives a validator");
        }
        delete edit;
    }

    // The value forms of a link: the current user's marker, the id with its
    // record's uuid, and the names the editor answers.
    void linkValueForms()
    {
        // Reset before each setField whose effect is checked, so that the flag tells about that
        // call alone.
        ChangesChecker checker;
        FieldInfo users = m_link;
        // The marker for the current user belongs to links to users, so the type alias of the
        // goods link is swapped; the rest of the description is left as it was.
        users.fieldType.typeAlias = QStringLiteral("СсылкаНаПользователи");
        UserInfo user = globalProjectSettings.getUser();
        // The user is a global setting that outlives this test, so a copy is kept and put back
        // once the first editor is gone.
        const UserInfo kept = user;
        user.id = 7;
        user.viewName = QStringLiteral("Кладовщик Петров");
        globalProjectSettings.setUser(user);
        auto *current = qobject_cast<FieldDictTextEdit *>(FieldEditCreator::createFieldEdit(users, &checker, m_host));
        QVERIFY(current);
        FieldInfo marked = users;
        // The leading semicolon is part of the marker. The editor replaces it with id 7 and the
        // view name of the settings' user, and reports a change because the field now holds
        // something other than what was stored.
        marked.currentValue = QStringLiteral(";ТекущийПользователь");
        checker.setHaveChanged(false);
        current->setField(marked);
        QCOMPARE(current->getValue().toULongLong(), 7ULL);
        QCOMPARE(current->getLineEdit()->text(), QStringLiteral("Кладовщик Петров"));
        QVERIFY(checker.haveChanged());
        // Another text of a users link is no marker.
        FieldInfo plain = users;
        // The same word without the semicolon is neither the marker nor a number, so the link is
        // empty.
        plain.currentValue = QStringLiteral("ТекущийПользователь");
        current->setField(plain);
        QCOMPARE(current->getValue().toULongLong(), 0ULL);
        delete current;
        globalProjectSettings.setUser(kept);

        FieldInfo withUuid = m_link;
        // With this property getField() gives the value as "id#uuid", while getValue() goes on
        // giving the id.
        withUuid.properties.insert(QStringLiteral("addUuid"), true);
        auto *edit = qobject_cast<FieldDictTextEdit *>(FieldEditCreator::createFieldEdit(withUuid, &checker, m_host));
        QVERIFY(edit);
        // The inserted rows name no uuid, so the expected one is read from the record.
        const QString uuid = m_db.query(QStringLiteral("SELECT uuid::text FROM s_content.dict_goods WHERE id = 11")).value(0);
        QVERIFY(!uuid.isEmpty());
        FieldInfo stored = withUuid;
        // The id before the "#" counts; the part after it is not the record's uuid. The editor
        // answers with the real one, "11#" and the uuid read above, and marks the field changed
        // because the stored text was different.
        stored.currentValue = QStringLiteral("11#0a1b");
        stored.currentView = QStringLiteral("Кофе растворимый");
        checker.setHaveChanged(false);
        edit->setField(stored);
        QVERIFY(checker.haveChanged());
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Кофе растворимый"));
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("11#%1").arg(uuid));
        QCOMPARE(edit->getField().currentView, QStringLiteral("Кофе растворимый"));
        // Put in as a plain value the text is no number: the editor is cleared.
        edit->setValue(QStringLiteral("11#0a1b"));
        QVERIFY(edit->getField().currentValue.toString().startsWith(QStringLiteral("0#")));
        QVERIFY(edit->getLineEdit()->text().isEmpty());

        // Asked by name, getValue() describes the field itself: its own table and alias, and the
        // table it links to. A name it does not know gives an invalid value, not an empty text.
        QCOMPARE(edit->getValue(QStringLiteral("tableMetaAlias"), QString()).toString(), m_link.tableMetaAlias);
        QCOMPARE(edit->getValue(QStringLiteral("fieldMetaAlias"), QString()).toString(), m_link.fieldMetaAlias);
        QCOMPARE(edit->getValue(QStringLiteral("parentTableMetaAlias"), QString()).toString(),
                 QStringLiteral("Номенклатура"));
        QVERIFY(!edit->getValue(QStringLiteral("other"), QString()).isValid());
        delete edit;
    }

    // An id handed in without its view (a new record placed in the group
    // shown gets the group's id alone) shows the record's view read for it,
    // not "Нет доступа" to a user who may read the record.
    void idWithoutItsViewShowsTheRecordsView()
    {
        FieldDictTextEdit *edit = makeEditor();
        QVERIFY(edit);
        FieldInfo given = m_link;
        given.currentValue = QVariant::fromValue<quint64>(12);
        // Emptied explicitly, since the copied description could bring a view along and hide what
        // is tested.
        given.currentView = QString();
        edit->setField(given);
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Сок 100% яблочный"));
        QCOMPARE(edit->getValue().toULongLong(), 12ULL);
        QVERIFY(guiHelper->isWidgetVisible(guiHelper->getViewButton(edit->getLineEdit())));
        delete edit;
    }

    // The limit of a search is the number after the first "#" of "ve"; the
    // records beyond it are counted in a last entry that opens the
    // selection form. The show-list button's search (the shared editor's)
    // takes its own limit of 1000.
    void moreRecordsEntryOpensTheSelection()
    {
        SelectionStandIn standIn;
        // The record that the selection form will seem to choose; it lies among the five "Зефир"
        // matches.
        standIn.answer = 18;
        connect(objectGuiHelper,
                SIGNAL(executeOperationSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
                &standIn,
                SLOT(onOperation(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)));
        const FieldInfo kept = m_link;
        // Limits the search to 3 of the five matches. The description is needed only while the
        // editor is made and is put back before the first check, so a failure here cannot hand the
        // limit to later tests.
        m_link.properties.insert(QStringLiteral("ve"), QStringLiteral("СРПО#3"));
        FieldDictTextEdit *edit = makeEditor();
        m_link = kept;
        QVERIFY(edit);
        QListWidget *list = search(edit, QStringLiteral("зефир"));
        QVERIFY(list);
        // Three records and the closing entry; the entry's number is what the limit left out, 5 -
        // 3 = 2.
        QCOMPARE(list->count(), 4);
        QListWidgetItem *more = list->item(3);
        QCOMPARE(more->text(), QStringLiteral("и еще 2 записей..."));
        QCOMPARE(more->toolTip(), more->text());
        // Id 0 marks the entry as no record: choosing it must lead to the selection form, not set
        // a value.
        QCOMPARE(more->data(Qt::UserRole).toULongLong(), 0ULL);
        for (int i = 0; i < 3; ++i)
            QVERIFY(qobject_cast<QLabel *>(list->itemWidget(list->item(i)))->text().startsWith(QStringLiteral("<b>Зефир</b>")));
        edit->onItemSelection(more);
        QCOMPARE(standIn.operations, 1);
        QCOMPARE(standIn.operation, QStringLiteral("GET"));
        QCOMPARE(edit->getValue().toULongLong(), 18ULL);
        QTRY_VERIFY(!edit->getPopupList());

        // The show-list button lists every record, the limit of "ve" aside.
        const int goods = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0).toInt();
        // More goods than the four entries seen above, so the next list can show that the limit of
        // 3 does not apply to it.
        QVERIFY(goods > 4);
        QToolButton *showList = guiHelper->getShowListButton(edit->getLineEdit());
        QVERIFY(showList && guiHelper->isWidgetVisible(showList));
        showList->click();
        // The list belongs to the shared editor that serves the button, so it is asked there; this
        // test's own editor has none open.
        QListWidget *all = FieldDictTextEdit::getFieldEditForSlots()->getPopupList();
        QVERIFY(all);
        QVERIFY(showList->isChecked());
        // At least as many entries as the ten added goods, at most the whole table: the exact
        // number is left open.
        QVERIFY2(all->count() >= 10 && all->count() <= goods, qPrintable(QString::number(all->count())));
        // No entry with id 0 means no closing "more" entry: the goods fit within the button's
        // limit.
        for (int i = 0; i < all->count(); ++i)
            QVERIFY(all->item(i)->data(Qt::UserRole).toULongLong() != 0);
        QTest::keyClick(all, Qt::Key_Escape);
        // The button's checked state follows the list, so closing it by key must release the
        // button as well.
        QVERIFY(!showList->isChecked());
        disconnect(objectGuiHelper, nullptr, &standIn, nullptr);
        delete edit;
    }

    // The select, add and view buttons hand the linked form what the field's
    // settings ask for; the add form's refresh puts the new record in.
    void buttonsHandTheFormsTheirProperties()
    {
        SelectionStandIn standIn;
        standIn.answer = 11;
        connect(objectGuiHelper,
                SIGNAL(executeOperationSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
                &standIn,
                SLOT(onOperation(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)));
        connect(objectGuiHelper,
                SIGNAL(executeChildOperationSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
                &standIn,
                SLOT(onChildOperation(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)));
        const FieldInfo kept = m_link;
        // The two words travel differently: "readOnlyOnSelect" becomes the property "readOnly",
        // "forbiddenGroupChoice" goes on by name in "additionalTableFeatures".
        m_link.properties.insert(QStringLiteral("ps"), QStringLiteral("readOnlyOnSelect forbiddenGroupChoice"));
        // Each key of this JSON object reaches the form as a property of its own, flagged as a
        // logic parameter. They arrive as "depth", "mode", not in the order written here.
        m_link.properties.insert(QStringLiteral("lp"), QStringLiteral("{\"mode\":\"tree\",\"depth\":2}"));
        m_link.properties.insert(QStringLiteral("ve"), QStringLiteral("СРДПО"));
        FieldDictTextEdit *edit = makeEditor();
        m_link = kept;
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();

        // View with no record opens nothing.
        QToolButton *view = guiHelper->getViewButton(line);
        QVERIFY(view);
        view->click();
        QCOMPARE(standIn.childOperations, 0);

        guiHelper->getEditButton(line)->click();
        QCOMPARE(standIn.operations, 1);
        // Compared whole this time: the seven fixed properties, then the ones that come from this
        // field's settings.
        QCOMPARE(standIn.names,
                 (QStringList{"unique", "currentObjectId", "additionalSelection", "rootWhereCondition",
                              "additionalFilters", "lineEdit", "modal", "additionalTableFeatures", "readOnly",
                              "depth", "mode"}));
        QCOMPARE(standIn.values.value(QStringLiteral("additionalTableFeatures")).toString(),
                 QStringLiteral("forbiddenGroupChoice"));
        QCOMPARE(standIn.values.value(QStringLiteral("readOnly")).toBool(), true);
        QCOMPARE(standIn.values.value(QStringLiteral("currentObjectId")).toULongLong(), 0ULL);
        QCOMPARE(standIn.values.value(QStringLiteral("depth")).toInt(), 2);
        QCOMPARE(standIn.values.value(QStringLiteral("mode")).toString(), QStringLiteral("tree"));
        QCOMPARE(standIn.logicParams, (QStringList{"depth", "mode"}));
        QCOMPARE(standIn.object.objectPurpose, QStringLiteral("dict_table"));
        QCOMPARE(edit->getValue().toULongLong(), 11ULL);

        // The chosen record opens in its form.
        view->click();
        QCOMPARE(standIn.childOperations, 1);
        // Viewing goes through the child operation and needs just the record's id, now the 11
        // chosen above.
        QCOMPARE(standIn.names, (QStringList{"objectId", "modal"}));
        QCOMPARE(standIn.values.value(QStringLiteral("objectId")).toULongLong(), 11ULL);

        // Add: the form of a new record reports back through the refresh method.
        QToolButton *add = guiHelper->getAddButton(line);
        QVERIFY(add && guiHelper->isWidgetVisible(add));
        add->click();
        QCOMPARE(standIn.childOperations, 2);
        QCOMPARE(standIn.names, (QStringList{"refreshReceiver", "refreshMethod", "lineEdit", "modal"}));
        // The "1" in front is what Qt's SLOT() macro puts before a signature, so the form can pass
        // the text to connect() as it is. invokeMethod below takes the bare method name instead.
        QCOMPARE(standIn.values.value(QStringLiteral("refreshMethod")).toString(),
                 QStringLiteral("1updateLineEditAfterAdd(ObjectPropertyList)"));
        // Taken from the properties, as the form would do, without assuming which object receives
        // the refresh.
        QObject *receiver = nullptr;
        for (const ObjectPropertyPointer &property : standIn.received)
            if (property->name == QLatin1String("refreshReceiver"))
                receiver = qobject_cast<ObjectQObjectProperty *>(property.data())->object.data();
        QVERIFY(receiver);
        // What a form sends after saving: the list it was given, with the line edit still in it,
        // plus the new record's id 13.
        ObjectPropertyList saved = standIn.received;
        saved.append(ObjectPropertyPointer(new ObjectInfoProperty(
            QStringLiteral("objectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 13))));
        QVERIFY(QMetaObject::invokeMethod(receiver, "updateLineEditAfterAdd", Q_ARG(ObjectPropertyList, saved)));
        QCOMPARE(edit->getValue().toULongLong(), 13ULL);
        QCOMPARE(line->text(), QStringLiteral("Сок 1000 капель"));
        // Without "objectInfo" the refresh clears the field.
        QVERIFY(QMetaObject::invokeMethod(receiver, "updateLineEditAfterAdd",
                                          Q_ARG(ObjectPropertyList, standIn.received)));
        QCOMPARE(edit->getValue().toULongLong(), 0ULL);
        QVERIFY(line->text().isEmpty());

        disconnect(objectGuiHelper, nullptr, &standIn, nullptr);
        delete edit;
    }

    // Two calculated fields hang on one link, each tied to it in its own way: the first by a
    // formula that begins with the link's alias, the second by the "parentFields" setting.
    // Choosing a record must fill both with a single query.
    void dependentFieldsFilledByOneQuery()
    {
        FieldDictTextEdit *parent = makeEditor();
        FieldInfo nameField = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("ИмяГруппы"));
        nameField.tableMetaAlias = m_link.tableMetaAlias;
        nameField.formula = QStringLiteral("ИдентификаторРодительскойЗаписи.Наименование");
        nameField.calcField = true;
        FieldInfo innField = nameField;
        innField.fieldMetaAlias = QStringLiteral("ЦенаГруппы");
        // Linked through its parent fields; its expression names the form's
        // table, which the fill query leaves out.
        innField.formula = QStringLiteral("Номенклатура.ИдентификаторРодительскойЗаписи.Цена");
        innField.properties.insert(QStringLiteral("ps"), QStringLiteral("parentFields:ИдентификаторРодительскойЗаписи"));
        auto *name = qobject_cast<FieldTextEdit *>(FieldEditCreator::createFieldEdit(nameField, nullptr, m_host));
        auto *inn = qobject_cast<FieldTextEdit *>(FieldEditCreator::createFieldEdit(innField, nullptr, m_host));
        QVERIFY(name && inn);
        // Linking takes the whole set of editors, as the parent is found among them; before this
        // call the three know nothing of each other.
        FieldEdit::linkFieldEdits(QList<FieldEdit *>{parent, name, inn});
        QCOMPARE(parent->getChildFieldEdits().size(), 2);

        // Drops the lines logged so far, so that the count below covers this fill alone.
        zvfieldeditstest::takeLogLines();
        // Sets the linked record as a user's choice would, which also fills the children: record 3
        // gives its name and its price of 450.
        parent->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(3));
        QCOMPARE(name->getValue().toString(), QStringLiteral("Кофе молотый"));
        QCOMPARE(inn->getValue().toDouble(), 450.0);
        const QStringList queries = zvfieldeditstest::takeLogLines().filter(QStringLiteral("СвязанноеПоле"));
        // One parsed query for two filled fields; a query per field would give 2 here.
        QCOMPARE(queries.filter(QStringLiteral("Parse query")).size(), 1);

        // No record: the children are cleared.
        parent->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(0));
        QCOMPARE(name->getValue().toString(), QString());
        delete name;
        delete inn;
        delete parent;
    }

    // The fill query of the dependent fields fails (here the goods are
    // locked by another session and the statement gives up): the children
    // keep what they show, told by the query's own error, where they were
    // cleared and marked changed as for a record without values, so the
    // save stored them empty. When the user has chosen another record, what
    // they show is the previous record's: they are cleared as for a record
    // without values, not kept beside the new choice and saved with it.
    void dependentFieldsKeepTheirValuesWhenTheFillFails_data()
    {
        QTest::addColumn<bool>("chosenByTheUser");
        QTest::addColumn<QString>("expected");
        // The fill is repeated for the record already shown, so the old text is still right and
        // must stay.
        QTest::newRow("the form's fill of its record") << false << QStringLiteral("Кофе молотый");
        // The text on show belongs to record 3 while the link already holds 2, so an empty field
        // is expected.
        QTest::newRow("the user chooses another record") << true << QString();
    }

    // First fills the child from record 3, then makes the next fill fail under a table lock. The
    // two rows differ in what starts that fill: the form, or a new choice by the user.
    void dependentFieldsKeepTheirValuesWhenTheFillFails()
    {
        QFETCH(bool, chosenByTheUser);
        QFETCH(QString, expected);
        FieldDictTextEdit *parent = makeEditor();
        FieldInfo nameField = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("ИмяГруппы"));
        nameField.tableMetaAlias = m_link.tableMetaAlias;
        nameField.formula = QStringLiteral("ИдентификаторРодительскойЗаписи.Наименование");
        nameField.calcField = true;
        auto *name = qobject_cast<FieldTextEdit *>(FieldEditCreator::createFieldEdit(nameField, nullptr, m_host));
        QVERIFY(name);
        FieldEdit::linkFieldEdits(QList<FieldEdit *>{parent, name});
        parent->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(3));
        QCOMPARE(name->getValue().toString(), QStringLiteral("Кофе молотый"));

        QStringList errors;
        // Ties the connection to this test: it ends with the receiver, which is destroyed before
        // the list the lambda writes to.
        QObject receiver;
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text) { errors << text; }, Qt::DirectConnection);
        {
            // Held by another session for this block only, so that reading the goods has to wait.
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content.dict_goods"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            QSqlQuery timeout(dbUtils->getDb(DBUtils::defaultConnectionName));
            // PostgreSQL counts the wait for a lock towards the statement's time, so the fill
            // query ends with an error after 200 ms instead of waiting for a lock that this same
            // test holds.
            QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '200ms'"), timeout));
            dbUtils->clearQuery(timeout);
            if (chosenByTheUser)
                parent->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(2));
            else
                parent->fillChildFieldEdits(false);
            // The setting belongs to the session, and this connection serves the other tests too;
            // 0 switches the limit off again.
            QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = 0"), timeout));
            dbUtils->clearQuery(timeout);
        }
        // The error is reported in both cases, whether the child's text was kept or cleared. It
        // was collected during the failing call itself, as the connection is direct.
        QVERIFY(!errors.isEmpty());
        QCOMPARE(name->getValue().toString(), expected);
        delete name;
        delete parent;
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// below because the classes with Q_OBJECT are defined in a source file, not in a header.
QTEST_MAIN(DbFieldEditDictTest)
#include "tst_db_fieldeditdict.moc"
