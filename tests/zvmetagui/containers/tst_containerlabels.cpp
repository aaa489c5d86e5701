/*
 * Tests labels, caption and separator labels, collapsible frames and the message box component
 * through forms built from markup strings. Each test builds a form, drives it by property, call,
 * key or mouse, and reads the inner Qt widgets and signals. Frames get the closest look: children
 * created on first expansion, caption placeholders, and a handler that deletes the form while it
 * expands. The message box blocks while it is open, so a timer has to be armed before the call
 * that shows it.
 */
#include "containersenv.h"

#include "containers/baseframe.h"
#include "containers/baselabel.h"
#include "objectguihelper/objectguihelper.h"

#include "guihelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zvcontainerstest;

namespace {

// What a message box showed; the box is answered by the button at a position.
struct ShownBox
{
    QString title;
    QString text;
    // No QMessageBox icon has the value -1, so an unset icon cannot pass for NoIcon, which is 0.
    int icon = -1;
    QStringList buttons;
};

// Arms a timer that reads and answers the next modal message box. Call it before the code that
// opens the box: that call blocks, and the timer fires inside the box's own event loop. The list
// must live until the box is answered, and the position must be a valid index into the box's
// buttons.
void answerNextBox(QList<ShownBox> *shown, int buttonPosition)
{
    auto *timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, shown, buttonPosition]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Until a message box is on screen the timer just keeps ticking, every 5 ms.
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so that one call answers one box and no later tick can reach
        // the next. deleteLater, not delete, because the timer is still emitting the signal that
        // runs this lambda.
        timer->stop();
        timer->deleteLater();
        ShownBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text();
        shown->append(seen);
        // The click comes last: it ends the box, and everything to be compared has been copied by
        // then.
        box->buttons().at(buttonPosition)->click();
    });
    timer->start();
}

} // namespace

class TestContainerLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelDefaultsAndProperties();
    void frameHandlerThatDeletesTheFormOnExpansion_data();
    void frameHandlerThatDeletesTheFormOnExpansion();
    void labelValuesByName();
    void fittingEndsAtOnePointAtLeast_data();
    void fittingEndsAtOnePointAtLeast();
    void captionAndSeparatorLabels();
    void frameCreatesChildrenOnFirstExpansion();
    void frameWithoutHidingKeepsItsChildArea();
    void frameCaptionPlaceholders_data();
    void frameCaptionPlaceholders();
    void frameCaptionReplacesAtMost101Placeholders();
    void messageBoxShowsItsMessageOnEachRefresh_data();
    void messageBoxShowsItsMessageOnEachRefresh();
};

void TestContainerLabels::initTestCase()
{
    initGlobals();
}

// Goes from a label with no properties to one with odd values. A font size of -4 or 0 is expected
// to leave the 10 points that the bare label has.
void TestContainerLabels::labelDefaultsAndProperties()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"plain\"/>"));
    auto *label = qobject_cast<BaseLabel *>(form);
    QLabel *inner = label->getLabel();
    QCOMPARE(inner->text(), QString());
    QCOMPARE(inner->alignment(), Qt::AlignLeft);
    QVERIFY(inner->wordWrap());
    QCOMPARE(inner->font().pointSize(), 10);
    QVERIFY(!inner->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QCOMPARE(inner->property("captionLabel").toBool(), true);
    // A label without text takes no height; the same call on the label with "Склад" below gives
    // more than 0.
    QCOMPARE(label->calculateHeight(0), 0);
    objectGuiHelper->deleteObject(form);

    // A constant that the file lacks keeps the caption; one it has replaces it.
    form = buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"a\">") + prop("labelCaption", "Склад")
                     + prop("textConstant", "noSuchConstant") + intProp("fontSize", -4)
                     + boolProp("centralTextAlign", true) + boolProp("textSelectableByMouse", true) + "</widget>");
    label = qobject_cast<BaseLabel *>(form);
    QCOMPARE(label->getText(), QStringLiteral("Склад"));
    QCOMPARE(label->getLabel()->font().pointSize(), 10);
    QCOMPARE(label->getLabel()->alignment(), Qt::AlignCenter);
    QVERIFY(label->getLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(label->calculateHeight(0) > 0);
    objectGuiHelper->deleteObject(form);
    form = buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"b\">") + prop("labelCaption", "Склад")
                     + prop("textConstant", "notificationMainColor") + intProp("fontSize", 0) + "</widget>");
    // The constant exists, so its value takes the place of the caption "Склад".
    QCOMPARE(qobject_cast<BaseLabel *>(form)->getText(), QStringLiteral("#FFFFFF"));
    // Size 0 is no size: the label keeps 10 points.
    QCOMPARE(qobject_cast<BaseLabel *>(form)->getConfiguredFontSize(), 10);
    objectGuiHelper->deleteObject(form);
}

