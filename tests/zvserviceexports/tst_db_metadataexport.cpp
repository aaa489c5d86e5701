// The metadata structure of three ticked demo objects (a dictionary, a
// functional table with its part table, an information register): the
// rows the builder makes, one per field as psql lists them, and the
// workbook written from them, opened by openpyxl and by LibreOffice.
#include "metadatastructurebuilder.h"
#include "moduleticks.h"

#include "dbutils.h"
#include "excel/modeltoexcel.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "objecthelper_structures.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "usersettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The chooser's filter with these objects ticked (and the rest not).
QSharedPointer<ModuleFilter> filterOf(const QList<QPair<QString, quint64>> &ticked, quint64 unticked = 0)
{
    auto filter = zvmoduleticks::filterOf(ticked,
                                          {QStringLiteral("dict_tables"), QStringLiteral("register_tables"),
                                           QStringLiteral("function_tables"), QStringLiteral("subsystems")},
                                          false);
    if (unticked)
        filter->componentFilter->childs.first()->childs
            << zvmoduleticks::node(QStringLiteral("dict_table"), unticked, false);
    return filter;
}

// A column's texts of the rows below a row.
QStringList rowTexts(const QModelIndex &parent, int column = 1)
{
    QStringList texts;
    const QAbstractItemModel *model = parent.model();
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts << model->index(row, column, parent).data().toString();
    return texts;
}

QString text(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString();
}

QColor background(const QModelIndex &index)
{
    return qvariant_cast<QBrush>(index.data(Qt::BackgroundRole)).color();
}

bool italic(const QModelIndex &index)
{
    return qvariant_cast<QFont>(index.data(Qt::FontRole)).italic();
}

} // namespace

