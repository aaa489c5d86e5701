// The save road on the demo database: a record form of field edit frames
// over a data source, saved through the business logic as the GUI does it
// (operations routed to the record's logic, the logic's GUI refresh calling
// the data source back). Editing a field and pressing Save stores the value
// and a new version; a dictionary with history gets its history row; a
// version changed by another connection, even within the same second, makes
// Save ask "Данные формы устарели!" and store nothing; an empty required
// field blocks the save and is marked; closing a changed form asks to save.
#include "controllerenv.h"
#include "guirelay.h"

#include "bizlogictestenv.h"
#include "containers/basebuttons.h"
#include "containers/basesplitter.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "fieldframes/basefieldframe.h"
#include "objectbasetemplate.h"
#include "objectguihelper/objectguihelper.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "log.h"
#include "objecthelper.h"
#include "scriptobject.h"
#include "translator.h"
#include "platformtestenv.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

const char secondConnection[] = "saveRoadSecond";

QString frame(const char *alias, const char *caption)
{
    return QStringLiteral("<widget class=\"baseFieldEditFrame\" name=\"frame_%1\">"
                          "<property name=\"fieldMetaAlias\"><string>%1</string></property>"
                          "<property name=\"dataSourceName\"><string>Элемент</string></property>"
                          "<property name=\"fieldFrameCaption\"><string>%2</string></property></widget>")
        .arg(QString::fromUtf8(alias), QString::fromUtf8(caption));
}

QString recordForm(const QString &fields)
{
    return QStringLiteral(
               "<widget class=\"baseDataWindow\" name=\"ФормаЗаписи\">"
               "<property name=\"width\"><int>520</int></property>"
               "<property name=\"height\"><int>160</int></property>"
               "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
               "<property name=\"mainControllerTemplate\"><string>Контроллер</string></property>"
               "<widget class=\"baseBoxLayout\" name=\"fields\">%1</widget>"
               "<widget class=\"baseToolButton\" name=\"save\">"
               "<property name=\"buttonText\"><string>Сохранить</string></property></widget>"
               "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
               "<controller class=\"baseController\" name=\"Контроллер\">"
               "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
               "<connect call=\"clicked()\" caller=\"save\" handler=\"prepareForSave()\" name=\"Контроллер\"/>"
               "</widget>")
        .arg(fields);
}

} // namespace

