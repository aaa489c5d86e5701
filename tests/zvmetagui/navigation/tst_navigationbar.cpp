// The navigation bar without a database: the path of headers built from
// records, clicks on its labels, the back button, and F1 opening the help of
// the last header (a dictionary-generated one by its module name).
#include "navigationenv.h"

#include "navigation/subsystemnavigationbar.h"
#include "objectguihelper/objectguihelper.h"

#include "objectproperty.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace zvnavigationtest;

namespace {

// Builds the map that addHeaderLabel takes. The text is used again as execMethod and, with " tip"
// added, as the tool tip, so a check can derive all three from one word: "Склад" gives "Склад
// tip".
QVariantMap record(const QString &text, quint64 param, const QVariantMap &properties = QVariantMap())
{
    // The param goes in as an explicit quint64, because the click test checks that the same
    // variant type comes back out of the signal.
    return {{QStringLiteral("text"), text},
            {QStringLiteral("execMethod"), text},
            {QStringLiteral("purpose"), QStringLiteral("subsystem")},
            {QStringLiteral("param"), QVariant::fromValue<quint64>(param)},
            {QStringLiteral("toolTip"), text + QStringLiteral(" tip")},
            {QStringLiteral("properties"), properties}};
}

// A bar of three headers: Главное меню > Склад > Склады.
SubsystemNavigationBar *threeHeaders()
{
    // The bar is created without a parent and handed over as a raw pointer. The caller owns it,
    // and the tests put it straight into a QScopedPointer.
    auto *bar = new SubsystemNavigationBar();
    bar->addHeaderLabel(record(QStringLiteral("Главное меню"), 1));
    bar->addHeaderLabel(record(QStringLiteral("Склад"), 2));
    bar->addHeaderLabel(record(QStringLiteral("Склады"), 3));
    return bar;
}

// The properties of the operations asked of the GUI helper while f runs.
template<typename F>
QList<ObjectPropertyList> operationsDuring(F f)
{
    // The connection has no context object, so the lambda runs directly inside the emission and
    // the list is complete once f returns. The result argument is left untouched.
    QList<ObjectPropertyList> asked;
    const QMetaObject::Connection connection = QObject::connect(
        objectGuiHelper, &ObjectGuiHelper::executeOperationSignal,
        [&asked](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation,
                 ObjectPropertyList properties, ObjectOperationResult &) { asked.append(properties); });
    f();
    // The lambda holds a reference to the local list, so it must be disconnected before the
    // function returns. A later emission would otherwise write into a dead object.
    QObject::disconnect(connection);
    return asked;
}

// Gives an invalid QVariant when the name is absent or the property is of another kind. That reads
// as false or as an empty string, so checks for absence call findInList themselves.
QVariant valueOf(const ObjectPropertyList &properties, const QString &name)
{
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(properties, name));
    return property ? property->value : QVariant();
}

} // namespace

