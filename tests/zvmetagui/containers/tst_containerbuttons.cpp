/*
 * Checks tool buttons, their menus and button groups by building them, clicking them and reading
 * back pictures, texts and signals. initTestCase() prepares what the tests share: image files in a
 * temporary data directory and a handler that answers script requests with the current scriptText.
 * A test that clicks a scripted button therefore sets scriptText first and reads the effect from
 * the button's help text. Tests that build a form end by releasing it through objectGuiHelper,
 * while buttons constructed directly are deleted directly.
 */
#include "containersenv.h"

#include "containers/basebuttons.h"
#include "objectguihelper/objectguihelper.h"

#include "projectsettings.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QMovie>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvcontainerstest;

namespace {

// One pixel stands for the whole picture, for a 32 by 32 image the one at (16, 16), which keeps
// edges and smoothing out of the comparison.
QColor centre(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Each channel may differ by up to 24, limit included, and alpha is ignored. The two test colours
// (217, 52, 43) and (47, 126, 216) differ by 170 in red alone, so they cannot be taken for each
// other.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// The directory is created first because QImage::save() does not create missing ones. A failed
// QVERIFY marks the running test as failed but returns only from this helper, not from its caller.
void writeImage(const QString &path, const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase() before the
// rest. A slot ending in _data is not a test itself: it supplies the rows for the slot with the
// same name without that ending.
class TestContainerButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void themeIconShowsItsSelectedAndDisabledVariants();
    void checkableButtonShowsTheCheckedImageOnlyWhileChecked();
    void newButtonAndItsTexts();
    void clickRunsTheScriptOnceAfterRefreshes();
    void scriptNamesSplitAtTheLastDot_data();
    void scriptNamesSplitAtTheLastDot();
    void scriptNamesLeadingOutOfTheScriptsAreRefused_data();
    void scriptNamesLeadingOutOfTheScriptsAreRefused();
    void gifImageAnimatesTheIcon();
    void checkableChildrenSwitchInTurn();
    void childVisibilityTurnsTheMenuOnAndOff();
    void entriesOfScriptAndPlainChildren();
    void actionWithHelpSizesAndShowsItsHelpButton();
    void buttonGroupReportsButtonPositions();
    void buttonGroupRenamedFromItsOwnClick();

private:
    // Lives as long as the test object, so the images written into it stay available to all tests;
    // the directory is removed when the object is destroyed.
    QTemporaryDir appStorage;
    // The script handed out by the handler from initTestCase(). It keeps its value from one test
    // to the next, so a test that relies on a script assigns its own.
    QString scriptText;
};

void TestContainerButtons::initTestCase()
{
    initGlobals();
    QVERIFY(appStorage.isValid());
    const QString images = appStorage.filePath(QStringLiteral("themes/default/images/zvtest"));
    // "state" has a "-checked" partner and "plain" has none, which gives the checkable button test
    // both cases. The three colours are far enough apart for near() to separate them.
    writeImage(images + QStringLiteral("/state.png"), QColor(217, 52, 43));
    writeImage(images + QStringLiteral("/state-checked.png"), QColor(47, 126, 216));
    writeImage(images + QStringLiteral("/plain.png"), QColor(58, 166, 91));
    // The directory is set after the images are written, and from here on a name such as
    // "zvtest/state" is expected to resolve to a file below it.
    globalProjectSettings.setDataDir(1, appStorage.path());
    // Button scripts come from the business logic's script store when one
    // answers; the test answers with its own text.
    connect(systemUtils, &SystemUtils::getScriptTextInBusinessLogic, this,
            [this](QString name, QString, QString extension, QString *text) {
                // The name arrives already split, so "count.click.js" is matched as "count.click"
                // and "js". Other names leave the text untouched. scriptText is read when the
                // signal comes, not when the connection is made.
                if (name == QLatin1String("count.click") && extension == QLatin1String("js"))
                    *text = scriptText;
            });
}

void TestContainerButtons::themeIconShowsItsSelectedAndDisabledVariants()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseToolButton\" name=\"play\">")
                                   + prop("buttonImagePath", QStringLiteral("menu/play")) + "</widget>");
    QVERIFY(form);
    auto *button = qobject_cast<BaseToolButton *>(form);
    QCOMPARE(button->getImagePath(), QStringLiteral("menu/play"));
    // The icon is fetched once and then asked for a pixmap in each mode, so the variants have to
    // be stored in the icon itself and not swapped in by the button.
    const QIcon icon = button->getIcon();
    QVERIFY(!icon.isNull());
    // Each state of the icon is drawn from its own theme file.
    const QColor normal = centre(QImage(systemUtils->getImage(QStringLiteral("menu/play"))));
    const QColor selected = centre(QImage(systemUtils->getImage(QStringLiteral("menu/play-selected"))));
    const QColor disabled = centre(QImage(systemUtils->getImage(QStringLiteral("menu/play-disabled"))));
    // Guards the comparisons below: if two of the theme files had the same centre, a button
    // showing the wrong variant could still pass.
    QVERIFY(normal != selected && normal != disabled && selected != disabled);
    QVERIFY(near(centre(icon.pixmap(32, QIcon::Normal).toImage()), normal));
    QVERIFY(near(centre(icon.pixmap(32, QIcon::Active).toImage()), selected));
    QVERIFY(near(centre(icon.pixmap(32, QIcon::Disabled).toImage()), disabled));

    // On screen: the enabled button shows the normal picture, the disabled
    // one the disabled variant.
    QToolButton *widget = button->getToolButton();
    showAndSave(widget, QSize(32, 32), QStringLiteral("containers-button-normal"));
    QVERIFY(near(centre(widget->grab().toImage()), normal));
    widget->setEnabled(false);
    const QImage shown = QImage(savePng(widget, QStringLiteral("containers-button-disabled")));
    // The disabled picture is half transparent: it shows over the background.
    const QColor background = shown.pixelColor(1, 1);
    // Ordinary alpha blending per channel: with alpha 0.5, a picture value of 0.2 over a
    // background of 1.0 gives 0.2 * 0.5 + 1.0 * 0.5 = 0.6. The background is taken from the corner
    // of the same shot, so the result does not depend on the style's colours.
    const qreal alpha = disabled.alphaF();
    const QColor blended = QColor::fromRgbF(disabled.redF() * alpha + background.redF() * (1 - alpha),
                                            disabled.greenF() * alpha + background.greenF() * (1 - alpha),
                                            disabled.blueF() * alpha + background.blueF() * (1 - alpha));
    QVERIFY(near(centre(shown), blended));
    // Blending could bring the expected colour close to the normal one; this rules out a disabled
    // button that still draws its normal picture.
    QVERIFY(!near(centre(shown), normal));
    objectGuiHelper->deleteObject(form);
}

