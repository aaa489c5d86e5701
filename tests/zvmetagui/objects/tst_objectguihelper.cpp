/*
 * Checks font settings taken from a map, the shortening of names, the report of a missing script
 * editor, and which script engine a script runs in. Data slots feed their rows to the test slot of
 * the same name, and the remaining tests build their own objects. The tests that need the helper
 * use the one global objectGuiHelper, so initTestCase() must set up the globals before them.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectscriptproperty.h"

#include "systemutils.h"

#include <QScriptEngine>
#include <QSignalSpy>
#include <QtTest>

using namespace zvobjectstest;

class TestObjectGuiHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fontKeysApply_data();
    void fontKeysApply();
    void shortNames_data();
    void shortNames();
    void missingScriptEditorIsReported();
    void deletingAPartLeavesTheFormsEngine();
    void scriptOutsideAFormRunsInAFreshEngine();
};

void TestObjectGuiHelper::initTestCase()
{
    initGlobals();
}

void TestObjectGuiHelper::fontKeysApply_data()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("capitalization");
    QTest::newRow("nothing") << QVariantMap() << int(QFont::Normal) << false << int(QFont::MixedCase);
    // Weights are on the Qt 5 scale, where 50 is QFont::Normal and 75 is QFont::Bold.
    QTest::newRow("bold") << QVariantMap{{"bold", true}} << 75 << false << int(QFont::MixedCase);
    QTest::newRow("not bold") << QVariantMap{{"bold", false}} << 50 << false << int(QFont::MixedCase);
    QTest::newRow("italic, capitals") << QVariantMap{{"italic", true}, {"capitalization", int(QFont::AllUppercase)}}
                                      << int(QFont::Normal) << true << int(QFont::AllUppercase);
}

void TestObjectGuiHelper::fontKeysApply()
{
    QFETCH(QVariantMap, map);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(int, capitalization);
    QFont font;
    // Sets the start weight by hand, so that rows without a "bold" key do not depend on the
    // application's default font.
    font.setWeight(QFont::Normal);
    ObjectGuiHelper::setFontFromMap(font, map);
    QCOMPARE(font.weight(), weight);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(int(font.capitalization()), capitalization);
}

void TestObjectGuiHelper::shortNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("replaceSpaces");
    QTest::addColumn<bool>("toLower");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces dropped") << "Order list" << false << false << "Orderlist";
    // The space becomes an underscore and the capitals are lowered: "Order List" gives
    // "order_list". With both flags off the first row just loses its space and keeps its capital.
    QTest::newRow("underscores, lower") << "Order List" << true << true << "order_list";
    QTest::newRow("symbols dropped") << "a-b.c/d" << false << false << "abcd";
}

void TestObjectGuiHelper::shortNames()
{
    QFETCH(QString, text);
    QFETCH(bool, replaceSpaces);
    QFETCH(bool, toLower);
    QFETCH(QString, expected);
    QCOMPARE(objectGuiHelper->convertNameFullToShort(text, replaceSpaces, toLower), expected);
    // Russian text comes out in Latin letters only.
    const QString russian = objectGuiHelper->convertNameFullToShort(QStringLiteral("Заказы клиентов"), true, true);
    QVERIFY(!russian.isEmpty());
    QVERIFY(QRegularExpression(QStringLiteral("^[a-z0-9_]+$")).match(russian).hasMatch());
}

void TestObjectGuiHelper::missingScriptEditorIsReported()
{
    // The editor is a procedure; the operation carries the text shown when
    // the procedure is missing.
    QString shown;
    // The lambda writes to the local variable shown, so the connection must be cut before this
    // function returns. It runs directly inside the emit, which is why shown can be read right
    // after showScriptEditor().
    const auto connection = connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                                    [&shown](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString,
                                             ObjectPropertyList properties, ObjectOperationResult &) {
                                        const auto info = findPropertyAs<ObjectQVariantProperty>(
                                            properties, QStringLiteral("errorInfo"));
                                        shown = info ? info->value.toMap().value(QStringLiteral("text")).toString()
                                                     : QString();
                                    });
    objectGuiHelper->showScriptEditor(ObjectPropertyList(), nullptr);
    disconnect(connection);
    QVERIFY(shown.contains(QStringLiteral("ScriptEditor")));
}

void TestObjectGuiHelper::deletingAPartLeavesTheFormsEngine()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"testFrame\" name=\"part\"/></widget>"));
    QVERIFY(form);
    QPointer<QScriptEngine> engine = form->getScriptEngine();
    QVERIFY(engine);
    QPointer<ObjectBase> part = form->findObjectInChildObjects(QStringLiteral("part"));
    objectGuiHelper->deleteObject(part);
    QVERIFY(part.isNull());
    // Keeps the event loop running for a while, so that a delayed deletion of the engine set off
    // by removing the part would show here.
    QTest::qWait(1200);
    QVERIFY(engine);
    QCOMPARE(form->getScriptEngine(), engine.data());
    objectGuiHelper->deleteObject(form);
    // The engine goes with the form but not necessarily at once, so its end is polled for up to
    // five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(engine.isNull(), 5000);
}

void TestObjectGuiHelper::scriptOutsideAFormRunsInAFreshEngine()
{
    // The name's brackets declare the parameter a. Since typeof gives "undefined" for an unknown
    // name instead of throwing, the result "undefined/x" shows both that no form is visible and
    // that the argument arrived.
    ObjectScriptProperty script(QStringLiteral("probe(a)"), QString(),
                                QStringLiteral("return typeof rootObjectWidget + \"/\" + a;"));
    QCOMPARE(script.execScript(QStringLiteral("x")).toString(), QStringLiteral("undefined/x"));
    // An object without a root has no form engine either.
    ObjectBase loose;
    script.owner = &loose;
    QCOMPARE(script.execScript(QStringLiteral("y")).toString(), QStringLiteral("undefined/y"));
    // Running the script must not leave an engine behind on its owner.
    QVERIFY(!loose.getScriptEngine());
}

QTEST_MAIN(TestObjectGuiHelper)
#include "tst_objectguihelper.moc"
