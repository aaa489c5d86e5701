// The complex-type editor over the demo's complex type "ОбъектУчета"
// (an organisation or goods): the member types from the metabase, the
// inner link editor of the chosen type, the query form of the value and
// back, a type change clearing the value.
#include "fieldeditsenv.h"

#include "fieldedits/fieldcomplexedit.h"
#include "fieldedits/fielddicttextedit.h"

#include "changeschecker.h"
#include "dbutils.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

class DbFieldEditComplexTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // A field of the complex type on the orders, as the metabase describes
    // it (not stored: the test only needs its description).
    FieldInfo basisField()
    {
        FieldInfo field(QStringLiteral("basis"), QVariant(), QString(), QString());
        field.fieldName = QStringLiteral("basis");
        field.fieldMetaAlias = QStringLiteral("Основание");
        field.tableName = QStringLiteral("func_orders");
        field.tableSchema = QStringLiteral("s_content");
        field.tableMetaAlias = QStringLiteral("Заказы");
        field.fieldType.editType = QStringLiteral("complex");
        field.fieldType.typeAlias = QStringLiteral("ОбъектУчета");
        return field;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldeditstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        m_db.query(QStringLiteral(
            "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
            "name_short, name_full, calc_field, view_order) VALUES "
            "(2059, 2, 1006, 1120, 1, 'Основание', 'basis', 'Основание', true, 9)"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void membersAndQueryValue()
    {
        QWidget *host = zvfieldeditstest::makeHost(QSize(420, 60));
        ChangesChecker checker;
        auto *edit = qobject_cast<FieldComplexEdit *>(zvfieldeditstest::makeEdit(host, basisField(), &checker));
        QVERIFY(edit);
        QCOMPARE(edit->getMemberFields().size(), 2);
        const QList<QAction *> actions = edit->getTypeActions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("организацию"));
        QCOMPARE(actions.at(1)->data().toString(), QStringLiteral("СсылкаНаНоменклатура"));

        // No current type: the first member type, its action checked.
        FieldInfo value = basisField();
        edit->setField(value);
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаОрганизации"));
        QVERIFY(actions.at(0)->isChecked());
        QVERIFY(!actions.at(1)->isChecked());
        QVERIFY(qobject_cast<FieldDictTextEdit *>(edit->getInnerFieldEdit()));

        // Goods record 2 with its view, as a data source gives it.
        value.currentValue = QVariant::fromValue<quint64>(2);
        value.currentView = QStringLiteral("Чай чёрный");
        value.currentType = QStringLiteral("СсылкаНаНоменклатура");
        edit->setField(value);
        QVERIFY(actions.at(1)->isChecked());
        auto *inner = qobject_cast<FieldDictTextEdit *>(edit->getInnerFieldEdit());
        QVERIFY(inner);
        QCOMPARE(inner->getLineEdit()->text(), QStringLiteral("Чай чёрный"));
        QString query;
        QMetaObject::invokeMethod(edit, "getValueForQuery", Q_RETURN_ARG(QString, query));
        QCOMPARE(query, QStringLiteral("'2'::СсылкаНаНоменклатура"));
        const FieldInfo field = edit->getField();
        QCOMPARE(field.currentType, QStringLiteral("СсылкаНаНоменклатура"));
        QCOMPARE(field.currentValue.toULongLong(), 2ULL);
        QCOMPARE(field.currentView, QStringLiteral("Чай чёрный"));

        // The query form read back: organisation 1.
        QMetaObject::invokeMethod(edit, "setValueForQuery",
                                  Q_ARG(QString, QStringLiteral("'1'::СсылкаНаОрганизации")));
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаОрганизации"));
        QVERIFY(actions.at(0)->isChecked());
        QCOMPARE(edit->getField().currentValue.toULongLong(), 1ULL);
        QMetaObject::invokeMethod(edit, "getValueForQuery", Q_RETURN_ARG(QString, query));
        QCOMPARE(query, QStringLiteral("'1'::СсылкаНаОрганизации"));
        edit->setField(value);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        zvfieldeditstest::savePng(host, QStringLiteral("fieldedit-complex"));

        // An unknown member type leaves value and type as they were.
        QMetaObject::invokeMethod(edit, "setValueForQuery", Q_ARG(QString, QStringLiteral("'7'::Чужой")));
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаНоменклатура"));

        // The user picks the other type: the value goes, the field changed.
        checker.setHaveChanged(false);
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаНоменклатура"));
        actions.at(0)->trigger();
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаОрганизации"));
        QVERIFY(!edit->getField().currentValue.toULongLong());
        QVERIFY(checker.haveChanged());
        // Choosing it again keeps the value.
        edit->getInnerFieldEdit()->setValue(1);
        actions.at(0)->trigger();
        QCOMPARE(edit->getField().currentValue.toULongLong(), 1ULL);

        // Additional selections by member type: the shown type's applies at
        // once, the other's waits for the editor of its type.
        const auto selection = [edit] {
            auto *dict = qobject_cast<FieldDictTextEdit *>(edit->getInnerFieldEdit());
            return dict ? dict->getLineEdit()->property("additionalSelection").toString() : QStringLiteral("<none>");
        };
        edit->addProperty(QStringLiteral("setAdditionalSelection"),
                          QVariantMap{{QStringLiteral("СсылкаНаОрганизации"), QStringLiteral("Код = 1")},
                                      {QStringLiteral("СсылкаНаНоменклатура"), QStringLiteral("Код = 2")}});
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаОрганизации"));
        QCOMPARE(selection(), QStringLiteral("Код = 1"));
        actions.at(1)->trigger();
        QCOMPARE(edit->getCurrentType(), QStringLiteral("СсылкаНаНоменклатура"));
        QCOMPARE(selection(), QStringLiteral("Код = 2"));
        // A later map replaces a type's entry; a type it leaves out keeps its own.
        edit->addProperty(QStringLiteral("setAdditionalSelection"),
                          QVariantMap{{QStringLiteral("СсылкаНаОрганизации"), QStringLiteral("Код = 3")}});
        QCOMPARE(selection(), QStringLiteral("Код = 2"));
        actions.at(0)->trigger();
        QCOMPARE(selection(), QStringLiteral("Код = 3"));
        actions.at(1)->trigger();
        QCOMPARE(selection(), QStringLiteral("Код = 2"));
        actions.at(0)->trigger();

        edit->setReadOnly(true);
        QVERIFY(!edit->getTypeButton()->isVisible());
        QVERIFY(edit->getInnerFieldEdit()->getReadOnly());
        delete host;
    }

    // The query form of a text member read back gives the text as it was,
    // with its apostrophes (doubled in the form): "O'Brien" came back "O",
    // and the exchange package's condition editor kept that.
    void queryFormKeepsApostrophes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("apostrophes and the separator") << QStringLiteral("'a'::b''");
        QTest::newRow("none") << QStringLiteral("Иванов");
        QTest::newRow("empty") << QString();
    }

    void queryFormKeepsApostrophes()
    {
        QFETCH(QString, text);
        FieldInfo field = basisField();
        FieldInfo member = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Текст"));
        member.fieldType.typeAlias = QStringLiteral("Строка");
        member.comment = QStringLiteral("Строка");
        field.complexFields = {member};
        QWidget *host = zvfieldeditstest::makeHost(QSize(420, 60));
        auto *edit = qobject_cast<FieldComplexEdit *>(zvfieldeditstest::makeEdit(host, field));
        QVERIFY(edit);
        field.currentValue = text;
        field.currentView = text;
        field.currentType = QStringLiteral("Строка");
        edit->setField(field);
        // The query form through the editor interface, as its callers use it.
        FieldEdit *asEdit = edit;
        const QString query = asEdit->getValueForQuery();
        QVERIFY2(query.endsWith(QStringLiteral("::Строка")), qPrintable(query));
        edit->setField(basisField());
        asEdit->setValueForQuery(query);
        QCOMPARE(edit->getCurrentType(), QStringLiteral("Строка"));
        QCOMPARE(edit->getField().currentValue.toString(), text);
        QCOMPARE(asEdit->getValueForQuery(), query);
        delete host;
    }
};

QTEST_MAIN(DbFieldEditComplexTest)
#include "tst_db_fieldeditcomplex.moc"