class TestDbSaveRoad : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    GuiRelay *relay = nullptr;
    zvbizlogictest::MessageRecorder *messages = nullptr;

    QString stored(const QString &sql)
    {
        return m_db.query(sql).value(0);
    }

    bool secondSql(const QString &sql)
    {
        QString error;
        if (!zvtest::openConnection(m_db.name(), QLatin1String(secondConnection), &error))
            return false;
        bool ok = false;
        {
            QSqlQuery query(dbUtils->getDb(QLatin1String(secondConnection)));
            ok = query.exec(sql);
        }
        dbUtils->closeDB(QLatin1String(secondConnection));
        return ok;
    }

    ObjectWidget *openRecord(const char *dictionary, DBSerial id, const QString &fields)
    {
        ObjectWidget *form = zvformtest::buildForm(recordForm(fields));
        if (!form)
            return nullptr;
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        if (!source)
            return form;
        const ObjectHelper::ObjectInfo record(QStringLiteral("dict_item"), id);
        const ObjectHelper::ObjectInfo table = zvbizlogictest::dictionary(QString::fromUtf8(dictionary));
        // Opened as the program opens a record form: through the record
        // logic's "GET", which takes the record's lock (its saves need it).
        BaseBusinessLogic::executeOperation(record, table, QStringLiteral("GET"), ObjectPropertyList());
        source->setObjectInfo(record);
        source->setParentObjectInfo(table);
        form->refreshWidget();
        return form;
    }

    QLineEdit *lineOf(ObjectWidget *form, const char *alias)
    {
        auto *frame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("frame_") + QString::fromUtf8(alias));
        return frame && frame->getEditor() ? qobject_cast<QLineEdit *>(frame->getEditor()->focusWidget()) : nullptr;
    }

    // Typing as the user does: the text, then leaving the field.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        // Cyrillic cannot be sent as key clicks; an insertion is an edit all
        // the same (textEdited, as typing gives).
        if (text.isEmpty())
            edit->del();
        else
            edit->insert(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    void clickSave(ObjectWidget *form)
    {
        auto *button = objectOf<BaseToolButton>(form, QStringLiteral("save"));
        QVERIFY(button);
        QTest::mouseClick(qobject_cast<QToolButton *>(button->getWidget()), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_suppliers (id, name, inn) VALUES "
                                            "(701, 'Поставщик семь', '7700000701')"),
                             &error),
                 qPrintable(error));
        initGlobals();
        // Questions and messages are answered by the recorder, not by boxes.
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        relay = new GuiRelay();
        messages = new zvbizlogictest::MessageRecorder();
    }

    void cleanupTestCase()
    {
        delete relay;
        delete messages;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The field frame reports the change to the data source before the
    // changed flag; Save writes the value and a new version.
    void editAndSave()
    {
        const QString before = stored(QStringLiteral("SELECT version_stamp FROM s_content.dict_catalogue WHERE id = 7"));
        ObjectWidget *form = openRecord("КаталогТоваров", 7, frame("Наименование", "Наименование:") + frame("Цена", "Цена:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller && controller->getMainDataSource());
        QLineEdit *name = lineOf(form, "Наименование");
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Чай чёрный крупнолистовой"));
        auto *nameFrame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("frame_Наименование"));
        SignalOrder order;
        order.watch(nameFrame, {QStringLiteral("updateField"), QStringLiteral("dataChanged")});
        type(name, QStringLiteral("Чай чёрный отборный"));
        // The form's record changed: its data source holds the change (the
        // form names it as its main data source, so the controller keeps no
        // flag of its own).
        QTRY_VERIFY(controller->getMainDataSource()->getDataChanged());
        QVERIFY(order.order.size() >= 2);
        QCOMPARE(order.order.first(), QStringLiteral("updateField(FieldInfo)"));
        QVERIFY(order.order.indexOf(QStringLiteral("dataChanged(bool)")) > 0);
        relay->operations.clear();
        clickSave(form);
        QCOMPARE(relay->operations, QStringList{QStringLiteral("PUT")});
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 7")),
                 QStringLiteral("Чай чёрный отборный"));
        const QString after = stored(QStringLiteral("SELECT version_stamp FROM s_content.dict_catalogue WHERE id = 7"));
        QVERIFY(!after.isEmpty());
        QVERIFY(after != before);
        QVERIFY(!controller->getMainDataSource()->getDataChanged());
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        // A second save within the same second does not pass for a stale one.
        type(name, QStringLiteral("Чай чёрный"));
        QVERIFY(controller->getMainDataSource()->getDataChanged());
        clickSave(form);
        QVERIFY2(messages->questions.isEmpty(), qPrintable(QString(messages->questions.join("|")).replace(QLatin1Char(QLatin1Char(10)), QLatin1Char(32)) + " loaded " + controller->getVersionDateTime().toString(Qt::ISODateWithMs) + " stored " + stored(QStringLiteral("SELECT version_stamp FROM s_content.dict_catalogue WHERE id = 7"))));
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 7")),
                 QStringLiteral("Чай чёрный"));
        QVERIFY(messages->questions.isEmpty());
        objectGuiHelper->deleteObject(form);
    }

    void historyRowOfTheSave()
    {
        const QString history = QStringLiteral("SELECT count(*) FROM s_content.dict_change_history "
                                               "WHERE alias = 'Поставщики' AND id_record = 701");
        const int before = stored(history).toInt();
        ObjectWidget *form = openRecord("Поставщики", 701, frame("Наименование", "Наименование:") + frame("ИНН", "ИНН:"));
        QVERIFY(form);
        QLineEdit *inn = lineOf(form, "ИНН");
        QVERIFY(inn);
        type(inn, QStringLiteral("7700000777"));
        clickSave(form);
        QCOMPARE(stored(QStringLiteral("SELECT inn FROM s_content.dict_suppliers WHERE id = 701")),
                 QStringLiteral("7700000777"));
        QCOMPARE(stored(history).toInt(), before + 1);
        QVERIFY(stored(QStringLiteral("SELECT changed_data::text FROM s_content.dict_change_history WHERE alias = "
                                      "'Поставщики' AND id_record = 701 ORDER BY id DESC LIMIT 1"))
                    .contains(QStringLiteral("7700000777")));
        objectGuiHelper->deleteObject(form);
    }

    // Another connection writes the record after the form read it: Save
    // asks whether to read the form again and stores nothing; "Да" reads it
    // again, "Нет" keeps what the user typed.
    // "between": the other connection writes after the form's own check,
    // just before the business logic's write; the logic's check inside its
    // transaction catches it.
    void staleVersionStoresNothing_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<bool>("between");
        QTest::addColumn<int>("answer");
        const QString later = QStringLiteral("COALESCE(version_stamp, now()) + interval '1 minute'");
        const QString sameSecond = QStringLiteral("COALESCE(version_stamp, now()) + interval '1 millisecond'");
        // The default pair of buttons answers 1 for "Да", 0 for "Нет".
        QTest::newRow("a later version, Да") << later << false << 1;
        QTest::newRow("a later version, Нет") << later << false << 0;
        QTest::newRow("within the same second, Да") << sameSecond << false << 1;
        QTest::newRow("a later version, between check and write, Да") << later << true << 1;
        QTest::newRow("within the same second, between check and write, Нет") << sameSecond << true << 0;
    }

    void staleVersionStoresNothing()
    {
        QFETCH(QString, newer);
        QFETCH(bool, between);
        QFETCH(int, answer);
        ObjectWidget *form = openRecord("КаталогТоваров", 8, frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        const QString otherWrite =
            QStringLiteral("UPDATE s_content.dict_catalogue SET name = 'Другой клиент', version_stamp = %1 WHERE id = 8")
                .arg(newer);
        QMetaObject::Connection hook;
        bool otherWritten = false;
        if (between) {
            hook = connect(controller, QOverload<>::of(&BaseController::saveAlmostStarted), this,
                           [&] { otherWritten = secondSql(otherWrite); });
        } else {
            QVERIFY(otherWritten = secondSql(otherWrite));
        }
        type(lineOf(form, "Наименование"), QStringLiteral("Перезапись"));
        messages->questions.clear();
        messages->answer = answer;
        relay->operations.clear();
        clickSave(form);
        disconnect(hook);
        QVERIFY(otherWritten);
        QCOMPARE(messages->questions.size(), 1);
        QVERIFY(messages->questions.first().startsWith(QStringLiteral("Данные формы устарели!")));
        // Caught before the write, nothing was asked of the business logic;
        // caught inside its transaction, the logic stored nothing.
        QCOMPARE(relay->operations, between ? QStringList{QStringLiteral("PUT")} : QStringList());
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 8")),
                 QStringLiteral("Другой клиент"));
        // "Да" reads the form again: it shows the stored record and holds no
        // change; "Нет" leaves the form as the user left it.
        QCOMPARE(lineOf(form, "Наименование")->text(),
                 answer == 1 ? QStringLiteral("Другой клиент") : QStringLiteral("Перезапись"));
        QCOMPARE(controller->getMainDataSource()->getDataChanged(), answer != 1);
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        objectGuiHelper->deleteObject(form);
    }

    // An empty required field: the business logic refuses, the frame of the
    // field shows the effect, nothing is stored.
    void requiredFieldBlocksTheSave()
    {
        ObjectWidget *form = openRecord("КаталогТоваров", 9, frame("Наименование", "Наименование:") + frame("Цена", "Цена:"));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        const QString name = stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 9"));
        type(lineOf(form, "Наименование"), QString());
        messages->errors.clear();
        clickSave(form);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 9")), name);
        auto *nameFrame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("frame_Наименование"));
        auto *priceFrame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("frame_Цена"));
        QVERIFY2(nameFrame->getNecessaryFieldEffect(), qPrintable(messages->errors.join("|")));
        QVERIFY(!priceFrame->getNecessaryFieldEffect());
        QVERIFY(!messages->errors.isEmpty());
        zvformtest::savePng(window->getWindow(), QStringLiteral("saveroad-required-field"));
        objectGuiHelper->deleteObject(form);
    }

    // A trigger of the database refuses the save (RAISE EXCEPTION, SQLSTATE
    // P0001): the user reads the trigger's own words, not a missing right,
    // and nothing is stored.
    void aTriggerRefusalIsShownInItsOwnWords()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "CREATE FUNCTION s_content.zv_test_no_rename() RETURNS trigger AS $$ BEGIN "
                                 "RAISE EXCEPTION 'Переименование товара запрещено правилом склада'; END $$ "
                                 "LANGUAGE plpgsql; "
                                 "CREATE TRIGGER zv_test_no_rename BEFORE UPDATE OF name ON s_content.dict_catalogue "
                                 "FOR EACH ROW WHEN (OLD.id = 8) EXECUTE FUNCTION s_content.zv_test_no_rename()"),
                             &error),
                 qPrintable(error));
        ObjectWidget *form = openRecord("КаталогТоваров", 8, frame("Наименование", "Наименование:") + frame("Цена", "Цена:"));
        QVERIFY(form);
        const QString name = stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 8"));
        type(lineOf(form, "Наименование"), QStringLiteral("Новое имя"));
        messages->errors.clear();
        clickSave(form);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 8")), name);
        const QString shown = messages->errors.join(QLatin1Char('|'));
        QVERIFY2(shown.contains(QStringLiteral("Переименование товара запрещено правилом склада")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("прав на")) && !shown.contains(QStringLiteral("Недостаточно прав")),
                 qPrintable(shown));
        objectGuiHelper->deleteObject(form);
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER zv_test_no_rename ON s_content.dict_catalogue; "
                                           "DROP FUNCTION s_content.zv_test_no_rename()"),
                            &error));
    }

    // The record form the business logic generates: field frames built
    // from the field descriptions, joined by themselves to the form's data
    // source. The stored value shows; an edit saved stores it with a new
    // version; an emptied required field is refused and marked.
    ObjectWidget *openGenerated(const char *dictionary, DBSerial id)
    {
        const ObjectHelper::ObjectInfo parent = zvbizlogictest::dictionary(QString::fromUtf8(dictionary));
        const ObjectHelper::ObjectInfo record(QStringLiteral("dict_item"), id);
        // Opened as the program opens it: the record logic's "GET" first.
        BaseBusinessLogic::executeOperation(record, parent, QStringLiteral("GET"), ObjectPropertyList());
        ObjectBaseTemplate *tree = BaseBusinessLogic::getObjectTemplate(record, parent, ObjectPropertyList());
        if (!tree)
            return nullptr;
        ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(tree, ObjectPropertyList(), nullptr, nullptr, true);
        if (!form) {
            ObjectBaseTemplate::deleteTree(tree);
            return nullptr;
        }
        for (const ObjectBasePointer &child : form->getAllChildObjects()) {
            if (auto *source = qobject_cast<BaseDataSource *>(child.data())) {
                source->setObjectInfo(record);
                source->setParentObjectInfo(parent);
            }
        }
        form->refreshWidget();
        return form;
    }

    void generatedFormWithFieldFrames()
    {
        ObjectWidget *form = openGenerated("КаталогТоваров", 11);
        QVERIFY(form);
        auto *nameFrame = objectOf<BaseFieldFrame>(form, QStringLiteral("baseFieldFrame_Наименование"));
        auto *priceFrame = objectOf<BaseFieldFrame>(form, QStringLiteral("baseFieldFrame_Цена"));
        QVERIFY(nameFrame && priceFrame);
        QVERIFY(nameFrame->isValid() && nameFrame->isAutoConnected());
        QCOMPARE(nameFrame->getValue().toString(), QStringLiteral("Печенье овсяное"));
        QCOMPARE(nameFrame->getValue(QStringLiteral("fieldFrameCaption")).toString(), QStringLiteral("Наименование:"));
        BaseController *controller = nullptr;
        for (const ObjectBasePointer &child : form->getAllChildObjects()) {
            if (!controller)
                controller = qobject_cast<BaseController *>(child.data());
        }
        QVERIFY(controller && controller->getMainDataSource());
        QVERIFY(!controller->getMainDataSource()->getDataChanged());
        auto *name = qobject_cast<QLineEdit *>(nameFrame->getEditor()->focusWidget());
        QVERIFY(name);
        SignalOrder order;
        order.watch(nameFrame, {QStringLiteral("updateField"), QStringLiteral("dataChanged"), QStringLiteral("fieldChanged")});
        const QString before = stored(QStringLiteral("SELECT version_stamp FROM s_content.dict_catalogue WHERE id = 11"));
        type(name, QStringLiteral("Печенье овсяное с изюмом"));
        QVERIFY(controller->getMainDataSource()->getDataChanged());
        QVERIFY(order.order.size() >= 3);
        QCOMPARE(order.order.mid(0, 3),
                 (QStringList{"updateField(FieldInfo)", "dataChanged(bool)", "fieldChanged()"}));
        messages->questions.clear();
        relay->operations.clear();
        controller->prepareForSave();
        QCOMPARE(relay->operations, QStringList{QStringLiteral("PUT")});
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 11")),
                 QStringLiteral("Печенье овсяное с изюмом"));
        QVERIFY(stored(QStringLiteral("SELECT version_stamp FROM s_content.dict_catalogue WHERE id = 11")) != before);
        QVERIFY(!controller->getMainDataSource()->getDataChanged());
        QVERIFY(messages->questions.isEmpty());

        // The required name emptied: refused, marked, nothing stored.
        type(name, QString());
        messages->errors.clear();
        controller->prepareForSave();
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 11")),
                 QStringLiteral("Печенье овсяное с изюмом"));
        QVERIFY2(nameFrame->getNecessaryFieldEffect(), qPrintable(messages->errors.join("|")));
        QVERIFY(!priceFrame->getNecessaryFieldEffect());
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window);
        window->getWindow()->resize(560, 260);
        zvformtest::savePng(window->getWindow(), QStringLiteral("saveroad-required-fieldframe"));
        objectGuiHelper->deleteObject(form);
    }

    // An order with three buffered part-table lines, one added, one changed
    // and one deleted, saved once: the order and the lines are written in one
    // transaction (one xmin), the new line gets its database id.
    void bufferedLinesInOneTransaction()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(5, 'З-0005', DATE '2026-03-01', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(5, 1, 2, 1, 100.00), (5, 2, 3, 2, 200.00)"),
                 &error),
                 qPrintable(error));
        const QStringList before = m_db.query(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 5 "
                                                             "ORDER BY serialNumber"));
        QCOMPARE(before.size(), 2);
        const OrderForm opened = openOrderForm(
            5, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"));
        ObjectWidget *form = opened.form;
        BaseDataSource *order = opened.order;
        BaseDataSource *lines = opened.lines;
        QVERIFY(form && order && lines);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        QCOMPARE(lines->getRowCount(), 2);
        const DBSerial changedId = before.at(0).toULongLong();
        const DBSerial deletedId = before.at(1).toULongLong();
        // Changed: a new quantity in the first line.
        lines->setItemValue(lines->getRowByItemId(changedId, false), QStringLiteral("Количество"), 7);
        lines->setItemPointerStateChanged(changedId);
        // Deleted: the second line.
        lines->setItemPointerStateDeleted(deletedId);
        // Added: a new line saved into the buffer.
        QVariantMap fresh;
        lines->refreshNewItem(&fresh);
        const DBSerial newId = fresh.value(QStringLiteral("id")).toULongLong();
        QVERIFY(BaseDataSource::isTemporaryId(newId));
        ObjectItem added;
        added.id = newId;
        const auto cell = [](const QVariant &value) {
            ObjectItem::DataField field;
            field.setValue(value);
            field.setValid(true);
            return field;
        };
        added.setDataField(QStringLiteral("Номенклатура"), cell(QVariant::fromValue<DBSerial>(2)));
        added.setDataField(QStringLiteral("Количество"), cell(3));
        added.setDataField(QStringLiteral("Цена"), cell(55.5));
        added.setDataField(QStringLiteral("ПорядковыйНомер"), cell(3));
        // With the objects-data level the saved row is logged: its map, the
        // rows unit's field index and each field.
        const int level = ::logLevel;
        setLogLevel(level | Log::ObjectsData);
        takeLogLines();
        lines->saveObjectItem(&added);
        setLogLevel(level);
        const QStringList logged = takeLogLines();
        QCOMPARE(logged.filter(QStringLiteral("BaseDataSource::Data item map")).size(), 1);
        QCOMPARE(logged.filter(QStringLiteral("BaseDataSource::Data fields index")).size(), 1);
        QVERIFY(!logged.filter(QRegularExpression(QStringLiteral("BaseDataSource::Object field.*Количество"))).isEmpty());
        QCOMPARE(lines->getItemPointerState(newId), int(Edited));
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 5")).value(0),
                 QStringLiteral("2"));
        relay->operations.clear();
        messages->errors.clear();
        controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        QCOMPARE(relay->operations, QStringList{QStringLiteral("PUT")});
        const QStringList rows = m_db.query(QStringLiteral(
            "SELECT id || ':' || quantity || ':' || xmin FROM s_content.part_order_lines WHERE link = 5 ORDER BY id"));
        QCOMPARE(rows.size(), 2);
        const QString orderXmin = m_db.query(QStringLiteral("SELECT xmin FROM s_content.func_orders WHERE id = 5")).value(0);
        QCOMPARE(rows.at(0).section(QLatin1Char(':'), 0, 1), QStringLiteral("%1:7").arg(changedId));
        QCOMPARE(rows.at(1).section(QLatin1Char(':'), 1, 1), QStringLiteral("3"));
        QCOMPARE(rows.at(0).section(QLatin1Char(':'), 2, 2), orderXmin);
        QCOMPARE(rows.at(1).section(QLatin1Char(':'), 2, 2), orderXmin);
        // The new line has its database id in the form; nothing is pending.
        const DBSerial storedNewId = rows.at(1).section(QLatin1Char(':'), 0, 0).toULongLong();
        QVERIFY(lines->getRowByItemId(storedNewId, false) >= 0);
        QVERIFY(lines->getItemPointersForState(int(Edited)).isEmpty());
        objectGuiHelper->deleteObject(form);
    }

    // A line the data source itself writes into its buffer (no editor in
    // between) with a number its column cannot hold ("Количество", an
    // integer): the order's save is refused before anything is written,
    // the field and its limits named; nothing of the order or its lines
    // changes.
    void bufferedLineWithANumberPastItsColumnIsRefused()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(19, 'З-0019', DATE '2026-03-09', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(19, 1, 2, 1, 100.00)"),
                 &error),
                 qPrintable(error));
        const auto drop = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 19; "
                                       "DELETE FROM s_content.func_orders WHERE id = 19"));
        });
        const QString storedSql = QStringLiteral(
            "SELECT o.number || '|' || string_agg(l.goods || ':' || l.quantity, ';' ORDER BY l.id) "
            "FROM s_content.func_orders o JOIN s_content.part_order_lines l ON l.link = o.id WHERE o.id = 19 "
            "GROUP BY o.number");
        const QString before = m_db.query(storedSql).value(0);
        const OrderForm opened = openOrderForm(
            19, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"));
        QVERIFY(opened.form && opened.order && opened.lines);
        auto *controller = objectOf<BaseController>(opened.form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        QVariantMap fresh;
        opened.lines->refreshNewItem(&fresh);
        ObjectItem added;
        added.id = fresh.value(QStringLiteral("id")).toULongLong();
        const auto cell = [](const QVariant &value) {
            ObjectItem::DataField field;
            field.setValue(value);
            field.setValid(true);
            return field;
        };
        added.setDataField(QStringLiteral("Номенклатура"), cell(QVariant::fromValue<DBSerial>(3)));
        added.setDataField(QStringLiteral("Количество"), cell(QVariant(Q_INT64_C(2147483648))));
        added.setDataField(QStringLiteral("Цена"), cell(1));
        added.setDataField(QStringLiteral("ПорядковыйНомер"), cell(2));
        opened.lines->saveObjectItem(&added);
        messages->errors.clear();
        controller->forceSave();
        QVERIFY2(!messages->errors.filter(QStringLiteral("Количество: число от -2147483648 до 2147483647")).isEmpty(),
                 qPrintable(messages->errors.join("|")));
        QCOMPARE(m_db.query(storedSql).value(0), before);
        objectGuiHelper->deleteObject(opened.form);
    }

    // Deleting the whole selection in database mode goes in batches of 250,
    // all in one transaction: a record of the second batch that the database
    // refuses takes the first batch back too, and the user is told; without
    // it every record goes.
    void deleteRecordsAllOrNothing()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, serial_number) "
                     "SELECT n, CASE WHEN n = 1252 THEN 'Нельзя удалить' ELSE 'Удалить ' || n END, 5, false, false, n "
                     "FROM generate_series(1001, 1252) n; "
                     "CREATE FUNCTION s_content.tf_refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF OLD.name LIKE 'Нельзя%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN OLD; END $$; "
                     "CREATE TRIGGER trg_refuse_delete BEFORE DELETE ON s_content.dict_catalogue "
                     "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_delete()"),
                 &error),
                 qPrintable(error));
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"ФормаСписка\">"
            "<dataSource class=\"baseDataSource\" name=\"Список\"/></widget>"));
        QVERIFY(form);
        auto *list = objectOf<BaseDataSource>(form, QStringLiteral("Список"));
        list->setObjectInfo(zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров")));
        form->refreshWidget();
        const QString count = QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue WHERE id BETWEEN 1001 AND 1252");
        for (const bool refused : {true, false}) {
            list->select(QStringList{refused ? QStringLiteral("КаталогТоваров.Код >= 1001")
                                             : QStringLiteral("КаталогТоваров.Код >= 1001 AND КаталогТоваров.Код <= 1251")},
                         QList<QueryBindValue>(), QStringList{QStringLiteral("КаталогТоваров.Код")}, QStringList(),
                         QStringLiteral("test"));
            list->refresh();
            QCOMPARE(list->getRowCount(), refused ? 252 : 251);
            messages->answer = 1;
            messages->errors.clear();
            list->deleteRecords();
            QCOMPARE(stored(count).toInt(), refused ? 252 : 1);
            QCOMPARE(messages->errors.isEmpty(), !refused);
        }
        QVERIFY(!dbUtils->isHaveTransaction());
        objectGuiHelper->deleteObject(form);
    }

    // Deleting a record whose child source holds rows: the rows go first,
    // then the record; when the record's own delete fails, the rows are
    // still in the database (one transaction).
    void cascadeDeleteAllOrNothing()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(6, 'З-0006', DATE '2026-03-02', 2, false), (7, 'З-0007', DATE '2026-03-03', 2, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(6, 1, 2, 1, 10.00), (6, 2, 3, 1, 20.00), (7, 1, 2, 4, 10.00); "
                     "CREATE FUNCTION s_content.tf_refuse_order_delete() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF OLD.number = 'З-0006' THEN RAISE EXCEPTION 'refused'; END IF; RETURN OLD; END $$; "
                     "CREATE TRIGGER trg_refuse_order_delete BEFORE DELETE ON s_content.func_orders "
                     "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_order_delete()"),
                 &error),
                 qPrintable(error));
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"ФормаЗаказов\">"
            "<dataSource class=\"baseDataSource\" name=\"orders\"/>"
            "<dataSource class=\"baseDataSource\" name=\"lines\">"
            "<property name=\"parentTable\"><string>Заказы</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Ссылка</string></property>"
            "</dataSource></widget>"));
        QVERIFY(form);
        auto *orders = objectOf<BaseDataSource>(form, QStringLiteral("orders"));
        auto *lines = objectOf<BaseDataSource>(form, QStringLiteral("lines"));
        orders->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("Заказы"),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("function_tables"))));
        lines->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("СтрокиЗаказа"),
                                                            ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
                                                            ObjectHelper::ObjectInfo(QStringLiteral("part_tables"))));
        form->refreshWidget();
        // The second run links the lines to the orders (as the form's start
        // does once every source is initialised).
        form->refreshObject();
        orders->select(QStringList{QStringLiteral("Заказы.Код >= 6")}, QList<QueryBindValue>(),
                       QStringList{QStringLiteral("Заказы.Код")}, QStringList(), QStringLiteral("test"));
        orders->refresh();
        orders->scroll(0, 99);
        QCOMPARE(orders->getRowCount(), 2);
        const QString lineCount = QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = %1");
        for (const DBSerial id : {DBSerial(6), DBSerial(7)}) {
            orders->setCurrentObjectId(id, 0);
            QCOMPARE(lines->getRowCount(), id == 6 ? 2 : 1);
            relay->operations.clear();
            bool deleted = true;
            orders->del(id, &deleted);
            QCOMPARE(deleted, id == 7);
            QVERIFY2(relay->operations.contains(QStringLiteral("child DELETE")), qPrintable(relay->operations.join(",")));
            QCOMPARE(stored(lineCount.arg(id)), id == 6 ? QStringLiteral("2") : QStringLiteral("0"));
            QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE id = %1").arg(id)),
                     id == 6 ? QStringLiteral("1") : QStringLiteral("0"));
            QVERIFY(!dbUtils->isHaveTransaction());
        }
        objectGuiHelper->deleteObject(form);
    }

    // Three edits, two undone, one redone: the editor shows each value; the
    // list keeps at most 50 changes and the menu shows 15 and "Посмотреть всё".
    void undoAndRedo()
    {
        const QString buttons = QStringLiteral(
            "<widget class=\"baseToolButton\" name=\"КнопкаОтменыИзменений\"/>"
            "<widget class=\"baseToolButton\" name=\"КнопкаВозвратаИзменений\"/>");
        ObjectWidget *form = openRecord("КаталогТоваров", 12, frame("Наименование", "Наименование:") + buttons);
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QLineEdit *name = lineOf(form, "Наименование");
        QVERIFY(controller && name);
        const QString first = name->text();
        for (const char *text : {"Один", "Два", "Три"})
            type(name, QString::fromUtf8(text));
        QVERIFY(controller->getFeature(QStringLiteral("undo")));
        QVERIFY(!controller->getFeature(QStringLiteral("redo")));
        controller->onUndo();
        QCOMPARE(name->text(), QStringLiteral("Два"));
        controller->onUndo();
        QCOMPARE(name->text(), QStringLiteral("Один"));
        QVERIFY(controller->getFeature(QStringLiteral("redo")));
        controller->onRedo();
        QCOMPARE(name->text(), QStringLiteral("Два"));
        // A new change drops what could be redone.
        type(name, QStringLiteral("Четыре"));
        QVERIFY(!controller->getFeature(QStringLiteral("redo")));
        for (int i = 0; i < 60; ++i)
            type(name, QStringLiteral("Значение %1").arg(i));
        auto *undo = objectOf<BaseToolButton>(form, QStringLiteral("КнопкаОтменыИзменений"));
        QMenu *menu = qobject_cast<QToolButton *>(undo->getWidget())->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 17);
        QVERIFY(menu->actions().first()->text().endsWith(QStringLiteral("Значение 59")));
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Посмотреть всё"));
        // 50 steps back reach the oldest change kept, not the first value.
        for (int i = 0; i < 60; ++i)
            controller->onUndo();
        QVERIFY(!controller->getFeature(QStringLiteral("undo")));
        QVERIFY(name->text() != first);
        QCOMPARE(name->text(), QStringLiteral("Значение 9"));
        objectGuiHelper->deleteObject(form);
    }

    // A handler of the save's signals that deletes the whole form: the save
    // ends there (before the write when the form goes at its start, after
    // it when it goes at its end). It went on in the deleted controller and
    // data source and crashed.
    void aHandlerDeletingTheFormEndsItsSave_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("written");
        QTest::newRow("saveAlmostStarted") << QStringLiteral("2saveAlmostStarted()") << false;
        QTest::newRow("saveCompleted") << QStringLiteral("2saveCompleted()") << true;
    }

    void aHandlerDeletingTheFormEndsItsSave()
    {
        QFETCH(QString, signal);
        QFETCH(bool, written);
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 23");
        const QString before = stored(name);
        QPointer<ObjectWidget> form = openRecord("КаталогТоваров", 23, frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        type(lineOf(form, "Наименование"), QStringLiteral("Форма уходит при сохранении"));
        zvcontrollertest::FormDeleter deleter;
        deleter.form = form;
        QVERIFY(connect(controller, signal.toLatin1().constData(), &deleter, SLOT(deleteForm())));
        clickSave(form);
        QVERIFY(form.isNull());
        QCOMPARE(stored(name), written ? QStringLiteral("Форма уходит при сохранении") : before);
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        if (written)
            QVERIFY(secondSql(QStringLiteral("UPDATE s_content.dict_catalogue SET name = 'Средство для посуды' WHERE id = 23")));
    }

    // A form that goes at the end of its save, by its own close (a form a
    // script opened goes at once: "save and close") or by a handler of
    // saveCompleted, leaves the save's callers alone: they wrote their flags
    // into the deleted controller (a one-byte write into freed memory), and
    // save() read its answer from it (a crash). The record is stored.
    void aFormGoneAtTheEndOfItsSaveIsNotTouched_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("answer");
        QTest::newRow("save and close") << 0 << false;
        QTest::newRow("forced save and close") << 2 << false;
        QTest::newRow("save(), a handler of saveCompleted") << 3 << false;
    }

    void aFormGoneAtTheEndOfItsSaveIsNotTouched()
    {
        QFETCH(int, road);
        QFETCH(bool, answer);
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 23");
        QPointer<ObjectWidget> form = openRecord("КаталогТоваров", 23, frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        type(lineOf(form, "Наименование"), QStringLiteral("Форма уходит после сохранения"));
        FormDeleter deleter;
        deleter.form = form;
        connect(controller, &BaseController::deleteOnClose, objectGuiHelper, &ObjectGuiHelper::deleteObject);
        if (road == 0) {
            controller->prepareForSaveAndClose(false);
        } else if (road == 2) {
            controller->forceSaveAndClose();
        } else {
            QVERIFY(connect(controller, SIGNAL(saveCompleted()), &deleter, SLOT(deleteForm())));
            QCOMPARE(controller->save(false), answer);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        QCOMPARE(stored(name), QStringLiteral("Форма уходит после сохранения"));
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        QVERIFY(secondSql(QStringLiteral("UPDATE s_content.dict_catalogue SET name = 'Средство для посуды' WHERE id = 23")));
    }

    // A group chosen on a record's own form (a groups tree or a script
    // calling groupSelected) restricts nothing: the form keeps its record,
    // one that lies in a group too.
    void groupChoiceKeepsTheRecordOfARecordForm()
    {
        ObjectWidget *form = openRecord("КаталогТоваров", 14, frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        QVERIFY(controller && source);
        QCOMPARE(stored(QStringLiteral("SELECT parent_id IS NOT NULL FROM s_content.dict_catalogue WHERE id = 14")),
                 QStringLiteral("t"));
        QSignalSpy selected(controller, SIGNAL(select(QStringList,QList<QueryBindValue>,QStringList,QStringList,QString)));
        for (DBSerial group : {DBSerial(0), DBSerial(3)}) {
            controller->groupSelected(group);
            source->refresh();
            QCOMPARE(selected.count(), 0);
            QCOMPARE(source->getRowCount(), 1);
            QCOMPARE(source->getItemId(0), DBSerial(14));
        }
        objectGuiHelper->deleteObject(form);
    }

    // A record form opened (or read again) holds no change: "Отменить" and
    // "Вернуть" start disabled and follow the changes. The title marks a new
    // record only ("Новая запись*"); an edited stored record keeps its view
    // (Save's state and the question on closing tell of its changes).
    void undoAndRedoStartDisabled()
    {
        const QString buttons = QStringLiteral(
            "<widget class=\"baseToolButton\" name=\"КнопкаОтменыИзменений\"/>"
            "<widget class=\"baseToolButton\" name=\"КнопкаВозвратаИзменений\"/>");
        ObjectWidget *form = openRecord("КаталогТоваров", 12, frame("Наименование", "Наименование:") + buttons);
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QLineEdit *name = lineOf(form, "Наименование");
        QVERIFY(controller && name);
        const auto enabled = [form](const char *button) {
            auto *tool = objectOf<BaseToolButton>(form, QString::fromUtf8(button));
            return tool && tool->getWidget() && tool->getWidget()->isEnabled();
        };
        QVERIFY(!enabled("КнопкаОтменыИзменений"));
        QVERIFY(!enabled("КнопкаВозвратаИзменений"));
        const QString caption = controller->getItemCaption();
        QVERIFY2(!caption.contains(QLatin1Char('*')), qPrintable(caption));
        // The window's title marks the stored record's unsaved changes; the
        // caption (which the close question names) stays as it is made.
        QSignalSpy titles(controller, SIGNAL(showItemCaption(QString)));
        type(name, QStringLiteral("Один"));
        QVERIFY(enabled("КнопкаОтменыИзменений"));
        QVERIFY(!enabled("КнопкаВозвратаИзменений"));
        QVERIFY2(!controller->getItemCaption().contains(QLatin1Char('*')), qPrintable(controller->getItemCaption()));
        QVERIFY(!titles.isEmpty());
        QCOMPARE(titles.last().first().toString(), controller->getItemCaption() + QLatin1Char('*'));
        controller->onUndo();
        QVERIFY(!enabled("КнопкаОтменыИзменений"));
        QVERIFY(enabled("КнопкаВозвратаИзменений"));
        // Read again, the form starts over, its title without the mark.
        titles.clear();
        form->refreshWidget();
        QVERIFY(!enabled("КнопкаОтменыИзменений"));
        QVERIFY(!enabled("КнопкаВозвратаИзменений"));
        QVERIFY(!titles.isEmpty());
        QCOMPARE(titles.last().first().toString(), controller->getItemCaption());
        objectGuiHelper->deleteObject(form);

        ObjectWidget *fresh = openRecord("КаталогТоваров", 0, frame("Наименование", "Наименование:") + buttons);
        QVERIFY(fresh);
        auto *freshController = objectOf<BaseController>(fresh, QStringLiteral("Контроллер"));
        QVERIFY(freshController);
        QVERIFY2(freshController->getItemCaption().endsWith(QStringLiteral("Новая запись*")),
                 qPrintable(freshController->getItemCaption()));
        objectGuiHelper->deleteObject(fresh);
    }

    // The form keeps its geometry per user: moved and resized, closed and
    // opened again, the window has the same rectangle and the splitter its
    // panes; the setting holds compact JSON with the splitter's "state".
    void formGeometryKept()
    {
        const QString splitter = QStringLiteral(
            "<widget class=\"baseSplitter\" name=\"panes\">"
            "<widget class=\"testEdits\" name=\"left\"/><widget class=\"testEdits\" name=\"right\"/></widget>");
        ObjectWidget *form = openRecord("КаталогТоваров", 13, frame("Наименование", "Наименование:") + splitter);
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        window->getWindow()->setGeometry(QRect(140, 120, 610, 330));
        auto *panes = objectOf<BaseSplitter>(form, QStringLiteral("panes"));
        QVERIFY(panes);
        auto *split = qobject_cast<QSplitter *>(panes->getWidget());
        QVERIFY(split);
        split->setSizes(QList<int>{100, 400});
        QApplication::processEvents();
        const QRect rectangle = window->getWindow()->geometry();
        const QString state = panes->saveState();
        window->close();
        QVERIFY(!window->getWindow()->isVisible());
        objectGuiHelper->deleteObject(form);
        const QString json = stored(QStringLiteral("SELECT form_geometry FROM s_content.reg_table_settings "
                                                   "WHERE table_name LIKE '%dict_catalogue%' AND form_geometry <> ''"));
        QVERIFY2(json.contains(QStringLiteral("\"state\":\"%1\"").arg(state)), qPrintable(json));
        QVERIFY(!json.contains(QLatin1Char('\n')));
        QVERIFY(json.contains(QStringLiteral("\"ФормаЗаписи\"")));

        form = openRecord("КаталогТоваров", 13, frame("Наименование", "Наименование:") + splitter);
        QVERIFY(form);
        window = qobject_cast<BaseDataWindow *>(form);
        QApplication::processEvents();
        QCOMPARE(window->getWindow()->geometry(), rectangle);
        QCOMPARE(objectOf<BaseSplitter>(form, QStringLiteral("panes"))->saveState(), state);
        objectGuiHelper->deleteObject(form);
    }

    // Closing a changed form asks; each answer checked against the table.
    // The status of a catalogue record: the button shows the current status
    // and offers the head statuses; a transition that asks for confirmation
    // and is declined, one vetoed by "isRequestRejected", one whose save a
    // script refuses, and one taken: only the last writes the status.
    void statusOfARecord()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                     "name_short, name_full, view_field, view_order) VALUES "
                     "(9299, 2, 1065, 151, 1, 'Статус', 'status', 'Статус', false, 9);"
                     "ALTER TABLE s_content.dict_catalogue ADD COLUMN status s_content.t_link;"
                     "INSERT INTO s_content.dict_status_models (id, name) VALUES (1, 'Товары каталога');"
                     "INSERT INTO s_content.dict_statuses (id, name, model, code, edit_limited) VALUES "
                     "(1, 'Новый', 1, 'N', false), (2, 'В продаже', 1, 'S', false), (3, 'Снят', 1, 'X', false);"
                     "INSERT INTO s_content.dict_status_graph (id, name, model, from_status, to_status, from_code, "
                     "confirm) VALUES (1, 'Создание', 1, NULL, 1, '', false), (2, 'В продажу', 1, 1, 2, 'N', true), "
                     "(3, 'Снять', 1, 1, 3, 'N', false);"
                     "INSERT INTO s_content.part_status_entities (link, entity_alias, entity_field) "
                     "VALUES (1, 'Справочник.КаталогТоваров', 'Статус');"
                     "UPDATE s_content.dict_catalogue SET status = 1 WHERE id = 12;"
                     "INSERT INTO s_content.dict_object_actions (entity, action_type, caption, image, script_name, "
                     "script_ext, note) VALUES ('Справочник.КаталогТоваров', 'dict_item', 'Проверить остатки', '', "
                     "'checkStock', 'js', 'Остатки на складах');"),
                 &error),
                 qPrintable(error));
        // The new field is read again from the metabase.
        objectDataHelper->deleteObjectDataUnitsOfObject(zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров")), true);
        zvbizlogictest::reloadMetadata();
        QVERIFY(objectDataHelper->updateStatusModelsCache());
        const QString statusField = QStringLiteral(
            "<widget class=\"baseBoxLayout\" name=\"КомпоновщикФреймаСтатусов\"/>"
            "<widget class=\"baseToolButton\" name=\"КнопкаДействийНадОбъектом\">"
            "<property name=\"buttonText\"><string>Действия</string></property></widget>");
        ObjectWidget *form = openRecord("КаталогТоваров", 12, statusField + frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller);
        auto *button = form->getWidget()->findChild<QToolButton *>(QStringLiteral("statusButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Новый"));
        QCOMPARE(controller->getCurrentStatusId(), DBSerial(1));
        // The object actions of the catalogue's records are in the actions
        // button's menu, once.
        auto *actions = objectOf<BaseToolButton>(form, QStringLiteral("КнопкаДействийНадОбъектом"));
        QVERIFY(actions);
        auto *actionsButton = qobject_cast<QToolButton *>(actions->getWidget());
        QVERIFY(actionsButton && actionsButton->menu());
        controller->fillObjectActions();
        QCOMPARE(actionsButton->menu()->actions().size(), 1);
        QCOMPARE(actionsButton->menu()->actions().first()->text(), QStringLiteral("Проверить остатки"));
        QVERIFY(button->isEnabled());
        QStringList offered;
        for (QAction *action : button->menu()->actions())
            offered << action->text();
        QCOMPARE(offered, (QStringList{"В продаже", "Снят"}));
        // A saved status fills the menu anew: the action is found first.
        const auto take = [button](const QString &name) {
            QAction *chosen = nullptr;
            for (QAction *action : button->menu()->actions()) {
                if (action->text() == name)
                    chosen = action;
            }
            QVERIFY(chosen);
            chosen->trigger();
        };
        const QString status = QStringLiteral("SELECT COALESCE(status, 0) FROM s_content.dict_catalogue WHERE id = 12");
        QSignalSpy started(controller, SIGNAL(statusSelectedStart(QVariantMap)));
        QSignalSpy ended(controller, SIGNAL(statusSelectedEnd(QVariantMap)));
        QSignalSpy cancelled(controller, SIGNAL(statusSelectedCancel(QVariantMap)));

        // Confirmation asked and declined: nothing at all.
        messages->questions.clear();
        messages->answer = 0;
        take(QStringLiteral("В продаже"));
        QCOMPARE(messages->questions, QStringList{QStringLiteral("Подтвердите изменение статуса с \"Новый\" на \"В продаже\"")});
        QCOMPARE(started.count(), 0);
        QCOMPARE(stored(status), QStringLiteral("1"));

        // A script's save veto: the button shows the old status again.
        auto vetoSave = connect(controller, QOverload<QObject *>::of(&BaseController::saveAlmostStarted), this,
                                [](QObject *callbacker) { static_cast<ScriptCallbacker *>(callbacker)->ignore(); });
        take(QStringLiteral("Снят"));
        disconnect(vetoSave);
        QCOMPARE(started.count(), 1);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(button->text(), QStringLiteral("Новый"));
        QCOMPARE(stored(status), QStringLiteral("1"));

        // A handler of the start rejects the request.
        auto reject = connect(controller, &BaseController::statusSelectedStart, this, [form](QVariantMap) {
            objectGuiHelper->setObjectWidgetProperty(form, QStringLiteral("isRequestRejected"), true);
        });
        take(QStringLiteral("Снят"));
        disconnect(reject);
        QCOMPARE(started.count(), 2);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(stored(status), QStringLiteral("1"));
        objectGuiHelper->setObjectWidgetProperty(form, QStringLiteral("isRequestRejected"), false);

        // Confirmed: saved with the record.
        messages->questions.clear();
        messages->answer = 1;
        take(QStringLiteral("В продаже"));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(stored(status), QStringLiteral("2"));
        QCOMPARE(button->text(), QStringLiteral("В продаже"));
        QVERIFY(!button->isEnabled());  // no transition leaves "В продаже"
        objectGuiHelper->deleteObject(form);

        // A handler of the start that deletes the whole form ends the
        // change there (it went on in the deleted controller and crashed):
        // nothing is written.
        QVERIFY(secondSql(QStringLiteral("UPDATE s_content.dict_catalogue SET status = 1 WHERE id = 12")));
        QPointer<ObjectWidget> reopened = openRecord("КаталогТоваров", 12, statusField + frame("Наименование", "Наименование:"));
        QVERIFY(reopened);
        auto *again = reopened->getWidget()->findChild<QToolButton *>(QStringLiteral("statusButton"));
        QVERIFY(again && again->menu());
        FormDeleter deleter;
        deleter.form = reopened;
        QVERIFY(connect(objectOf<BaseController>(reopened, QStringLiteral("Контроллер")),
                        SIGNAL(statusSelectedStart(QVariantMap)), &deleter, SLOT(deleteForm())));
        for (QAction *action : again->menu()->actions()) {
            if (action->text() == QStringLiteral("Снят"))
                action->trigger();
        }
        QVERIFY(reopened.isNull());
        QCOMPARE(stored(status), QStringLiteral("1"));
    }

    // A float field holding a number below 1e-6 (its text has an
    // exponent) opened in a record form, focused and left unchanged, then
    // saved with another change: the number is stored as it was (its view
    // read back stored 0); typed with a decimal comma it is stored as typed.
    void aSmallFloatSurvivesTheForm()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                     "name_short, name_full, view_field, view_order) VALUES "
                     "(9297, 2, 1065, 16, 1, 'Вес', 'weight', 'Вес', false, 10);"
                     "ALTER TABLE s_content.dict_catalogue ADD COLUMN weight s_content.t_float;"
                     "UPDATE s_content.dict_catalogue SET weight = 1.2e-7 WHERE id = 19;"),
                 &error),
                 qPrintable(error));
        objectDataHelper->deleteObjectDataUnitsOfObject(zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров")), true);
        zvbizlogictest::reloadMetadata();
        const QString weight = QStringLiteral("SELECT weight::text FROM s_content.dict_catalogue WHERE id = 19");
        ObjectWidget *form = openRecord("КаталогТоваров", 19, frame("Наименование", "Наименование:") + frame("Вес", "Вес:"));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(controller && controller->getMainDataSource());
        QLineEdit *name = lineOf(form, "Наименование");
        QLineEdit *line = lineOf(form, "Вес");
        QVERIFY(name && line);
        QVERIFY2(line->text() != QStringLiteral("NaN") && line->text() != QStringLiteral("0"), qPrintable(line->text()));
        // Focused and left as it is.
        line->setFocus();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(line, &in);
        QCOMPARE(line->text(), QStringLiteral("0.00000012"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(line, &out);
        type(name, QStringLiteral("Сахар-песок"));
        messages->errors.clear();
        clickSave(form);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 19")),
                 QStringLiteral("Сахар-песок"));
        QCOMPARE(stored(weight).toDouble(), 1.2e-7);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        // Typed key by key with a decimal comma: a number within the six
        // decimals a float field without an edit format takes is stored as
        // typed; one past them is kept whole, refused at the save in words,
        // and nothing is stored.
        const auto typeKeys = [line](const QString &text) {
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(line, &focusIn);
            line->selectAll();
            line->del();
            QTest::keyClicks(line, text);
            QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(line, &focusOut);
        };
        typeKeys(QStringLiteral("0,000005"));
        clickSave(form);
        QCOMPARE(stored(weight).toDouble(), 5e-6);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        typeKeys(QStringLiteral("0,00000034"));
        QCOMPARE(line->text(), QStringLiteral("0,00000034"));
        clickSave(form);
        QCOMPARE(stored(weight).toDouble(), 5e-6);
        QVERIFY2(messages->errors.join("|").contains(QStringLiteral("Вес: «0,00000034» — больше знаков после запятой")),
                 qPrintable(messages->errors.join("|")));
        objectGuiHelper->deleteObject(form);
    }

    void closingAChangedFormAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("save") << 0 << true << true;
        QTest::newRow("discard") << 1 << true << false;
        QTest::newRow("cancel") << 2 << false << false;
    }

    void closingAChangedFormAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString before = stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 11"));
        ObjectWidget *form = openRecord("КаталогТоваров", 11, frame("Наименование", "Наименование:"));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        // Typed key by key with the cursor left in the field, as in the program.
        const QString text = QStringLiteral("Sklad Lesnoy ") + QString::number(answer);
        QLineEdit *edit = lineOf(form, "Наименование");
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
        messages->questions.clear();
        messages->answer = answer;
        window->close();
        QVERIFY2(messages->questions.size() == 1, qPrintable(messages->questions.join("|")));
        QVERIFY(messages->questions.first().startsWith(QStringLiteral("Сохранить изменения")));
        // The question names the record by the name as typed, not by its first letter.
        QVERIFY2(messages->questions.first().contains(QStringLiteral(": %1</b>").arg(text)),
                 qPrintable(messages->questions.first()));
        QCOMPARE(!window->getWindow()->isVisible(), closes);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 11")),
                 saved ? text : before);
        objectGuiHelper->deleteObject(form);
    }
};

QTEST_MAIN(TestDbSaveRoad)
#include "tst_db_saveroad.moc"
