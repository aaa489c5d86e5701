// The CSV procedures on the demo database: "entityToCsv" writes the
// organisations with a separator of three characters, "classifierToCsv"
// writes the classifier of the organisations, and both files come back
// through the window of "ImportCsvData" (its regulation, its file, the
// separator asked for) with the rows psql read before; refusals are told.
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "csvhostile.h"
#include "csvmodel.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <tuple>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Message boxes as the procedures show them.
class Boxes : public QObject
{
    Q_OBJECT

public:
    QStringList errors, infos;
    Boxes()
    {
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Boxes::error, Qt::DirectConnection);
    }
public slots:
    void error(QString text, QString informativeText, QString, QString, int, int type)
    {
        (type == 3 ? errors : infos) << (informativeText.isEmpty() ? text : text + QLatin1Char('/') + informativeText);
    }
};

// Answers the next modal dialogs as they come: each step gets the dialog.
void answerDialogs(QList<std::function<void(QWidget *)>> steps)
{
    auto *timer = new QTimer;
    auto remaining = std::make_shared<QList<std::function<void(QWidget *)>>>(std::move(steps));
    QObject::connect(timer, &QTimer::timeout, [timer, remaining] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || remaining->isEmpty()) {
            if (remaining->isEmpty())
                timer->deleteLater();
            return;
        }
        const auto step = remaining->takeFirst();
        step(modal);
    });
    timer->start(100);
}

std::function<void(QWidget *)> typeSeparator(const QString &separator)
{
    return [separator](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        QVERIFY(input);
        QCOMPARE(input->windowTitle(), u("Выбор разделителя."));
        // Wide enough for its whole title beside the title bar's buttons
        // (the narrow input's title was cut).
        QVERIFY2(input->width() >= input->fontMetrics().horizontalAdvance(input->windowTitle()) + 120,
                 qPrintable(QString::number(input->width())));
        input->setTextValue(separator);
        input->accept();
    };
}

// Accepts the save dialog with the name it proposes, at once: a queued
// accept let the dialog's own work (its directory model loading the
// folder) run first, which may put another name in.
std::function<void(QWidget *)> acceptProposed()
{
    return [](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u("Выберите путь к файлу"));
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

} // namespace