void TestContainerButtons::checkableButtonShowsTheCheckedImageOnlyWhileChecked()
{
    // The checked picture must be found before the button is tested, otherwise a missing file
    // would look like a button that does not switch.
    QVERIFY(!systemUtils->getImage(QStringLiteral("zvtest/state-checked")).isEmpty());
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseToolButton\" name=\"state\">")
                                   + prop("buttonImagePath", QStringLiteral("zvtest/state"))
                                   + boolProp("buttonCheckable", true) + prop("buttonText", "Открыть")
                                   + prop("buttonCheckedText", "Закрыть") + "</widget>");
    auto *button = qobject_cast<BaseToolButton *>(form);
    // The spies are attached after the form is built, so the counts below cover the clicks alone
    // and not anything emitted during construction.
    QSignalSpy states(button, &BaseToolButton::stateChanged);
    QSignalSpy pressed(button, &BaseToolButton::pressed);
    // Asks the button for its icon on every call, because the icon is expected to be replaced when
    // the state changes.
    const auto shown = [&]() { return centre(button->getIcon().pixmap(32).toImage()); };
    QVERIFY(near(shown(), QColor(217, 52, 43)));
    button->getToolButton()->click();
    QVERIFY(button->isChecked());
    QCOMPARE(button->getImagePath(), QStringLiteral("zvtest/state-checked"));
    QVERIFY(near(shown(), QColor(47, 126, 216)));
    QCOMPARE(button->getText(), QStringLiteral("Закрыть"));
    QCOMPARE(states.count(), 1);
    // Taking the entry out of the spy checks the argument of the first click: pressed carries the
    // new checked state, here true.
    QCOMPARE(pressed.takeFirst().at(0).toBool(), true);
    button->getToolButton()->click();
    QVERIFY(!button->isChecked());
    QCOMPARE(button->getImagePath(), QStringLiteral("zvtest/state"));
    QVERIFY(near(shown(), QColor(217, 52, 43)));
    QCOMPARE(button->getText(), QStringLiteral("Открыть"));
    objectGuiHelper->deleteObject(form);

    // Without a "-checked" image the picture stays.
    form = buildForm(QStringLiteral("<widget class=\"baseToolButton\" name=\"plain\">")
                     + prop("buttonImagePath", QStringLiteral("zvtest/plain"))
                     + boolProp("buttonCheckable", true) + "</widget>");
    button = qobject_cast<BaseToolButton *>(form);
    // The state is set from code this time, so the picture has to be right without a click as
    // well.
    button->setChecked(true);
    QCOMPARE(button->getImagePath(), QStringLiteral("zvtest/plain"));
    QVERIFY(near(centre(button->getIcon().pixmap(32).toImage()), QColor(58, 166, 91)));
    objectGuiHelper->deleteObject(form);
}

