// The meta-query editors ("query" and "querycondition"): "Выбрать" opens
// the query constructor (the real component "QueryConstructDialog" with its
// frame, here without the frame's web page) on the entry's text, and the
// constructor's accepted text comes back into the entry as a change;
// "Очистить", loading, reading, read-only state and the names of both
// editors.
#include "fieldeditpluginsenv.h"
#include "webtestutil.h"

#include "metaquerytextfieldedit.h"

#include "advancedlineedit.h"
#include "dbutils.h"
#include "formtestutil.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#ifdef ZV_HAVE_QUERY_MASTER
#include "queryconstructframe.h"
#endif

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

#ifdef ZV_HAVE_QUERY_MASTER
// The constructor's frame without its page; the last one made is kept.
QPointer<QueryConstructFrame> lastFrame;
class PagelessFrameCreator : public ObjectWidgetCreator
{
public:
    PagelessFrameCreator() { objectClass = QStringLiteral("queryConstructFrame"); }
    QString getObjectClass() const override { return QStringLiteral("queryConstructFrame"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *frame = new QueryConstructFrame(properties, false);
        lastFrame = frame;
        return frame;
    }
};
#endif

FieldInfo queryField(const QString &editType, bool editable = true, bool necessary = false)
{
    FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Запрос"));
    info.editable = editable;
    info.necessaryField = necessary;
    return info;
}

// Either editor, made by the registry's creator for the edit type.
std::unique_ptr<FieldEdit> makeEditor(const QString &editType, const FieldInfo &info, ChangesChecker *checker,
                                      QWidget *host)
{
    if (editType == QLatin1String("query"))
        return std::unique_ptr<FieldEdit>(new MetaQueryTextFieldEdit(info, checker, host));
    // The condition editor from its plug-in file, through the registry.
    return std::unique_ptr<FieldEdit>(FieldEditCreator::createFieldEdit(info, checker, host));
}

AdvancedLineEdit *entryOf(FieldEdit *edit)
{
    return qobject_cast<AdvancedLineEdit *>(edit->widgets().value(1));
}

QToolButton *buttonOf(FieldEdit *edit, int index)
{
    return qobject_cast<QToolButton *>(edit->widgets().value(2 + index));
}

} // namespace

class DbMetaQueryTextFieldEditTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget *host = nullptr;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvwebtest::openDemoWithHost(m_db, new MetaQueryTextFieldEditCreator(), QSize(500, 80), false, false,
                                             &host, &error),
                 qPrintable(error));
        systemUtils->setShowErrorMessages(false);
#ifdef ZV_HAVE_QUERY_MASTER
        ObjectBaseCreator::addObjectCreator(QPointer<ObjectBaseCreator>(new PagelessFrameCreator()), true);