// Reads and writes the caption through the generic getValue and setValue. Only the name
// labelCaption is used here with effect: another name reads as an invalid QVariant, and writing to
// it leaves the text alone.
void TestContainerLabels::labelValuesByName()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"v\">")
                                   + prop("labelCaption", "Имя") + "</widget>");
    auto *label = qobject_cast<BaseLabel *>(form);
    QCOMPARE(label->getValue(QStringLiteral("labelCaption")).toString(), QStringLiteral("Имя"));
    QVERIFY(!label->getValue(QStringLiteral("other")).isValid());
    label->setValue(QStringLiteral("labelCaption"), QString(), QStringLiteral("Фамилия"));
    label->setValue(QStringLiteral("other"), QString(), QStringLiteral("x"));
    QCOMPARE(label->getText(), QStringLiteral("Фамилия"));
    // The negation binds first, so this passes when haveText is true.
    QVERIFY(!label->haveText() == false);
    // Spaces alone do not count as text.
    label->setText(QStringLiteral("   "));
    QVERIFY(!label->haveText());
    QSignalSpy clicked(label, &BaseLabel::clicked);
    // The press alone has to emit clicked; no release is sent.
    QTest::mousePress(label->getLabel(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    objectGuiHelper->deleteObject(form);
}

// The lowest size reached is the configured minimum, but not under 1: a minimum of 6 ends at 6,
// while 0 and -3 both end at 1.
void TestContainerLabels::fittingEndsAtOnePointAtLeast_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("lowest");
    QTest::newRow("minimum 6") << 6 << 6;
    QTest::newRow("minimum 0") << 0 << 1;
    QTest::newRow("minimum -3") << -3 << 1;
}

// Resizes the inner label directly and reads the font size that fitting leaves, first in too
// little room, then in plenty.
void TestContainerLabels::fittingEndsAtOnePointAtLeast()
{
    QFETCH(int, minimum);
    QFETCH(int, lowest);
    const QString text = QStringLiteral("Очень длинная подпись, которой не хватит места ни при каком размере")
                             .repeated(4);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"fit\">")
                                   + prop("labelCaption", text) + boolProp("autoAdjustmentOfFontSize", true)
                                   + intProp("fontSize", 14) + intProp("minimumFontSize", minimum) + "</widget>");
    auto *label = qobject_cast<BaseLabel *>(form);
    QLabel *inner = label->getLabel();
    // The label is shown first because Qt holds back the resize event of a hidden widget until it
    // is shown, and the checks below read the size straight after setGeometry.
    showAndSave(label->getWidget(), QSize(400, 200), QStringLiteral("containers-label-fit"));
    // A tiny label: the text fits at no size, so fitting must stop at the
    // lowest size it may use, and a resize must return.
    inner->setGeometry(0, 0, 30, 10);
    QCOMPARE(inner->font().pointSize(), lowest);
    // A roomy label starts again from the configured size.
    inner->setGeometry(0, 0, 2000, 600);
    QCOMPARE(inner->font().pointSize(), 14);
    // An empty text is never fitted.
    inner->setText(QString());
    inner->setGeometry(0, 0, 30, 11);
    // 14 is left over from the roomy step. Fitting this small area would have brought it down, as
    // it did for the long text.
    QCOMPARE(inner->font().pointSize(), 14);
    objectGuiHelper->deleteObject(form);
}

