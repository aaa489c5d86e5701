// The script module "tablesCompare" as scripts use it: pairs by name, side
// and kind words, cell texts of script values, the comparison, the rows
// read back in display order, the shared data object and the clearing.
#include "compare.h"
#include "compareenv.h"
#include "modeltablecompare.h"
#include "tablescomparescripthelpermodule.h"

#include "scripthelper.h"

#include <QScriptEngine>
#include <QtTest>

// Each test starts from an empty module: init() makes a new engine and module, and the module is
// visible to scripts as the global "tc". Tests drive it through script text and then look from two
// sides, at the values a script gets back and at module->pairs() in C++, so a wrong conversion on
// either side shows up.
class TestCompareScript : public QObject
{
    Q_OBJECT

private:
    // Both pointers are owned by the fixture: set in init(), deleted in cleanup(), and valid only
    // between the two.
    QScriptEngine *engine = nullptr;
    TablesCompareScriptHelperModule *module = nullptr;

    // An uncaught script error does not fail the test here. It is logged and cleared so that the
    // next evaluation starts without it, and the returned value is then the thrown error object,
    // so the caller's own check has to notice it.
    QScriptValue run(const QString &program)
    {
        const QScriptValue result = engine->evaluate(program);
        if (engine->hasUncaughtException()) {
            qWarning() << engine->uncaughtException().toString();
            engine->clearExceptions();
        }
        return result;
    }
    // The program is pasted into the brackets of JSON.stringify(), so it must be a single
    // expression without a closing semicolon. Comparing the text checks nesting, cell types and
    // property order in one go.
    QString json(const QString &program)
    {
        return run(QStringLiteral("JSON.stringify(%1)").arg(program)).toString();
    }

private slots:
    void initTestCase() { comparetest::initGlobals(); }

    void init()
    {
        engine = new QScriptEngine();
        module = new TablesCompareScriptHelperModule();
        // newQObject() leaves ownership with C++ by default, so the engine does not delete the
        // module and cleanup() has to.
        engine->globalObject().setProperty(QStringLiteral("tc"), engine->newQObject(module));
    }

    void cleanup()
    {
        delete module;
        delete engine;
    }

    void registeredAtStartUp()
    {
        // This holds only while nothing earlier in the program has called Compare::init(), which
        // is why the name is looked up before the first call. The second call below shows that a
        // repeated start-up still leaves a registered module.
        QVERIFY(!scriptHelper->getModuleObject(QStringLiteral("tablesCompare")));
        Compare::init();
        Compare::init();
        QObject *registered = scriptHelper->getModuleObject(QStringLiteral("tablesCompare"));
        QVERIFY(registered);
        QCOMPARE(registered->objectName(), QStringLiteral("TablesCompareScriptHelperModule"));
    }

