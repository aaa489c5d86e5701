// The multi-line editor: rows from a JSON array, compact JSON back, plus and
// minus, a row dragged by its handle, the query forms, the for-filters
// objects and a field whose own edit type is multi-line.
#include "fieldeditsenv.h"

#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldmultilineedit.h"
#include "fieldedits/fieldnumberedit.h"

#include "changeschecker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Drives a FieldMultiLineEdit with values, mouse events and query texts, and checks its rows, the
// JSON it gives back and the changes checker. Tests build their own editors with make() on the
// shared host, feed them with show() or setValueForQuery(), and delete them at the end. Only
// m_host outlives a test: initTestCase() creates it before the first one and cleanupTestCase()
// deletes it. The tests that show the host hide it again, so the others work on a hidden widget
// and cannot rely on isVisible().
class FieldEditMultiLineTest : public QObject
{
    Q_OBJECT

private:
    QWidget *m_host = nullptr;

    // The cast gives null when the factory answers with another class of editor or with none, so
    // check the result before using it.
    FieldMultiLineEdit *make(const QString &editType, const QVariantMap &properties = QVariantMap(),
                             ChangesChecker *checker = nullptr)
    {
        return qobject_cast<FieldMultiLineEdit *>(zvfieldeditstest::makeEdit(
            m_host, zvfieldeditstest::field(editType, QStringLiteral("Номера"), properties), checker, true));
    }

    static void show(FieldEdit *edit, const QString &value) { zvfieldeditstest::showValue(edit, value); }