// Each test builds its own bar. What they share is the global objectGuiHelper, whose signal
// operationsDuring listens to.
class TestNavigationBar : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots. If a check fails here, QtTest skips the remaining tests, so
    // none of them runs with a null objectGuiHelper.
    void initTestCase()
    {
        initGlobals();
        QVERIFY(objectGuiHelper);
    }

    void headersGrowWithSeparatorsAndLinks()
    {
        QScopedPointer<SubsystemNavigationBar> bar(new SubsystemNavigationBar());
        bar->getWidget()->show();
        bar->addHeaderLabel(record(QStringLiteral("Главное меню"), 1));
        QCOMPARE(bar->headerAt(0)->layout()->count(), 1);
        // isVisibleTo asks whether the button would show if the bar does, so the answer depends on
        // the button's own hidden state and not on the window being on screen.
        QVERIFY(!bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        // While a header is the last one after being added, its label has no linkLabel property at
        // all. The property appears as true once another header follows.
        QVERIFY(!bar->headerLabelAt(0)->property("linkLabel").isValid());
        bar->addHeaderLabel(record(QStringLiteral("Склад"), 2));
        // From the second header on, the layout holds the separator at index 0 and one more item.
        // The first header has no separator, hence its count of 1.
        QCOMPARE(bar->headerAt(1)->layout()->count(), 2);
        QCOMPARE(qobject_cast<QLabel *>(bar->headerAt(1)->layout()->itemAt(0)->widget())->text(),
                 QStringLiteral("|"));
        QVERIFY(bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        QCOMPARE(bar->headerLabelAt(0)->property("linkLabel").toBool(), true);
        // Levels count from zero and match the index passed to headerLabelAt, so the second header
        // has level 1.
        QCOMPARE(bar->headerLabelAt(1)->property("level").toInt(), 1);
        QCOMPARE(bar->headerAt(1)->toolTip(), QStringLiteral("Склад tip"));
        QCOMPARE(bar->headerLabelAt(1)->property("textLabel").toString(), QStringLiteral("Склад"));
    }

    void clickingTheLastHeaderOnlyDropsItsLinkLook()
    {
        QScopedPointer<SubsystemNavigationBar> bar(threeHeaders());
        QSignalSpy chosen(bar.data(), &SubsystemNavigationBar::selectMenuItem);
        QLabel *last = bar->headerLabelAt(2);
        // Set by hand, since the last label does not get the link look from addHeaderLabel.
        // Without it the final check could not show a change from true to false.
        last->setProperty("linkLabel", true);
        // The press alone is enough for the bar to react; no release is sent.
        QTest::mousePress(last, Qt::LeftButton);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(bar->headersCount(), 3);
        QCOMPARE(last->property("linkLabel").toBool(), false);
    }

    void clickingTheFirstHeaderGoesBackToIt()
    {
        QScopedPointer<SubsystemNavigationBar> bar(threeHeaders());
        bar->getWidget()->show();
        QSignalSpy chosen(bar.data(), &SubsystemNavigationBar::selectMenuItem);
        QTest::mousePress(bar->headerLabelAt(0), Qt::LeftButton);
        // The headers after the clicked one are removed: of three, only index 0 remains. The
        // signal then carries that header's record.
        QCOMPARE(bar->headersCount(), 1);
        QVERIFY(!bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        QCOMPARE(chosen.count(), 1);
        const QVariantMap first = chosen.first().first().toMap();
        // The type is checked apart from the value, because toULongLong would also convert an int
        // or a string and hide a changed type.
        QCOMPARE(first.value(QStringLiteral("param")).userType(), int(QMetaType::ULongLong));
        QCOMPARE(first.value(QStringLiteral("param")).toULongLong(), quint64(1));
        QCOMPARE(first.value(QStringLiteral("text")).toString(), QStringLiteral("Главное меню"));
        QCOMPARE(first.value(QStringLiteral("execMethod")).toString(), QStringLiteral("Главное меню"));
        QCOMPARE(bar->headerLabelAt(0)->property("linkLabel").toBool(), false);
    }

    void theBackButtonStepsBackOneHeader()
    {
        QScopedPointer<SubsystemNavigationBar> bar(threeHeaders());
        bar->getWidget()->show();
        QSignalSpy chosen(bar.data(), &SubsystemNavigationBar::selectMenuItem);
        // Three headers become two, and the signal names the new last one, "Склад", not the one
        // removed.
        bar->getHeaderButton()->click();
        QCOMPARE(bar->headersCount(), 2);
        QCOMPARE(chosen.count(), 1);
        // takeFirst also empties the spy, so the checks after the next click start again from zero
        // signals.
        QCOMPARE(chosen.takeFirst().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Склад"));
        // The new last label keeps its link look with two headers left.
        QCOMPARE(bar->headerLabelAt(1)->property("linkLabel").toBool(), true);
        QVERIFY(bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        bar->getHeaderButton()->click();
        QCOMPARE(bar->headersCount(), 1);
        QCOMPARE(chosen.takeFirst().first().toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Главное меню"));
        QVERIFY(!bar->getHeaderButton()->isVisibleTo(bar->getWidget()));
        QCOMPARE(bar->headerLabelAt(0)->property("linkLabel").toBool(), false);
        // One header: nothing more to go back to.
        bar->onHeaderbuttonClicked();
        QCOMPARE(chosen.count(), 0);
        // Clearing removes the first header too, which stepping back does not do: the call above
        // left it in place.
        bar->clearNavigationBar();
        QCOMPARE(bar->headersCount(), 0);
    }

    void f1OpensTheHelpOfTheLastHeader_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("moduleName");
        // An empty moduleName marks the rows in which help is asked for by object info instead.
        QTest::newRow("subsystem") << QVariantMap() << QString();
        // The expected name is the alias, a dot and the record id: "КаталогТоваров" and 12 give
        // "КаталогТоваров.12".
        QTest::newRow("dictionary record")
            << QVariantMap{{QStringLiteral("isDependingOnDict"), true},
                           {QStringLiteral("dependingOnDictDictMetaAlias"), QStringLiteral("КаталогТоваров")},
                           {QStringLiteral("recordId"), QVariant::fromValue<quint64>(12)}}
            << QStringLiteral("КаталогТоваров.12");
        // The flag alone does not select the module name. With an empty alias the request falls
        // back to the object info, as for a plain subsystem.
        QTest::newRow("dictionary without alias")
            << QVariantMap{{QStringLiteral("isDependingOnDict"), true},
                           {QStringLiteral("dependingOnDictDictMetaAlias"), QString()},
                           {QStringLiteral("recordId"), QVariant::fromValue<quint64>(12)}}
            << QString();
    }

    void f1OpensTheHelpOfTheLastHeader()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, moduleName);
        QScopedPointer<SubsystemNavigationBar> bar(new SubsystemNavigationBar());
        bar->addHeaderLabel(record(QStringLiteral("Главное меню"), 1));
        // Only this header has param 7 and the row's properties; the first one has param 1. The id
        // checked at the end therefore shows which header was used.
        bar->addHeaderLabel(record(QStringLiteral("Продукты питания"), 7, properties));
        // F1 with a modifier is not the bar's key, nor is another key.
        int answer = -1;
        // answer starts at -1, a value that no check expects, so the 0 compared next must come
        // from processKeyPress.
        QVERIFY(operationsDuring([&] { answer = bar->processKeyPress(Qt::Key_F1, Qt::ShiftModifier); }).isEmpty());
        QCOMPARE(answer, 0);
        QVERIFY(operationsDuring([&] { answer = bar->processKeyPress(Qt::Key_F2, Qt::NoModifier); }).isEmpty());
        QCOMPARE(answer, 0);
        const QList<ObjectPropertyList> asked =
            operationsDuring([&] { answer = bar->processKeyPress(Qt::Key_F1, Qt::NoModifier); });
        QCOMPARE(answer, 3);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(valueOf(asked.first(), QStringLiteral("modal")).toBool(), false);
        // The two ways of naming the help topic exclude each other: a request carries either
        // moduleName or objectInfo, and each branch also checks that the other is absent.
        if (!moduleName.isEmpty()) {
            QCOMPARE(valueOf(asked.first(), QStringLiteral("moduleName")).toString(), moduleName);
            QVERIFY(!ObjectProperty::findInList(asked.first(), QStringLiteral("objectInfo")));
            return;
        }
        QVERIFY(!ObjectProperty::findInList(asked.first(), QStringLiteral("moduleName")));
        const auto element = qSharedPointerObjectCast<ObjectInfoProperty>(
            ObjectProperty::findInList(asked.first(), QStringLiteral("objectInfo")));
        QVERIFY(element);
        // Purpose and id come from the record's "purpose" and "param" entries, so param 7 arrives
        // as DBSerial(7).
        QCOMPARE(element->objectInfo.objectPurpose, QStringLiteral("subsystem"));
        QCOMPARE(element->objectInfo.objectId, DBSerial(7));
    }
};

ZV_NAVIGATION_TEST_MAIN(TestNavigationBar)
#include "tst_navigationbar.moc"