#endif
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("QueryConstructDialog")))
            ObjectComponentCreator::loadComponentCreator(
                systemUtils->getTemplatesDir(0) + QStringLiteral("/components/QueryConstructDialog.gui"), QString(), false);
        host->show();
    }

    void cleanupTestCase() { zvwebtest::closeDemo(host); }

    void pluginFiles()
    {
        QCOMPARE(zvfieldeditplugintest::checkPluginFile(QStringLiteral(ZV_PLUGIN_FILE),
                                                        QStringLiteral("MetaQueryTextFieldEditCreator"),
                                                        QStringLiteral("query"), queryField(QStringLiteral("query")),
                                                        QStringLiteral("MetaQueryTextFieldEdit")),
                 QString());
        FieldEdit *made = FieldEditCreator::createFieldEdit(queryField(QStringLiteral("querycondition")), nullptr, host);
        QVERIFY(made);
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), QStringLiteral("MetaQueryConditionTextFieldEdit"));
        delete made;
    }

    // The names and captions of both editors.
    void names_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<bool>("buttonTexts");
        QTest::newRow("query") << "query" << "MetaQueryTextFieldEdit" << "metaQueryTextFieldEditTextEdit" << false;
        QTest::newRow("condition") << "querycondition" << "MetaQueryConditionTextFieldEdit"
                                   << "metaQueryConditionTextFieldEditTextEdit" << true;
    }

    void names()
    {
        QFETCH(QString, editType);
        QFETCH(QString, objectName);
        QFETCH(QString, entryName);
        QFETCH(bool, buttonTexts);
        auto edit = makeEditor(editType, queryField(editType), nullptr, host);
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), objectName);
        QCOMPARE(edit->widget()->objectName(), QStringLiteral("fieldEditContainer"));
        QCOMPARE(entryOf(edit.get())->objectName(), entryName);
        QCOMPARE(buttonOf(edit.get(), 0)->toolTip(), text("Выбрать"));
        QCOMPARE(buttonOf(edit.get(), 1)->toolTip(), text("Очистить"));
        QCOMPARE(buttonOf(edit.get(), 0)->text(), buttonTexts ? text("Выбрать") : QString());
        QCOMPARE(buttonOf(edit.get(), 0)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // "Выбрать" opens the constructor on the entry's text; its accepted
    // text replaces the entry's and is reported as a change.
    void chooseOpensTheConstructor_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("addition");
        QTest::newRow("query") << "query" << text("ВЫБРАТЬ о.Наименование ИЗ Организации о ГДЕ о.ИНН = '1'")
                               << text("\nУПОРЯДОЧИТЬ ПО о.Наименование");
        QTest::newRow("condition") << "querycondition" << text("Организации.ИНН = '1'")
                                   << text(" AND Организации.Код > 0");
    }

    void chooseOpensTheConstructor()
    {
#ifndef ZV_HAVE_QUERY_MASTER
        QSKIP("the query constructor's frame is not built");
#else
        QFETCH(QString, editType);
        QFETCH(QString, opened);
        QFETCH(QString, addition);
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("QueryConstructDialog")));
        ChangesChecker checker;
        auto edit = makeEditor(editType, queryField(editType), &checker, host);
        edit->setValue(opened);
        QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
        const QString accepted = opened + addition;
        QString seen;
        bool modal = false;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            modal = dialog->isModal();
            if (!lastFrame)
                return dialog->reject();
            seen = lastFrame->getCurrentReportValue();
            if (lastFrame->saveValue(accepted, QString()) != QLatin1String("OK"))
                dialog->reject();
        });
        QTest::mouseClick(buttonOf(edit.get(), 0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(entryOf(edit.get())->text(), accepted, 10000);
        QCOMPARE(seen, opened);
        QVERIFY(modal);
        QCOMPARE(edit->getValue().toString(), accepted);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
#endif
    }

    // The condition editor's constructor checks a condition as a condition
    // (the where part of a query over the tables it names, as a list's
    // free filter applies it): the stored "Склады.Наименование != ''"
    // checks without an error and is accepted as it is; a condition naming
    // a field that does not exist is refused by the check and the accept
    // alike. The query editor's constructor stays on whole queries.
    void theConditionEditorChecksConditions()
    {
#ifndef ZV_HAVE_QUERY_MASTER
        QSKIP("the query constructor's frame is not built");
#else
        auto edit = makeEditor(QStringLiteral("querycondition"), queryField(QStringLiteral("querycondition")), nullptr, host);
        const QString stored = text("Склады.Наименование != ''");
        const QString accepted = text("Склады.Наименование != '' AND Склады.Код > 0");
        edit->setValue(stored);
        int only = -1;
        QVariantMap checked, refused;
        QString refusedAccept, acceptedAnswer;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            if (!lastFrame)
                return dialog->reject();
            only = lastFrame->onlyConditionNeeded();
            checked = lastFrame->executeQuery(lastFrame->getCurrentReportValue(), QStringLiteral("{}"));
            refused = lastFrame->executeQuery(text("Склады.НетТакогоПоля = 1"), QStringLiteral("{}"));
            refusedAccept = lastFrame->saveValue(text("Склады.НетТакогоПоля = 1"), QString());
            acceptedAnswer = lastFrame->saveValue(accepted, QString());
            if (acceptedAnswer != QLatin1String("OK"))
                dialog->reject();
        });
        QTest::mouseClick(buttonOf(edit.get(), 0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(entryOf(edit.get())->text(), accepted, 10000);
        QCOMPARE(only, 1);
        QVERIFY2(!checked.contains(QStringLiteral("errorText")),
                 qPrintable(checked.value(QStringLiteral("errorText")).toString()));
        QVERIFY(!checked.value(QStringLiteral("views")).toList().isEmpty());
        QVERIFY(!refused.value(QStringLiteral("errorText")).toString().isEmpty());
        QCOMPARE(refusedAccept, refused.value(QStringLiteral("errorText")).toString());
        QCOMPARE(acceptedAnswer, QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);

        // The query editor: whole queries, a bare condition refused.
        auto queryEdit = makeEditor(QStringLiteral("query"), queryField(QStringLiteral("query")), nullptr, host);
        queryEdit->setValue(stored);
        only = -1;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            if (lastFrame) {
                only = lastFrame->onlyConditionNeeded();
                checked = lastFrame->executeQuery(lastFrame->getCurrentReportValue(), QStringLiteral("{}"));
            }
            dialog->reject();
        });
        QTest::mouseClick(buttonOf(queryEdit.get(), 0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(only == 0, 10000);
        QVERIFY(checked.contains(QStringLiteral("errorText")));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
#endif
    }

    // A condition is one expression: a second statement, a text that goes on
    // past the condition (an order, a union, a bracket closed early, also
    // one hidden from a reading that does not know the comments) or
    // leaves its literal is refused by the check and the accept alike, and
    // nothing of it runs; the refusal names its cause where it is one of
    // those (empty: the translator's reason). A comment in it is only a
    // comment, a sub-select in it is checked with its own table.
    void aConditionIsOneExpressionAndNothingMore()
    {
#ifndef ZV_HAVE_QUERY_MASTER
        QSKIP("the query constructor's frame is not built");
#else
        auto edit = makeEditor(QStringLiteral("querycondition"), queryField(QStringLiteral("querycondition")), nullptr, host);
        edit->setValue(text("Склады.Наименование != ''"));
        const QString secondStatement = text("после «;» идёт второй оператор");
        const QString brackets = text("Ошибка вложенности скобок.");
        const QList<QPair<QString, QString>> hostile{
            {text("Склады.Код > 0; DROP TABLE s_content.dict_stores"), secondStatement},
            {text("Склады.Код > 0; DELETE FROM Склады"), secondStatement},
            {text("Склады.Код > 0;"), text("условие кончается знаком «;»")},
            {text("Склады.Код > 0 ORDER BY Склады.Код"), text("продолжение запроса («ORDER»)")},
            {text("Склады.Код > 0 UNION SELECT 1"), text("продолжение запроса («UNION»)")},
            {text("Склады.Код > 0 UNION SELECT Склады.Код AS Код FROM Склады AS Склады"),
             text("продолжение запроса («UNION»)")},
            // The brackets after "--" are a comment's: without them the
            // text closes and reopens the condition's own bracket.
            {text("Склады.Код > 0 --(\n) UNION SELECT Пользователи.Код AS Код FROM Пользователи AS Пользователи "
                  "WHERE (1=1 --)"),
             text("продолжение запроса («UNION»)")},
            {text("Склады.Код > 0 --(\n) ORDER BY (Склады.Код --)"), text("продолжение запроса («ORDER»)")},
            {text("Склады.Код > 0) OR (1=1"), brackets},
            {text("Склады.Код > 0 --)\n OR (1=1"), brackets},
            {text("Склады.Наименование = "), text("после «=» не задано значение")},
            {text("Склады.Код > 0 AND"), text("после «AND» не задано значение")},
            {text("Склады.Код > 0 И"), text("после «И» не задано значение")},
            {text("Склады.Код > 0 УПОРЯДОЧИТЬ ПО Склады.Код"), text("продолжение запроса («УПОРЯДОЧИТЬ»)")},
            {text("Склады.Наименование = 'Основной"), text("кавычка строки не закрыта")},
            {text("Склады.Код > 0' OR '1'='1"), QString()},
            // Only "--" comments: a "/* */" one was told as an operator
            // without its value.
            {text("Склады.Код > 0 /* комментарий */"), text("«/* */» не комментарий")},
            {text("Склады.Код > 0 /* ) UNION SELECT 1 ( */"), text("«/* */» не комментарий")},
        };
        const QString commented = text("Склады.Код > 0 -- комментарий /* в нём */");
        QStringList checks, accepts;
        QVariantMap plain, withComment, subSelect;
        QString commentAccepted;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            if (!lastFrame)
                return dialog->reject();
            for (const auto &condition : hostile) {
                checks.append(
                    lastFrame->executeQuery(condition.first, QStringLiteral("{}")).value(QStringLiteral("errorText")).toString());
                accepts.append(lastFrame->saveValue(condition.first, QString()));
            }
            plain = lastFrame->executeQuery(text("Склады.Код > 0"), QStringLiteral("{}"));
            subSelect = lastFrame->executeQuery(text("Склады.Код IN (SELECT Склад.Код FROM Склады AS Склад "
                                                     "WHERE Склад.Наименование != '')"),
                                                QStringLiteral("{}"));
            withComment = lastFrame->executeQuery(commented, QStringLiteral("{}"));
            commentAccepted = lastFrame->saveValue(commented, QString());
            if (commentAccepted != QLatin1String("OK"))
                dialog->reject();
        });
        const QString stores = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).value(0);
        QTest::mouseClick(buttonOf(edit.get(), 0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && !accepts.isEmpty(), 10000);
        // Every case is looked at, the wrong answers told together.
        QStringList wrong;
        for (int i = 0; i < hostile.size(); ++i) {
            const QString &condition = hostile.at(i).first;
            if (!checks.at(i).startsWith(text("Текст условия не разобран")) || !checks.at(i).contains(hostile.at(i).second))
                wrong.append(condition + text(" → проверка: ") + checks.at(i));
            if (accepts.at(i) != checks.at(i))
                wrong.append(condition + text(" → принятие: ") + accepts.at(i));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).value(0), stores);
        QVERIFY(!plain.contains(QStringLiteral("errorText")));
        QVERIFY(!withComment.contains(QStringLiteral("errorText")));
        // A sub-select's own table is no table of the condition.
        QVERIFY2(!subSelect.contains(QStringLiteral("errorText")),
                 qPrintable(subSelect.value(QStringLiteral("errorText")).toString()));
        QCOMPARE(subSelect.value(QStringLiteral("views")).toList().size(), plain.value(QStringLiteral("views")).toList().size());
        QCOMPARE(withComment.value(QStringLiteral("views")).toList().size(), plain.value(QStringLiteral("views")).toList().size());
        QCOMPARE(commentAccepted, QStringLiteral("OK"));
        QCOMPARE(entryOf(edit.get())->text(), commented);