void TestContainerButtons::newButtonAndItsTexts()
{
    // Built without a form and with no properties, so the values read below are the button's own
    // defaults.
    auto *button = new BaseToolButton(ObjectPropertyList());
    QCOMPARE(button->getText(), QString());
    QCOMPARE(button->getToolTip(), QString());
    QVERIFY(button->getIcon().isNull());
    QVERIFY(!button->isCheckable());
    const ObjectPropertyList list = button->getProperties();
    // The full property list is expected even though none of these were given. The name is passed
    // as the failure message, which tells which one is absent.
    for (const char *name : {"buttonText", "buttonCheckedText", "buttonToolTip", "buttonShowText",
                             "buttonHelpTextName", "buttonScriptName", "buttonAutoRaise", "buttonCheckable",
                             "buttonImagePath", "buttonObjectName", "fontSize", "minimumChildButtonCountForShowMenu"})
        QVERIFY2(findPropertyAs<ObjectQVariantProperty>(list, QLatin1String(name)), name);
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(list, QStringLiteral("fontSize"))->value.toInt(), 10);
    // The tool tip follows the text until one is set.
    button->setText(QStringLiteral("Печать"));
    QCOMPARE(button->getToolTip(), QStringLiteral("Печать"));
    button->setToolTip(QStringLiteral("Напечатать документ"));
    button->setText(QStringLiteral("Печать 2"));
    QCOMPARE(button->getToolTip(), QStringLiteral("Напечатать документ"));
    // Not checkable: nothing changes and nothing is emitted.
    QSignalSpy states(button, &BaseToolButton::stateChanged);
    // The button was found not checkable above, so this request has to be ignored.
    button->setCheckState(true);
    QVERIFY(!button->isChecked());
    QCOMPARE(states.count(), 0);
    // A name given while no image path is stored clears the icon and is not kept.
    button->setIcon(QStringLiteral("menu/play"));
    QVERIFY(button->getIcon().isNull());
    QCOMPARE(button->getImagePath(), QString());
    delete button;
}

void TestContainerButtons::clickRunsTheScriptOnceAfterRefreshes()
{
    // Each run appends one "x" to the help text, which makes its length a counter of script runs.
    scriptText = QStringLiteral("function onClick() { objectWidget.setHelpText(objectWidget.getHelpText() + 'x'); }");
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseToolButton\" name=\"run\">")
                                   + prop("buttonScriptName", QStringLiteral("count.click.js")) + "</widget>");
    auto *button = qobject_cast<BaseToolButton *>(form);
    // Repeated refreshes must not attach the click handler again. Were one added per refresh, a
    // single click would append several "x" where exactly one is expected.
    button->refreshWidget();
    button->refreshWidget();
    button->getToolButton()->click();
    QCOMPARE(button->getHelpText(), QStringLiteral("x"));
    button->getToolButton()->click();
    QCOMPARE(button->getHelpText(), QStringLiteral("xx"));
    // An empty script name runs nothing.
    button->setScriptName(QString());
    button->getToolButton()->click();
    QCOMPARE(button->getHelpText(), QStringLiteral("xx"));
    objectGuiHelper->deleteObject(form);
}

