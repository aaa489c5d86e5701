/*
 * Checks how SystemUtils hands messages, questions, wait-dialog updates and server requests to
 * outside receivers through signals, and how it calls slots and signals by name. A fake receiver
 * logs each call as one string and writes a preset answer through the pointer the signal carries,
 * so a test can check both what was sent and what came back. Qt Test calls init() and cleanup()
 * around each test function, which gives each one a fresh fake, but a test must call connectGui()
 * itself to attach it. The SystemUtils object outlives the single tests, so settings changed in
 * one carry over unless they are put back.
 */
#include <QtTest>

#include "systemutils.h"

#include <QTextCodec>
#include <QThread>

namespace {

// Stands in for the GUI helper and the application controller: records
// what it is asked and answers with preset values.
class FakeGui : public QObject
{
    Q_OBJECT
public:
    // One entry per call in order of arrival. Tests mostly compare the whole list, so a surplus
    // call fails as surely as a missing one.
    QStringList calls;
    // Index of the pressed button, counted from 0, not the text or number on it.
    int questionAnswer = 0;
    int htmlAnswer = 0;
    bool running = true;
    QVariant serverAnswer;
    QStringList lastButtons;
    int lastType = 0;
    // Three texts joined into one, so a single comparison with an empty string proves that all
    // three were empty.
    QString lastInformative;

public slots:
    void showErrorMessage(QString text, QString, QString, QString, int, int type)
    {
        calls << QStringLiteral("error:%1:%2").arg(type).arg(text);
    }
    void showQuestionMessage(QString text, int *result, QString informative, QString detailed, QString title,
                             QStringList buttons, int, int type, bool)
    {
        calls << QStringLiteral("question:%1").arg(text);
        lastButtons = buttons;
        lastType = type;
        lastInformative = informative + detailed + title;
        *result = questionAnswer;
    }
    void showHtmlMessage(QString html, QString, bool, int, int *result)
    {
        calls << QStringLiteral("html:%1").arg(html);
        *result = htmlAnswer;
    }
    void hideWaitDialog(QString id, bool autoDelete)
    {
        // A bool goes through arg() as a number, so true is logged as 1 and false as 0:
        // "hide:id-1:0".
        calls << QStringLiteral("hide:%1:%2").arg(id).arg(autoDelete);
    }
    void refreshWaitDialog(qlonglong current, bool *isRunning, bool needProcessEvents)
    {
        calls << QStringLiteral("refresh:%1:%2").arg(current).arg(needProcessEvents);
        *isRunning = running;
    }
    void makeAppServerRequest(QObject *object, QString method, QVariantMap params, QVariant *result)
    {
        // Only the number of parameters is logged, not their names or values.
        calls << QStringLiteral("server:%1:%2:%3").arg(object->objectName(), method).arg(params.size());
        *result = serverAnswer;
    }
};

// A target for invocation by name.
class Target : public QObject
{
    Q_OBJECT
public:
    QStringList seen;
signals:
    void changed(QVariant value);
public slots:
    void refresh() { seen << QStringLiteral("refresh"); }
    void setValue(QVariant value) { seen << QStringLiteral("setValue:%1").arg(value.toString()); }
    QVariant echo(QVariantMap map) { return map.value(QStringLiteral("v")); }
};

// Runs f on a new thread and blocks until it ends. The caller's lambda may therefore capture
// locals by reference, and the caller can read them afterwards without a lock.
template <typename F>
void onWorkerThread(F f)
{
    QThread *worker = QThread::create(f);
    worker->start();
    // The wait has to come before the delete, because destroying a QThread that is still running
    // aborts the program.
    QVERIFY(worker->wait());
    delete worker;
}

} // namespace

class TstGuiBridge : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions: global variables and the last kept error message survive from
    // one test to the next.
    SystemUtils m_utils;
    FakeGui *m_gui = nullptr;

    // Deleting the fake in cleanup() drops these connections, so they never pile up over tests,
    // and each test that wants answers has to connect again.
    void connectGui()
    {
        // Direct connections, as the GUI helper makes them: answers are in
        // place when the emit returns, whatever thread emits.
        connect(&m_utils, &SystemUtils::showErrorMessageInGui, m_gui, &FakeGui::showErrorMessage, Qt::DirectConnection);
        connect(&m_utils, &SystemUtils::showQuestionMessageInGui, m_gui, &FakeGui::showQuestionMessage,
                Qt::DirectConnection);
        connect(&m_utils, &SystemUtils::showHtmlMessageInGui, m_gui, &FakeGui::showHtmlMessage, Qt::DirectConnection);
        connect(&m_utils, &SystemUtils::hideWaitDialogInGui, m_gui, &FakeGui::hideWaitDialog, Qt::DirectConnection);
        connect(&m_utils, &SystemUtils::refreshWaitDialogInGui, m_gui, &FakeGui::refreshWaitDialog,
                Qt::DirectConnection);
        connect(&m_utils, &SystemUtils::makeAppServerRequestInAppController, m_gui, &FakeGui::makeAppServerRequest,
                Qt::DirectConnection);
    }

