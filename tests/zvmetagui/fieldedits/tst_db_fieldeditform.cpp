// The one-dictionary form: a "gui" template with a data source, a name
// field, a link field and a save button opens on a demo record, typing is
// tracked as a change, the save button stores the new name (read back
// through a second connection) and the change mark clears.
#include "fieldeditsenv.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldtextedit.h"
#include "objectguihelper/objectguihelper.h"

#include "dbutils.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The test finds objects by the names given here ("name", "parent", "saveButton", "main"), so
// renaming one makes its lookup return null. objectId 2 picks the record whose stored name is read
// back at the end. The connect element ties the button's clicked() to save() on the object called
// main, which is the data source.
const char formBody[] =
    "<widget class=\"testDialog\" name=\"form\">"
    "<dataSource class=\"testDataSource\" name=\"main\">"
    "<property name=\"tableAlias\"><string>Номенклатура</string></property>"
    "<property name=\"objectId\"><string>2</string></property>"
    "</dataSource>"
    "<widget class=\"testFieldFrame\" name=\"name\">"
    "<property name=\"fieldMetaAlias\"><string>Наименование</string></property></widget>"
    "<widget class=\"testFieldFrame\" name=\"parent\">"
    "<property name=\"fieldMetaAlias\"><string>ИдентификаторРодительскойЗаписи</string></property></widget>"
    "<widget class=\"testButton\" name=\"saveButton\"/>"
    "<connect call=\"clicked()\" caller=\"saveButton\" handler=\"save()\" name=\"main\"/>"
    "</widget>";

} // namespace

class DbFieldEditFormTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // Failures come back as text in angle brackets, so the caller's QCOMPARE prints the connection
    // or SQL error next to the expected name. An id without a row gives an empty string.
    QString storedName(quint64 id)
    {
        QString error;
        const QString connection = QStringLiteral("second");
        if (!zvtest::openConnection(m_db.name(), connection, &error))
            return QStringLiteral("<%1>").arg(error);
        QString name;
        {
            // The inner block destroys the query before closeDB() runs, because a QSqlQuery must
            // not outlive the connection it works on.
            QSqlQuery query(dbUtils->getDb(connection));
            if (!query.exec(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = %1").arg(id)))
                name = QStringLiteral("<%1>").arg(query.lastError().text());
            else if (query.next())
                name = query.value(0).toString();
        }
        dbUtils->closeDB(connection);
        return name;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldeditstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // Qt Test runs this slot even when initTestCase() stopped early, so dbUtils may still be
        // null here.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // One scenario in a fixed order: each stage builds on the state the stage before it left in
    // the form and in the database.
    void formOpensEditsAndSaves()
    {
        ObjectWidget *form = zvfieldeditstest::buildForm(QString::fromUtf8(formBody));
        QVERIFY(form);
        auto *dialog = qobject_cast<TestDialog *>(form);
        QVERIFY(dialog);
        // What the form controller will do: refresh the form once it is built.
        form->refreshWidget();
        form->getWidget()->resize(480, 120);
        form->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form->getWidget()));

        auto *nameFrame = qobject_cast<TestFieldFrame *>(form->findObjectInChildObjects(QStringLiteral("name")));
        auto *parentFrame = qobject_cast<TestFieldFrame *>(form->findObjectInChildObjects(QStringLiteral("parent")));
        // A cast gives null both for a missing object and for one of another class, so this check
        // covers both cases.
        QVERIFY(nameFrame && parentFrame);
        auto *nameEdit = qobject_cast<FieldTextEdit *>(nameFrame->getEditor());
        auto *parentEdit = qobject_cast<FieldDictTextEdit *>(parentFrame->getEditor());
        QVERIFY2(nameEdit, "the string field gets the text editor");
        QVERIFY2(parentEdit, "the link field gets the dictionary editor");
        QCOMPARE(nameEdit->getLineEdit()->text(), QStringLiteral("Чай чёрный"));
        QCOMPARE(parentEdit->getLineEdit()->text(), QStringLiteral("Продукты"));
        // The link field shows the name of the linked record but holds its id: the text is
        // "Продукты" while the value is 1.
        QCOMPARE(parentEdit->getValue().toULongLong(), 1ULL);
        QCOMPARE(form->getFieldEdits().size(), 2);
        zvfieldeditstest::savePng(form->getWidget(), QStringLiteral("fieldedit-form-opened"));

        ChangesChecker *checker = dialog->getChecker();
        // The mark is reset and the spy attached before typing, so what opening the form reported
        // cannot count as the user's change.
        checker->setHaveChanged(false);
        QSignalSpy changes(checker, SIGNAL(changed(bool,QString,QString)));
        nameEdit->getLineEdit()->setFocus();
        // With the old name selected, the typed text replaces "Чай чёрный" instead of being added
        // to it.
        nameEdit->getLineEdit()->selectAll();
        zvfieldeditstest::typeText(nameEdit->getLineEdit(), QStringLiteral("ООО Новая"));
        // The change waits for the user's pause; preparing the editors
        // delivers it at once.
        FieldEdit::prepareEdits(form->getFieldEdits());
        bool nameChanged = false;
        // Several signals may have been recorded, so one match is enough: the first argument must
        // be true and the third must be the alias of the name field.
        for (const QList<QVariant> &args : changes)
            if (args.at(0).toBool() && args.at(2).toString() == QStringLiteral("Наименование"))
                nameChanged = true;
        QVERIFY2(nameChanged, "typing reports the name field as changed");
        QVERIFY(checker->haveChanged());
        zvfieldeditstest::savePng(form->getWidget(), QStringLiteral("fieldedit-form-typed"));

        auto *saveButton = qobject_cast<TestPushButton *>(form->findObjectInChildObjects(QStringLiteral("saveButton")));
        QVERIFY(saveButton);
        // The click tests the whole path from the button through the connect element to save();
        // the test does not call save() itself.
        QTest::mouseClick(saveButton->button(), Qt::LeftButton);
        auto *source = qobject_cast<TestDataSource *>(form->findObjectInChildObjects(QStringLiteral("main")));
        QVERIFY(source);
        QCOMPARE(source->lastSaveResult, QStringLiteral("SUCCESS"));
        // The data source's own report is not enough here: a second connection sees the new name
        // only if the save was committed.
        QCOMPARE(storedName(2), QStringLiteral("ООО Новая"));
        QVERIFY2(!checker->haveChanged(), "the change mark clears after the save");
        objectGuiHelper->deleteObject(form);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class definition.
QTEST_MAIN(DbFieldEditFormTest)
#include "tst_db_fieldeditform.moc"