// The last dot divides the name: "a.b.c" gives "a.b" and "c", so earlier dots stay in the base.
// With no dot at all the base is empty and the whole name ends up as the extension.
void TestContainerButtons::scriptNamesSplitAtTheLastDot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    QTest::newRow("two dots") << "a.b.c" << "a.b" << "c";
    QTest::newRow("one dot") << "run.js" << "run" << "js";
    QTest::newRow("no dot") << "run" << "" << "run";
}

void TestContainerButtons::scriptNamesSplitAtTheLastDot()
{
    // QFETCH finds the value by column name and type, so both must agree with the addColumn()
    // calls of the data slot. The test runs once per row.
    QFETCH(QString, name);
    QFETCH(QString, base);
    QFETCH(QString, extension);
    QString gotBase;
    QString gotExtension;
    BaseToolButton::splitScriptName(name, &gotBase, &gotExtension);
    QCOMPARE(gotBase, base);
    QCOMPARE(gotExtension, extension);
}

// One row is accepted and four are refused. A doubled dot is refused even without a slash, as in
// "count..click.js", and both kinds of slash count as separators.
void TestContainerButtons::scriptNamesLeadingOutOfTheScriptsAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("runs");
    QTest::newRow("plain") << "count.click.js" << true;
    QTest::newRow("parent directory") << "../count.click.js" << false;
    QTest::newRow("dots inside") << "count..click.js" << false;
    QTest::newRow("slash") << "sub/count.click.js" << false;
    QTest::newRow("backslash") << "sub\\count.click.js" << false;
}

void TestContainerButtons::scriptNamesLeadingOutOfTheScriptsAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, runs);
    scriptText = QStringLiteral("function onClick() { objectWidget.setHelpText('ran'); }");
    // The answering store would give the text for any of these names.
    QStringList asked;
    // Records the requested names next to the handler from initTestCase(), which stays connected.
    // For "count.click.js" both answer, but with the same scriptText, so the order in which they
    // run does not matter.
    const auto connection = connect(systemUtils, &SystemUtils::getScriptTextInBusinessLogic, this,
                                    [&](QString scriptName, QString, QString, QString *text) {
                                        asked << scriptName;
                                        *text = scriptText;
                                    });
    auto *button = new BaseToolButton(ObjectPropertyList());
    button->setScriptName(name);
    button->execScript();
    // The lambda refers to the local list of names, while systemUtils outlives this function. Left
    // connected, it would write to a dead variable on the next script request.
    disconnect(connection);
    QCOMPARE(button->getHelpText() == QLatin1String("ran"), runs);
    // A refused name must not even be asked for: it is not enough that its script does not run.
    // For the accepted name the list has at least one entry.
    QCOMPARE(asked.isEmpty(), !runs);
    delete button;
}

void TestContainerButtons::gifImageAnimatesTheIcon()
{
    auto *button = new BaseToolButton(ObjectPropertyList());
    button->setGifImage(QStringLiteral("circul"));
    QVERIFY(!button->getIcon().isNull());
    // The lookup works through the object tree, so the movie has to be a child of the button.
    QMovie *movie = button->findChild<QMovie *>();
    QVERIFY(movie);
    QCOMPARE(movie->state(), QMovie::Running);
    const QImage first = button->getIcon().pixmap(32).toImage();
    // Frames advance only while events are processed. QTRY_VERIFY runs the event loop and repeats
    // the comparison until the icon shows a different frame or its time limit is reached.
    QTRY_VERIFY(button->getIcon().pixmap(32).toImage() != first);
    // A GIF that cannot be found leaves an empty icon and no movie.
    button->setGifImage(QStringLiteral("noSuchAnimation"));
    QVERIFY(button->getIcon().isNull() || button->getIcon().pixmap(32).isNull());
    // Checked without going back to the event loop, so the previous movie must have left the
    // button's children by the time setGifImage() returns.
    QVERIFY(!button->findChild<QMovie *>());
    delete button;
}

