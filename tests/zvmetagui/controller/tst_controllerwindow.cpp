// The keyboard of a form on a real screen: Tab and Shift+Tab leave and
// enter components with several widgets, Ctrl+Tab stays inside one, hot
// keys skip hidden components, Escape closes the window through the close
// request that a script may refuse, Ctrl+Shift+Home focuses the first field
// editor, F2 shows the menu bar. Runs itself on a private Xvfb screen.
#include "controllerenv.h"

#include "fieldedits/fieldedit.h"
#include "objectguihelper/objectguihelper.h"
#include "windowtest.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

QString prop(const QString &name, const QString &value, const QString &type = QStringLiteral("string"))
{
    return QStringLiteral("<property name=\"%1\"><%3>%2</%3></property>").arg(name, value, type);
}

QString keyForm()
{
    const QString keys = prop(QStringLiteral("hotKey"), QStringLiteral("Ctrl+K"))
                         + prop(QStringLiteral("hotKeyHandler"), QStringLiteral("hotKeyRun()"));
    return QStringLiteral(
               "<widget class=\"baseDataWindow\" name=\"form\">%1%2%3"
               "<controller class=\"baseController\" name=\"КонтроллерСправочника\">%4</controller>"
               "<widget class=\"baseBoxLayout\" name=\"column\">"
               "<widget class=\"testEdits\" name=\"first\"/>"
               "<widget class=\"testEdits\" name=\"second\"/>"
               "<widget class=\"testFieldHolder\" name=\"field\">%5</widget>"
               "<widget class=\"testEdits\" name=\"hiddenKeys\">%6%7</widget>"
               "<widget class=\"testEdits\" name=\"keys\">%6%8</widget>"
               "</widget>"
               "<widget class=\"baseToolButton\" name=\"save\">%9</widget>"
               "<connect call=\"closed(bool*)\" caller=\"form\" handler=\"onClose\"/>"
               "<script name=\"onClose\">if (objectOwner.getObjectProperty(\"keepOpen\")) returnValue.ignore();</script>"
               "</widget>")
        .arg(prop(QStringLiteral("windowTitle"), QStringLiteral("Клавиши формы")),
             QStringLiteral("<property name=\"width\"><int>640</int></property>"),
             QStringLiteral("<property name=\"height\"><int>360</int></property>"),
             prop(QStringLiteral("mainMenuItems"), QStringLiteral("Запись:save")),
             prop(QStringLiteral("fieldMetaAlias"), QStringLiteral("Имя")), keys,
             prop(QStringLiteral("editCount"), QStringLiteral("1")),
             prop(QStringLiteral("editCount"), QStringLiteral("1")),
             prop(QStringLiteral("buttonText"), QStringLiteral("Сохранить")));
}

} // namespace

class TestControllerWindow : public QObject
{
    Q_OBJECT

private:
    ObjectWidget *form = nullptr;
    BaseDataWindow *window = nullptr;

    TestEdits *edits(const char *name) { return objectOf<TestEdits>(form, QLatin1String(name)); }

    void focusAndWait(QWidget *widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), widget);
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        form = openForm(keyForm());
        QVERIFY(form);
        window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getBaseController());
        QVERIFY(QTest::qWaitForWindowActive(window->getWindow()));
        edits("hiddenKeys")->setVisible(false);
    }

    void cleanupTestCase()
    {
        if (form)
            objectGuiHelper->deleteObject(form);
    }

    void tabCrossesComponents()
    {
        TestEdits *first = edits("first");
        TestEdits *second = edits("second");
        focusAndWait(first->edits.at(0));
        // Tab leaves a component of two widgets after its last one.
        QTest::keyClick(first->edits.at(0), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->edits.at(0)));
        // Ctrl+Tab stays inside the component.
        QTest::keyClick(second->edits.at(0), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second->edits.at(1)));
        // Shift+Tab into a component of two widgets lands on its first one.
        focusAndWait(second->edits.at(0));
        QTest::keyClick(second->edits.at(0), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first->edits.at(0)));
        // The focus effect follows the component holding the focus.
        QVERIFY(first->getFocusEffect() || !first->getWidget());
        zvformtest::savePng(window->getWindow(), QStringLiteral("controller-keys-form"));
    }

    void hotKeysSkipHiddenComponents()
    {
        TestEdits *first = edits("first");
        focusAndWait(first->edits.at(0));
        QTest::keyClick(first->edits.at(0), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(edits("hiddenKeys")->hotKeyRuns, 0);
        QCOMPARE(edits("keys")->hotKeyRuns, 1);
        // Alt alone runs nothing; a component answering 2 stops the hot keys.
        QTest::keyClick(first->edits.at(0), Qt::Key_Alt, Qt::AltModifier);
        first->keyAnswer = 2;
        QTest::keyClick(first->edits.at(0), Qt::Key_K, Qt::ControlModifier);
        first->keyAnswer = 0;
        QCOMPARE(edits("keys")->hotKeyRuns, 1);
    }

    void windowKeys()
    {
        TestEdits *first = edits("first");
        focusAndWait(first->edits.at(0));
        QMenuBar *bar = window->getWindow()->menuBar();
        QVERIFY(bar->isHidden());
        QTest::keyClick(first->edits.at(0), Qt::Key_F2);
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->actions().size(), 1);
        QTest::keyClick(first->edits.at(0), Qt::Key_F2);
        QVERIFY(bar->isHidden());
        auto *holder = objectOf<TestFieldHolder>(form, QStringLiteral("field"));
        QVERIFY(holder && holder->editor());
        QTest::keyClick(first->edits.at(0), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), holder->editor()->widget());
    }

    // Escape asks the window to close; a script refusing the close request
    // keeps it open, and without the refusal it closes.
    void escapeClosesThroughTheRequest()
    {
        TestEdits *first = edits("first");
        focusAndWait(first->edits.at(0));
        QSignalSpy ignored(window, SIGNAL(closeIgnored()));
        form->setObjectProperty(QStringLiteral("keepOpen"), true);
        QTest::keyClick(first->edits.at(0), Qt::Key_Escape);
        QCOMPARE(ignored.count(), 1);
        QVERIFY(window->getWindow()->isVisible());
        form->setObjectProperty(QStringLiteral("keepOpen"), false);
        QSignalSpy completed(window->getBaseController(), SIGNAL(deleteOnClose(ObjectBase*)));
        QTest::keyClick(first->edits.at(0), Qt::Key_Escape);
        QCOMPARE(completed.count(), 1);
        QTRY_VERIFY(!window->getWindow()->isVisible());
    }
};

ZV_WINDOW_TEST_MAIN(TestControllerWindow)
#include "tst_controllerwindow.moc"