void TestContainerLabels::captionAndSeparatorLabels()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseCaptionLabel\" name=\"title\">")
                                   + prop("labelCaption", "Заказы") + "</widget>");
    auto *caption = qobject_cast<BaseCaptionLabel *>(form);
    // The inner label shows 20 points while the fontSize property, compared below, stays at 10:
    // for this class the property does not tell the size on screen.
    QCOMPARE(caption->getLabel()->font().pointSize(), 20);
    QCOMPARE(caption->getLabel()->objectName(), QStringLiteral("captionLabel"));
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(caption->getProperties(), QStringLiteral("fontSize"))
                 ->value.toInt(),
             10);
    QCOMPARE(caption->getObjectClassAlias(), QStringLiteral("Заголовок"));
    showAndSave(caption->getWidget(), QSize(240, 40), QStringLiteral("containers-caption-label"));
    objectGuiHelper->deleteObject(form);

    // The orientation is case-sensitive: "Vertical" gives a horizontal line just as a missing
    // property does, and only "vertical" turns it.
    for (const QString &orientation : {QString(), QStringLiteral("Vertical"), QStringLiteral("vertical")}) {
        form = buildForm(QStringLiteral("<widget class=\"baseSeparatorLabel\" name=\"line\">")
                         + (orientation.isEmpty() ? QString() : prop("baseSeparatorOrientation", orientation))
                         + "</widget>");
        auto *separator = qobject_cast<BaseSeparatorLabel *>(form);
        const bool vertical = orientation == QLatin1String("vertical");
        QCOMPARE(separator->getLabel()->property("vertical").toBool(), vertical);
        // The two dynamic properties are opposites, so exactly one of them is set for each
        // orientation.
        QCOMPARE(separator->getLabel()->property("horizontal").toBool(), !vertical);
        // A separator gives no value for labelCaption, although setting it by that name works and
        // shows in getText.
        QVERIFY(!separator->getValue(QStringLiteral("labelCaption")).isValid());
        separator->setValue(QStringLiteral("labelCaption"), QString(), QStringLiteral("x"));
        QCOMPARE(separator->getText(), QStringLiteral("x"));
        QSignalSpy clicked(separator, &BaseLabel::clicked);
        QTest::mousePress(separator->getLabel(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        objectGuiHelper->deleteObject(form);
    }
}

// Follows one frame from collapsed to expanded, closed and expanded again. Children are created in
// the first expansion only; later ones just change visibility.
void TestContainerLabels::frameCreatesChildrenOnFirstExpansion()
{
    // The frame starts collapsed, and the inner layout is told not to create its children along
    // with itself. So holder and lazy are there after the build, while late is not.
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseFrame\" name=\"frame\">") + prop("frameCaption", "Реквизиты")
        + prop("frameRightCaption", "3 поля") + boolProp("isChildVisible", false)
        + QStringLiteral("<widget class=\"baseBoxLayout\" name=\"holder\">")
        + QStringLiteral("<widget class=\"baseBoxLayout\" name=\"lazy\">")
        + boolProp("createChildObjectsWhenCreating", false)
        + QStringLiteral("<widget class=\"baseLabel\" name=\"late\">") + prop("labelCaption", "Поздняя подпись")
        + QStringLiteral("</widget></widget></widget></widget>"));
    QVERIFY(form);
    auto *frame = qobject_cast<BaseFrame *>(form);
    QWidget *top = frame->getWidget();
    showAndSave(top, QSize(400, 120), QStringLiteral("containers-frame-collapsed"));
    QVERIFY(!frame->getChildVisible());
    // isHidden looks at the widget's own state and not at its parents, so it tells whether the
    // frame itself hid the area.
    QVERIFY(frame->getWidgetForChilds()->isHidden());
    const int before = frame->getAllChildObjects().size();
    // Nested children are looked up by their names joined with dots, starting below the frame.
    QVERIFY(!frame->findObjectInChildObjects(QStringLiteral("holder.lazy.late")));

    // The spies are attached after the build and the first showing, so their counts start at the
    // key press. frameChanged comes from the global guiHelper and not from the frame.
    QSignalSpy changes(guiHelper, &GuiHelper::frameChanged);
    QSignalSpy visible(frame, &BaseFrame::childVisibleChanged);
    QSignalSpy finished(frame, &ObjectBase::createChildObjectsFinished);
    // Space on the caption opens the frame; the children come into being.
    QTest::keyClick(frame->getMainLabel(), Qt::Key_Space);
    QVERIFY(frame->getChildVisible());
    QVERIFY(!frame->getWidgetForChilds()->isHidden());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(visible.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(frame->getAllChildObjects().size() > before);
    QVERIFY(frame->findObjectInChildObjects(QStringLiteral("holder.lazy.late")));
    QVERIFY(!frame->getStateLabel()->pixmap(Qt::ReturnByValue).isNull());
    showAndSave(top, QSize(400, 120), QStringLiteral("containers-frame-expanded"));
    // A click on the caption bar closes it again; nothing more is created.
    const int after = frame->getAllChildObjects().size();
    // The mouse goes to the bar, whereas the key went to the label in it: both have to toggle the
    // frame.
    QTest::mousePress(frame->getMainFrame(), Qt::LeftButton);
    QVERIFY(!frame->getChildVisible());
    QCOMPARE(changes.count(), 2);
    // A call from code is reported through frameChanged like a user's action, which makes the
    // third signal. The child count and the single createChildObjectsFinished show that nothing
    // was created again.
    frame->setChildVisible(true);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(frame->getAllChildObjects().size(), after);
    QCOMPARE(finished.count(), 1);
    // The right caption hides when empty.
    QVERIFY(!frame->getRightLabel()->isHidden());
    frame->setValue(QStringLiteral("frameRightCaption"), QString(), QString());
    QVERIFY(frame->getRightLabel()->isHidden());
    objectGuiHelper->deleteObject(form);
}