void TestContainerButtons::checkableChildrenSwitchInTurn()
{
    QString body = QStringLiteral("<widget class=\"baseToolButton\" name=\"mode\">");
    // The three children are nested inside the parent's element, and their order here is the order
    // of the menu entries and of the switching.
    for (const char *name : {"A", "B", "C"})
        body += QStringLiteral("<widget class=\"baseToolButton\" name=\"%1\">").arg(QLatin1String(name))
                + prop("buttonText", QLatin1String(name)) + boolProp("buttonCheckable", true)
                + QStringLiteral("</widget>");
    body += QStringLiteral("</widget>");
    ObjectWidget *form = buildForm(body);
    auto *parent = qobject_cast<BaseToolButton *>(form);
    QVERIFY(parent->getMenu());
    QCOMPARE(parent->getMenu()->actions().size(), 3);
    auto *a = child<BaseToolButton>(form, "A");
    auto *b = child<BaseToolButton>(form, "B");
    auto *c = child<BaseToolButton>(form, "C");
    // Joins the texts of all checked children in the order A, B, C. Comparing with a single letter
    // thus proves both which one is checked and that no other is: two at once would give, for
    // example, "AB".
    const auto checked = [&]() {
        QString result;
        for (BaseToolButton *button : {a, b, c})
            result += button->isChecked() ? button->getText() : QString();
        return result;
    };
    b->setChecked(true);
    QCOMPARE(checked(), QStringLiteral("B"));
    QCOMPARE(parent->getText(), QStringLiteral("B"));
    // A click on the parent moves the check to the next child, and after the last one it starts
    // again: B goes to C, then C goes to A. The parent's text follows the checked child.
    parent->getToolButton()->click();
    QCOMPARE(checked(), QStringLiteral("C"));
    QCOMPARE(parent->getText(), QStringLiteral("C"));
    parent->getToolButton()->click();
    QCOMPARE(checked(), QStringLiteral("A"));
    // Picking the checked entry leaves it checked.
    parent->getMenu()->actions().at(0)->trigger();
    QCOMPARE(checked(), QStringLiteral("A"));
    // Triggering a checkable action normally flips it, so without a correction the entry would
    // lose its mark while child A stays checked.
    QVERIFY(parent->getMenu()->actions().at(0)->isChecked());
    // A child whose text changes renames its entry.
    c->setText(QStringLiteral("Си"));
    QCOMPARE(parent->getMenu()->actions().at(2)->text(), QStringLiteral("Си"));
    objectGuiHelper->deleteObject(form);
}

void TestContainerButtons::childVisibilityTurnsTheMenuOnAndOff()
{
    QString body = QStringLiteral("<widget class=\"baseToolButton\" name=\"print\">");
    for (const char *name : {"one", "two"})
        body += QStringLiteral("<widget class=\"baseToolButton\" name=\"%1\">").arg(QLatin1String(name))
                + prop("buttonText", QLatin1String(name)) + boolProp("buttonCheckable", true)
                + QStringLiteral("</widget>");
    // A child that is not a tool button gets no menu entry, hence two actions for three children.
    body += QStringLiteral("<widget class=\"baseLabel\" name=\"ignored\"/></widget>");
    ObjectWidget *form = buildForm(body);
    auto *parent = qobject_cast<BaseToolButton *>(form);
    QCOMPARE(parent->getMenu()->actions().size(), 2);
    QCOMPARE(parent->getToolButton()->menu(), parent->getMenu());
    // One visible child remains, too few for a menu. The menu is then taken off the tool button,
    // and the tool button is hidden as well.
    child<BaseToolButton>(form, "two")->setVisible(false);
    QVERIFY(!parent->getToolButton()->menu());
    QVERIFY(parent->getToolButton()->isHidden());
    child<BaseToolButton>(form, "two")->setVisible(true);
    // The very same menu object comes back once the second child is visible again.
    QCOMPARE(parent->getToolButton()->menu(), parent->getMenu());
    objectGuiHelper->deleteObject(form);
}