#endif
    }

    // "Очистить" empties the entry; an empty entry is an empty text (not a
    // null value), which makes a required field invalid.
    // A query longer than a one-line entry holds by default (32,767
    // characters), stored or taken from the constructor, reads back whole:
    // cut there, it was saved cut without a word.
    void aLongQueryReadsBackWhole_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("query, stored") << "query" << false;
        QTest::newRow("query, from the constructor") << "query" << true;
        QTest::newRow("condition, stored") << "querycondition" << false;
    }
    void aLongQueryReadsBackWhole()
    {
        QFETCH(QString, editType);
        QFETCH(bool, accepted);
        QString query = QStringLiteral("SELECT 1 AS x WHERE 1 IN (");
        while (query.size() < 40000)
            query += QStringLiteral("1, ");
        query += QStringLiteral("1)");
        ChangesChecker checker;
        auto edit = makeEditor(editType, queryField(editType, true, false), &checker, host);
        if (accepted)
            QVERIFY(QMetaObject::invokeMethod(edit.get(), "acceptMetaQuerySlot", Q_ARG(QString, query)));
        else
            edit->setValue(query);
        QCOMPARE(edit->getField().currentValue.toString().size(), query.size());
        QCOMPARE(edit->getField().currentValue.toString(), query);
    }

    void clearAndEmptyValues()
    {
        ChangesChecker checker;
        auto edit = makeEditor(QStringLiteral("query"), queryField(QStringLiteral("query"), true, true), &checker, host);
        edit->setValue(QStringLiteral("SELECT 1"));
        QTest::mouseClick(buttonOf(edit.get(), 1), Qt::LeftButton);
        QCOMPARE(entryOf(edit.get())->text(), QString());
        const FieldInfo read = edit->getField();
        QVERIFY(!read.currentValue.isNull());
        QCOMPARE(read.currentValue.toString(), QString());
        QCOMPARE(read.currentView, QString());
        QVERIFY(!read.isValid());
        edit->setAlwaysValid(true);
        QVERIFY(edit->getField().isValid());
    }

    // Read-only: a field that is not editable has a read-only entry and
    // disabled buttons; setReadOnly on an editable field leaves the buttons
    // enabled; a read-only entry shows the view text.
    void readOnlyStates()
    {
        {
            auto edit = makeEditor(QStringLiteral("query"), queryField(QStringLiteral("query"), false), nullptr, host);
            QVERIFY(entryOf(edit.get())->isReadOnly());
            QVERIFY(!buttonOf(edit.get(), 0)->isEnabled());
            QVERIFY(!buttonOf(edit.get(), 1)->isEnabled());
            FieldInfo value = queryField(QStringLiteral("query"), false);
            value.currentValue = QStringLiteral("raw");
            value.currentView = QStringLiteral("shown");
            edit->setField(value);
            QCOMPARE(entryOf(edit.get())->text(), QStringLiteral("shown"));
        }
        {
            auto edit = makeEditor(QStringLiteral("querycondition"), queryField(QStringLiteral("querycondition")),
                                   nullptr, host);
            edit->setReadOnly(true);
            QVERIFY(entryOf(edit.get())->isReadOnly());
            QCOMPARE(edit->widget()->property("isReadOnly").toBool(), true);
            QVERIFY(buttonOf(edit.get(), 0)->isEnabled());
            QVERIFY(buttonOf(edit.get(), 1)->isEnabled());
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DbMetaQueryTextFieldEditTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_metaquerytextfieldedit.moc"
