// The file editor ("file") on the demo database: a chosen 5 MB file is
// stored by prepare() as one large object and one "ЗагрузкиСистемный" row
// whose size and checksum equal sha1sum's; delete and clean() remove both;
// a refused record insert takes its content back with it (no orphan large
// object); a file above the size limit is refused with a message; and the
// states, buttons and settings of the editor.
#include "actingusertestenv.h"
#include "fieldeditpluginsenv.h"

#include "attachmentfieldedit.h"

#include "advancedlineedit.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectdataunit.h"
#include "objecttemplatehelper.h"
#include "translator.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Records whose name starts with "refused" cannot be written: the insert of
// such an upload fails inside the database. The first upload gets the id 1,
// which the delivery "П-0001" has too.
const char fixtureSql[] =
    "ALTER TABLE s_content.dict_uploads ADD CONSTRAINT test_refused_uploads CHECK (name NOT LIKE 'refused%');"
    "SELECT setval('s_content.dict_uploads_id_seq', 1, false);";

} // namespace

// Takes the place of the message windows: it records each text that SystemUtils sends to the
// screen and answers questions at once, so a click on the editor's delete button can finish
// without anyone there to press a button.
class Messages : public QObject
{
    Q_OBJECT

public:
    QStringList errors;
    QStringList questions;
    int answer = 1; // "Да"; "Нет" is 0

public slots:
    void error(QString text, QString, QString, QString, int, int) { errors.append(text); }
    // The asker gets its reply through the result pointer, so the value has to be written before
    // this slot returns.
    void question(QString text, int *result, QString, QString, QString, QStringList, int, int, bool)
    {
        questions.append(text);
        *result = answer;
    }
};