class TestDbMetadataExport : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir dir;

    QStringList psql(const QString &sql) { return m_db.query(sql); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(dir.isValid());
        zvtest::initObjectDataGlobals(0x00ff0000);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Three objects ticked, one left unticked: three top rows in the order
    // of the filter, under each its fields (the captions psql reads from
    // the metabase, in its order), the uuid and code rows, and the orders'
    // part table with its own fields.
    void threeTickedObjects()
    {
        MetadataStructureBuilder builder(filterOf({{"dict_table", 1051}, {"register_table", 1008},
                                                   {"function_table", 1006}},
                                                  1004));
        QVERIFY(builder.build());
        QAbstractItemModel *model = builder.getModel();
        // Indexes, parents and counts that agree at every level.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 9);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u("Тип элемента"));
        QCOMPARE(model->headerData(8, Qt::Horizontal).toString(), u("Формула"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(text(model->index(0, 0)), u("Справочники"));
        QCOMPARE(text(model->index(0, 1)), u("Поставщики"));
        QCOMPARE(text(model->index(0, 2)), QStringLiteral("s_content.dict_suppliers")); // schema.table
        QCOMPARE(background(model->index(0, 0)), QColor(QStringLiteral("#B8CCE4")));
        QCOMPARE(text(model->index(1, 0)), u("Регистры сведений"));
        QCOMPARE(text(model->index(2, 0)), u("Функциональные задачи"));
        // The first column carries the row's height, the others none.
        QCOMPARE(qvariant_cast<QSize>(model->index(0, 0).data(Qt::SizeHintRole)).height(), 17);
        QVERIFY(!model->index(0, 1).data(Qt::SizeHintRole).isValid());

        // The suppliers: one row per field, then uuid and code (italic, their
        // fixed types) and the contacts part table with its fields.
        const QModelIndex suppliers = model->index(0, 0);
        const auto cell = [&](const QModelIndex &parent, int row, int column) {
            return model->index(row, column, parent);
        };
        const QStringList fields = psql(QStringLiteral(
            "SELECT name_full FROM s_content_meta.t_table_field WHERE table_id = 1051 ORDER BY view_order, id"));
        QStringList fieldRows;
        for (int row = 0; row < model->rowCount(suppliers); ++row) {
            if (text(cell(suppliers, row, 0)) == u("Поле"))
                fieldRows << text(cell(suppliers, row, 1));
        }
        QCOMPARE(fieldRows, fields);
        int uuidRow = -1, codeRow = -1, partRow = -1;
        for (int row = 0; row < model->rowCount(suppliers); ++row) {
            const QString kind = text(cell(suppliers, row, 0));
            if (kind == u("Поле УИД"))
                uuidRow = row;
            else if (kind == u("Поле Код"))
                codeRow = row;
            else if (kind == u("Табличная часть"))
                partRow = row;
        }
        QVERIFY(uuidRow >= 0 && codeRow >= 0);
        QCOMPARE(text(cell(suppliers, uuidRow, 6)), u("УУИД"));
        QCOMPARE(text(cell(suppliers, uuidRow, 7)), QStringLiteral("varchar(36)"));
        QVERIFY(italic(cell(suppliers, uuidRow, 0)));
        QCOMPARE(text(cell(suppliers, codeRow, 7)), QStringLiteral("bigint"));
        const int firstField = rowTexts(suppliers, 0).indexOf(u("Поле"));
        QVERIFY(!italic(cell(suppliers, firstField, 0)));
        QCOMPARE(background(cell(suppliers, firstField, 0)), QColor(QStringLiteral("#DCE6F1")));
        if (partRow >= 0) {
            const QModelIndex contacts = cell(suppliers, partRow, 0);
            QCOMPARE(text(cell(suppliers, partRow, 1)), u("Контакты поставщика"));
            QVERIFY(rowTexts(contacts).contains(u("Контакт")));
            // Up from a part table's field to the part table and its table.
            const QModelIndex contactField = cell(contacts, 0, 3);
            QCOMPARE(contactField.parent(), contacts);
            QCOMPARE(contacts.parent(), suppliers);
            QVERIFY(!suppliers.parent().isValid());
        }
        // A text field's type and database type come from the metabase.
        const int nameRow = rowTexts(suppliers).indexOf(u("Наименование"));
        QVERIFY(nameRow >= 0);
        QCOMPARE(text(cell(suppliers, nameRow, 7)),
                 psql(QStringLiteral("SELECT db_type FROM s_content_meta.t_type WHERE id = 11")).value(0));

        // The register: a row per field, as its object unit lists them.
        const QStringList kinds = rowTexts(model->index(1, 0), 0);
        QCOMPARE(QString::number(kinds.count(u("Поле"))),
                 psql(QStringLiteral("SELECT count(*) FROM s_content_meta.t_table_field WHERE table_id = 1008")).value(0));
        // The orders under a functional table's colour.
        QCOMPARE(background(cell(model->index(2, 0), 0, 0)), QColor(QStringLiteral("#F2DCDB")));
        // Two text fields of one type read the type cache once.
        QVERIFY(builder.typeLookups() < builder.getRowCount());

        // The workbook: openpyxl reads the header and one row per row of
        // the model, depth first; LibreOffice opens it too.
        const QString path = dir.filePath(QStringLiteral("metadata.xlsx"));
        ModelToExcel writer;
        QVERIFY(writer.ExportToExcel(path, model, builder.getRowCount()));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,openpyxl\n"
                                 "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "print(json.dumps([[c if c is not None else '' for c in r] for r in "
                                 "ws.iter_rows(values_only=True)],ensure_ascii=False))"),
                  path});
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 1 + builder.getRowCount());
        QCOMPARE(rows.at(0).toArray().at(3).toString(), u("Псевдоним в БД"));
        QCOMPARE(rows.at(1).toArray().at(1).toString(), u("Поставщики"));
        QStringList sheetFields;
        for (const QJsonValue &row : rows) {
            const QJsonArray cells = row.toArray();
            // The first cell of a row below the top level is indented.
            if (cells.at(0).toString().trimmed() == u("Поле") && sheetFields.size() < fields.size())
                sheetFields << cells.at(1).toString();
        }
        QCOMPARE(sheetFields, fields);

        if (!QFile::exists(QStringLiteral("/usr/bin/soffice")))
            QSKIP("LibreOffice is not installed (scripts/setup.sh installs it)");
        QProcess office;
        office.setWorkingDirectory(dir.path());
        office.start(QStringLiteral("/usr/bin/soffice"),
                     {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), // comma, quote, UTF-8
                      QStringLiteral("--outdir"), dir.path(), path});
        QVERIFY(office.waitForFinished(180000));
        QFile csv(dir.filePath(QStringLiteral("metadata.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(office.readAllStandardError()));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + builder.getRowCount());
        QCOMPARE(lines.at(0).split(QLatin1Char(',')).size(), 9);
        QVERIFY(lines.at(0).startsWith(u("Тип элемента,Наименование,Имя в БД")));
    }

    // Nothing ticked: the header alone; a null filter: no rows and false.
    void aTableTickedTwiceGivesItsRowsTwice()
    {
        // Every cell below a row, depth first.
        std::function<void(const QAbstractItemModel *, const QModelIndex &, QStringList &)> cells;
        cells = [&cells](const QAbstractItemModel *model, const QModelIndex &parent, QStringList &out) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column)
                    out << model->index(row, column, parent).data().toString();
                cells(model, model->index(row, 0, parent), out);
            }
        };
        MetadataStructureBuilder once(filterOf({{"dict_table", 1051}}));
        QVERIFY(once.build());
        MetadataStructureBuilder twice(filterOf({{"dict_table", 1051}, {"dict_table", 1051}}));
        QVERIFY(twice.build());
        QCOMPARE(once.getModel()->rowCount(), 1);
        QCOMPARE(twice.getModel()->rowCount(), 2);
        QStringList expected, first, second;
        cells(once.getModel(), QModelIndex(), expected);
        QVERIFY(expected.size() > 9 * 5);
        const QAbstractItemModel *model = twice.getModel();
        for (int column = 0; column < model->columnCount(); ++column) {
            first << model->index(0, column).data().toString();
            second << model->index(1, column).data().toString();
        }
        cells(model, model->index(0, 0), first);
        cells(model, model->index(1, 0), second);
        QCOMPARE(first, expected);
        QCOMPARE(second, expected);
    }

    void nothingTicked()
    {
        MetadataStructureBuilder none(filterOf({}, 1004));
        QVERIFY(none.build());
        QCOMPARE(none.getRowCount(), 0);
        QCOMPARE(none.getModel()->rowCount(), 0);
        QCOMPARE(none.getModel()->columnCount(), 9);
        MetadataStructureBuilder null{QSharedPointer<ModuleFilter>()};
        QVERIFY(!null.build());
    }

    // A ticked subsystem lists its entries: the procedure and the report of
    // "Склад" appear below it, and nowhere else.
    void subsystemEntries()
    {
        MetadataStructureBuilder builder(filterOf({{"subsystem", 4003}}));
        QVERIFY(builder.build());
        QCOMPARE(builder.getModel()->rowCount(), 1);
        const QModelIndex store = builder.getModel()->index(0, 0);
        QCOMPARE(text(store), u("Подсистемы"));
        const QStringList kinds = rowTexts(store, 0);
        QVERIFY2(kinds.contains(u("Процедуры")), qPrintable(kinds.join(',')));
        QVERIFY(kinds.contains(u("Отчеты")));
        QVERIFY(kinds.contains(u("Функциональные задачи")));
    }

    // A ticked menu lists the entries of every subsystem below it, however
    // deep (the walk reads the menu whole): below each subsystem's row a row
    // for each of its entries in the menu's own read, in their order, the
    // subsystems among them with theirs.
    void nestedSubsystemsListTheirEntries()
    {
        const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> menu =
            readSubsystemTree(objectHelper, 4001);
        QVERIFY(menu.size() >= 3);
        MetadataStructureBuilder builder(filterOf({{"subsystem", 4001}}));
        QVERIFY(builder.build());
        QCOMPARE(builder.getModel()->rowCount(), 1);
        int subsystems = 0;
        std::function<void(const QModelIndex &, DBSerial)> check = [&](const QModelIndex &row, DBSerial id) {
            ++subsystems;
            const QList<ObjectHelper::SubsystemChildObjectInfo> entries = menu.value(id);
            const QAbstractItemModel *model = row.model();
            QCOMPARE(model->rowCount(row), entries.size());
            for (int i = 0; i < entries.size(); ++i) {
                const QModelIndex child = model->index(i, 0, row);
                QVERIFY2(!model->index(i, 1, row).data().toString().isEmpty(), qPrintable(entries.at(i).caption));
                if (entries.at(i).objectInfo.objectPurpose == QLatin1String("subsystem")) {
                    QCOMPARE(text(child), u("Подсистемы"));
                    check(child, entries.at(i).objectInfo.objectId);
                }
            }
        };
        check(builder.getModel()->index(0, 0), 4001);
        QCOMPARE(subsystems, menu.size());
    }

    // A subsystem may be listed below itself, at once or further down (the
    // structure allows it): the walk gives the repeated subsystem its row
    // and does not go into it again, so it ends.
    void aSubsystemListedBelowItselfEndsTheWalk()
    {
        QString error;
        QVERIFY2(m_db.runSql(u("INSERT INTO s_content_meta.t_subsystem_structure (id, subsystem_id, "
                               "childsubsystem_id, caption, view_order) VALUES "
                               "(990005, 4003, 4003, 'Склад в складе', 9999), "
                               "(990006, 4002, 4001, 'Снова главное', 9999)"),
                             &error),
                 qPrintable(error));
        auto removeRows = qScopeGuard([this] {
            m_db.runSql(u("DELETE FROM s_content_meta.t_subsystem_structure WHERE id IN (990005, 990006)"));
        });
        objectHelper->clearCache();
        const QList<ObjectHelper::SubsystemChildObjectInfo> storeEntries = objectHelper->getSubsystemChilds(4003);
        QVERIFY(!storeEntries.isEmpty());
        QCOMPARE(storeEntries.last().objectInfo.objectId, DBSerial(4003));

        MetadataStructureBuilder store(filterOf({{"subsystem", 4003}}));
        QVERIFY(store.build());
        const QModelIndex top = store.getModel()->index(0, 0);
        const int entries = store.getModel()->rowCount(top);
        QCOMPARE(entries, storeEntries.size());
        const QModelIndex itself = store.getModel()->index(entries - 1, 0, top);
        QCOMPARE(text(itself), u("Подсистемы"));
        QCOMPARE(store.getModel()->rowCount(itself), 0);

        MetadataStructureBuilder menu(filterOf({{"subsystem", 4001}}));
        QVERIFY(menu.build());
        QCOMPARE(menu.getModel()->rowCount(), 1);
    }
};

QTEST_MAIN(TestDbMetadataExport)
#include "tst_db_metadataexport.moc"
