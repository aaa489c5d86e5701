// The multi-line editor in its table-view mode against a stand-in of the
// "tableFrame" component: the init parameters, the selected items handed
// over on each value, the selection read back as compact JSON (plain and
// for filters), and the component's change reaching the changes checker.
#include "fieldeditsenv.h"

#include "fieldedits/fieldmultilineedit.h"

#include "changeschecker.h"
#include "objectitem.h"

#include <QtTest>

// Stands in for the application's table frame: it keeps what the editor
// sends and answers with the rows it has "selected".
class TestTableFrame : public ObjectWidget
{
    Q_OBJECT

public:
    // The editor gets its frame through the creator registry, so the constructor records the
    // object in "last" for the test to find; the newest one wins.
    explicit TestTableFrame(const ObjectPropertyList &properties)
    {
        frame = new QFrame();
        setProperties(properties);
        last = this;
    }
    // The QFrame may already be gone with a parent widget. The QPointer is null then, and deleting
    // null does nothing, so it is never deleted twice.
    ~TestTableFrame() override { delete frame.data(); }

    QVariantMap initParams;
    QVariantList refreshed;
    QVariantList selection;
    int initCount = 0;
    // Becomes null by itself when the object dies, so a test cannot pick up a dead frame from an
    // earlier one.
    static QPointer<TestTableFrame> last;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void init(QVariantMap params)
    {
        ++initCount;
        initParams = params;
    }
    // A missing key gives an empty list, so "refreshed" alone does not tell an empty selection
    // from an absent one.
    void refresh(QVariantMap params) { refreshed = params.value(QStringLiteral("selectedItemsData")).toList(); }
    // The result goes back through the argument: the caller passes a container and the selected
    // values are added to it in order. An object of another class is left untouched.
    void getSelectedItemsData(QObject *pointers)
    {
        auto *items = qobject_cast<ObjectItemPointers *>(pointers);
        if (!items)
            return;
        for (const QVariant &value : qAsConst(selection))
            items->addData(value);
    }

private:
    QPointer<QFrame> frame;
};

QPointer<TestTableFrame> TestTableFrame::last;

class FieldEditMultiLineTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        // Registered once for all tests and before any editor is made, as the editor looks the
        // component up by this name.
        ObjectWidgetCreator::addObjectWidgetCreator(
            new zvformtest::WidgetCreator<TestTableFrame>(QStringLiteral("tableFrame")));
    }

    // "refreshed" is what the frame must receive for the value, and "stored" is what comes back
    // for the fixed selection 7, 11. The two are independent, so the "empty" case also ends with
    // "[7,11]".
    void tableViewMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QVariantList>("refreshed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "ТабличноеПредставление" << "[3,5]" << QVariantList{3, 5} << "[7,11]";
        // The mode words are matched without regard to case and may stand together. From the
        // object only its value, 3, goes to the frame; the selection comes back as objects with
        // just a value, as the frame supplied bare numbers.
        QTest::newRow("for filters") << "табличноепредставление ДляФильтров"
                                     << "[{\"value\":3,\"view\":\"x\"}]" << QVariantList{3}
                                     << "[{\"value\":7},{\"value\":11}]";
        QTest::newRow("empty") << "ТабличноеПредставление" << "" << QVariantList() << "[7,11]";
    }

    void tableViewMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QVariantList, refreshed);
        QFETCH(QString, stored);
        QWidget host;
        new QVBoxLayout(&host);
        ChangesChecker checker;
        FieldInfo info = zvfieldeditstest::field(
            QStringLiteral("link"), QStringLiteral("Номенклатура"),
            {{QStringLiteral("mlem"), mode},
             {QStringLiteral("scq"), QStringLiteral("Номенклатура.ПризнакГруппы = FALSE")},
             {QStringLiteral("fsp"),
              QStringLiteral("{\"whereConditions\":[\"Номенклатура.Цена > 0\"],"
                             "\"filterOperatorProperties\":{\"tableMetaAlias\":\"Товары\",\"tableFrameParams\":{\"k\":1}}}")}});
        info.fieldType.typeAlias = QStringLiteral("СсылкаНаНоменклатура");
        auto *edit = qobject_cast<FieldMultiLineEdit *>(zvfieldeditstest::makeEdit(&host, info, &checker, true));
        QVERIFY(edit);
        QVERIFY(edit->isTableView());
        zvfieldeditstest::showValue(edit, value);
        // Read after the value is shown, when the editor has made its frame.
        TestTableFrame *frame = TestTableFrame::last;
        QVERIFY(frame);
        QCOMPARE(edit->getTableFrame(), frame);
        QCOMPARE(frame->initCount, 1);
        QCOMPARE(frame->initParams.value(QStringLiteral("fieldMetaAlias")).toString(), QStringLiteral("Номенклатура"));
        // Taken from filterOperatorProperties inside the "fsp" JSON, while fieldMetaAlias above is
        // the field's own alias.
        QCOMPARE(frame->initParams.value(QStringLiteral("tableMetaAlias")).toString(), QStringLiteral("Товары"));
        QCOMPARE(frame->initParams.value(QStringLiteral("typeAlias")).toString(), QStringLiteral("СсылкаНаНоменклатура"));
        // Both sources of conditions are joined in one list: first those of "fsp" as they stand,
        // then the "scq" text in parentheses.
        QCOMPARE(frame->initParams.value(QStringLiteral("whereConditions")).toStringList(),
                 (QStringList{"Номенклатура.Цена > 0", "(Номенклатура.ПризнакГруппы = FALSE)"}));
        QCOMPARE(frame->initParams.value(QStringLiteral("tableFrameParams")).toMap().value(QStringLiteral("k")).toInt(), 1);
        // The frame is handed to itself among the parameters, as a QObject pointer.
        QCOMPARE(frame->initParams.value(QStringLiteral("tableFrame")).value<QObject *>(), frame);
        QCOMPARE(frame->refreshed, refreshed);
        QVERIFY(edit->rows().isEmpty());

        // Set only now, after the value was shown: getField() has to ask the frame at the time of
        // the call and cannot answer from the shown value.
        frame->selection = QVariantList{7, 11};
        QCOMPARE(edit->getField().currentValue.toString(), stored);
        // A second value refreshes the same frame.
        zvfieldeditstest::showValue(edit, QStringLiteral("[1]"));
        QCOMPARE(frame->initCount, 1);
        // Clears marks left by the steps above, so that only the frame's signal can set the flag.
        checker.setHaveChanged(false);
        emit frame->dataChanged(true);
        QVERIFY(checker.haveChanged());
    }

    // The table frame holds the selection: the query text and a query's
    // list belong to the rows of the row mode, and the drag's blue marker
    // to its rows as well.
    void tableViewHasNoRowsForQueriesNorTheDragMarker()
    {
        QWidget host;
        new QVBoxLayout(&host);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Вид"),
                                                 {{QStringLiteral("mlem"), QStringLiteral("ТабличноеПредставление")}});
        auto *edit = qobject_cast<FieldMultiLineEdit *>(zvfieldeditstest::makeEdit(&host, info, nullptr, true));
        QVERIFY(edit);
        QVERIFY(edit->isTableView());
        zvfieldeditstest::showValue(edit, QStringLiteral("[\"x\"]"));
        TestTableFrame *frame = TestTableFrame::last;
        QVERIFY(frame);
        // Holds one item more than the value shown, so a "y" in the result can only come from the
        // frame.
        frame->selection = QVariantList{QStringLiteral("x"), QStringLiteral("y")};
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("[\"x\",\"y\"]"));
        // With no rows the text shown for the value (a cell's mask, a
        // parameter's view) is the selection itself.
        QCOMPARE(edit->getView(), QStringLiteral("[\"x\",\"y\"]"));
        QCOMPARE(edit->getValueForShow().toString(), QStringLiteral("[\"x\",\"y\"]"));

        // The marker is recognised by its dynamic property "blue". Frames without it give an
        // invalid variant, which reads as false, and findChildren() searches all levels below the
        // widget.
        int blue = 0;
        for (const QFrame *child : edit->widget()->findChildren<QFrame *>())
            if (child->property("blue").toBool())
                ++blue;
        QCOMPARE(blue, 0);
        // The query text is built from rows, so it stays empty although two items are selected.
        QCOMPARE(edit->getValueForQuery(), QString());

        // In row mode this same text makes two rows. Here it must create no row and no child
        // editor, and must leave the frame's selection as it was.
        edit->setValueForQuery(QStringLiteral("(a,b)"));
        QVERIFY(edit->rows().isEmpty());
        QCOMPARE(edit->widget()->findChildren<FieldEdit *>().size(), 0);
        QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("[\"x\",\"y\"]"));
        QCOMPARE(edit->getValueForQuery(), QString());
        delete edit;
    }
};

QTEST_MAIN(FieldEditMultiLineTableTest)
#include "tst_fieldeditmultilinetable.moc"