// QtTest runs the slots in the order of their declaration, and the order matters here.
// storeThenDelete() expects the very first id of the sequence, while the button tests near the end
// read the newest upload that earlier tests left in the table.
class DbAttachmentFieldEditTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir m_dir;
    // Parent of each editor under test. It is never shown, so isVisible() would be false for every
    // child, whatever the editor decided.
    QWidget m_host;
    Messages m_messages;

    QString one(const QString &sql) { return m_db.query(sql).value(0); }
    // The catalogue holds one row per large object, even for an object without bytes, which has no
    // pages in pg_largeobject. It covers the whole database, so tests compare the count with one
    // taken before they act.
    int largeObjects() { return one(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).toInt(); }
    int uploads() { return one(QStringLiteral("SELECT count(*) FROM s_content.dict_uploads")).toInt(); }

    // Creates a file of pseudo-random bytes in the temporary directory and returns its path, or an
    // empty string when it cannot be opened or fully written. A size of 0 is allowed: the loop
    // does not run and write() returns 0, which equals the size.
    QString writeFile(const QString &name, int size)
    {
        const QString path = m_dir.filePath(name);
        QByteArray content(size, '\0');
        // Seeding with the size makes the content repeatable: the same size gives the same bytes
        // in every run.
        QRandomGenerator generator(size);
        for (int i = 0; i < size; ++i)
            content[i] = char(generator.bounded(256));
        // The file closes when it goes out of scope on return, which flushes its buffer, so a
        // caller that reads the path afterwards finds all the bytes.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
            return QString();
        return path;
    }

    // Asks the command line tool for the checksum, so the expected value does not come from the
    // code under test. The tool prints the hash, spaces and then the file name, and the part
    // before the first space is kept. If the tool cannot run, the result is empty.
    static QString sha1sum(const QString &path)
    {
        QProcess process;
        process.start(QStringLiteral("sha1sum"), {path});
        process.waitForFinished(30000);
        return QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    }

    // Builds the editor through the same creator call that serves any field type, with the format
    // passed as the "ve" property. The editor is a child of m_host and is also owned by the
    // returned pointer. This does not delete it twice, because a QObject leaves its parent when it
    // is destroyed. The pointer is null if the creator returned another type.
    std::unique_ptr<AttachmentFieldEdit> makeEdit(const QString &format = QString(), bool editable = true)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("file"), QStringLiteral("Документ"),
                                                 {{QStringLiteral("ve"), format}});
        info.tableMetaAlias = QStringLiteral("Поставки");
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        return std::unique_ptr<AttachmentFieldEdit>(qobject_cast<AttachmentFieldEdit *>(edit));
    }

    // Lists the buttons in a fixed order (choose, open, download, delete), so that callers can
    // compare whole lists. isHidden() tells whether the button itself was hidden, which holds even
    // though the window around it is not on screen.
    static QStringList shownButtons(AttachmentFieldEdit *edit)
    {
        QStringList shown;
        if (!edit->getSelectButton()->isHidden())
            shown << QStringLiteral("choose");
        if (!edit->getOpenButton()->isHidden())
            shown << QStringLiteral("open");
        if (!edit->getLoadButton()->isHidden())
            shown << QStringLiteral("download");
        if (!edit->getDeleteButton()->isHidden())
            shown << QStringLiteral("delete");
        return shown;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(zvfieldeditplugintest::openDemo(m_db, {new AttachmentFieldEditCreator()}, fixtureSql, &error),
                 qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->init();
        // The helpers are global objects, so each is created only if nothing before this point has
        // done so. Both must exist before the calls below that go through their pointers.
        if (!objectTemplateHelper)
            createObjectTemplateHelper();
        if (!businessLogicHelper)
            createBusinessLogicHelper();
        businessLogicHelper->setUseScriptsFromFiles(true);
        objectTemplateHelper->setUseScriptsFromFiles(true);
        zvtest::actAsTheAdministrator(false);
        globalUserSettings.prepareCache();
        objectDataHelper->prepareCache();
        businessLogicHelper->init();
        // With a direct connection the slot runs inside the emit. For questions this is essential:
        // the answer is written through a pointer, and a queued call would write it only after the
        // asker had gone on.
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &m_messages, &Messages::error, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, &m_messages, &Messages::question,
                Qt::DirectConnection);
    }

    // QtTest calls this before each test and each data row, so messages and a "Нет" answer set by
    // one test do not reach the next.
    void init()
    {
        m_messages.errors.clear();
        m_messages.questions.clear();
        m_messages.answer = 1;
    }

    void pluginFileServesTheField()
    {
        // The helper returns a description of what went wrong, and an empty text means the plugin
        // file passed.
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("AttachmentFieldEditCreator"), QStringLiteral("file"),
            zvfieldeditstest::field(QStringLiteral("file")), QStringLiteral("AttachmentFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Follows one file through its whole life: chosen, stored, loaded into a second editor, marked
    // for deletion and deleted. It has to be the first test that uploads, because it expects id 1.
    // Even a refused insert before it could use up that number, as a PostgreSQL sequence does not
    // go back on rollback.
    void storeThenDelete()
    {
        // The name has two dots on purpose: the file type must be what follows the last one, "bin"
        // and not "v2.bin".
        const QString path = writeFile(QStringLiteral("поставка.v2.bin"), 5 * 1024 * 1024);
        QVERIFY(!path.isEmpty());
        const int objectsBefore = largeObjects();
        const int uploadsBefore = uploads();
        auto edit = makeEdit();
        QCOMPARE(edit->getStatusImage(), QStringLiteral("components/file-bad"));
        QVERIFY(!edit->isFieldValid());
        QCOMPARE(shownButtons(edit.get()), QStringList{"choose"});

        // Setting the text is enough to choose a file, so the tests need no file dialog.
        edit->getPathLineEdit()->setText(path);
        QCOMPARE(edit->getStatusImage(), QStringLiteral("components/file-good"));
        QVERIFY(edit->isFieldValid());
        QCOMPARE(edit->getProperty(QStringLiteral("fileType")).toString(), QStringLiteral("bin"));
        const QString sum = sha1sum(path);
        // A SHA-1 sum has 40 hexadecimal digits. This stops the test here if sha1sum gave no
        // output, before an empty text is used as the expected value.
        QCOMPARE(sum.size(), 40);
        QCOMPARE(edit->getProperty(QStringLiteral("fileSum")).toString(), sum);

        // The delivery with the id the upload will get, as its open form
        // holds it: storing the upload must leave that record's data alone.
        typedef ObjectHelper::ObjectInfo ObjectInfo;
        // QPointer turns null when its object is deleted, which is how the check after prepare()
        // notices that the unit of record 1 has gone.
        const QPointer<ObjectDataUnit> formUnit = objectDataHelper->getContentDataUnit(
            ObjectInfo(QStringLiteral("dict_item"), 1), ObjectInfo(QStringLiteral("dict_table"), 1091), ObjectInfo());
        QVERIFY(formUnit);

        edit->prepare();
        const quint64 id = edit->getUploadId();
        QCOMPARE(id, quint64(1));
        QVERIFY2(formUnit, "the data unit of the delivery with the upload's id was deleted");
        QCOMPARE(edit->getValue().toULongLong(), id);
        QCOMPARE(largeObjects(), objectsBefore + 1);
        QCOMPARE(uploads(), uploadsBefore + 1);
        // In SQL, joining with || gives NULL if any part is NULL, so this one comparison also
        // proves that all five columns are filled. The expected text is
        // "поставка.v2.bin|5242880|", then the checksum, then "|bin|1".
        QCOMPARE(one(QStringLiteral("SELECT name || '|' || file_size || '|' || file_sum || '|' || file_type || '|' || "
                                    "uploaded_by FROM s_content.dict_uploads WHERE id = %1")
                         .arg(id)),
                 QStringLiteral("поставка.v2.bin|%1|%2|bin|1").arg(5 * 1024 * 1024).arg(sum));
        // The stored content is the file's (the server has SHA-256 built in).
        QFile stored(path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(stored.readAll(), QCryptographicHash::Sha256).toHex());
        QCOMPARE(one(QStringLiteral("SELECT encode(sha256(lo_get(file_oid::oid)), 'hex') FROM s_content.dict_uploads "
                                    "WHERE id = %1")
                         .arg(id)),
                 sha256);
        QCOMPARE(edit->getStatusImage(), QStringLiteral("components/file-uploaded"));
        QCOMPARE(edit->getPathLineEdit()->text(), QStringLiteral("поставка.v2.bin"));
        QVERIFY(edit->getPathLineEdit()->isReadOnly());
        // While a record is held, the choose button gives way to the three that act on the stored
        // file.
        QCOMPARE(shownButtons(edit.get()), (QStringList{"open", "download", "delete"}));
        // A second prepare stores nothing more.
        edit->prepare();
        QCOMPARE(largeObjects(), objectsBefore + 1);

        // Loaded into another editor, the record shows by its name.
        auto loaded = makeEdit();
        // The second editor gets only the id, so the name and the content id it reports must come
        // from the stored record.
        zvfieldeditstest::showValue(loaded.get(), QVariant::fromValue<quint64>(id));
        QCOMPARE(loaded->getFileName(), QStringLiteral("поставка.v2.bin"));
        QCOMPARE(loaded->getContentId(), quint32(one(QStringLiteral("SELECT file_oid FROM s_content.dict_uploads "
                                                                  "WHERE id = %1").arg(id)).toUInt()));

        // "Нет" keeps the file.
        m_messages.answer = 0;
        edit->getDeleteButton()->click();
        QCOMPARE(m_messages.questions, QStringList{"Вы действительно хотите удалить файл: поставка.v2.bin?"});
        QCOMPARE(edit->getUploadId(), id);
        m_messages.answer = 1;
        edit->getDeleteButton()->click();
        QCOMPARE(edit->getUploadId(), quint64(0));
        // A confirmed delete only moves the id: the upload id goes from 1 to 0 and the pending
        // deletion id becomes 1. The field's value is already empty, while getView() still gives
        // the name of the file. The record and its content go when clean() is called.
        QCOMPARE(edit->getPendingDeletionId(), id);
        QVERIFY(!edit->getValue().isValid());
        QCOMPARE(edit->getView(), QStringLiteral("поставка.v2.bin"));
        // Until the save nothing is deleted.
        QCOMPARE(uploads(), uploadsBefore + 1);
        edit->clean();
        QCOMPARE(edit->getPendingDeletionId(), quint64(0));
        QCOMPARE(uploads(), uploadsBefore);
        QCOMPARE(largeObjects(), objectsBefore);
        QVERIFY(m_messages.errors.isEmpty());
    }

    // A file of no bytes is uploaded like any other. Its content used to
    // reach the database as NULL, which stores nothing: the upload quietly
    // did not happen and no message said so.
    void emptyFileIsUploaded()
    {
        const QString path = writeFile(QStringLiteral("пусто.txt"), 0);
        QVERIFY(!path.isEmpty());
        const int objectsBefore = largeObjects();
        auto edit = makeEdit();
        edit->getPathLineEdit()->setText(path);
        QVERIFY(edit->isFieldValid());
        edit->prepare();
        const quint64 id = edit->getUploadId();
        QVERIFY(id != 0);
        QCOMPARE(largeObjects(), objectsBefore + 1);
        // A NULL content would make the joined text NULL, so the second 0 shows that a large
        // object exists and has no bytes.
        QCOMPARE(one(QStringLiteral("SELECT name || '|' || file_size || '|' || length(lo_get(file_oid::oid)) FROM "
                                    "s_content.dict_uploads WHERE id = %1")
                         .arg(id)),
                 QStringLiteral("пусто.txt|0|0"));
        QVERIFY(m_messages.errors.isEmpty());
    }

    // The name begins with "refused", so the CHECK constraint from fixtureSql rejects the row.
    // Both counts must then be as before, and the editor must go back to the state of a chosen
    // file that is not yet stored.
    void refusedInsertLeavesNoContent()
    {
        const QString path = writeFile(QStringLiteral("refused.txt"), 64 * 1024);
        const int objectsBefore = largeObjects();
        const int uploadsBefore = uploads();
        auto edit = makeEdit();
        edit->getPathLineEdit()->setText(path);
        edit->prepare();
        QCOMPARE(edit->getUploadId(), quint64(0));
        QCOMPARE(edit->getStatusImage(), QStringLiteral("components/file-good"));
        QCOMPARE(largeObjects(), objectsBefore);
        QCOMPARE(uploads(), uploadsBefore);
        // A transaction left open after the error would make PostgreSQL reject each further
        // statement until a rollback, which would break the upload that follows.
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        // The connection goes on working: the next file is stored.
        edit->getPathLineEdit()->setText(writeFile(QStringLiteral("accepted.txt"), 1024));
        edit->prepare();
        QVERIFY(edit->getUploadId() != 0);
        // Just one object more than at the start: the accepted file's, with nothing left from the
        // refused one.
        QCOMPARE(largeObjects(), objectsBefore + 1);
    }

    // Stored inside the transaction of a save that is then rolled back
    // (the properties window saves so), the upload is gone with it: the next
    // save stores the file again instead of writing the id of a record that
    // no longer exists.
    void uploadRolledBackWithTheSaveIsStoredAgain()
    {
        const QString path = writeFile(QStringLiteral("rolled-back.bin"), 4096);
        const int objectsBefore = largeObjects();
        const int uploadsBefore = uploads();
        auto edit = makeEdit();
        edit->getPathLineEdit()->setText(path);
        const QString connection = DBUtils::defaultConnectionName;
        // The test opens the transaction itself, so prepare() works inside it and its upload lasts
        // only if this outer transaction commits.
        QVERIFY(dbUtils->startTransaction(connection));
        edit->prepare();
        QVERIFY(edit->getUploadId() != 0);
        dbUtils->rollbackTransaction(connection);
        QCOMPARE(uploads(), uploadsBefore);
        QCOMPARE(largeObjects(), objectsBefore);

        // The save again, in a transaction of its own that commits.
        QVERIFY(dbUtils->startTransaction(connection));
        // Nothing is called on the editor between the rollback and this point, so prepare() has to
        // find out by itself that the upload it remembers is gone.
        edit->prepare();
        // The id is read afresh, because the second upload is a new record and need not have the
        // number of the first.
        const quint64 id = edit->getUploadId();
        QVERIFY(dbUtils->commitTransaction(connection));
        QVERIFY(id != 0);
        QCOMPARE(edit->getValue().toULongLong(), id);
        QCOMPARE(uploads(), uploadsBefore + 1);
        QCOMPARE(largeObjects(), objectsBefore + 1);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_uploads WHERE id = %1").arg(id)),
                 QStringLiteral("rolled-back.bin"));
        QCOMPARE(edit->getStatusImage(), QStringLiteral("components/file-uploaded"));
        // Once the save went through, the upload is the field's for good.
        edit->clean();
        edit->prepare();
        QCOMPARE(edit->getUploadId(), id);
        QCOMPARE(uploads(), uploadsBefore + 1);
    }

    void fileAboveTheLimitIsRefused()
    {
        // One byte over the limit: 2 MB is 2097152 bytes and the file has 2097153.
        const QString path = writeFile(QStringLiteral("big.bin"), 2 * 1024 * 1024 + 1);
        const int objectsBefore = largeObjects();
        auto edit = makeEdit(QStringLiteral(R"({"МаксимальныйРазмер": 2})"));
        QCOMPARE(edit->getSizeLimit(), qint64(2 * 1024 * 1024));
        edit->getPathLineEdit()->setText(path);
        QVERIFY(!edit->isFieldValid());
        edit->prepare();
        QCOMPARE(edit->getUploadId(), quint64(0));
        QCOMPARE(largeObjects(), objectsBefore);
        // The count covers both choosing the file and calling prepare(), so the user is told once
        // and not twice.
        QCOMPARE(m_messages.errors.size(), 1);
        // Only the beginning is compared. The size reads 2.0 because the one extra byte disappears
        // in rounding to one decimal.
        QVERIFY2(m_messages.errors.first().startsWith(QStringLiteral("Файл слишком большой для загрузки: 2.0 МБ.")),
                 qPrintable(m_messages.errors.first()));
        // The default limit, and a setting beyond the driver's reach is cut.
        QCOMPARE(makeEdit()->getSizeLimit(), qint64(100) * 1024 * 1024);
        const QString beyond = QStringLiteral("{\"МаксимальныйРазмер\": 5000}");
        // A setting of 5000 MB comes out as 1000 MB, which is 1048576000 bytes.
        QCOMPARE(makeEdit(beyond)->getSizeLimit(), qint64(1000) * 1024 * 1024);
    }

    // Each row pairs a format with the buttons expected once a record is shown. The letters may
    // come as a JSON setting or as the bare format, in Cyrillic or Latin. "ос" leaves out delete,
    // and choose is in no list because a file is already stored.
    void buttonLetters_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("all") << "" << QStringList{"open", "download", "delete"};
        QTest::newRow("Cyrillic in JSON") << R"({"НастройкаВидимостиОбъектов": "ос"})" << QStringList{"open", "download"};
        QTest::newRow("Cyrillic as the format") << "ос" << QStringList{"open", "download"};
        QTest::newRow("Latin in any case") << "sOlD" << QStringList{"open", "download", "delete"};
    }

    void buttonLetters()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, stored);
        // Uses an upload that an earlier test left behind. Run alone, this test stops at the next
        // check, since max(id) of an empty table is NULL.
        const QString id = one(QStringLiteral("SELECT max(id) FROM s_content.dict_uploads"));
        QVERIFY(!id.isEmpty());
        auto edit = makeEdit(format);
        zvfieldeditstest::showValue(edit.get(), id);
        QCOMPARE(shownButtons(edit.get()), stored);
    }

    // Settings given later (a form script setting the field's edit format,
    // which reaches the editor through setFieldInfo) are the ones the
    // buttons and the dialog follow.
    void settingsGivenLaterApply()
    {
        const QString id = one(QStringLiteral("SELECT max(id) FROM s_content.dict_uploads"));
        auto edit = makeEdit();
        FieldInfo described = edit->getFieldInfo();
        // insert() replaces the value already stored under "ve", so the new format takes the place
        // of the one makeEdit() gave.
        described.properties.insert(QStringLiteral("ve"),
                                    QStringLiteral(R"({"Подпись": "Акт", "НастройкаВидимостиОбъектов": "ос"})"));
        edit->setFieldInfo(described);
        // With "ос" and no record there is nothing to show: the letters do not include choosing,
        // and open and download need a stored file.
        QCOMPARE(shownButtons(edit.get()), QStringList());
        zvfieldeditstest::showValue(edit.get(), id);
        QCOMPARE(shownButtons(edit.get()), (QStringList{"open", "download"}));
        QCOMPARE(edit->getDialogCaption(), QStringLiteral("Акт"));
        // The new settings name a caption but no filter, so the filter stays at its default.
        QCOMPARE(edit->getDialogFilter(), QStringLiteral("Все файлы (*.*)"));
    }

    void readOnlyNeverChoosesOrDeletes()
    {
        const QString id = one(QStringLiteral("SELECT max(id) FROM s_content.dict_uploads"));
        // The format asks for all the buttons, but the field is not editable, and that takes
        // choose and delete away whatever the letters say.
        auto edit = makeEdit(QStringLiteral("SOLD"), false);
        QCOMPARE(shownButtons(edit.get()), QStringList());
        zvfieldeditstest::showValue(edit.get(), id);
        QCOMPARE(shownButtons(edit.get()), (QStringList{"open", "download"}));
        QVERIFY(edit->getPathLineEdit()->isReadOnly());
    }

    void dialogSettings()
    {
        // The raw string needs its own delimiter, json, because the filter text contains a closing
        // bracket followed by a quote, which would end a plain R"( )" literal too early.
        auto edit = makeEdit(QStringLiteral(R"json({"Подпись": "Договор", "Фильтр": "PDF (*.pdf)"})json"));
        QCOMPARE(edit->getDialogCaption(), QStringLiteral("Договор"));
        QCOMPARE(edit->getDialogFilter(), QStringLiteral("PDF (*.pdf)"));
        // A format of bare letters carries no dialog settings, so both texts fall back to their
        // defaults.
        auto plain = makeEdit(QStringLiteral("SO"));
        QCOMPARE(plain->getDialogCaption(), QStringLiteral("Выберите файл"));
        QCOMPARE(plain->getDialogFilter(), QStringLiteral("Все файлы (*.*)"));
    }

    // The type is taken from the name alone and is known even for a missing file: "missing.tar.gz"
    // gives "gz". Size and checksum need the file itself and come back as 0 and an empty text. A
    // property name the editor does not know gives an invalid QVariant.
    void pathProperties()
    {
        auto edit = makeEdit();
        edit->getPathLineEdit()->setText(m_dir.filePath(QStringLiteral("missing.tar.gz")));
        QCOMPARE(edit->getProperty(QStringLiteral("fileExists")).toBool(), false);
        QCOMPARE(edit->getProperty(QStringLiteral("fileType")).toString(), QStringLiteral("gz"));
        QCOMPARE(edit->getProperty(QStringLiteral("fileSize")).toLongLong(), 0);
        QCOMPARE(edit->getProperty(QStringLiteral("fileSum")).toString(), QString());
        QVERIFY(!edit->getProperty(QStringLiteral("other")).isValid());
        edit->getPathLineEdit()->setText(writeFile(QStringLiteral("README"), 10));
        // A name without a dot has no type.
        QCOMPARE(edit->getProperty(QStringLiteral("fileType")).toString(), QString());
        QCOMPARE(edit->getProperty(QStringLiteral("fileSize")).toLongLong(), 10);
    }
};

// The macro creates the application object before the test object, which is necessary because the
// test has a QWidget member. The moc file is included below because classes with Q_OBJECT are
// defined in this source file and not in a header.
QTEST_MAIN(DbAttachmentFieldEditTest)
#include "tst_db_attachmentfieldedit.moc"