class TestDbCsvExports : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir dir;
    QList<QPluginLoader *> loaders;

    BaseBusinessLogicCreator *creator(const QString &name)
    {
        auto *loader = new QPluginLoader(systemUtils->getDataDir(0) + QStringLiteral("/plugins/business/lib%1.so").arg(name));
        loaders << loader;
        if (!loader->load())
            qWarning().noquote() << loader->errorString();
        return qobject_cast<BaseBusinessLogicCreator *>(loader->instance());
    }

    void run(const QString &plugin, const ObjectPropertyList &properties)
    {
        BaseBusinessLogicCreator *c = creator(plugin);
        QVERIFY(c);
        std::unique_ptr<BaseBusinessLogic> logic(c->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                                           ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(logic);
        logic->executeOperation(QStringLiteral("GET"), properties);
    }

    static ObjectPropertyPointer value(const QString &name, const QVariant &v)
    {
        return ObjectPropertyPointer(new ObjectQVariantProperty(name, v));
    }

    // The CSV import window of a new run, with the regulation, the file, the
    // encoding and the text separator chosen; "Импорт" pressed with the
    // separator given.
    void importThroughTheWindow(const QString &path, const QString &separator, quint64 regulation = 6501,
                                const QByteArray &encoding = QByteArray("UTF-8"),
                                const QString &quote = QStringLiteral("\""))
    {
        const QWidgetList before = QApplication::topLevelWidgets();
        run(QStringLiteral("csvloadbusinesslogic"), {});
        QDialog *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!before.contains(w) && w->objectName() == QLatin1String("ImportCsvDataDialog"))
                window = qobject_cast<QDialog *>(w);
        }
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u("Импорт данных из csv."));
        auto *orders = window->findChild<QComboBox *>(QStringLiteral("cbExchangeOrder"));
        auto *providers = window->findChild<QComboBox *>(QStringLiteral("cbDataProvider"));
        auto *encodings = window->findChild<QComboBox *>(QStringLiteral("cbEncoding"));
        auto *quoteField = window->findChild<QLineEdit *>(QStringLiteral("leTextSeparator"));
        QVERIFY(orders && providers && encodings && quoteField);
        QVERIFY(providers->findText(u("Демонстрационный поставщик")) >= 0);
        QVERIFY(providers->findText(u("Внешняя торговая система")) >= 0);
        const int index = orders->findData(QVariant::fromValue<quint64>(regulation));
        QVERIFY2(index >= 0, qPrintable(QString::number(orders->count())));
        orders->setCurrentIndex(index);
        QCOMPARE(quoteField->text(), QStringLiteral("\"")); // the default
        quoteField->setText(quote);
        const int encodingIndex = encodings->findData(encoding);
        QVERIFY2(encodingIndex >= 0, encoding.constData());
        encodings->setCurrentIndex(encodingIndex);
        window->findChild<QLineEdit *>(QStringLiteral("leFile"))->setText(path);
        answerDialogs({typeSeparator(separator)});
        window->findChild<QPushButton *>(QStringLiteral("pbImport"))->click();
        QVERIFY(window->isVisible()); // the window stays for the next import
        window->close();
        QApplication::processEvents();
    }

    // The organisations of the fixture's INNs: "INN=name", by INN (a line
    // break of a name as "\n", psql's rows are lines).
    QStringList fixtureOrganisations()
    {
        QStringList rows = m_db.query(QStringLiteral("SELECT inn || '=' || replace(name, E'\\n', '\\n') FROM "
                                                     "s_content.dict_organizations WHERE inn LIKE '77990000%' ORDER BY inn"));
        for (QString &row : rows)
            row.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return rows;
    }

    // A file of organisations whose names hold doubled quotes, a quoted
    // separator and a quoted line break, in the bytes given.
    QString writeFixture(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    static QString fixtureText()
    {
        return u("Наименование;ИНН\n"
                 "\"ООО \"\"Кавычки\"\"\";7799000001\n"
                 "\"Торговый дом \"\"Север; Юг\"\"\";7799000002\n"
                 "\"ЗАО \"\"Перенос\nстроки\"\"\";7799000003\n");
    }

    static QStringList fixtureRows()
    {
        return {u("7799000001=ООО \"Кавычки\""), u("7799000002=Торговый дом \"Север; Юг\""),
                u("7799000003=ЗАО \"Перенос\nстроки\"")};
    }

    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList organisations() { return m_db.query(QStringLiteral("SELECT name || '=' || coalesce(inn, '') FROM s_content.dict_organizations ORDER BY id")); }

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
        QFile protocols(QStringLiteral(ZV_SOURCE_DIR "/csvprotocols.sql"));
        QVERIFY(protocols.open(QIODevice::ReadOnly));
        QVERIFY2(m_db.runSql(QString::fromUtf8(protocols.readAll()), &error), qPrintable(error));
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) VALUES "
                                           "('ИП Сидоров', '500100732259'), ('Без ИНН', NULL)")));
    }

    void cleanupTestCase()
    {
        qDeleteAll(loaders);
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The entity export with "|;|": a header and one line per organisation,
    // split by the three characters; the INNs spoiled, the file imported
    // with the same separator gives the rows back.
    void entityExportComesBackWithAMultiCharacterSeparator()
    {
        const QStringList before = organisations();
        const QString path = dir.filePath(QStringLiteral("organisations.csv"));
        Boxes boxes;
        answerDialogs({typeSeparator(QStringLiteral("|;|"))});
        run(QStringLiteral("entitycsvprocedurebusinesslogic"),
            {value(QStringLiteral("protocolObjectId"), 6501), value(QStringLiteral("fileNameCSV"), path)});
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList{u("Данные успешно выгружены.")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        file.close();
        QCOMPARE(lines.size(), 1 + before.size());
        QCOMPARE(lines.at(0).split(QStringLiteral("|;|")), (QStringList{u("Наименование"), u("ИНН")}));
        QStringList rows;
        for (const QString &line : lines.mid(1))
            rows << line.split(QStringLiteral("|;|")).join(QLatin1Char('='));
        QCOMPARE(rows, before);

        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = 'x' || id")));
        Boxes imported;
        importThroughTheWindow(path, QStringLiteral("|;|"));
        QCOMPARE(imported.errors, QStringList());
        QCOMPARE(imported.infos, QStringList{u("Данные успешно импортированы.")});
        QCOMPARE(organisations(), before);
    }

    // The classifier of the organisations: its file (uuid, then the
    // fields' texts, ";") comes back through the same window.
    void classifierExportComesBack()
    {
        const QStringList before = organisations();
        // The proposed name: "table", the minute, in the directory used last
        // (the entity export's).
        systemUtils->setLastFileName(dir.filePath(QStringLiteral("organisations.csv")));
        answerDialogs({acceptProposed()});
        run(QStringLiteral("classifiercsvprocedurebusinesslogic"), {value(QStringLiteral("classifierId"), 6501)});
        const QStringList written = QDir(dir.path()).entryList({QStringLiteral("table_*.csv")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^table_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d\\.csv$"))
                     .match(written.first()).hasMatch(),
                 qPrintable(written.first()));
        const QString path = dir.filePath(written.first());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        file.close();
        QCOMPARE(lines.size(), 1 + before.size());
        QVERIFY2(lines.at(0).startsWith(u("УУИД;")), qPrintable(lines.at(0)));

        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = 'y' || id")));
        Boxes imported;
        importThroughTheWindow(path, QString()); // empty: ";"
        QVERIFY2(imported.errors.isEmpty(), qPrintable(imported.errors.join('\n') + "\n" + lines.join('\n')));
        QCOMPARE(organisations(), before);
    }

    // A classifier with a register of its own is written whole, whatever
    // another user of the session's shared data unit of that register (a
    // script, the navigation's list of it) narrowed it to before: a file of
    // only the rows left in it was a classifier short of its positions,
    // with no word of it.
    void classifierExportWritesTheWholeRegister()
    {
        const int all = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0).toInt();
        QVERIFY(all > 1);
        const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
            u("Организации"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        ObjectDataUnit *shared =
            objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(shared);
        shared->refresh(QStringList{u("Организации.ИНН = '500100732259'")}, QStringList(), QStringList(), QStringList(),
                        true);
        QVERIFY2(shared->getDataItemsCount() == 1, qPrintable(shared->dataUnit.tableMetaAlias));
        QTemporaryDir target;
        QVERIFY(target.isValid());
        systemUtils->setLastDir(target.path());
        answerDialogs({acceptProposed()});
        run(QStringLiteral("classifiercsvprocedurebusinesslogic"), {value(QStringLiteral("classifierId"), 6501)});
        const QStringList written = QDir(target.path()).entryList({QStringLiteral("table_*.csv")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QStringList lines = readText(target.filePath(written.first())).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + all);
    }

    // Organisations with hostile names and INNs: both procedures write files
    // that start no formula in a spreadsheet, that the platform's reader
    // gives back as stored, and that come back through the import window.
    void hostileValuesComeBackThroughBothProcedures()
    {
        const QStringList hostile = csvhostile::values();
        QStringList inserts;
        for (int i = 0; i < hostile.size(); ++i)
            inserts << QStringLiteral("($h$%1$h$, $h$%2$h$)").arg(hostile.at(i), hostile.at(hostile.size() - 1 - i));
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) VALUES ")
                                 + inserts.join(QLatin1Char(',')),
                             &error),
                 qPrintable(error));
        const QStringList before = organisations();
        QStringList expected;
        for (const QString &row : m_db.query(QStringLiteral(
                 "SELECT name || '|' || coalesce(inn, '') FROM s_content.dict_organizations ORDER BY id")))
            expected << row;

        // The entity export.
        const QString path = dir.filePath(QStringLiteral("hostile.csv"));
        Boxes boxes;
        answerDialogs({typeSeparator(QStringLiteral(";"))});
        run(QStringLiteral("entitycsvprocedurebusinesslogic"),
            {value(QStringLiteral("protocolObjectId"), 6501), value(QStringLiteral("fileNameCSV"), path)});
        QCOMPARE(boxes.errors, QStringList());
        const QString formula = csvhostile::formulaCell(csvhostile::spreadsheetCells(readText(path), ";"));
        QVERIFY2(formula.isNull(), qPrintable(formula));
        const CsvModel model(path, false, QStringLiteral(";"), QStringLiteral("\""));
        QVERIFY2(model.errorString().isEmpty(), qPrintable(model.errorString()));
        QStringList read;
        for (int i = 0; i < model.getRowCount(); ++i)
            read << model.getValues(i).join(QLatin1Char('|'));
        QVERIFY2(read == expected, qPrintable(readText(path)));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = 'x' || id")));
        Boxes imported;
        importThroughTheWindow(path, QStringLiteral(";"));
        QCOMPARE(imported.errors, QStringList());
        QCOMPARE(organisations(), before);

        // The classifier export: uuid, name, INN.
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        systemUtils->setLastFileName(dir.filePath(QStringLiteral("hostile.csv")));
        answerDialogs({acceptProposed()});
        run(QStringLiteral("classifiercsvprocedurebusinesslogic"), {value(QStringLiteral("classifierId"), 6501)});
        const QStringList written = QDir(dir.path()).entryList({QStringLiteral("table_*.csv")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString table = dir.filePath(written.first());
        const QString tableFormula = csvhostile::formulaCell(csvhostile::spreadsheetCells(readText(table), ";"));
        QVERIFY2(tableFormula.isNull(), qPrintable(tableFormula));
        const CsvModel tableModel(table, false, QStringLiteral(";"), QStringLiteral("\""));
        QVERIFY2(tableModel.errorString().isEmpty(), qPrintable(tableModel.errorString()));
        const int name = tableModel.getColumns().indexOf(u("Наименование"));
        QVERIFY2(name > 0, qPrintable(tableModel.getColumns().join('|')));
        QStringList names;
        for (int i = 0; i < tableModel.getRowCount(); ++i)
            names << tableModel.getValue(i, name);
        QStringList storedNames = m_db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations"));
        names.sort();
        storedNames.sort();
        QCOMPARE(names, storedNames);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = 'y' || id")));
        Boxes again;
        importThroughTheWindow(table, QStringLiteral(";"));
        QCOMPARE(again.errors, QStringList());
        QCOMPARE(organisations(), before);
    }

    // The demo's regulation loads the fixture as the CSV rules read it:
    // doubled quotes undoubled, a quoted ";" kept in its value, a quoted line
    // break kept in its value; the same from UTF-8 with a byte-order mark
    // and from windows-1251 when that encoding is chosen.
    void importReadsQuotesInTheEncodingChosen()
    {
        const QString text = fixtureText();
        const QList<std::tuple<QString, QByteArray, QByteArray>> files{
            {QStringLiteral("utf8.csv"), text.toUtf8(), QByteArray("UTF-8")},
            {QStringLiteral("bom.csv"), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QByteArray("UTF-8")},
            {QStringLiteral("cp1251.csv"), QTextCodec::codecForName("windows-1251")->fromUnicode(text),
             QByteArray("windows-1251")}};
        for (const auto &file : files) {
            QString error;
            QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '77990000%'"),
                                 &error),
                     qPrintable(error));
            const QString path = writeFixture(std::get<0>(file), std::get<1>(file));
            QVERIFY(!path.isEmpty());
            Boxes boxes;
            importThroughTheWindow(path, QStringLiteral(";"), 7801, std::get<2>(file));
            QCOMPARE(boxes.errors, QStringList());
            QCOMPARE(boxes.infos, QStringList{u("Данные успешно импортированы.")});
            QVERIFY2(fixtureOrganisations() == fixtureRows(),
                     qPrintable(std::get<0>(file) + QLatin1Char(' ') + fixtureOrganisations().join(QLatin1Char('|'))));
        }
        // Again: the organisations are found by their names and kept.
        Boxes again;
        importThroughTheWindow(dir.filePath(QStringLiteral("utf8.csv")), QStringLiteral(";"), 7801);
        QCOMPARE(again.errors, QStringList());
        QCOMPARE(fixtureOrganisations(), fixtureRows());
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '77990000%'")));
    }

    // A file that cannot be read as it is told is a failure, and nothing of
    // it is written: windows-1251 read as UTF-8, the quotes ignored (a
    // value split at its ";"), a quote never closed (once reported as a
    // success).
    void unreadableFilesAreFailures()
    {
        const QString text = fixtureText();
        const QString cp1251 =
            writeFixture(QStringLiteral("wrong.csv"), QTextCodec::codecForName("windows-1251")->fromUnicode(text));
        const QString open = writeFixture(QStringLiteral("open.csv"), u("Наименование;ИНН\n\"ООО Открытая;7799000009\n"
                                                                        "ООО Другая;7799000008\n").toUtf8());
        const QString utf8 = writeFixture(QStringLiteral("plain.csv"), text.toUtf8());
        struct Case
        {
            QString path;
            QByteArray encoding;
            QString quote;
            QString error;
        };
        const QList<Case> cases{
            {cp1251, "UTF-8", u("\""), u("Строка 1 файла не является текстом в кодировке UTF-8: выберите кодировку "
                                          "файла (UTF-8 или windows-1251).")},
            {utf8, "UTF-8", QString(), u("В записи 2 файла значений больше (3), чем колонок в заголовке (2): проверьте "
                                         "разделитель и ограничитель текста.")},
            {open, "UTF-8", u("\""), u("Не закрыт разделитель текста (кавычка), открытый в строке 2")}};
        for (const Case &c : cases) {
            Boxes boxes;
            importThroughTheWindow(c.path, QStringLiteral(";"), 7801, c.encoding, c.quote);
            QCOMPARE(boxes.errors, QStringList{c.error});
            QCOMPARE(boxes.infos, QStringList());
            QCOMPARE(fixtureOrganisations(), QStringList());
        }
    }

    // A line the database refuses (a trigger's refusal) fails the import
    // with one box: the import's own text with the refusal's reason and
    // the statement's details, not the statement's box followed by the
    // import's; nothing of the file is written. The same file again: the
    // same one box (the reason kept from the first run is not taken for
    // the second's).
    void aRefusedLineIsOneBoxWithTheReason()
    {
        QVERIFY(m_db.runSql(u("CREATE FUNCTION s_content.refuse_listed_inn() RETURNS trigger LANGUAGE plpgsql AS $$ "
                              "BEGIN IF NEW.inn = '7799000666' THEN RAISE EXCEPTION 'ИНН % в черном списке', NEW.inn; "
                              "END IF; RETURN NEW; END $$; CREATE TRIGGER refuse_listed_inn BEFORE INSERT ON "
                              "s_content.dict_organizations FOR EACH ROW EXECUTE FUNCTION s_content.refuse_listed_inn()")));
        const QString path = writeFixture(QStringLiteral("refused.csv"), u("Наименование;ИНН\nООО Разрешенная;7799000001\n"
                                                                            "ООО Запрещенная;7799000666\n").toUtf8());
        QVERIFY(!path.isEmpty());
        const auto written = [this]() {
            return m_db.query(QStringLiteral("SELECT inn || '=' || name FROM s_content.dict_organizations WHERE inn IN "
                                             "('7799000001', '7799000666') ORDER BY inn"));
        };
        QStringList details;
        const auto keepDetails = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                                         [&details](QString, QString, QString detailed) { details << detailed; },
                                         Qt::DirectConnection);
        for (int run = 0; run < 2; ++run) {
            Boxes boxes;
            details.clear();
            importThroughTheWindow(path, QStringLiteral(";"), 7801);
            QCOMPARE(boxes.errors,
                     QStringList{u("Ошибка записи данных в <b>Организации</b>./ИНН 7799000666 в черном списке")});
            QCOMPARE(boxes.infos, QStringList());
            QCOMPARE(details.size(), 1);
            QVERIFY2(details.first().contains(QStringLiteral("INSERT")), qPrintable(details.first()));
            QCOMPARE(written(), QStringList());
        }
        disconnect(keepDetails);
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER refuse_listed_inn ON s_content.dict_organizations; "
                                           "DROP FUNCTION s_content.refuse_listed_inn()")));
        // Without the refusal the file goes in, and a success is one box.
        Boxes boxes;
        importThroughTheWindow(path, QStringLiteral(";"), 7801);
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList{u("Данные успешно импортированы.")});
        QCOMPARE(written(), (QStringList{u("7799000001=ООО Разрешенная"), u("7799000666=ООО Запрещенная")}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn IN ('7799000001', "
                                           "'7799000666')")));
    }

    // The import keeps the statements' boxes back only while it runs: the
    // messages are afterwards as it found them, shown or kept. Kept, its
    // own failure is kept too (no box), and a clean import leaves the
    // message kept before in place.
    void importLeavesTheMessagesAsItFoundThem_data()
    {
        QTest::addColumn<bool>("showing");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("shownErrors");
        QTest::addColumn<QString>("keptAfter");
        const QString missing = u("Файл с данными не найден.");
        QTest::newRow("shown, a failure") << true << "missing.csv" << QStringList{missing} << u("до импорта");
        QTest::newRow("kept, a failure") << false << "missing.csv" << QStringList() << missing;
        QTest::newRow("kept, a clean import") << false << "kept.csv" << QStringList() << u("до импорта");
    }

    void importLeavesTheMessagesAsItFoundThem()
    {
        QFETCH(bool, showing);
        QFETCH(QString, file);
        QFETCH(QStringList, shownErrors);
        QFETCH(QString, keptAfter);
        QVERIFY(!writeFixture(QStringLiteral("kept.csv"), fixtureText().toUtf8()).isEmpty());
        systemUtils->setShowErrorMessages(false);
        systemUtils->showErrorMessage(u("до импорта"), QString(), QString(), QString(), 0, 3);
        systemUtils->setShowErrorMessages(showing);
        Boxes boxes;
        importThroughTheWindow(dir.filePath(file), QStringLiteral(";"), 7801);
        const bool showingAfter = systemUtils->getShowErrorMessages();
        const QString kept = systemUtils->getLastErrorMessage().text;
        systemUtils->setShowErrorMessages(true);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '77990000%'")));
        QCOMPARE(showingAfter, showing);
        QCOMPARE(boxes.errors, shownErrors);
        QCOMPARE(kept, keptAfter);
    }

    // What is refused is told: no protocol id, an unknown protocol, an
    // import without a file.
    void refusalsAreTold()
    {
        Boxes boxes;
        run(QStringLiteral("entitycsvprocedurebusinesslogic"), {value(QStringLiteral("protocolObjectId"), 0)});
        QCOMPARE(boxes.errors, QStringList{u("Ошибка получения id протокола")});
        boxes.errors.clear();
        // A protocol the export cannot write (unknown, without a main entity
        // as the demo's XML protocols): the file's directory is remembered,
        // the separator asked for, and the exporter's refusal told on the
        // line below "Ошибка выгрузки данных."; no file is made.
        const QList<QPair<quint64, QString>> refused{
            {999999, u("Ошибка получения правил преобразования сущностей")},
            {1, u("Ошибка получения правил преобразования сущностей")},
            {7701, u("Ошибка получения правил преобразования сущностей")}};
        QTemporaryDir refusedDir;
        QVERIFY(refusedDir.isValid());
        for (const auto &protocol : refused) {
            boxes.errors.clear();
            systemUtils->setLastDir(dir.path());
            const QString target = refusedDir.filePath(QStringLiteral("refused-%1.csv").arg(protocol.first));
            answerDialogs({typeSeparator(QStringLiteral(";"))});
            run(QStringLiteral("entitycsvprocedurebusinesslogic"),
                {value(QStringLiteral("protocolObjectId"), protocol.first), value(QStringLiteral("fileNameCSV"), target)});
            QCOMPARE(boxes.errors, QStringList{u("Ошибка выгрузки данных.\n") + protocol.second});
            QVERIFY2(!QFile::exists(target), qPrintable(target));
            QCOMPARE(QDir(systemUtils->getLastDir()).absolutePath(), QDir(refusedDir.path()).absolutePath());
        }
        // The demo's CSV import protocol, as shipped (no catalogue row for
        // the organisations, the tests' classifier 6501 renamed away): its
        // main entity names the dictionary, whose records are written.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET metaview = 'Нет' WHERE id = 6501")));
        boxes.errors.clear();
        const QString shipped = dir.filePath(QStringLiteral("as-shipped.csv"));
        answerDialogs({typeSeparator(QStringLiteral(";"))});
        run(QStringLiteral("entitycsvprocedurebusinesslogic"),
            {value(QStringLiteral("protocolObjectId"), 7801), value(QStringLiteral("fileNameCSV"), shipped)});
        QCOMPARE(boxes.errors, QStringList());
        QCOMPARE(boxes.infos, QStringList{u("Данные успешно выгружены.")});
        boxes.infos.clear();
        QFile written(shipped);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).startsWith(u("Наименование;ИНН")), qPrintable(lines.value(0)));
        QCOMPARE(lines.size() - 1, m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0).toInt());
        // An entity neither the catalogue nor the metadata knows is refused.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_is_entities SET alias = 'НетТакойТаблицы' WHERE id = 2")));
        answerDialogs({typeSeparator(QStringLiteral(";"))});
        run(QStringLiteral("entitycsvprocedurebusinesslogic"),
            {value(QStringLiteral("protocolObjectId"), 7801),
             value(QStringLiteral("fileNameCSV"), refusedDir.filePath(QStringLiteral("unknown-entity.csv")))});
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_is_entities SET alias = 'Организации' WHERE id = 2")));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_classifiers SET metaview = 'Организации' WHERE id = 6501")));
        QCOMPARE(boxes.errors,
                 QStringList{u("Ошибка выгрузки данных.\nОшибка получения псевдонима сущности информационной структуры")});
        QVERIFY(!QFile::exists(refusedDir.filePath(QStringLiteral("unknown-entity.csv"))));
        QVERIFY(boxes.infos.isEmpty());
        boxes.errors.clear();
        importThroughTheWindow(dir.filePath(QStringLiteral("missing.csv")), QStringLiteral(";"));
        QCOMPARE(boxes.errors, QStringList{u("Файл с данными не найден.")});
        QVERIFY(boxes.infos.isEmpty());
    }
};

QTEST_MAIN(TestDbCsvExports)
#include "tst_db_csvexports.moc"
