// The meta-query constructor's object "QT" on the demo database, without
// its page: the query it opens, the accepted query handed on unchanged, the
// structure of a join (sources, join type and condition, the where part,
// the field trees), the query rows or the executor's error texts, the
// catalogue of tables and the type list.
#include "widgetpluginsenv.h"

#include "bizlogictestenv.h"
#include "modalanswer.h"
#include "testdatabase.h"

#include "queryconstructframe.h"

#include "dbutils.h"
#include "objects/objectcomponent.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

#include <QSignalSpy>
#include <QtTest>

using namespace zvwidgettest;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList aliasesOf(const QVariantMap &numbered)
{
    QStringList aliases;
    for (const QVariant &entry : numbered)
        aliases.append(entry.toMap().value(QStringLiteral("table_alias")).toString());
    return aliases;
}

// The frame without its page, under the class the templates name.
class PagelessFrameCreator : public ObjectWidgetCreator
{
public:
    PagelessFrameCreator() { objectClass = QStringLiteral("queryConstructFrame"); }
    QString getObjectClass() const override { return QStringLiteral("queryConstructFrame"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        return new QueryConstructFrame(properties, false);
    }
};

ObjectPropertyPointer targeted(const QString &name, const QVariant &value, const QStringList &targets)
{
    auto *property = new ObjectQVariantProperty(name, value, false);
    property->targetNames = targets;
    return ObjectPropertyPointer(property);
}

} // namespace

// Takes what a dialog hands on.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QStringList queries;
    QVariantList signals_;

public slots:
    void accepted(QString query) { queries.append(query); }
    void user(int role, const QVariant &data) { signals_.append(QVariant(QVariantList{role, data})); }
};