void TestContainerButtons::entriesOfScriptAndPlainChildren()
{
    scriptText = QStringLiteral("function onClick() { objectWidget.setHelpText(objectWidget.getHelpText() + 'x'); }");
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseToolButton\" name=\"actions\">"
                       "<widget class=\"baseToolButton\" name=\"scripted\">")
        + prop("buttonText", "Пересчитать") + prop("buttonScriptName", "count.click.js")
        + QStringLiteral("</widget><widget class=\"baseToolButton\" name=\"plain\">") + prop("buttonText", "Обычная")
        + QStringLiteral("</widget><widget class=\"baseToolButton\" name=\"hidden\">")
        + boolProp("visible", false) + QStringLiteral("</widget></widget>"));
    auto *parent = qobject_cast<BaseToolButton *>(form);
    const QList<QAction *> actions = parent->getMenu()->actions();
    QCOMPARE(actions.size(), 3);
    // The kind of entry depends on the child: one with a script gets an ActionWithHelp, one
    // without gets a different action.
    QVERIFY(qobject_cast<ActionWithHelp *>(actions.at(0)));
    QVERIFY(!qobject_cast<ActionWithHelp *>(actions.at(1)));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Обычная"));
    // A hidden child keeps its entry, only invisible, so positions in the action list still match
    // the order of the children.
    QVERIFY(!actions.at(2)->isVisible());
    // Two visible children reach the minimum: the menu stays offered.
    QCOMPARE(parent->getToolButton()->menu(), parent->getMenu());
    // Picking an entry is a click of its child: the scripted child runs its script.
    auto *scripted = child<BaseToolButton>(form, "scripted");
    actions.at(0)->trigger();
    QCOMPARE(scripted->getHelpText(), QStringLiteral("x"));
    auto *plain = child<BaseToolButton>(form, "plain");
    // The plain child has no script to leave a trace, so its clicked signal is counted instead.
    QSignalSpy clicked(plain, &BaseToolButton::clicked);
    actions.at(1)->trigger();
    QCOMPARE(clicked.count(), 1);
    objectGuiHelper->deleteObject(form);

    // A hidden child added to a single visible one switches the menu off at once.
    form = buildForm(QStringLiteral("<widget class=\"baseToolButton\" name=\"few\">"
                                    "<widget class=\"baseToolButton\" name=\"one\"/>"
                                    "<widget class=\"baseToolButton\" name=\"two\">")
                     + boolProp("visible", false) + QStringLiteral("</widget></widget>"));
    parent = qobject_cast<BaseToolButton *>(form);
    QVERIFY(!parent->getToolButton()->menu());
    // With the menu withdrawn, the popup mode has to be the delayed one too, so that the button
    // behaves as a plain button.
    QCOMPARE(parent->getToolButton()->popupMode(), QToolButton::DelayedPopup);
    objectGuiHelper->deleteObject(form);
}

void TestContainerButtons::actionWithHelpSizesAndShowsItsHelpButton()
{
    QMenu menu;
    // The menu owns the action as its parent and sits on the stack, so both are gone at the end of
    // the function without an explicit delete.
    auto *action = new ActionWithHelp(&menu);
    action->setText(QStringLiteral("Сформировать отчёт"));
    action->setIcon(QIcon());
    action->setHelpText(QString());
    action->adjustSize();
    QPushButton *main = action->getMainButton();
    // Measures the caption with the button's own font, so the expected width holds for whatever
    // font the platform provides.
    const int textWidth = QFontMetrics(main->font())
                              .boundingRect(QRect(0, 0, 1024, 24), Qt::TextSingleLine, main->text())
                              .width();
    // The minimum width is the text plus 24, and a help text adds another 16: a caption 100 pixels
    // wide needs 124 without help and 140 with it. The width is read after adjustSize(), which is
    // called again once the help text has changed.
    QCOMPARE(main->minimumWidth(), textWidth + 24);
    QVERIFY(action->getHelpButton()->isHidden());
    QVERIFY(!action->getHelpButton()->icon().isNull());
    QCOMPARE(main->property("hasIcon").toBool(), false);
    action->setHelpText(QStringLiteral("<b>Справка</b>"));
    action->adjustSize();
    QCOMPARE(main->minimumWidth(), textWidth + 24 + 16);
    QVERIFY(!action->getHelpButton()->isHidden());
    // A release on the main button closes the menu.
    menu.addAction(action);
    menu.show();
    QVERIFY(menu.isVisible());
    // Only a release is sent, with no press before it. sendEvent() delivers it at once and does
    // not take ownership, so the event may live on the stack and the menu can be checked on the
    // next line.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(main, &release);
    QVERIFY(!menu.isVisible());
}