    // Gives one text per row, in row order. An empty row gives "", while a row without an editor,
    // the marker that stands in during a drag, gives "<blue>", so one list comparison covers
    // values, order and marker.
    static QStringList rowValues(FieldMultiLineEdit *edit)
    {
        QStringList out;
        for (const FieldMultiLineEdit::FieldEditFrame &row : edit->rows())
            out << (row.fieldEdit ? row.fieldEdit->getValue().toString() : QStringLiteral("<blue>"));
        return out;
    }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        m_host = zvfieldeditstest::makeHost(QSize(300, 200));
    }

    void cleanupTestCase() { delete m_host; }

    // No input here gives zero rows: those without array elements still build one empty row, and
    // that row adds nothing to the value, hence 1 row and "[]" back.
    void valuesBuildRowsAndComeBackCompact_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("back");
        QTest::newRow("integers") << "integer" << "[1, 2, 3]" << 3 << "[1,2,3]";
        QTest::newRow("texts") << "string" << "[\"a\", \"b c\", \"O\'Brien\"]" << 3 << "[\"a\",\"b c\",\"O\'Brien\"]";
        QTest::newRow("texts with a cast sign and quotes")
            << "string" << "[\"fe80::1\", \"'quoted'\"]" << 2 << "[\"fe80::1\",\"'quoted'\"]";
        QTest::newRow("empty") << "string" << "" << 1 << "[]";
        // Valid JSON whose root is an object counts as no elements, the same as an empty text.
        QTest::newRow("not an array") << "string" << "{\"a\":1}" << 1 << "[]";
        QTest::newRow("empty array") << "integer" << "[]" << 1 << "[]";
    }

    void valuesBuildRowsAndComeBackCompact()
    {
        QFETCH(QString, editType);
        QFETCH(QString, value);
        QFETCH(int, rows);
        QFETCH(QString, back);
        FieldMultiLineEdit *edit = make(editType);
        QVERIFY(edit);
        show(edit, value);
        QCOMPARE(edit->rows().size(), rows);
        // The text is written anew and not kept: "[1, 2, 3]" comes back without its spaces.
        QCOMPARE(edit->getValue().toString(), back);
        // The only row cannot be removed: with 3 rows the first minus is enabled, with 1 it is
        // not.
        QCOMPARE(edit->rows().first().minusButton->isEnabled(), rows > 1);
        QVERIFY(edit->isBigEditor());
        // currentDataTag() is a plain char pointer; wrapping it in QByteArray compares the
        // characters and not the addresses.
        if (QByteArray(QTest::currentDataTag()) == "integers") {
            m_host->show();
            // Lets the pending show and layout events run before the picture is taken.
            QCoreApplication::processEvents();
            zvfieldeditstest::savePng(m_host, QStringLiteral("fieldedit-multiline"));
            m_host->hide();
        }
        // A failed QCOMPARE or QVERIFY returns from the test at once, so this line is reached only
        // when the checks before it passed.
        delete edit;
    }

    void plusAndMinusChangeRowsInPlace()
    {
        ChangesChecker checker;
        FieldMultiLineEdit *edit = make(QStringLiteral("integer"), {}, &checker);
        QVERIFY(edit);
        show(edit, QStringLiteral("[1,2,3]"));
        // Showing a value may mark a change too; after this reset the flag can come only from the
        // click.
        checker.setHaveChanged(false);
        // Created after show(), so signals sent while the value's rows were built are not counted.
        QSignalSpy widgetsChanged(edit, SIGNAL(widgetsChanged()));
        QTest::mouseClick(edit->rows().at(1).plusButton, Qt::LeftButton);
        // The new row goes right below the one clicked: plus at index 1 puts the empty row at
        // index 2, before "3".
        QCOMPARE(rowValues(edit), (QStringList{"1", "2", "", "3"}));
        QVERIFY(checker.haveChanged());
        QCOMPARE(widgetsChanged.count(), 1);
        // The empty row is left out of the value and of the shown text.
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[1,2,3]"));
        QCOMPARE(edit->getValueForShow().toString(), QStringLiteral("1, 2, 3"));
        // Once filled, the added row joins the value at its own place, between 2 and 3.
        qobject_cast<FieldIntegerEdit *>(edit->rows().at(2).fieldEdit)->setValue(QVariant(7));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[1,2,7,3]"));

        checker.setHaveChanged(false);
        QTest::mouseClick(edit->rows().at(0).minusButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(rowValues(edit), (QStringList{"2", "7", "3"}));
        QVERIFY(checker.haveChanged());
        // rows() is read again for each click because a removal shifts the indexes: index 0 is now
        // the row of 2, and in the next click the row of 7.
        QTest::mouseClick(edit->rows().at(0).minusButton, Qt::LeftButton);
        QTest::mouseClick(edit->rows().at(0).minusButton, Qt::LeftButton);
        QCOMPARE(rowValues(edit), (QStringList{"3"}));
        QVERIFY(!edit->rows().at(0).minusButton->isEnabled());
        delete edit;
    }

    void aRowIsDraggedByItsHandle()
    {
        ChangesChecker checker;
        FieldMultiLineEdit *edit = make(QStringLiteral("integer"), {}, &checker);
        QVERIFY(edit);
        show(edit, QStringLiteral("[1,2,3]"));
        m_host->resize(300, 240);
        m_host->show();
        // The drag point is mapped through global coordinates, so the window has to be on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
        // The handle and the last row's frame are taken before the move, as the order in rows()
        // changes during the drag.
        QToolButton *handle = edit->rows().at(0).moveButton;
        QWidget *last = edit->rows().at(2).frame;
        const QPoint start = handle->rect().center();
        // Press on the first row's handle, move over the last row, release.
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        // A mouse event carries positions relative to its receiver. The point 10 pixels into the
        // last row, at half its height, is therefore turned into the handle's coordinates, even
        // though it lies outside the handle.
        const QPoint target = handle->mapFromGlobal(last->mapToGlobal(QPoint(10, last->height() / 2)));
        // Built by hand so that the event states that the left button is held during the move.
        QMouseEvent move(QEvent::MouseMove, target, handle->mapToGlobal(target), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent() delivers at once, so the rows can be checked on the next line.
        QCoreApplication::sendEvent(handle, &move);
        // In mid-drag the row of 1 has left the list and the marker holds its future place, so
        // there are still three entries.
        QCOMPARE(rowValues(edit), (QStringList{"2", "3", "<blue>"}));
        // Reset between move and release, so that the check below proves that the release itself
        // marks the change.
        checker.setHaveChanged(false);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, target);
        // The dropped row takes the marker's place: 2, 3, <blue> becomes 2, 3, 1.
        QCOMPARE(rowValues(edit), (QStringList{"2", "3", "1"}));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[2,3,1]"));
        QVERIFY(checker.haveChanged());
        m_host->hide();

        // With one row no drag starts, yet the release marks a change.
        show(edit, QStringLiteral("[5]"));
        checker.setHaveChanged(false);
        // The handle is fetched again, since the new value may have replaced the rows and their
        // buttons.
        handle = edit->rows().at(0).moveButton;
        QTest::mousePress(handle, Qt::LeftButton);
        QMouseEvent still(QEvent::MouseMove, QPoint(3, 3), handle->mapToGlobal(QPoint(3, 3)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &still);
        QTest::mouseRelease(handle, Qt::LeftButton);
        QCOMPARE(rowValues(edit), QStringList{"5"});
        QVERIFY(checker.haveChanged());
        delete edit;
    }

    void queryForms()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("string"));
        QVERIFY(edit);
        // A query's list in parentheses is split at its commas into one row each.
        edit->setValueForQuery(QStringLiteral("(a,b)"));
        QCOMPARE(rowValues(edit), (QStringList{"a", "b"}));
        // Without parentheses or brackets the text gives no rows at all, unlike a bad value given
        // to show(), which leaves one empty row.
        edit->setValueForQuery(QStringLiteral("a,b"));
        QCOMPARE(edit->rows().size(), 0);
        edit->setValueForQuery(QStringLiteral("[\"x\",\"O\'Brien\"]"));
        QCOMPARE(rowValues(edit), (QStringList{"x", "O\'Brien"}));
        // Each element a quoted literal with its quotes doubled.
        QCOMPARE(edit->getValueForQuery(), QStringLiteral("'x','O''Brien'"));
        // A null text brings back the single empty row, so the editor leaves the state without
        // rows.
        edit->setValueForQuery(QString());
        QCOMPARE(edit->rows().size(), 1);
        delete edit;
    }

    void forFiltersGivesObjects()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("string"), {{"mlem", "ДляФильтров"}});
        QVERIFY(edit);
        show(edit, QStringLiteral("[{\"value\":\"a\",\"view\":\"A\",\"type\":\"\"}]"));
        QCOMPARE(rowValues(edit), QStringList{"a"});
        // isHidden() tells whether the handle itself was hidden; isVisible() would be false for
        // every child here, because the host is not shown.
        QVERIFY(edit->rows().at(0).moveButton->isHidden());
        const QVariantList list = QJsonDocument::fromJson(edit->getValue().toString().toUtf8()).toVariant().toList();
        QCOMPARE(list.size(), 1);
        // A QVariantMap returns its keys sorted, so this list does not depend on their order in
        // the JSON text.
        QCOMPARE(list.at(0).toMap().keys(), (QStringList{"type", "value", "view"}));
        QCOMPARE(list.at(0).toMap().value("value").toString(), QStringLiteral("a"));
        delete edit;

        FieldMultiLineEdit *plain = make(QStringLiteral("string"));
        show(plain, QStringLiteral("[\"q\"]"));
        // In the full form a plain element gets an empty type and its own value as view. The keys
        // stand in alphabetical order, as Qt writes a JSON object, which allows comparing whole
        // texts.
        const QString full = QStringLiteral("[{\"type\":\"\",\"value\":\"q\",\"view\":\"q\"}]");
        QCOMPARE(plain->getField(true).currentValue.toString(), full);
        // Asking for the full form leaves the plain value as it was.
        QCOMPARE(plain->getValue().toString(), QStringLiteral("[\"q\"]"));
        delete plain;
    }

    // A for-filters element keeps its view and type in its row, and they
    // come back in the full form; a plain element is read as a value of
    // the field's type.
    void rowsTakeTheElementsViewAndType()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("label"), {{"mlem", "ДляФильтров"}});
        QVERIFY(edit);
        // The keys are already in the sorted order of the output, so the same text can serve as
        // input and as expected result.
        const QString element =
            QStringLiteral("[{\"type\":\"СсылкаНаСклады\",\"value\":\"7\",\"view\":\"Склад Север\"}]");
        show(edit, element);
        QCOMPARE(edit->rows().size(), 1);
        FieldEdit *row = edit->rows().first().fieldEdit;
        QCOMPARE(row->getView(), QStringLiteral("Склад Север"));
        QCOMPARE(row->getType(), QStringLiteral("СсылкаНаСклады"));
        QCOMPARE(edit->getValue().toString(), element);
        delete edit;

        FieldMultiLineEdit *numbers = make(QStringLiteral("label"));
        show(numbers, QStringLiteral("[\"12\"]"));
        // With no view given, the value itself is shown.
        QCOMPARE(numbers->rows().first().fieldEdit->getView(), QStringLiteral("12"));
        delete numbers;
    }

    // Dates given as database texts show, and the value they give back
    // shows again the same.
    void dateRowsComeBackUnchanged()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("date"));
        QVERIFY(edit);
        show(edit, QStringLiteral("[\"2024.01.31\",\"2024.02.29\"]"));
        // The format given back is left open; what counts is that a second pass through show()
        // gives the same text again.
        const QString first = edit->getValue().toString();
        QCOMPARE(QJsonDocument::fromJson(first.toUtf8()).array().size(), 2);
        show(edit, first);
        QCOMPARE(edit->rows().size(), 2);
        QCOMPARE(edit->getValue().toString(), first);
        delete edit;
    }

    // Every row is as high as its editor's widget and five pixels more.
    void rowHeightFollowsItsEditor()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("integer"));
        show(edit, QStringLiteral("[1,2]"));
        for (const FieldMultiLineEdit::FieldEditFrame &row : edit->rows()) {
            const int height = row.fieldEdit->widget()->height() + 5;
            // An equal minimum and maximum fix the height, so a layout can neither stretch nor
            // squeeze the row.
            QCOMPARE(row.frame->minimumHeight(), height);
            QCOMPARE(row.frame->maximumHeight(), height);
        }
        delete edit;
    }

    // A row editor made for metadata knows it, as its multi-line editor does.
    void rowsAreForMetaDataWhenTheEditorIs()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("string"));
        // Set before show(), so that the property is there when the rows for the value are built.
        edit->addProperty(QStringLiteral("forMetaData"), true);
        show(edit, QStringLiteral("[\"a\"]"));
        QVERIFY(edit->rows().first().fieldEdit->isForMetaData());
        delete edit;
    }

    // If the rows took over this edit type as it is, each of them would be a multi-line editor
    // with rows of its own. They are text editors instead.
    void multiLineElementsDoNotRecurse()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("multyline"));
        QVERIFY(edit);
        show(edit, QStringLiteral("[\"a\",\"b\"]"));
        QCOMPARE(edit->rows().size(), 2);
        // className() names the exact class; a qobject_cast would accept a derived one as well.
        QCOMPARE(QString::fromLatin1(edit->rows().at(0).fieldEdit->metaObject()->className()),
                 QStringLiteral("FieldTextEdit"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[\"a\",\"b\"]"));
        delete edit;
    }

    // One call on the multi-line editor disables its widget and also sets the flag in each row's
    // own editor.
    void readOnlyReachesEveryRow()
    {
        FieldMultiLineEdit *edit = make(QStringLiteral("integer"));
        show(edit, QStringLiteral("[1,2]"));
        edit->setReadOnly(true);
        QVERIFY(!edit->widget()->isEnabled());
        for (const FieldMultiLineEdit::FieldEditFrame &row : edit->rows())
            QVERIFY(row.fieldEdit->getReadOnly());
        delete edit;
    }
};

// Supplies main() with the application object that widgets need. The .moc is included below
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(FieldEditMultiLineTest)
#include "tst_fieldeditmultiline.moc"