// With canHide off, neither a click nor a call may collapse the frame, and no state arrow is
// shown.
void TestContainerLabels::frameWithoutHidingKeepsItsChildArea()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseFrame\" name=\"fixed\">")
                                   + boolProp("canHide", false) + QStringLiteral("<widget class=\"baseLabel\" name=\"x\">")
                                   + prop("labelCaption", "Всегда видно") + QStringLiteral("</widget></widget>"));
    auto *frame = qobject_cast<BaseFrame *>(form);
    showAndSave(frame->getWidget(), QSize(300, 80), QStringLiteral("containers-frame-fixed"));
    QSignalSpy changes(guiHelper, &GuiHelper::frameChanged);
    QTest::mousePress(frame->getMainFrame(), Qt::LeftButton);
    frame->setChildVisible(false);
    // Zero covers both attempts above: a refused change is not reported either.
    QCOMPARE(changes.count(), 0);
    QVERIFY(frame->getStateLabel()->isHidden());
    QVERIFY(!frame->getWidgetForChilds()->isHidden());
    QCOMPARE(frame->getWidgetForChilds()->property("singleFrame").toBool(), true);
    objectGuiHelper->deleteObject(form);

    // Without the caption bar the child area remains.
    form = buildForm(QStringLiteral("<widget class=\"baseFrame\" name=\"bare\">") + boolProp("showCaption", false)
                     + QStringLiteral("</widget>"));
    frame = qobject_cast<BaseFrame *>(form);
    // This form is not put through showAndSave, and isVisible would be false for the children of
    // an unshown window whatever the frame did. isHidden still tells them apart.
    QVERIFY(frame->getMainFrame()->isHidden());
    QVERIFY(!frame->getWidgetForChilds()->isHidden());
    objectGuiHelper->deleteObject(form);
}

