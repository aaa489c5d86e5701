/*
 * Checks how the connect entries of a form lead a signal of one object to a slot, signal or script
 * of another, and how virtual signals carry calls across the form's border. Most tests build a
 * form from inline markup, click a button or emit a signal, then read a counter or an object
 * property that the handler changed. Building a form already connects its handlers; further runs
 * of connectCallHandlers() must pick up changes without doubling connections. initGlobals() has to
 * run first, and the last test swaps a global data directory and puts it back.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectscriptproperty.h"

#include "objectbasetemplate.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvobjectstest;

// Stands outside a form: what code that knows only a form's virtual
// signals connects to them.
class Outsider : public QObject
{
    Q_OBJECT

public:
    // Number of onClose() calls; a doubled connection shows as a count that is too high.
    int closed = 0;

signals:
    // Connected through the string "2titleOut(QString)", so name and parameter type must stay in
    // step with that text. Qt's SIGNAL() puts the leading 2 before a signature, SLOT() a 1.
    void titleOut(QString text);

public slots:
    void onClose() { ++closed; }
};

namespace {

// Also finds buttons nested in inner frames, such as "close" inside "bar". The result is null when
// the name is missing or belongs to an object of another class.
TestButton *buttonOf(ObjectBase *form, const QString &name)
{
    return qobject_cast<TestButton *>(form->findObjectInAllChildObjects(name));
}

// Does not check for null, so the name given to buttonOf() must exist in the form.
void click(TestButton *button)
{
    QTest::mouseClick(button->getWidget(), Qt::LeftButton);
}

} // namespace

class TestObjectHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templateConnectRunsInlineScriptOnClick();
    void scriptParametersComeFromTheSignal();
    void newPropertiesBringTheirScripts();
    void callbackScriptAnswersAndLeavesNoReturnValue();
    void handlerNamesResolveToSlotSignalOrScript_data();
    void handlerNamesResolveToSlotSignalOrScript();
    void callHandlerKeysIgnoreSpacesAndRepeats();
    void handlersOfOneCallRunTheLatestFirst();
    void virtualSignalHandlersOfAReceiverListTheLatestFirst();
    void virtualSignalConnectsOutsideReceiverToInnerButton();
    void virtualSignalHandlersReceiveOutsideSignal();
    void cyclicVirtualSignalRouteEnds();
    void rebuiltObjectsAreConnectedAgain();
    void connectionsFileAddsHandlers();
};

void TestObjectHandlers::initTestCase()
{
    initGlobals();
}

void TestObjectHandlers::templateConnectRunsInlineScriptOnClick()
{
    // The caller "ghost" sorts before "ok" and does not exist: it must not
    // leave the call handler of "ok" unconnected.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<connect call=\"clicked()\" caller=\"ghost\" handler=\"onOk()\"/>"
        "<connect call=\"clicked()\" caller=\"ok\" handler=\"onOk()\" properties=\"{&quot;mode&quot;:&quot;two words&quot;}\"/>"
        "<script name=\"onOk()\">objectOwner.setObjectProperty(\"clickedBy\", objectWidget.getObjectName());"
        "objectOwner.setObjectProperty(\"mode\", mode);"
        "objectOwner.setObjectProperty(\"found\", findObject(\"ok\").getObjectName());</script>"
        "<widget class=\"testButton\" name=\"ok\"/>"
        "</widget>"));
    QVERIFY(form);
    form->getWidget()->show();
    click(buttonOf(form, QStringLiteral("ok")));
    // In the script objectOwner is the form and objectWidget the clicked button. The JSON in the
    // properties attribute reaches the script as variables named by its keys, here mode, with the
    // space in its value kept.
    QCOMPARE(form->getObjectProperty(QStringLiteral("clickedBy")).toString(), QStringLiteral("ok"));
    QCOMPARE(form->getObjectProperty(QStringLiteral("mode")).toString(), QStringLiteral("two words"));
    QCOMPARE(form->getObjectProperty(QStringLiteral("found")).toString(), QStringLiteral("ok"));
    // A replaced script is connected by the next run, once however many
    // runs follow.
    form->setObjectProperty(QStringLiteral("count"), 0);
    // The new script takes the same name, so the stored call handler "onOk()" still resolves, now
    // to the new text. That text adds 1 to the property, which is why count is set to a number
    // first.
    form->replaceScriptProperty({{QStringLiteral("name"), QStringLiteral("onOk()")},
                                 {QStringLiteral("text"), QStringLiteral("objectOwner.setObjectProperty(\"count\", "
                                                                         "objectOwner.getObjectProperty(\"count\") + 1);")}});
    form->connectCallHandlers();
    form->connectCallHandlers();
    click(buttonOf(form, QStringLiteral("ok")));
    // One click must give exactly 1: 0 would mean that the old script is still the one connected,
    // 2 that the second run connected the handler again.
    QCOMPARE(form->getObjectProperty(QStringLiteral("count")).toInt(), 1);
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::scriptParametersComeFromTheSignal()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<connect call=\"valuesChanged(int, int)\" caller=\"spin\" handler=\"onChanged(value, old)\"/>"
        "<script name=\"onChanged(value, old)\">objectOwner.setObjectProperty(\"sum\", value + old); return value * old;</script>"
        "<script name=\"onAny\">return arg0 + \"/\" + arg1;</script>"
        "<widget class=\"testButton\" name=\"spin\"/>"
        "</widget>"));
    QVERIFY(form);
    // The names in the script's brackets are bound to the signal's arguments by position: value is
    // 5 and old is 7, so sum becomes 12.
    emit buttonOf(form, QStringLiteral("spin"))->valuesChanged(5, 7);
    QCOMPARE(form->getObjectProperty(QStringLiteral("sum")).toInt(), 12);
    // Called directly, an unnamed script sees its arguments as arg0, arg1.
    ObjectScriptPropertyPointer any = form->getScripts().value(QStringLiteral("onAny"));
    QVERIFY(any);
    QCOMPARE(any->execScript(3, 4).toString(), QStringLiteral("3/4"));
    // Scripts are keyed by name without spaces: "onChanged(value, old)" in the markup is found as
    // "onChanged(value,old)". Called directly, it returns its product, 6 * 7 = 42.
    QCOMPARE(form->getScripts().value(QStringLiteral("onChanged(value,old)"))->execScript(6, 7).toInt(), 42);
    objectGuiHelper->deleteObject(form);
}

// Properties set again with another text for a script: the script run by
// its name is the new one, not the one read before (a cache of the old
// script list would run the old text).
void TestObjectHandlers::newPropertiesBringTheirScripts()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<script name=\"probe\">return 1;</script>"
        "</widget>"));
    QVERIFY(form);
    // Runs the script once before the change, so that a script list kept from this call would be
    // noticed below.
    QCOMPARE(form->getScripts().value(QStringLiteral("probe"))->execScript().toInt(), 1);
    ObjectPropertyList changed;
    // Takes over the form's properties as they are, swapping just the script for one of the same
    // name. The form has a single script; with more, each would be replaced by "probe".
    for (const ObjectPropertyPointer &property : form->getAllProperties()) {
        if (qSharedPointerObjectCast<ObjectTemplateScriptProperty>(property))
            changed.append(ObjectPropertyPointer(
                new ObjectTemplateScriptProperty(QStringLiteral("probe"), QString(), QStringLiteral("return 2;"))));
        else
            changed.append(property);
    }
    form->setProperties(changed);
    // Looks the script up again after setProperties(), as a pointer taken earlier would still lead
    // to the old script object.
    const ObjectScriptPropertyPointer probe = form->getScripts().value(QStringLiteral("probe"));
    QVERIFY(probe);
    QCOMPARE(probe->execScript().toInt(), 2);
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::callbackScriptAnswersAndLeavesNoReturnValue()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<connect call=\"decide(bool*)\" caller=\"ask\" handler=\"onDecide\"/>"
        "<script name=\"onDecide\">if (objectOwner.getObjectProperty(\"answer\")) acceptResult(); else returnValue.ignore();</script>"
        "<script name=\"probe\">return typeof returnValue;</script>"
        "<widget class=\"testButton\" name=\"ask\"/>"
        "</widget>"));
    QVERIFY(form);
    TestButton *ask = buttonOf(form, QStringLiteral("ask"));
    for (const bool answer : {true, false}) {
        form->setObjectProperty(QStringLiteral("answer"), answer);
        // Starts from the opposite of the expected answer, so a script that never ran cannot pass.
        // For true, acceptResult() must turn false into true; for false, returnValue.ignore() must
        // turn true into false.
        bool ok = !answer;
        // The signal hands out the address of a local variable, and the script must write the
        // answer through it before emit returns.
        emit ask->decide(&ok);
        QCOMPARE(ok, answer);
    }
    // The callback object lived on the run's stack; later scripts do not see it.
    QCOMPARE(form->execHandlerWithResult(QStringLiteral("probe")).toString(), QStringLiteral("undefined"));
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::handlerNamesResolveToSlotSignalOrScript_data()
{
    // Each row gives a handler name, the signature of the call, the method string expected with
    // its leading 1 for a slot or 2 for a signal, and whether the receiver is a script.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("callSignature");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("toScript");
    QTest::newRow("slot") << "onClose()" << "clicked()" << "1onClose()" << false;
    QTest::newRow("signal") << "widgetsChanged()" << "clicked()" << "2widgetsChanged()" << false;
    // For a script the call's argument types select the execScript() overload, so the arguments
    // can be passed on by an ordinary string-based connection.
    QTest::newRow("script by int,int") << "run" << "valuesChanged(int,int)" << "1execScript(int,int)" << true;
    QTest::newRow("script by bool*") << "run" << "decide(bool*)" << "1execScript(bool*)" << true;
    QTest::newRow("script by QVariant") << "run" << "menuSelected(QVariant)" << "1execScript(QVariant)" << true;
    QTest::newRow("script by int,QVariant") << "run" << "userSignal(int,QVariant)" << "1execScript(int,QVariant)"
                                            << true;
    // No overload takes a QDate, so the choice falls back to execScript() without arguments. Qt
    // allows this, because a slot may take fewer arguments than the signal sends; the script then
    // runs without the date.
    QTest::newRow("script otherwise") << "run" << "somethingElse(QDate)" << "1execScript()" << true;
    QTest::newRow("nothing") << "noSuch()" << "clicked()" << "" << false;
    // Handler names are compared as written, unlike call signatures, whose spaces are removed when
    // the key is made.
    QTest::newRow("spaces are not taken out") << "on Close()" << "clicked()" << "" << false;
}

void TestObjectHandlers::handlerNamesResolveToSlotSignalOrScript()
{
    QFETCH(QString, handler);
    QFETCH(QString, callSignature);
    QFETCH(QString, method);
    QFETCH(bool, toScript);
    // The braces matter: with parentheses around ObjectPropertyList() this line would declare a
    // function instead of an object.
    TestFrame frame{ObjectPropertyList()};
    frame.addScript(ObjectScriptPropertyPointer(new ObjectScriptProperty(QStringLiteral("run"), QString(), QString())),
                    true);
    QString found;
    // The result comes in two parts: the receiver is returned and the method string is written to
    // found.
    QObject *receiver = frame.getHandler(handler, found, QVariantMap(), callSignature, nullptr);
    QCOMPARE(found, method);
    // hasHandler() must agree with getHandler(): it is true exactly when a method string was
    // found.
    QCOMPARE(frame.hasHandler(handler), !method.isEmpty());
    // A script is its own receiver, since execScript() is a slot of the script property. In the
    // rows where nothing is found the receiver is still the frame, so a caller has to test the
    // method string and not the pointer to learn whether a handler exists.
    if (toScript)
        QCOMPARE(receiver, frame.getScripts().value(QStringLiteral("run")).data());
    else
        QCOMPARE(receiver, &frame);
}

void TestObjectHandlers::callHandlerKeysIgnoreSpacesAndRepeats()
{
    TestFrame frame{ObjectPropertyList()};
    frame.addCallHandler(QStringLiteral("valuesChanged(int, int)"), QStringLiteral("a"), QStringLiteral("first()"),
                         QStringLiteral("b"));
    // Differs from the call above just by the missing space, so it makes the same key and value
    // and adds nothing.
    frame.addCallHandler(QStringLiteral("valuesChanged(int,int)"), QStringLiteral("a"), QStringLiteral("first()"),
                         QStringLiteral("b"));
    frame.addCallHandler(QStringLiteral("valuesChanged(int,int)"), QStringLiteral("a"), QStringLiteral("second()"),
                         QStringLiteral("b"));
    // A "#" in a name would break the key: such a call handler is refused.
    frame.addCallHandler(QStringLiteral("clicked()"), QStringLiteral("a#b"), QStringLiteral("x()"), QString());
    const QMultiMap<QString, QString> handlers = frame.getCallHandlers();
    // Four calls leave two entries: one was a repeat and one was refused for its "#".
    QCOMPARE(handlers.size(), 2);
    // A key is the caller's name, "#" and the signature without spaces. In the values checked
    // below, "b" is the handler's object, followed by the handler name and {} for no properties.
    QCOMPARE(handlers.uniqueKeys(), QStringList{QStringLiteral("a#valuesChanged(int,int)")});
    // The later one is connected first.
    QCOMPARE(handlers.values(QStringLiteral("a#valuesChanged(int,int)")),
             QStringList({QStringLiteral("b##second()#{}"), QStringLiteral("b##first()#{}")}));
    // A call given by a null object is keyed "direct".
    frame.addCallHandler(QStringLiteral("2clicked()"), nullptr, QStringLiteral("first()"), QStringLiteral("b"),
                         QVariantMap(), QString());
    QVERIFY(frame.getCallHandlers().contains(QStringLiteral("direct#2clicked()")));
}

// Three handlers of one click, added First, Second, Third, each writing
// its name down: they run as the call's handler keys are listed, the one
// added last first.
void TestObjectHandlers::handlersOfOneCallRunTheLatestFirst()
{
    QString body = QStringLiteral("<widget class=\"testFrame\" name=\"form\">");
    // arg() replaces each %1 in the text, so one name fills the handler, the script's name and the
    // word that the script writes.
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")})
        body += QStringLiteral("<connect call=\"clicked()\" caller=\"ok\" handler=\"on%1()\"/>"
                               "<script name=\"on%1()\">objectOwner.setObjectProperty(\"ran\", "
                               "objectOwner.getObjectProperty(\"ran\") + \"%1,\");</script>")
                    .arg(name);
    body += QStringLiteral("<widget class=\"testButton\" name=\"ok\"/></widget>");
    ObjectWidget *form = buildForm(body);
    QVERIFY(form);
    // The scripts append to this property, so it has to begin as an empty text for the exact
    // comparison below.
    form->setObjectProperty(QStringLiteral("ran"), QString());
    // Repeats the connecting already done while the form was built; if that doubled the
    // connections, the click would write six names instead of three.
    form->connectCallHandlers();
    const QStringList handlerKeys = form->getCallHandlers().values(QStringLiteral("ok#clicked()"));
    QCOMPARE(handlerKeys.size(), 3);
    // Qt calls slots in the order they were connected, so the order of this list, latest first, is
    // also the order in which the scripts run.
    QVERIFY2(handlerKeys.first().contains(QStringLiteral("onThird()")), qPrintable(handlerKeys.join(QLatin1Char(' '))));
    form->getWidget()->show();
    click(buttonOf(form, QStringLiteral("ok")));
    QCOMPARE(form->getObjectProperty(QStringLiteral("ran")).toString(), QStringLiteral("Third,Second,First,"));
    objectGuiHelper->deleteObject(form);
}

// The handlers of a virtual signal that one receiver has are listed for it
// in the order they run, the one added last first: onClose() was added
// before onOpen().
void TestObjectHandlers::virtualSignalHandlersOfAReceiverListTheLatestFirst()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><signal name=\"go()\"/>"
        "<connect call=\"go()\" caller=\"form\" handler=\"onClose()\"/>"
        "<connect call=\"go()\" caller=\"form\" handler=\"onOpen()\"/>"
        "</widget>"));
    QVERIFY(form);
    // The result maps each receiver to its method strings. Neither connect entry names a handler
    // object, so both handlers belong to the form and stand under one key.
    const QMap<QObject *, QStringList> handlers = form->findVirtualSignalHandlers(QStringLiteral("go()"), form);
    QCOMPARE(handlers.value(form), (QStringList{QStringLiteral("1onOpen()"), QStringLiteral("1onClose()")}));
    objectGuiHelper->deleteObject(form);
}

namespace {

// "aGhost" names no object of the form. As caller its call key sorts before
// those of "close" and "closeToo"; as handler object it is added after
// "title", so it is listed first among the handlers of "setTitle(QString)".
// Neither may hide the raisers or the handlers found after it.
const char closeFormBody[] =
    "<widget class=\"testFrame\" name=\"form\">"
    "<signal name=\"closeButtonClicked()\"/>"
    "<signal name=\"setTitle(QString)\"/>"
    "<connect call=\"clicked()\" caller=\"aGhost\" handler=\"closeButtonClicked()\" name=\"form\"/>"
    "<connect call=\"clicked()\" caller=\"close\" handler=\"closeButtonClicked()\" name=\"form\"/>"
    "<connect call=\"clicked()\" caller=\"closeToo\" handler=\"closeButtonClicked()\" name=\"form\"/>"
    "<connect call=\"setTitle(QString)\" caller=\"form\" handler=\"setText(QString)\" name=\"title\"/>"
    "<connect call=\"setTitle(QString)\" caller=\"form\" handler=\"setText(QString)\" name=\"aGhost\"/>"
    "<widget class=\"testLabel\" name=\"title\"/>"
    "<widget class=\"testFrame\" name=\"bar\">"
    "<widget class=\"testButton\" name=\"close\"/><widget class=\"testButton\" name=\"closeToo\"/>"
    "</widget>"
    "</widget>";

} // namespace

void TestObjectHandlers::virtualSignalConnectsOutsideReceiverToInnerButton()
{
    ObjectWidget *form = buildForm(QString::fromLatin1(closeFormBody));
    QVERIFY(form);
    // Virtual signals are listed by their full signature as declared in the signal elements.
    QVERIFY(form->getVirtualSignals().contains(QStringLiteral("closeButtonClicked()")));
    Outsider outsider;
    // The form's connect entries send the clicks of "close" and "closeToo" to
    // closeButtonClicked(). Connecting to that virtual signal therefore ties the outsider to the
    // clicks of both buttons.
    form->connectVirtualSignal(QStringLiteral("closeButtonClicked()"), &outsider, QStringLiteral("1onClose()"));
    // Connecting the same receiver and method again must change nothing: the two clicks below give
    // 2, where doubled connections would give 4.
    form->connectVirtualSignal(QStringLiteral("closeButtonClicked()"), &outsider, QStringLiteral("1onClose()"));
    click(buttonOf(form, QStringLiteral("close")));
    click(buttonOf(form, QStringLiteral("closeToo")));
    QCOMPARE(outsider.closed, 2);
    // One disconnect is enough after the two connects, and the next click leaves the count at 2.
    form->disconnectVirtualSignal(QStringLiteral("closeButtonClicked()"), &outsider, QStringLiteral("1onClose()"));
    click(buttonOf(form, QStringLiteral("close")));
    QCOMPARE(outsider.closed, 2);
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::virtualSignalHandlersReceiveOutsideSignal()
{
    ObjectWidget *form = buildForm(QString::fromLatin1(closeFormBody));
    QVERIFY(form);
    Outsider outsider;
    // The opposite direction: the outside signal is connected to the handlers of
    // setTitle(QString), here setText(QString) of "title". The handler entry for "aGhost" has no
    // object and must not stop the search.
    form->connectToVirtualSignal(QStringLiteral("setTitle(QString)"), &outsider, QStringLiteral("2titleOut(QString)"));
    emit outsider.titleOut(QStringLiteral("Новый заголовок"));
    auto *title = qobject_cast<TestLabel *>(form->findObjectInChildObjects(QStringLiteral("title")));
    // The text arrives during the emit, so the label can be read at once, and the Cyrillic letters
    // must come through unchanged.
    QCOMPARE(qobject_cast<QLabel *>(title->getWidget())->text(), QStringLiteral("Новый заголовок"));
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::cyclicVirtualSignalRouteEnds()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<signal name=\"ping()\"/><signal name=\"pong()\"/>"
        "<connect call=\"ping()\" handler=\"pong()\" name=\"form\"/>"
        "<connect call=\"pong()\" handler=\"ping()\" name=\"form\"/>"
        "<connect call=\"clicked()\" caller=\"b\" handler=\"onClose()\"/>"
        "<widget class=\"testButton\" name=\"b\"/>"
        "</widget>"));
    QVERIFY(form);
    Outsider outsider;
    // ping() leads to pong() and pong() back to ping(), with no real signal on the way. Following
    // the route must stop at a virtual signal already visited; otherwise this call would never
    // return normally.
    form->connectVirtualSignal(QStringLiteral("ping()"), &outsider, QStringLiteral("1onClose()"));
    // No object's own signal raises ping(), so the list of calls is empty.
    QVERIFY(form->getCalls(QStringLiteral("ping()"), form).isEmpty());
    // The rest of the form is wired all the same.
    click(buttonOf(form, QStringLiteral("b")));
    // This is the form's own onClose() and its closeCount, not the outsider's counter.
    QCOMPARE(qobject_cast<TestFrame *>(form)->closeCount, 1);
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::rebuiltObjectsAreConnectedAgain()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<connect call=\"clicked()\" caller=\"again\" handler=\"onClose()\"/>"
        "<widget class=\"testFrame\" name=\"part\"><widget class=\"testButton\" name=\"again\"/></widget>"
        "</widget>"));
    QVERIFY(form);
    auto *frame = qobject_cast<TestFrame *>(form);
    click(buttonOf(form, QStringLiteral("again")));
    QCOMPARE(frame->closeCount, 1);
    auto *part = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("part")));
    // A QPointer turns null when its object is destroyed, which proves below that the old button
    // is really gone and not just detached.
    QPointer<QObject> former = buttonOf(form, QStringLiteral("again"));
    part->deleteChildObjectWidgets();
    QVERIFY(former.isNull());
    part->createChildObjects(true);
    TestButton *rebuilt = buttonOf(form, QStringLiteral("again"));
    QVERIFY(rebuilt);
    // The form keeps the call handler under the caller's name "again", not under a pointer, so
    // another run can find the new button and connect it.
    form->connectCallHandlers();
    click(rebuilt);
    // The count was 1 before the rebuild. One more click makes it 2, while a button connected
    // twice would make it 3.
    QCOMPARE(frame->closeCount, 2);
    objectGuiHelper->deleteObject(form);
}

void TestObjectHandlers::connectionsFileAddsHandlers()
{
    QTemporaryDir storage;
    const QString connections = storage.filePath(QStringLiteral("templates/connections"));
    QVERIFY(QDir().mkpath(connections));
    // QVERIFY returns just from this lambda: a file that cannot be opened is recorded as a
    // failure, but the test function goes on. The file is closed at the end of the lambda, so its
    // content is on disk before the form reads it.
    const auto write = [&connections](const QString &name, const QString &body) {
        QFile file(QDir(connections).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<connections>%1</connections>").arg(body).toUtf8());
    };
    // The file name joins the sender's and the receiver's class. For panel and push the first
    // entry becomes a click of "push" that calls onClose() of "panel"; the second has the caller
    // "stranger", which is neither of the two, and must be refused.
    write(QStringLiteral("testFrame_to_testButton.gui"),
          QStringLiteral("<connect call=\"clicked()\" caller=\"@receiverName@\" handler=\"onClose()\" name=\"@senderName@\"/>"
                         "<connect call=\"clicked()\" caller=\"stranger\" handler=\"onClose()\"/>"));
    // The extra "alt" in the name matches the objectAlias that the form gives to "panel". This
    // file is used in addition to the plain one, not in place of it.
    write(QStringLiteral("testFrame_to_testButton.alt.gui"),
          QStringLiteral("<connect call=\"clicked()\" caller=\"@receiverName@\" handler=\"onOpen()\" name=\"@senderName@\"/>"));
    // The data directory is a global setting shared by the tests, so its former value is kept and
    // set again at the end.
    const QString formerApp = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(1, storage.path());

    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testFrame\" name=\"panel\"><property name=\"objectAlias\"><string>alt</string></property></widget>"
        "<widget class=\"testButton\" name=\"push\"/>"
        "</widget>"));
    QVERIFY(form);
    auto *panel = qobject_cast<TestFrame *>(form->findObjectInChildObjects(QStringLiteral("panel")));
    TestButton *push = buttonOf(form, QStringLiteral("push"));
    // Empties the log, so that the message looked for below can come from makeAutoConnections()
    // alone.
    zvobjectstest::takeLogLines();
    ObjectBase::makeAutoConnections(panel, push, QString());
    // The entry whose caller is the receiver went to the receiver.
    QCOMPARE(push->getCallHandlers().size(), 2);
    QVERIFY(panel->getCallHandlers().isEmpty());
    QVERIFY(zvobjectstest::takeLogLines().join('\n').contains(QStringLiteral("doesn't match with sender")));
    // Run from the form, this also connects the handlers kept by its child objects, here those of
    // push.
    form->connectCallHandlers();
    click(push);
    // One click reaches the handler from each file exactly once.
    QCOMPARE(panel->closeCount, 1);
    QCOMPARE(panel->openCount, 1);
    objectGuiHelper->deleteObject(form);
    globalProjectSettings.setDataDir(1, formerApp);
}

// Supplies main() with the application object that widgets need. The .moc file is included
// afterwards because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestObjectHandlers)
#include "tst_objecthandlers.moc"