private slots:
    void init()
    {
        m_gui = new FakeGui;
        // A failed check leaves its test function at once, skipping any restoring line at its end,
        // so the switch is set here before each test.
        m_utils.setShowErrorMessages(true);
    }

    void cleanup()
    {
        delete m_gui;
        m_gui = nullptr;
    }

    // connectGui() is not called here, so nobody writes an answer and each call returns its own
    // fallback: a question gives 1, an HTML message true, a file view false.
    void initialAnswersStandWithoutReceivers()
    {
        QCOMPARE(m_utils.showQuestionMessage("Продолжить?"), 1);
        QCOMPARE(m_utils.showHtmlMessage("<b>x</b>"), true);
        QCOMPARE(m_utils.refreshWaitDialog(), true);
        QCOMPARE(m_utils.checkWaitDialog(), true);
        QCOMPARE(m_utils.viewFile("/tmp/x.pdf"), false);
        QCOMPARE(m_utils.isAppServerExist(), false);
        QCOMPARE(m_utils.showWaitDialog(), QString());
        QCOMPARE(m_utils.getFileName(), QString());
        QVERIFY(!m_utils.showInputDialog("t").isValid());
        QVERIFY(!m_utils.makeAppServerRequest(&m_utils, "1x(QVariantMap)").isValid());
        // With no buttons to number the result is -1, which cannot be confused with a button, as
        // their numbers start at 1.
        QCOMPARE(m_utils.showConfirmationMessage("Подтвердите", 0), -1);
        QCOMPARE(m_utils.showConfirmationMessage("Подтвердите", 1), 1);
    }

    // A message given only a text goes out as type 3. Switching messages off holds back that type
    // alone: types 2 and 1 still reach the receiver.
    void criticalMessagesCanBeKeptInsteadOfShown()
    {
        connectGui();
        m_utils.showErrorMessage("first");
        QCOMPARE(m_gui->calls, QStringList{"error:3:first"});

        m_utils.setShowErrorMessages(false);
        // The trailing 5 is the auto-close time, read back below from the kept message.
        m_utils.showErrorMessage("kept", "info", "details", "title", 5);
        m_utils.showErrorMessage("warning shown", QString(), QString(), QString(), 0, 2);
        m_utils.showInformationMessage("info shown");
        QCOMPARE(m_gui->calls, (QStringList{"error:3:first", "error:2:warning shown", "error:1:info shown"}));
        const SystemUtils::LastErrorMessage last = m_utils.getLastErrorMessage();
        QCOMPARE(last.text, QStringLiteral("kept"));
        QCOMPARE(last.detailedText, QStringLiteral("details"));
        QCOMPARE(last.autoCloseTime, 5);

        // Switching messages on again keeps the last one.
        m_utils.setShowErrorMessages(true);
        QCOMPARE(m_utils.getLastErrorMessage().text, QStringLiteral("kept"));
    }

    void workerThreadsShowAndSendNothing()
    {
        connectGui();
        m_utils.setShowErrorMessages(false);
        // Puts a known text in the kept message, so that an overwrite by the worker's error would
        // show.
        m_utils.showErrorMessage("before");
        // These four start at values the calls are not expected to return, so a call that never
        // ran cannot pass for a good result.
        bool refreshed = false;
        bool html = false;
        QVariant answer = "unset";
        QVariant input = "unset";
        // The fake is set to answer false to both calls. The true results below can then only be
        // the fallbacks, not its answers.
        m_gui->running = false;
        m_gui->htmlAnswer = 0;
        onWorkerThread([&] {
            m_utils.showErrorMessage("from worker");
            m_utils.showWarningMessage("from worker");
            refreshed = m_utils.refreshWaitDialog();
            answer = m_utils.makeAppServerRequest(&m_utils, "1execDBOperation(QVariantMap)");
            html = m_utils.showHtmlMessage("<p>x</p>");
            input = m_utils.showInputDialog("title");
        });
        // With direct connections the fake would run on the worker thread itself and log before
        // wait() returned, so an empty list means that no connected signal was emitted.
        QVERIFY(m_gui->calls.isEmpty());
        QCOMPARE(m_utils.getLastErrorMessage().text, QStringLiteral("before"));
        QCOMPARE(refreshed, true);
        QVERIFY(!answer.isValid());
        QCOMPARE(html, true);
        QVERIFY(!input.isValid());
        m_utils.setShowErrorMessages(true);
    }

    void questionsPassTheirArguments()
    {
        connectGui();
        m_gui->questionAnswer = 2;
        QCOMPARE(m_utils.showQuestionMessage("Выбор", QStringList{"A", "B#default", "C#escape"}), 2);
        // The type that a question carries to the receiver, next to 1, 2 and 3 for the other
        // messages.
        QCOMPARE(m_gui->lastType, 4);
        QCOMPARE(m_gui->lastInformative, QString());
        QCOMPARE(m_gui->lastButtons, (QStringList{"A", "B#default", "C#escape"}));
    }

    // The buttons arrive in shuffled order while the receiver answers with a position, so the
    // position has to be mapped back to the number. With buttons "3", "1", "2" and position 0 the
    // result must be 3.
    void confirmationReturnsTheNumberOnThePressedButton()
    {
        connectGui();
        QSet<QString> orders;
        for (int round = 0; round < 30; ++round) {
            for (int position = 0; position < 3; ++position) {
                m_gui->questionAnswer = position;
                const int result = m_utils.showConfirmationMessage("Подтвердите", 3);
                QCOMPARE(m_gui->lastButtons.size(), 3);
                QCOMPARE(result, m_gui->lastButtons.at(position).toInt());
                orders.insert(m_gui->lastButtons.join(','));
            }
        }
        // All three numbers are there every time, in orders that change.
        for (const QString &order : qAsConst(orders))
        {
            const QStringList numbers = order.split(',');
            // Together with the size check above this rules out repeats: "1,1,2" has three entries
            // but makes the set {1, 2}.
            QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()), (QSet<QString>{"1", "2", "3"}));
        }
        // Three numbers have six orders, and 90 calls are made, so a working shuffle practically
        // cannot yield the same order throughout.
        QVERIFY(orders.size() > 1);
    }

    void htmlLineBreaksAndAnswer()
    {
        connectGui();
        m_gui->htmlAnswer = 0;
        // The third argument turns each line break into a br tag, the last one included. The call
        // without it below passes the text on unchanged.
        QCOMPARE(m_utils.showHtmlMessage("a\nb\n", "t", true), false);
        QCOMPARE(m_gui->calls, QStringList{"html:a<br>b<br>"});
        m_gui->htmlAnswer = 1;
        QCOMPARE(m_utils.showHtmlMessage("a\nb"), true);
        QCOMPARE(m_gui->calls.last(), QStringLiteral("html:a\nb"));
    }

    // Hiding the splash dialog travels as a wait-dialog hide with the id "*", while a hide without
    // arguments carries an empty id, hence the two colons in "hide::1".
    void waitDialogForwarding()
    {
        connectGui();
        m_utils.hideSplashDialog();
        m_utils.hideWaitDialog();
        m_utils.hideWaitDialog("id-1", false);
        m_gui->running = false;
        QCOMPARE(m_utils.refreshWaitDialog(7, false), false);
        QCOMPARE(m_gui->calls, (QStringList{"hide:*:1", "hide::1", "hide:id-1:0", "refresh:7:0"}));
    }

    void refreshApplicationCanBeSwitchedOff()
    {
        connectGui();
        m_utils.refreshApplication();
        // The application refresh uses the wait-dialog signal, with -1 as the current value and
        // event processing on.
        QCOMPARE(m_gui->calls, QStringList{"refresh:-1:1"});
        m_utils.setGlobalVariable("refreshApplicationMethodDisabled", true);
        m_utils.refreshApplication();
        // The count stays at 1, so the second refresh sent nothing.
        QCOMPARE(m_gui->calls.size(), 1);
        // The variable would otherwise outlive this test and keep refreshApplication() silent in
        // later ones.
        m_utils.setGlobalVariable("refreshApplicationMethodDisabled", false);
    }

    void globalVariables()
    {
        QVERIFY(!m_utils.getGlobalVariable("never").isValid());
        // Asked twice on purpose: reading an unknown name must not create an entry that a second
        // read would find.
        QVERIFY(!m_utils.getGlobalVariable("never").isValid());
        m_utils.setGlobalVariable("platformVersion", "1.2.3");
        m_utils.setGlobalVariable("platformVersion", "1.2.4");
        QCOMPARE(m_utils.getGlobalVariable("platformVersion").toString(), QStringLiteral("1.2.4"));
    }

    void applicationServerRequest()
    {
        connectGui();
        m_gui->serverAnswer = QVariantMap{{"r", 1}};
        const QVariant answer = m_utils.makeAppServerRequest(&m_utils, "1execDBOperation(QVariantMap)", {{"o", "x"}});
        QCOMPARE(answer, QVariant(QVariantMap{{"r", 1}}));
        QCOMPARE(m_gui->calls, QStringList{"server:SystemUtils:1execDBOperation(QVariantMap):1"});
    }

    // Signatures follow Qt's SLOT() and SIGNAL() strings, where a leading 1 marks a slot and 2 a
    // signal. Without a digit the name is looked up as a slot.
    void methodsAreInvokedByName()
    {
        Target target;
        QVariant value = "hello";
        QVERIFY(m_utils.execMethod(&target, "refresh()", QGenericReturnArgument()));
        QVERIFY(m_utils.execMethod(&target, "1refresh()", QGenericReturnArgument()));
        QVERIFY(m_utils.execMethod(&target, "1setValue(QVariant)", Q_ARG(QVariant, value)));
        QVariant second = "ignored";
        // The slot takes one parameter but gets two arguments: the surplus one is dropped and the
        // call still succeeds.
        QVERIFY(m_utils.execMethod(&target, "setValue(QVariant)",
                                   QList<QGenericArgument>{Q_ARG(QVariant, value), Q_ARG(QVariant, second)},
                                   QGenericReturnArgument()));
        QCOMPARE(target.seen, (QStringList{"refresh", "refresh", "setValue:hello", "setValue:hello"}));

        QVariant emitted;
        // A lambda connected without a context object runs directly inside the emit, so the value
        // is there as soon as execMethod() returns.
        connect(&target, &Target::changed, [&](QVariant v) { emitted = v; });
        QVERIFY(m_utils.execMethod(&target, "2changed(QVariant)", Q_ARG(QVariant, value)));
        QCOMPARE(emitted, value);
        // A signal is not a slot, nor the other way round.
        QVERIFY(!m_utils.execMethod(&target, "changed(QVariant)", Q_ARG(QVariant, value)));
        QVERIFY(!m_utils.execMethod(&target, "2refresh()", QGenericReturnArgument()));

        QVariant result;
        const QVariantMap map{{"v", 42}};
        QVERIFY(m_utils.execMethod(&target, "1echo(QVariantMap)", Q_ARG(QVariantMap, map), Q_RETURN_ARG(QVariant, result)));
        QCOMPARE(result.toInt(), 42);

        QVERIFY(!m_utils.execMethod(&target, "missing()", QGenericReturnArgument()));
        // Too few arguments make the call fail, unlike too many. A null object and an empty
        // signature are also answered with false.
        QVERIFY(!m_utils.execMethod(&target, "setValue(QVariant)", QGenericReturnArgument()));
        QVERIFY(!m_utils.execMethod(nullptr, "refresh()", QGenericReturnArgument()));
        QVERIFY(!m_utils.execMethod(&target, QString(), QGenericReturnArgument()));
    }

    void facadeBasics()
    {
        QCOMPARE(m_utils.objectName(), QStringLiteral("SystemUtils"));
        QCOMPARE(m_utils.getCodec()->name(), QByteArray("UTF-8"));
        const QVariantMap levels = m_utils.getLogLevelInfoMap();
        // The exact count makes this fail when a level is added or removed, so it has to be
        // changed along with the map.
        QCOMPARE(levels.size(), 20);
        QCOMPARE(levels.value("262144").toString(), QStringLiteral("Служебные сообщения"));
        QCOMPARE(levels.value("268435456").toString(), QStringLiteral("Выводить дополнительную отладочную информацию"));
        // Default arguments are also shorter overloads for name-based callers.
        QVERIFY(m_utils.metaObject()->indexOfSlot("getCmdArg(QString,QString)") >= 0);
        QVERIFY(m_utils.metaObject()->indexOfSlot("getTmpDir()") >= 0);
        // These lookups compare normalized signatures, with no space after a comma or before the
        // star, and return -1 when nothing matches.
        QVERIFY(m_utils.metaObject()->indexOfSignal("viewFileInGui(QString,bool*)") >= 0);
    }
};

// Runs under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TstGuiBridge)
#include "tst_guibridge.moc"