// The frame is the root of its form here and has no field editors around it, so a placeholder can
// only show its default. A lone @ has no partner and stays as typed.
void TestContainerLabels::frameCaptionPlaceholders_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    const QString grey = QStringLiteral("<font color=\"#787878\">%1</font>");
    QTest::newRow("no placeholder") << "Реквизиты" << "Реквизиты";
    QTest::newRow("single @") << "Почта a@b" << "Почта a@b";
    QTest::newRow("unknown field shows its default")
        << "Итого: @Сумма#нет данных@" << QStringLiteral("Итого: ") + grey.arg(QStringLiteral("нет данных"));
    // The same placeholder twice is filled in both places, and the slash between them is kept.
    QTest::newRow("repeated placeholder") << "@Код#?@/@Код#?@" << grey.arg('?') + '/' + grey.arg('?');
}

// The caption is set after the build, so this also checks that setFrameCaption updates the label
// at once.
void TestContainerLabels::frameCaptionPlaceholders()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseFrame\" name=\"frame\"/>"));
    auto *frame = qobject_cast<BaseFrame *>(form);
    frame->setFrameCaption(caption);
    QCOMPARE(frame->getMainLabel()->text(), shown);
    objectGuiHelper->deleteObject(form);
}

// Filling stops after 101 placeholders. Of the 150 in the caption, 101 become font tags and 49
// stay as written, each with two @ signs, which leaves 98. No placeholder has a default, and null
// is passed for both other arguments, yet each filled one still gets its tag.
void TestContainerLabels::frameCaptionReplacesAtMost101Placeholders()
{
    QString caption;
    for (int i = 0; i < 150; ++i)
        caption += QStringLiteral("@f%1@").arg(i);
    const QString shown = BaseFrame::fillCaption(caption, nullptr, nullptr);
    QCOMPARE(shown.count(QStringLiteral("<font")), 101);
    QCOMPARE(shown.count(QLatin1Char('@')), 2 * 49);
}

// Each row gives the properties of a box and what it should show. The title, icon and buttons are
// expected to follow from the message type when they are not given.
void TestContainerLabels::messageBoxShowsItsMessageOnEachRefresh_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    // Without a message type the box is an error: critical icon and the title "Ошибка".
    QTest::newRow("text only: critical") << prop("messageBoxText", "Нет связи") << "Ошибка"
                                         << int(QMessageBox::Critical) << QStringList{"ОК"};
    QTest::newRow("information without title")
        << prop("messageBoxText", "Готово") + intProp("messageBoxMessageType", 1) << "Внимание"
        << int(QMessageBox::Information) << QStringList{"ОК"};
    // Type 9 is accepted and gives a box without an icon; the title given in the properties is
    // kept.
    QTest::newRow("type out of range")
        << prop("messageBoxText", "?") + prop("messageBoxTitle", "Сообщение") + intProp("messageBoxMessageType", 9)
        << "Сообщение" << int(QMessageBox::NoIcon) << QStringList{"ОК"};
    // The detailed text adds a button that opens it and one that copies to the clipboard, next to
    // the usual one.
    QTest::newRow("details add two buttons")
        << prop("messageBoxText", "Сбой") + prop("messageBoxDetailedText", "стек вызовов") << "Ошибка"
        << int(QMessageBox::Critical)
        << QStringList{"ОК", "Показать подробности...", "Скопировать в буфер обмена"};
}