class TestQueryConstructFrameDb : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        systemUtils->setShowErrorMessages(false);
        // In place of the plug-in's creator, whose frames start the web engine.
        ObjectBaseCreator::addObjectCreator(QPointer<ObjectBaseCreator>(new PagelessFrameCreator()), true);
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("QueryConstructDialog")))
            ObjectComponentCreator::loadComponentCreator(
                systemUtils->getTemplatesDir(0) + QStringLiteral("/components/QueryConstructDialog.gui"), QString(), false);
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The query of "metaQueryStr" is the one the page opens; the accepted
    // text leaves unchanged through acceptSignal, then closeSignal, and is
    // kept as the saved query.
    void acceptHandsTheQueryOn()
    {
        const QString query = text("SELECT о.Наименование AS \"Имя\"\nFROM Организации о\nWHERE о.ИНН = '77''01'");
        QueryConstructFrame empty(ObjectPropertyList(), false);
        QCOMPARE(empty.getCurrentReportValue(), QString(""));
        QVERIFY(empty.getSaveQuery().isNull());
        QueryConstructFrame frame(ObjectPropertyList{value(QStringLiteral("metaQueryStr"), query)}, false);
        QCOMPARE(frame.getCurrentReportValue(), query);
        QCOMPARE(frame.onlyConditionNeeded(), 0);
        QStringList order;
        connect(&frame, &QueryConstructFrame::acceptSignal, this, [&order](const QString &accepted) { order.append(accepted); });
        connect(&frame, &QueryConstructFrame::closeSignal, this, [&order]() { order.append(QStringLiteral("<close>")); });
        const QString edited = query + text("\nORDER BY о.Наименование");
        QCOMPARE(frame.saveValue(edited, QStringLiteral("ignored")), QStringLiteral("OK"));
        QCOMPARE(order, (QStringList{edited, QStringLiteral("<close>")}));
        QCOMPARE(frame.getSaveQuery(), edited);
        QCOMPARE(frame.saveValue(QString(), QString()), QStringLiteral("OK"));
        QCOMPARE(order.size(), 4);
    }

    // The dialog component as the designer opens it: the query meant for
    // its frame by target name is the frame's; the accepted query leaves by
    // the virtual signal "acceptVirtualSignal(QString)" unchanged and the
    // dialog closes.
    void dialogHandsTheQueryOn()
    {
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("QueryConstructDialog")));
        const QString query = text("SELECT о.Наименование AS \"Имя\"\nFROM Организации о WHERE о.ИНН = '1'");
        ObjectWidget *dialog = zvformtest::buildForm(
            text("<widget class=\"QueryConstructDialog\" name=\"ОкноРедактораМетазапросов\"/>"),
            ObjectPropertyList{targeted(QStringLiteral("metaQueryStr"), query, {text("ФреймРедактораМетазапросов")}),
                               targeted(QStringLiteral("metaQueryStr"), QStringLiteral("other"), {QStringLiteral("Нет")})});
        QVERIFY(dialog);
        Receiver receiver;
        dialog->connectVirtualSignal(QStringLiteral("acceptVirtualSignal(QString)"), &receiver,
                                     QStringLiteral("1accepted(QString)"));
        auto *frame = qobject_cast<QueryConstructFrame *>(
            dialog->findObjectInAllChildObjects(text("ФреймРедактораМетазапросов")));
        QVERIFY(frame);
        // The modal dialog runs its own loop while shown: the page's accept
        // comes from inside it and must end it.
        const QString accepted = query + text("\nORDER BY о.Наименование");
        QString opened;
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&]() {
            stuck = true;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *open = qobject_cast<QDialog *>(widget))
                    open->reject();
            }
        });
        // The page's accept once the dialog is up; the guard allows for a
        // loaded machine that takes long to build and show it.
        QObject answering;
        const auto framesDialog = [frame](QDialog *shown) {
            return static_cast<ObjectWidget *>(frame)->getWidget()->window() == shown;
        };
        zvtest::whenModal<QDialog>(&answering, framesDialog, [&](QDialog *) {
            opened = frame->getCurrentReportValue();
            frame->saveValue(accepted, QString());
        });
        guard.start(60000);
        dialog->refreshWidget();
        guard.stop();
        QVERIFY2(!stuck, "the dialog did not close on accept");
        QCOMPARE(opened, query);
        QCOMPARE(receiver.queries, QStringList{accepted});
        delete dialog;
    }

    // The query editor procedure's form: the query meant for its frame is
    // opened, the accepted one is its dialog's userSignal(0, query).
    void queryEditorProcedureAnswersTheQuery()
    {
        QFile file(systemUtils->getTemplatesDir(0) + text("/Процедура.QueryEditor.gui"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QString body = QString::fromUtf8(file.readAll());
        body = body.mid(body.indexOf(QStringLiteral("<widget")));
        body = body.left(body.lastIndexOf(QStringLiteral("</gui>")));
        ObjectWidget *form = zvformtest::buildForm(
            body, ObjectPropertyList{targeted(QStringLiteral("metaQueryStr"), QStringLiteral("SELECT 1"),
                                              {text("ФреймРедактораМетазапросов")})});
        QVERIFY(form);
        Receiver receiver;
        connect(form, &ObjectBase::userSignal, &receiver, &Receiver::user);
        auto *frame = qobject_cast<QueryConstructFrame *>(
            form->findObjectInAllChildObjects(text("ФреймРедактораМетазапросов")));
        QVERIFY(frame);
        const QString accepted = text("SELECT о.Код AS Код\nFROM Организации о WHERE о.Наименование = 'O''Brien'");
        QString opened;
        bool stuck = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&]() {
            stuck = true;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *open = qobject_cast<QDialog *>(widget))
                    open->reject();
            }
        });
        // The page's accept once the dialog is up; the guard allows for a
        // loaded machine that takes long to build and show it.
        QObject answering;
        const auto framesDialog = [frame](QDialog *shown) {
            return static_cast<ObjectWidget *>(frame)->getWidget()->window() == shown;
        };
        zvtest::whenModal<QDialog>(&answering, framesDialog, [&](QDialog *) {
            opened = frame->getCurrentReportValue();
            frame->saveValue(accepted, QString());
        });
        guard.start(60000);
        form->refreshWidget();
        guard.stop();
        QVERIFY2(!stuck, "the dialog did not close on accept");
        QCOMPARE(opened, QStringLiteral("SELECT 1"));
        QCOMPARE(receiver.signals_, (QVariantList{QVariant(QVariantList{0, accepted})}));
        delete form;
    }

    // A join lists both sources with their units, the join's type and its
    // condition (fields written as their units), the where part and a field
    // tree per source alias.
    void structureOfAJoin()
    {
        QueryConstructFrame frame(ObjectPropertyList(), false);
        const QVariantMap structure = frame.structureQuery(
            text("SELECT н.Наименование AS Товар, р.Наименование AS Группа FROM Номенклатура AS н "
                 "LEFT JOIN Номенклатура AS р ON н.ИдентификаторРодительскойЗаписи = р.Код WHERE н.Цена > 100"));
        const QVariantList from = structure.value(QStringLiteral("from")).toList();
        QCOMPARE(from.size(), 2);
        const QVariantMap goods = from.at(0).toMap();
        const QVariantMap group = from.at(1).toMap();
        QCOMPARE(goods.value(QStringLiteral("ASAlias")).toString(), text("н"));
        QCOMPARE(group.value(QStringLiteral("ASAlias")).toString(), text("р"));
        QVERIFY2(group.value(QStringLiteral("units")).toStringList().contains(text("Номенклатура")),
                 qPrintable(group.value(QStringLiteral("units")).toStringList().join(QLatin1Char('|'))));
        QVERIFY2(group.value(QStringLiteral("typeJoin")).toString().contains(QStringLiteral("LEFT"), Qt::CaseInsensitive),
                 qPrintable(group.value(QStringLiteral("typeJoin")).toString()));
        const QString condition = group.value(QStringLiteral("cond")).toString();
        QVERIFY2(condition.startsWith(QLatin1Char(' ')) && condition.contains(QLatin1Char('=')), qPrintable(condition));
        QVERIFY2(condition.contains(text("ИдентификаторРодительскойЗаписи")), qPrintable(condition));
        QCOMPARE(goods.value(QStringLiteral("cond")).toString(), QString());
        const QString where = structure.value(QStringLiteral("where")).toString();
        QVERIFY2(where.startsWith(QLatin1Char(' ')) && where.contains(text("Цена")) && where.contains(QStringLiteral("100")),
                 qPrintable(where));
        QCOMPARE(structure.value(QStringLiteral("selected")).toList().size(), 2);
        QCOMPARE(structure.value(QStringLiteral("groupby")).toStringList(), QStringList());
        QStringList trees = structure.value(QStringLiteral("objTree")).toMap().keys();
        trees.sort();
        QCOMPARE(trees, (QStringList{text("н"), text("р")}));

        // A text that is no query answers the empty structure.
        const QVariantMap none = frame.structureQuery(QStringLiteral("NATIVE SELECT 1"));
        QVERIFY(none.value(QStringLiteral("from")).toList().isEmpty());
        QCOMPARE(none.value(QStringLiteral("where")).toString(), QString());
    }

    // A field of the select list names the source it comes from, and a
    // grouping by a field reads as the field, as a condition's fields do.
    void structureOfAGrouping()
    {
        QueryConstructFrame frame(ObjectPropertyList(), false);
        const QVariantMap structure = frame.structureQuery(
            text("SELECT р.Наименование AS Группа, count(н.Код) AS Товаров, н.Цена AS Цена "
                 "FROM Справочник.Номенклатура AS н LEFT JOIN Справочник.Номенклатура AS р "
                 "ON н.ИдентификаторРодительскойЗаписи = р.Код WHERE н.Цена > 100 GROUP BY р.Наименование, н.Цена"));
        const QVariantList selected = structure.value(QStringLiteral("selected")).toList();
        QCOMPARE(selected.size(), 3);
        const auto from = [&selected](int i) {
            return selected.at(i).toMap().value(QStringLiteral("fromExpressionAlias")).toString();
        };
        QCOMPARE(from(0), text("р"));
        QCOMPARE(from(1), QString());
        QCOMPARE(from(2), text("н"));
        QCOMPARE(selected.at(1).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("other"));
        // The aliases are the query's own.
        QCOMPARE(selected.at(1).toMap().value(QStringLiteral("alias")).toString(), text("Товаров"));
        QCOMPARE(structure.value(QStringLiteral("groupby")).toStringList(),
                 (QStringList{text("р.Наименование"), text("н.Цена")}));
        QCOMPARE(structure.value(QStringLiteral("where")).toString(), text(" н.Цена > 100"));
    }

    void queryRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("ok");
        QTest::newRow("rows") << text("SELECT о.Наименование AS Имя FROM Организации о ORDER BY о.Код") << true;
        QTest::newRow("no translation") << text("SELECT о.Нет AS Имя FROM Организации о") << false;
    }
    void queryRows()
    {
        QFETCH(QString, query);
        QFETCH(bool, ok);
        QueryConstructFrame frame(ObjectPropertyList(), false);
        const QVariantMap answer = frame.executeQuery(query, QStringLiteral("{}"));
        QCOMPARE(answer.contains(QStringLiteral("errorText")), !ok);
        QCOMPARE(answer.value(QStringLiteral("views")).toList().isEmpty(), !ok);
        QCOMPARE(answer.value(QStringLiteral("data")), answer.value(QStringLiteral("views")));
        if (!ok)
            QVERIFY(!answer.value(QStringLiteral("errorText")).toString().isEmpty());
    }

    // A text the language refuses. The check runs it through the query
    // executor, which answers its parse error with the query and the
    // translator's reason as the detail; the accept refuses it with that
    // reason and hands nothing on. SQL's "<>" is named with the sign to use.
    void refusedTextIsSaidByBothButtons_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("said");
        QTest::newRow("no alias") << text("SELECT о.Наименование AS FROM Организации о") << QString();
        QTest::newRow("SQL's not equal")
            << text("SELECT о.Наименование AS Имя FROM Организации о WHERE о.Наименование <> 'x'")
            << text("знак «<>» не поддерживается, используйте «!=»");
    }

    void refusedTextIsSaidByBothButtons()
    {
        QFETCH(QString, bad);
        QFETCH(QString, said);
        QueryConstructFrame frame(ObjectPropertyList(), false);
        QSignalSpy accepted(&frame, &QueryConstructFrame::acceptSignal);
        const QVariantMap checked = frame.executeQuery(bad, QStringLiteral("{}"));
        QCOMPARE(checked.value(QStringLiteral("errorText")).toString(), text("Ошибка разбора запроса"));
        const QString detail = checked.value(QStringLiteral("errorDetailedText")).toString();
        QVERIFY2(detail.startsWith(text("Метазапрос: ") + bad + text("\nТекст ошибки: ")), qPrintable(detail));
        QVERIFY2(detail.contains(said), qPrintable(detail));
        for (const char *key : {"views", "data", "types"})
            QVERIFY(checked.contains(QLatin1String(key)) && checked.value(QLatin1String(key)).toList().isEmpty());
        const QString refused = frame.saveValue(bad, QString());
        QVERIFY2(refused.startsWith(text("Текст запроса не разобран: ")), qPrintable(refused));
        // The reason the accept gives is the one the check's detail ends in.
        QVERIFY2(detail.endsWith(refused.mid(text("Текст запроса не разобран: ").size())),
                 qPrintable(refused + QLatin1Char('|') + detail));
        QCOMPARE(accepted.count(), 0);
        QVERIFY(frame.getSaveQuery().isNull());
    }

    // The catalogue lists the demo's dictionaries, registers and function
    // tables; the types begin with the three fixed ones, then the reference
    // types by name.
    void catalogueAndTypes()
    {
        QueryConstructFrame frame(ObjectPropertyList(), false);
        const QVariantMap catalogue = frame.getQueryMasterData();
        QVERIFY(aliasesOf(catalogue.value(QStringLiteral("directories")).toMap()).contains(text("Номенклатура")));
        QVERIFY(aliasesOf(catalogue.value(QStringLiteral("registers")).toMap()).contains(text("ОстаткиТоваров")));
        QVERIFY(aliasesOf(catalogue.value(QStringLiteral("functions")).toMap()).contains(text("Заказы")));
        const QVariantMap types = frame.getTypesData();
        QCOMPARE(types.value(QStringLiteral("0")).toMap().value(QStringLiteral("alias")).toString(), text("Дата"));
        QCOMPARE(types.value(QStringLiteral("2")).toMap().value(QStringLiteral("alias")).toString(), text("Число185"));
        QString previous;
        for (int i = 3; types.contains(QString::number(i)); ++i) {
            const QString name = types.value(QString::number(i)).toMap().value(QStringLiteral("name_full")).toString();
            QVERIFY2(previous <= name, qPrintable(previous + QLatin1String(" > ") + name));
            previous = name;
        }
        QVERIFY(!previous.isEmpty());
    }
    // A dictionary whose links lead back to its own table and to each
    // other (the exchange's entity fields): ten levels of links multiplied
    // the tree to some 41,000 nodes, each read from the metabase on the GUI
    // thread (40 s). The tree is bounded; every field of the dictionary is
    // listed, and a link past the bound is still shown as expandable (the
    // page may expand it with addFieldFields).
    void treeOfLinksThatLeadBackStaysBounded()
    {
        const QString alias = text("ПоляСущностейИс");
        QueryConstructFrame frame(ObjectPropertyList(), false);
        const QVariantMap tree = frame.selObjectTree(alias, 3).value(QStringLiteral("data")).toMap();
        QVERIFY2(tree.size() < 4000, qPrintable(QString::number(tree.size())));
        QStringList rootFields;
        QStringList unexpanded;
        QSet<QString> parents;
        for (const QVariant &node : tree) {
            const QVariantMap map = node.toMap();
            const QString units = map.value(text("ЮнитыСист")).toString();
            if (map.value(QStringLiteral("rowId")).toMap().size() == 1)
                rootFields.append(units);
            parents.insert(units.section(QLatin1Char('.'), 0, -2));
        }
        for (const QVariant &node : tree) {
            const QVariantMap map = node.toMap();
            const QString units = map.value(text("ЮнитыСист")).toString();
            if (map.value(QStringLiteral("hasChildren")).toBool() && !parents.contains(units) && !units.isEmpty())
                unexpanded.append(units);
        }
        // The dictionary's own fields, as the metabase lists them.
        const QStringList stored = m_db.query(text(
            "SELECT f.alias FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t ON t.id = f.table_id "
            "WHERE t.alias = 'ПоляСущностейИс' AND t.table_type_id = 1"));
        QVERIFY(stored.size() > 3);
        for (const QString &field : stored)
            QVERIFY2(rootFields.contains(field), qPrintable(field));
        QVERIFY(rootFields.contains(QStringLiteral("id")) && rootFields.contains(QStringLiteral("uuid")));
        QVERIFY2(!unexpanded.isEmpty(), "the bound was not reached");
    }
};

QTEST_MAIN(TestQueryConstructFrameDb)
#include "tst_db_queryconstructframe.moc"