    void wordsAndCells()
    {
        // The side word is accepted with spaces around it and in lower case when adding. The seven
        // values cover both booleans, whole and fractional numbers, a string and null.
        run(QStringLiteral("tc.addRowToModel('new', ' right ', [true, 2.5, 'x', 1000000, 0.5, false, null]);"));
        QCOMPARE(module->pairs().size(), 1);
        QCOMPARE(QStringList(module->pairs().value(QStringLiteral("new")).rightModel->rows.value(0).toList()),
                 (QStringList{"Да", "2.5", "x", "1000000", "0.5", "Нет", ""}));
        // Reading is stricter than adding: 'right' was good enough for addRowToModel, but
        // getAllDatas answers undefined unless the side is exactly 'RIGHT'.
        QVERIFY(run(QStringLiteral("tc.getAllDatas('new', 'right')")).isUndefined());
        QCOMPARE(json(QStringLiteral("tc.getAllDatas('new', 'RIGHT')")),
                 QStringLiteral("[[\"Да\",\"2.5\",\"x\",\"1000000\",\"0.5\",\"Нет\",\"\"]]"));
        // A value that is not an array gives a row without cells; an unknown
        // side adds nothing but makes the pair.
        run(QStringLiteral("tc.addRowToModel('new', 'left', 'not an array'); tc.addRowToModel('other', 'up', [1]);"));
        // The inner braces stand for one row with no cells, which differs from a model with no
        // rows.
        QCOMPARE(module->pairs().value(QStringLiteral("new")).leftModel->rows, (QVector<QVector<QString>>{{}}));
        QVERIFY(module->pairs().contains(QStringLiteral("other")));
        QVERIFY(module->pairs().value(QStringLiteral("other")).leftModel->rows.isEmpty());

        // Side and kind words again match in any case, and ' key ' is trimmed. The two calls spell
        // the side differently, yet both fields must land in the same left model.
        run(QStringLiteral("tc.addFieldInfoToModel('new', 'Left', 'code', 'Код', ' key ', true, true, 4.9);"
                           "tc.addFieldInfoToModel('new', 'LEFT', 'rest', 'Прочее', 'unused', false, false, 0);"));
        const CompareFieldList fields = module->pairs().value(QStringLiteral("new")).leftModel->fields;
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).type, int(FieldKey));
        // The script passed 4.9; the fraction is dropped, not rounded up to 5.
        QCOMPARE(fields.at(0).justified, 4);
        QCOMPARE(fields.at(0).name, QStringLiteral("Код"));
        QVERIFY(fields.at(0).toResult && fields.at(0).visibled);
        QCOMPARE(fields.at(1).type, int(FieldUnused));
        QVERIFY(!fields.at(1).visibled);
        // A key width past any key is a script error the script can catch,
        // and no field: padded at every row, it ended the program.
        const QScriptValue refused = engine->evaluate(QStringLiteral(
            "(function() { try { tc.addFieldInfoToModel('new', 'LEFT', 'big', 'Большой', 'key', true, true,"
            " 2147483647); return 'no error'; } catch (e) { return e.name + ': ' + e.message; } })()"));
        // The script catches the error itself and returns its name and message as text, so the
        // prefix proves both the error type and that the message names the function. Had nothing
        // been thrown, the text would be 'no error'.
        QVERIFY2(refused.toString().startsWith(QStringLiteral("RangeError: tablesCompare.addFieldInfoToModel: ")),
                 qPrintable(refused.toString()));
        QCOMPARE(module->pairs().value(QStringLiteral("new")).leftModel->fields.size(), 2);
    }

    // Numbers from a script are cells in the script's own number form, as
    // String() writes them and as addQueryToModel writes a query's numbers:
    // every digit kept. Cut to six significant digits, the codes 1000001 and
    // 1000002 both read "1e+06" (one key twice, so the changed record was
    // not paired) and the sums 12345.67 and 12345.71 both "12345.7" (a
    // difference shown as none).
    void numbersKeepEveryDigit()
    {
        // Both sides get the same two fields, the code as key and the sum as data. Key 1000001 is
        // on both sides with sums 12345.67 and 12345.71, and key 1000002 is only on the left.
        run(QStringLiteral(R"js(
            ["LEFT", "RIGHT"].forEach(function (side) {
                tc.addFieldInfoToModel("sums", side, "code", "Код", "KEY", true, true, 0);
                tc.addFieldInfoToModel("sums", side, "sum", "Сумма", "DATA", true, true, 0);
            });
            tc.addRowToModel("sums", "LEFT", [1000001, 12345.67]);
            tc.addRowToModel("sums", "LEFT", [1000002, 0.1 + 0.2]);
            tc.addRowToModel("sums", "RIGHT", [1000001, 12345.71]);
            tc.runCompare("sums");
        )js"));
        // One modified record for 1000001 and one "delited" for 1000002, the key found only on the
        // left. If the two codes read alike, these counts would not come out.
        QCOMPARE(json(QStringLiteral("tc.getCountInfo('sums')")),
                 QStringLiteral("{\"countNone\":0,\"countAdded\":0,\"countDelited\":1,\"countModified\":1}"));
        // The expected cells are built by String() in the same engine, so the test does not spell
        // out the digits of 0.1 + 0.2, which is 0.30000000000000004 and not 0.3.
        QCOMPARE(run(QStringLiteral("JSON.stringify(tc.getAllDatas('sums', 'LEFT')) === "
                                    "JSON.stringify([[String(1000001), String(12345.67)], [String(1000002), String(0.1 + 0.2)]])"))
                     .toBool(),
                 true);
        QCOMPARE(json(QStringLiteral("tc.getAllDatas('sums', 'RIGHT')")), QStringLiteral("[[\"1000001\",\"12345.71\"]]"));
    }

    void comparesAndReadsInDisplayOrder()
    {
        // One record for each outcome: tea is equal, coffee differs in quantity, sugar is only on
        // the left and salt only on the right.
        run(QStringLiteral(R"js(
            ["LEFT", "RIGHT"].forEach(function (side) {
                tc.addFieldInfoToModel("stock", side, "goods", "Товар", "KEY", true, true, 0);
                tc.addFieldInfoToModel("stock", side, "qty", "Количество", "DATA", true, true, 0);
            });
            tc.addRowToModel("stock", "LEFT", ["tea", 10]);
            tc.addRowToModel("stock", "LEFT", ["coffee", 2]);
            tc.addRowToModel("stock", "LEFT", ["sugar", 1]);
            tc.addRowToModel("stock", "RIGHT", ["tea", 10]);
            tc.addRowToModel("stock", "RIGHT", ["coffee", 5]);
            tc.addRowToModel("stock", "RIGHT", ["salt", 3]);
        )js"));
        // Adding rows compares nothing: until runCompare the counts are zero and there are no
        // display rows, although six rows are stored.
        QCOMPARE(json(QStringLiteral("tc.getCountInfo('stock')")),
                 QStringLiteral("{\"countNone\":0,\"countAdded\":0,\"countDelited\":0,\"countModified\":0}"));
        QCOMPARE(run(QStringLiteral("tc.getRowsCount('stock')")).toInt32(), 0);
        // Unlike the add calls, runCompare must not create a pair for an unknown name.
        run(QStringLiteral("tc.runCompare('nothing')"));
        QVERIFY(!module->pairs().contains(QStringLiteral("nothing")));
        // Called without a name, it still has to reach the pair "stock".
        run(QStringLiteral("tc.runCompare()"));
        QCOMPARE(json(QStringLiteral("tc.getCountInfo('stock')")),
                 QStringLiteral("{\"countNone\":1,\"countAdded\":1,\"countDelited\":1,\"countModified\":1}"));
        QCOMPARE(run(QStringLiteral("tc.getRowsCount('stock')")).toInt32(), 4);
        // getRow gives one object per display position, with each field under its name prefixed l_
        // or r_ and the state under its own property.
        const QString rows = run(QStringLiteral(R"js(
            var out = [];
            for (var i = 0; i < tc.getRowsCount("stock"); ++i) {
                var r = tc.getRow("stock", i);
                out.push(r["tablesCompare::State"] + ":" + r.l_goods + "=" + r.l_qty + "/" + r.r_goods + "=" + r.r_qty);
            }
            out.join(" ");
        )js")).toString();
        // The digit is the state: 0 equal, 1 modified, 3 only on the left, 2 only on the right.
        // The side without a record gives empty strings, hence "3:sugar=1/=" and "2:=/salt=3".
        // Sugar stands before salt although its number is higher.
        QCOMPARE(rows, QStringLiteral("0:tea=10/tea=10 1:coffee=2/coffee=5 3:sugar=1/= 2:=/salt=3"));
        // The last valid position is the count minus one, so the count itself gives undefined.
        QVERIFY(run(QStringLiteral("tc.getRow('stock', tc.getRowsCount('stock'))")).isUndefined());
        QCOMPARE(json(QStringLiteral("tc.getRowData('stock', 'RIGHT', 1)")), QStringLiteral("[\"coffee\",\"5\"]"));
        QCOMPARE(json(QStringLiteral("tc.getRowData('stock', 'LEFT', 2)")), QStringLiteral("[\"sugar\",\"1\"]"));
        QVERIFY(run(QStringLiteral("tc.getRowData('stock', 'left', 2)")).isUndefined());
        QVERIFY(run(QStringLiteral("tc.getRowData('stock', 'LEFT', 9)")).isUndefined());
        // Storage order, without the empty rows opposite the other side.
        QCOMPARE(json(QStringLiteral("tc.getAllDatas('stock', 'LEFT')")),
                 QStringLiteral("[[\"tea\",\"10\"],[\"coffee\",\"2\"],[\"sugar\",\"1\"]]"));
        QCOMPARE(json(QStringLiteral("tc.getAllDatas('stock', 'RIGHT')")),
                 QStringLiteral("[[\"tea\",\"10\"],[\"coffee\",\"5\"],[\"salt\",\"3\"]]"));

        // New data for the same fields: empty the rows first.
        run(QStringLiteral("tc.clearModelData(); tc.clearModelData('stock');"
                           "tc.addRowToModel('stock', 'LEFT', ['tea', 1]); tc.addRowToModel('stock', 'RIGHT', ['tea', 1]);"
                           "tc.runCompare('stock');"));
        QCOMPARE(json(QStringLiteral("tc.getCountInfo('stock')")),
                 QStringLiteral("{\"countNone\":1,\"countAdded\":0,\"countDelited\":0,\"countModified\":0}"));
        QCOMPARE(module->pairs().value(QStringLiteral("stock")).leftModel->fields.size(), 2);
    }

    void oneDataObjectAndClearing()
    {
        run(QStringLiteral("tc.addRowToModel('a', 'LEFT', [1]); tc.addRowToModel('b', 'LEFT', [2]);"));
        // Both calls return the same object, and the second points it at pair 'b'. A script that
        // keeps the result for 'a' therefore sees the models of 'b' from then on.
        const QScriptValue first = run(QStringLiteral("tc.getModel('a')"));
        const QScriptValue second = run(QStringLiteral("tc.getModel('b')"));
        QVERIFY(run(QStringLiteral("tc.getModel('c')")).isUndefined());
        auto *object = qobject_cast<CompareDataObject *>(first.toQObject());
        QVERIFY(object);
        QCOMPARE(second.toQObject(), first.toQObject());
        // Checked after the request for the unknown pair 'c', so that request must also leave the
        // object pointing at 'b'.
        QCOMPARE(object->leftModel.data(), module->pairs().value(QStringLiteral("b")).leftModel);

        // A QPointer becomes null when its object is destroyed, so it tells a deleted model from
        // one merely dropped from the map.
        QPointer<ModelTableCompare> model = module->pairs().value(QStringLiteral("b")).leftModel;
        run(QStringLiteral("tc.clearMapModels()"));
        QVERIFY(module->pairs().isEmpty());
        QVERIFY(!model);
        // The data object no longer points at the deleted models.
        QVERIFY(!object->leftModel && !object->rightModel);
        // For a missing pair the row count is 0, so a script loop simply does not run, but the
        // count info is undefined.
        QCOMPARE(run(QStringLiteral("tc.getRowsCount('a')")).toInt32(), 0);
        QVERIFY(run(QStringLiteral("tc.getCountInfo('a')")).isUndefined());

        // clearModels has to empty the map as well, here with a pair that holds a field and no
        // rows.
        run(QStringLiteral("tc.addFieldInfoToModel('x', 'LEFT', 'f', 'F', 'KEY', true, true, 0); tc.clearModels();"));
        QVERIFY(module->pairs().isEmpty());
    }
};

QTEST_MAIN(TestCompareScript)
#include "tst_comparescript.moc"