void TestContainerButtons::buttonGroupReportsButtonPositions()
{
    // The empty part between the two commas makes no button and takes no index: "Да,,Нет" gives
    // "Да" at 0 and "Нет" at 1, not 2.
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseButtonGroup\" name=\"answer\">")
                                   + prop("buttonsNames", QStringLiteral("Да,,Нет"))
                                   + prop("defaultButtonName", QStringLiteral("Нет")) + "</widget>");
    auto *group = qobject_cast<BaseButtonGroup *>(form);
    QCOMPARE(group->getButtons().size(), 2);
    QCOMPARE(group->getButtons().at(0)->text(), QStringLiteral("Да"));
    QSignalSpy clicked(group, &BaseButtonGroup::buttonClicked);
    group->getButtons().at(1)->click();
    group->getButtons().at(0)->click();
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    QCOMPARE(clicked.at(1).at(0).toInt(), 0);
    // Return (Shift does not matter) on the focused default button.
    QWidget *top = group->getWidget();
    top->show();
    // A widget gets keyboard focus only in the active window, so the window is activated before
    // the refresh that should focus the default button. Focus may arrive late, hence the repeated
    // check.
    QApplication::setActiveWindow(top);
    group->refreshWidget();
    QTRY_VERIFY(group->getButtons().at(1)->hasFocus());
    // Drops the two earlier clicks, so the count of one below means that Return produced a click
    // and Escape did not.
    clicked.clear();
    group->keyPressed(Qt::Key_Return, Qt::ShiftModifier);
    group->keyPressed(Qt::Key_Escape, 0);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    savePng(top, QStringLiteral("containers-button-group"));
    objectGuiHelper->deleteObject(form);

    // Without names: one button with an empty caption.
    form = buildForm(QStringLiteral("<widget class=\"baseButtonGroup\" name=\"empty\"/>"));
    // An empty list still leaves the group with a button to press, so callers never get a group
    // without one here.
    QCOMPARE(qobject_cast<BaseButtonGroup *>(form)->getButtons().size(), 1);
    objectGuiHelper->deleteObject(form);
}

// A handler of a click that renames the buttons (a step of a wizard: "Далее"
// becomes "Готово") refreshes the group inside the clicked button's own
// mouse handling: that button outlives its click, and the group then shows
// the new buttons alone.
void TestContainerButtons::buttonGroupRenamedFromItsOwnClick()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseButtonGroup\" name=\"steps\">")
                                   + prop("buttonsNames", QStringLiteral("Назад,Далее")) + "</widget>");
    auto *group = qobject_cast<BaseButtonGroup *>(form);
    QWidget *top = group->getWidget();
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    // A QPointer becomes null when its button is destroyed, which lets the test see whether the
    // button is still there at each stage.
    QPointer<QToolButton> clickedButton = group->getButtons().at(1);
    bool outlived = false;
    QList<int> seen;
    // The handler refers to local variables of this function; the group that emits the signal is
    // deleted before they go out of scope.
    connect(group, &BaseButtonGroup::buttonClicked, this, [&](int index) {
        seen << index;
        objectGuiHelper->setObjectWidgetProperty(group, QStringLiteral("buttonsNames"),
                                                 QStringLiteral("Назад,Готово"));
        group->refreshWidget();
        // Read directly after the refresh, still inside the click, at the moment when deleting the
        // old button at once would pull it from under its own mouse handling.
        outlived = !clickedButton.isNull();
    });
    QTest::mouseClick(clickedButton.data(), Qt::LeftButton);
    QVERIFY(outlived);
    // Deferred deletions otherwise wait for the event loop, which this function does not return
    // to. Delivering them here shows that the old button does go away after the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!clickedButton);
    QCOMPARE(seen, QList<int>{1});
    QCOMPARE(group->getButtons().size(), 2);
    QCOMPARE(group->getButtons().at(1)->text(), QStringLiteral("Готово"));
    // Counts the children of the widget, not the group's own list, so an old button that was
    // merely dropped from the list or hidden would be noticed.
    QCOMPARE(top->findChildren<QToolButton *>().size(), 2);
    // The new button answers with its index.
    QTest::mouseClick(group->getButtons().at(1), Qt::LeftButton);
    // The second click adds index 1 again and runs the same handler, so anything it postponed is
    // delivered before the form is deleted.
    QCOMPARE(seen, (QList<int>{1, 1}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    objectGuiHelper->deleteObject(form);
}

// Creates the QApplication that widgets need and runs the slots. The class with Q_OBJECT is
// declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestContainerButtons)
#include "tst_containerbuttons.moc"