// The box appears while the form is being built, so its answer is arranged beforehand, and again
// before the explicit refresh. Without the timer either call would wait for a user.
void TestContainerLabels::messageBoxShowsItsMessageOnEachRefresh()
{
    QFETCH(QString, properties);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QList<ShownBox> shown;
    // The box is modal: it is read and answered by the button at position 0.
    answerNextBox(&shown, 0);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseMessageBox\" name=\"box\">") + properties
                                   + QStringLiteral("</widget>"));
    QVERIFY(form);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, title);
    QCOMPARE(shown.at(0).icon, icon);
    // Compared as sets because the order of buttons in a box can differ between platforms. A set
    // drops duplicates, so the sizes are compared as well.
    QCOMPARE(QSet<QString>(shown.at(0).buttons.begin(), shown.at(0).buttons.end()),
             QSet<QString>(buttons.begin(), buttons.end()));
    QCOMPARE(shown.at(0).buttons.size(), buttons.size());
    // The component has no widget to place in a form; the box is seen only while it is shown.
    QCOMPARE(form->getWidget(), nullptr);
    // A second refresh shows it again.
    answerNextBox(&shown, 0);
    form->refreshWidget();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1).text, shown.at(0).text);
    objectGuiHelper->deleteObject(form);
}

// A handler of the first expansion's signals that deletes the form (as a
// close whose end deletes it at once) ends the expansion there, and the
// refresh that ran it.
void TestContainerLabels::frameHandlerThatDeletesTheFormOnExpansion_data()
{
    // The number picks both the trigger and the signal: 0 and 2 press space, 1 clicks, 3 calls
    // refreshWidget; 2 deletes the form on createChildObjectsFinished, the others on
    // childVisibleChanged.
    QTest::addColumn<int>("road");
    QTest::newRow("space, childVisibleChanged") << 0;
    QTest::newRow("click, childVisibleChanged") << 1;
    QTest::newRow("space, createChildObjectsFinished") << 2;
    // Every refresh brings the frame's state up to date through the same
    // expansion step, childVisibleChanged among it: the refresh went on in
    // the freed frame.
    QTest::newRow("refresh, childVisibleChanged") << 3;
}

// Deletes the form from inside a signal that its own frame is emitting. The frame must touch none
// of its members once the handler returns, so the test passes if the form is gone and nothing
// crashes.
void TestContainerLabels::frameHandlerThatDeletesTheFormOnExpansion()
{
    QFETCH(int, road);
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseFrame\" name=\"frame\">") + prop("frameCaption", "Реквизиты")
        + boolProp("isChildVisible", false)
        + QStringLiteral("<widget class=\"baseBoxLayout\" name=\"holder\">")
        + QStringLiteral("<widget class=\"baseBoxLayout\" name=\"lazy\">")
        + boolProp("createChildObjectsWhenCreating", false)
        + QStringLiteral("<widget class=\"baseLabel\" name=\"late\">") + prop("labelCaption", "Поздняя подпись")
        + QStringLiteral("</widget></widget></widget></widget>"));
    auto *frame = qobject_cast<BaseFrame *>(form);
    QWidget *top = frame->getWidget();
    showAndSave(top, QSize(400, 120), QStringLiteral("containers-frame-deleted-on-expansion"));
    // The guard turns null when the form is deleted. That keeps the handler from deleting twice if
    // the signal comes again, and it is the only thing the test may look at afterwards, since
    // form, frame and top then point to freed objects.
    QPointer<ObjectWidget> guard(form);
    // Captures the local guard by reference. That holds because the connection ends with the
    // frame, its sender, which is deleted before this function returns.
    auto killer = [&] { if (guard) objectGuiHelper->deleteObject(guard.data()); };
    if (road == 2) connect(frame, &ObjectBase::createChildObjectsFinished, this, killer);
    else connect(frame, &BaseFrame::childVisibleChanged, this, killer);
    // Road 3 toggles nothing: the refresh alone has to emit childVisibleChanged for the handler to
    // run.
    if (road == 3) frame->refreshWidget();
    else if (road == 1) QTest::mouseClick(frame->getMainLabel(), Qt::LeftButton);
    else QTest::keyClick(frame->getMainLabel(), Qt::Key_Space);
    // The deletion has to be complete when the triggering call returns, not at a later turn of the
    // event loop.
    QVERIFY(!guard);
    // The queued scroll into view has no frame left to run on.
    QTest::qWait(20);
}

QTEST_MAIN(TestContainerLabels)
#include "tst_containerlabels.moc"
