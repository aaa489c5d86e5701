/*
 * Exercises ObjectWidget from outside: a slot builds a small form from an XML template, or a bare
 * object without a widget, drives it by refreshes, state calls or events sent by hand, and then
 * compares two things, what the object answers and what its real QWidget shows. The slots share no
 * fields, so each one makes its own objects. A form made with buildForm goes back through
 * objectGuiHelper->deleteObject at the end of its slot. Where a slot has a partner with the suffix
 * _data, Qt Test runs it once for each row that the partner adds.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"

#include "flowlayout.h"
#include "objectbasetemplate.h"
#include "objects/objectbasecreator.h"
#include "objecttemplateproperties.h"

#include <QDataStream>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvobjectstest;

namespace {

// Keeps the order and the duplicates of the list, because callers check positions with mid() and
// last() and look for repeated entries with count().
QStringList propertyNames(const ObjectPropertyList &list)
{
    QStringList result;
    for (const ObjectPropertyPointer &property : list)
        result << property->name;
    return result;
}

// A property that is not found gives an invalid QVariant, which toInt() reads as 0. A missing
// minimumWidth therefore shows as 0 against the expected 100 in a failed comparison, not as a null
// dereference.
QVariant propertyValue(const ObjectPropertyList &list, const QString &name)
{
    const auto property = findPropertyAs<ObjectQVariantProperty>(list, name);
    return property ? property->value : QVariant();
}

// Without the property the map is empty, so a lookup in it followed by toStringList() gives an
// empty list, and the checks on its size fail cleanly.
QVariantMap attributesOf(const ObjectPropertyList &list, const QString &name)
{
    const auto property = findPropertyAs<ObjectQVariantProperty>(list, name);
    return property ? property->attributes : QVariantMap();
}

// An object widget whose widget for children carries the layout under test.
class LayoutHolder : public ObjectWidget
{
public:
    // setLayout() makes the frame the owner of the layout, so a caller passes in a layout made
    // with new and must not delete it.
    explicit LayoutHolder(QLayout *layout) : frame(new QFrame) { frame->setLayout(layout); }
    // The frame has no parent, so it is deleted here, and the layout and the child widgets placed
    // in it go with it. The base destructor runs after this one, when a virtual call to
    // getWidget() no longer reaches the override below and so cannot hand out the dead frame.
    ~LayoutHolder() override { delete frame; }
    QWidget *getWidget() const override { return frame; }

private:
    QFrame *frame;
};

} // namespace

// Qt Test finds the tests through the meta-object, so a test must stand under "private slots", and
// it runs them in the order of their declaration.
class TestObjectWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshObjectWidgetState();
    void catalogueWithoutAndWithWidget();
    void templatePropertiesApplyOnRefresh_data();
    void templatePropertiesApplyOnRefresh();
    void styleSheetFileStaysApplied_data();
    void styleSheetFileStaysApplied();
    void stateChangesSignalAndPassDown();
    void insertedChildWidgetsTakeTheirPlace_data();
    void insertedChildWidgetsTakeTheirPlace();
    void effectsShowAndReplaceEachOther();
    void animatedHidingHidesAndSignals();
    void dropsOfFormDataAreReported();
    void eventSubscriptionsNarrow();
    void enclosingFramesOfListedWidgets();
    void childrenMadeAlonePlacedLaterAreNamed_data();
    void childrenMadeAlonePlacedLaterAreNamed();
};

void TestObjectWidget::initTestCase()
{
    // Qt Test calls this slot once, ahead of all the others, so the globals that buildForm and
    // objectGuiHelper belong to are ready for them.
    initGlobals();
}

void TestObjectWidget::freshObjectWidgetState()
{
    ObjectWidget widget;
    QVERIFY(widget.isVisible());
    QVERIFY(!widget.isReadOnly());
    QVERIFY(!widget.getAcceptDrops());
    QVERIFY(widget.isEnabled());
    QVERIFY(!widget.isCommitAllChangesEnabled());
    // An object without a widget answers a list with one null entry, not an empty list, so code
    // that walks getWidgets() has to check the pointer.
    QCOMPARE(widget.getWidgets(), QList<QWidget *>{nullptr});
    QCOMPARE(widget.getObjectClassAlias(), QStringLiteral("ВизуальныйОбъект"));
    QCOMPARE(widget.objectName(), QStringLiteral("ObjectWidget"));
    QCOMPARE(widget.property("readOnly").toBool(), false);
}

void TestObjectWidget::catalogueWithoutAndWithWidget()
{
    ObjectWidget bare;
    const ObjectPropertyList bareList = bare.getProperties();
    // The first four entries are left open, while the eight after them must match in number and
    // order. A property added to the catalogue of a bare object has to be added here as well.
    QCOMPARE(propertyNames(bareList).mid(4), QStringList({"visible", "readOnly", "acceptDrops", "showFocusEnabled",
                                                          "noFocus", "commitAllChangesEnabled", "styleSheet",
                                                          "constants"}));
    // No constants are reported as the text of an empty JSON object, not as an empty string.
    QCOMPARE(propertyValue(bareList, QStringLiteral("constants")).toString(), QStringLiteral("{}"));

    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<property name=\"minimumWidth\"><int>100</int></property>"
        "<script name=\"onKey\">return 1;</script>"
        "</widget>"));
    QVERIFY(form);
    const ObjectPropertyList list = form->getProperties();
    // The object's own properties from the template (the name, the script,
    // the minimum width) come first; each catalogue entry stands once.
    const QStringList listed = propertyNames(list);
    // The telling name is minimumWidth, which the template sets and the catalogue offers too: a
    // merge that merely appended would count 2, and one that dropped it would count 0.
    for (const char *name : {"visible", "constants", "minimumWidth", "maximumWidth", "minimumHeight", "maximumHeight",
                             "autoMinimumSize", "hotKey", "hotKey2", "hotKeyHandler", "geometry",
                             "horizontalSizePolicy", "verticalSizePolicy", "widgetObjectName"})
        QCOMPARE(listed.count(QLatin1String(name)), 1);
    QCOMPARE(listed.last(), QStringLiteral("widgetObjectName"));
    // What the template sets is reported, the rest is the widget's state.
    QCOMPARE(propertyValue(list, QStringLiteral("minimumWidth")).toInt(), 100);
    // The template is silent about this height, so the expected value is read from the live widget
    // instead of being written down here.
    QCOMPARE(propertyValue(list, QStringLiteral("maximumHeight")).toInt(), form->getWidget()->maximumHeight());
    // The default travels in the attributes, apart from the current value, so the two can differ.
    QCOMPARE(attributesOf(list, QStringLiteral("minimumHeight")).value(QStringLiteral("defaultValue")).toInt(), 20);
    const QStringList policies = attributesOf(list, QStringLiteral("horizontalSizePolicy"))
                                     .value(QStringLiteral("values")).toStringList();
    // One entry for each value of QSizePolicy::Policy: Fixed, Minimum, Maximum, Preferred,
    // MinimumExpanding, Expanding and Ignored.
    QCOMPARE(policies.size(), 7);
    // The part before the # is the word that a template holds for the policy, as in the "Fixed"
    // and "Expanding" rows of the refresh test below; the caption follows it.
    QCOMPARE(policies.first(), QStringLiteral("Fixed#Фиксированая (Fixed)"));
    const QStringList handlers =
        attributesOf(list, QStringLiteral("hotKeyHandler")).value(QStringLiteral("values")).toStringList();
    // Scripts, slots and signals share one flat list, split by heading entries that begin with
    // ###. The template has a single script, so the slots heading already stands at index 2.
    QCOMPARE(handlers.mid(0, 3), QStringList({"###Scripts: ", "onKey", "###Slots: "}));
    // What follows the headings is checked by contains(), since the whole list grows with every
    // slot or signal that the classes gain.
    QVERIFY(handlers.contains(QStringLiteral("###Signals: ")));
    QVERIFY(handlers.contains(QStringLiteral("onClose()")));
    const ObjectPropertyList fast = form->getFastConnectionSignalProperties();
    // Here the match is exact: the signals are listed by signature with argument types, and a new
    // entry or another order fails the test.
    QCOMPARE(propertyNames(fast), QStringList({"createChildObjectsFinished()", "dataChanged(bool)",
                                               "enabledChanged(bool)", "visibleChanged(bool)",
                                               "readOnlyChanged(bool)", "widgetsChanged()"}));
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::templatePropertiesApplyOnRefresh_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<bool>("visible");
    // The policies travel as int, and the test casts those of the widget in the same way, so a
    // failure prints numbers: Fixed is 0, Preferred 5, Expanding 7.
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QString>("widgetName");
    const QString hidden = QStringLiteral("<property name=\"visible\"><bool>false</bool></property>");
    QTest::newRow("nothing set") << QString() << true << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred)
                                 << QString();
    QTest::newRow("hidden") << hidden << false << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred) << QString();
    // The flag openInTemplateEditor outweighs visible=false: the button must stay shown, and the
    // object must go on reporting itself as visible.
    QTest::newRow("hidden, in the template editor")
        << hidden + QStringLiteral("<property name=\"openInTemplateEditor\"><bool>true</bool></property>") << true
        << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred) << QString();
    // A QSizePolicy holds both directions in one value, so applying one property must carry over
    // what the other has set. The widget has to end with 7 across and 0 down.
    QTest::newRow("expanding keeps the vertical policy")
        << QStringLiteral("<property name=\"horizontalSizePolicy\"><string>Expanding</string></property>"
                          "<property name=\"verticalSizePolicy\"><string>Fixed</string></property>")
        << true << int(QSizePolicy::Expanding) << int(QSizePolicy::Fixed) << QString();
    QTest::newRow("unknown policy is preferred")
        << QStringLiteral("<property name=\"horizontalSizePolicy\"><string>Huge</string></property>") << true
        << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred) << QString();
    QTest::newRow("widget name") << QStringLiteral("<property name=\"widgetObjectName\"><string>okButton</string></property>")
                                 << true << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred)
                                 << QStringLiteral("okButton");
    // An empty name in the template must leave the widget without a name, just as when the
    // property is missing.
    QTest::newRow("empty widget name")
        << QStringLiteral("<property name=\"widgetObjectName\"><string></string></property>") << true
        << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred) << QString();
}

void TestObjectWidget::templatePropertiesApplyOnRefresh()
{
    QFETCH(QString, properties);
    QFETCH(bool, visible);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(QString, widgetName);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"form\">"
                                                  "<widget class=\"testButton\" name=\"b\">%1</widget></widget>")
                                       .arg(properties));
    QVERIFY(form);
    auto *button = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("b")));
    QWidget *widget = button->getWidget();
    // Building the form may already have applied the template to the button. Name and policies go
    // back to known values, so that what is compared below was put there by refreshWidget().
    widget->setObjectName(QString());
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // QWidget::isVisible() is true only when the ancestors are shown too, so without this call the
    // rows that expect a visible button would fail.
    form->getWidget()->show();
    QSignalSpy visibility(button, &ObjectWidget::visibleChanged);
    button->refreshWidget();
    QCOMPARE(button->isVisible(), visible);
    QCOMPARE(widget->isVisible(), visible);
    // The || binds tighter than ?:, so the test reads (editor or visible) ? 0 : 1. Only the
    // "hidden" row expects a signal, since its button goes from visible to hidden; the other rows
    // change nothing and must stay silent.
    QCOMPARE(visibility.count(), properties.contains(QLatin1String("openInTemplateEditor")) || visible ? 0 : 1);
    QCOMPARE(int(widget->sizePolicy().horizontalPolicy()), horizontal);
    QCOMPARE(int(widget->sizePolicy().verticalPolicy()), vertical);
    QCOMPARE(widget->objectName(), widgetName);
    objectGuiHelper->deleteObject(form);
}

// The "styleSheet" value names a sheet file: it is read into the widget
// (looked up as a theme sheet name it would give nothing), a relative path
// that climbs out of the templates directory is refused, and the sheet
// stays applied when a later property list no longer has the value.
void TestObjectWidget::styleSheetFileStaysApplied_data()
{
    QTest::addColumn<QString>("valuePattern");
    QTest::addColumn<bool>("applied");
    QTest::newRow("absolute file") << QStringLiteral("%1/panel.qss") << true;
    // Enough steps up end at the root, where further ones change nothing, and the absolute
    // directory put in for %1 then leads to the same existing file. An empty sheet thus speaks of
    // a refusal, not of a missing file. This holds while the templates directory lies no deeper
    // than the number of steps.
    QTest::newRow("climbing out of the templates directory")
        << QStringLiteral("../../../../../../../../../../..%1/panel.qss") << false;
}

void TestObjectWidget::styleSheetFileStaysApplied()
{
    QFETCH(QString, valuePattern);
    QFETCH(bool, applied);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = QStringLiteral("QFrame { border: 3px solid #123456; }");
    QFile file(dir.filePath(QStringLiteral("panel.qss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    // Closing flushes the buffered text to disk; the refresh below opens the file by its path and
    // would otherwise find it empty.
    file.close();
    // Two substitutions are nested: the inner arg() puts the directory into the pattern, the outer
    // one puts the finished path into the XML. With the directory /tmp/x the first row gives
    // /tmp/x/panel.qss.
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"form\">"
                                                  "<property name=\"styleSheet\"><string>%1</string></property>"
                                                  "</widget>")
                                       .arg(valuePattern.arg(dir.path())));
    QVERIFY(form);
    QWidget *widget = form->getWidget();
    form->refreshWidget();
    QCOMPARE(widget->styleSheet(), applied ? sheet : QString());
    // The new list shares the other properties with the old one and lacks just this value, so
    // nothing else about the form changes.
    ObjectPropertyList without;
    for (const ObjectPropertyPointer &property : form->getAllProperties()) {
        if (property->name != QLatin1String("styleSheet"))
            without.append(property);
    }
    form->setProperties(without);
    // The sheet from the first refresh would still be on the widget and satisfy the last
    // comparison by itself. Once it is cleared, the text can only come back from what the object
    // has kept, as its properties no longer name the file.
    widget->setStyleSheet(QString());
    form->refreshWidget();
    QCOMPARE(widget->styleSheet(), applied ? sheet : QString());
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::stateChangesSignalAndPassDown()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"testButton\" name=\"b\"/></widget>"));
    QVERIFY(form);
    auto *button = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("b")));
    QSignalSpy enabled(button, &ObjectWidget::enabledChanged);
    button->setDisabled(true);
    QVERIFY(!button->isEnabled());
    QVERIFY(!button->getWidget()->isEnabled());
    QCOMPARE(enabled.count(), 1);
    // The signal carries the new enabled state and not the argument of the call: setDisabled(true)
    // is reported as false.
    QCOMPARE(enabled.first().first().toBool(), false);
    QSignalSpy readOnly(form, &ObjectWidget::readOnlyChanged);
    form->setReadOnly(true);
    // Read-only was set on the form alone; the button has it because the form passes it down to
    // its child objects.
    QVERIFY(button->isReadOnly());
    QCOMPARE(readOnly.count(), 1);
    ObjectWidget bare;
    QSignalSpy visible(&bare, &ObjectWidget::visibleChanged);
    // With no widget to ask, the object has to keep the visibility itself and still signal the
    // change once.
    bare.setVisible(false);
    QCOMPARE(visible.count(), 1);
    QVERIFY(!bare.isVisible());
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::insertedChildWidgetsTakeTheirPlace_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("box layout") << QStringLiteral("box");
    QTest::newRow("flow layout") << QStringLiteral("flow");
}

// A child widget inserted at an index stands there in the layout of the
// parent's widget, in a box layout and in a flow layout alike.
void TestObjectWidget::insertedChildWidgetsTakeTheirPlace()
{
    QFETCH(QString, layout);
    // The casts are needed because the two branches of ?: must have one type, and FlowLayout* and
    // QVBoxLayout* do not convert to each other.
    QLayout *own = layout == QLatin1String("flow") ? static_cast<QLayout *>(new FlowLayout())
                                                   : static_cast<QLayout *>(new QVBoxLayout());
    LayoutHolder holder(own);
    auto *first = new QLabel(QStringLiteral("first"));
    auto *second = new QLabel(QStringLiteral("second"));
    holder.addChildWidget(first);
    holder.addChildWidget(second);
    // The first two labels are put into the layout by hand. The third one gets no such help, so a
    // count of 3 shows that insertChildWidget() placed it by itself.
    own->addWidget(first);
    own->addWidget(second);
    auto *inserted = new QLabel(QStringLiteral("inserted"));
    // Index 1 turns [first, second] into [first, inserted, second]; an implementation that only
    // appended would leave the new label at index 2.
    holder.insertChildWidget(1, inserted);
    QCOMPARE(own->count(), 3);
    QCOMPARE(own->itemAt(0)->widget(), static_cast<QWidget *>(first));
    QCOMPARE(own->itemAt(1)->widget(), static_cast<QWidget *>(inserted));
    QCOMPARE(own->itemAt(2)->widget(), static_cast<QWidget *>(second));
    QCOMPARE(inserted->parentWidget(), holder.getWidget());
}

void TestObjectWidget::effectsShowAndReplaceEachOther()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"testButton\" name=\"b\">"
        "<property name=\"text\"><string>Обязательное поле</string></property></widget></widget>"));
    QVERIFY(form);
    auto *button = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("b")));
    QWidget *widget = button->getWidget();
    form->getWidget()->resize(260, 80);
    form->getWidget()->show();

    button->showFocus(true, nullptr);
    // The repeated call must leave a single focus effect in place, still the one that the object
    // reports.
    button->showFocus(true, nullptr);
    // A QPointer becomes null when its object is deleted. That is how the checks below notice that
    // an effect is gone without touching freed memory.
    QPointer<FocusEffect> focus = button->getFocusEffect();
    QVERIFY(focus);
    QCOMPARE(widget->graphicsEffect(), focus.data());
    QCOMPARE(focus->color(), QColor(QStringLiteral("#28ACFF")));
    QCOMPARE(focus->blurRadius(), 35.0);

    // A widget holds one graphics effect, and setGraphicsEffect() deletes the one before it.
    // Showing the red shadow must therefore end the focus effect, and the object must not keep a
    // pointer to it.
    button->showInvalidNecessaryFieldEffect(true);
    QVERIFY(focus.isNull());
    QPointer<FocusEffect> necessary = button->getNecessaryFieldEffect();
    QVERIFY(necessary);
    QCOMPARE(widget->graphicsEffect(), necessary.data());
    QCOMPARE(necessary->color(), QColor(QStringLiteral("#df1111")));
    // No focus shadow while the necessary-field shadow is shown.
    button->showFocus(true, nullptr);
    QVERIFY(!button->getFocusEffect());
    // The picture is taken of the form, since the shadow falls outside the rectangle of the
    // button.
    const QImage picture = form->getWidget()->grab().toImage();
    savePng(form->getWidget(), QStringLiteral("objectwidget-necessary-field"));
    // The red shadow is painted beside the button.
    const QPoint outside = widget->geometry().bottomLeft() + QPoint(widget->width() / 2, 4);
    // The point is in the form's coordinates, half way along the button and 4 pixels below its
    // last row. A button at (10, 10) of size 100 by 30 has its bottom left at (10, 39), which
    // gives (60, 43).
    const QColor shadow = picture.pixelColor(outside);
    // The effect colour has red 223 against green 17, but the blur thins it out over the
    // background. On a neutral background the two channels are about equal, so a lead of more than
    // 20 is enough to tell the shadow, and a failure prints the colour found.
    QVERIFY2(shadow.red() > shadow.green() + 20, qPrintable(shadow.name()));

    // Another effect set on the widget deletes ours: the object sees null.
    widget->setGraphicsEffect(new QGraphicsOpacityEffect());
    QVERIFY(necessary.isNull());
    QVERIFY(!button->getNecessaryFieldEffect());
    // The effect is already gone at this point, so switching it off has to cope with having
    // nothing to remove.
    button->showInvalidNecessaryFieldEffect(false);
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::animatedHidingHidesAndSignals()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"form\"/>"));
    QVERIFY(form);
    form->getWidget()->show();
    // The spy has to listen before the animation starts, or the signal could pass unseen.
    QSignalSpy gone(form, &ObjectWidget::becomeAnimatedInvisible);
    form->makeAnimatedVisibility(false, 100);
    // wait() runs the event loop, which the animation needs to advance, and returns as soon as the
    // signal comes; false means that 3000 ms passed without it.
    QVERIFY(gone.wait(3000));
    // isHidden() asks about the widget's own state, where !isVisible() would also be true because
    // of a hidden ancestor.
    QVERIFY(form->getWidget()->isHidden());
    // The opacity effect stays on the widget after the hiding, so code that sets another effect
    // later replaces this one.
    QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(form->getWidget()->graphicsEffect()));
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::dropsOfFormDataAreReported()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><property name=\"acceptDrops\"><bool>true</bool></property></widget>"));
    QVERIFY(form);
    // The acceptDrops value of the template takes effect on the refresh, so the events are sent
    // after it.
    form->refreshWidget();
    QVERIFY(form->getAcceptDrops());
    QWidget *widget = form->getWidget();
    QSignalSpy dropped(form, &ObjectWidget::objectDropped);

    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The payload is two strings in a row, each a JSON array. The report below takes its "data"
    // from the second, [1,"two"], so a reader must take the first one off the stream before it.
    stream << QStringLiteral("[\"first\"]") << QStringLiteral("[1,\"two\"]");
    auto *mime = new QMimeData();
    mime->setData(QStringLiteral("mime_json"), bytes);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // In a real drag Qt delivers the drop only to a widget that accepted the enter event, so
    // acceptance matters as much as the report.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QCOMPARE(dropped.count(), 1);
    const QVariantMap data = dropped.first().first().toMap();
    QCOMPARE(data.value(QStringLiteral("data")).toList(), QVariantList({1, QStringLiteral("two")}));
    // The reported object is the QWidget that received the drop, not the ObjectWidget that emits
    // the signal.
    QCOMPARE(data.value(QStringLiteral("object")).value<QObject *>(), widget);

    // Text data is left to the widget.
    QMimeData text;
    text.setText(QStringLiteral("plain"));
    QDropEvent plain(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &plain);
    // The count is still 1: a drop without the mime_json format must not be reported.
    QCOMPARE(dropped.count(), 1);
    // No QDrag has taken the data over and the events only point to it, so it is deleted by hand,
    // after the last event that uses it.
    delete mime;
    objectGuiHelper->deleteObject(form);
}

void TestObjectWidget::eventSubscriptionsNarrow()
{
    ObjectWidget watcher;
    QObject watched;
    QSignalSpy reported(&watcher, &ObjectWidget::eventFiltered);
    watcher.installEventFilterOfObject(&watched);
    QEvent custom(QEvent::User);
    // sendEvent() delivers at once and leaves the event with the caller, so the count can be read
    // on the next line and the same event sent again.
    QCoreApplication::sendEvent(&watched, &custom);
    QCOMPARE(reported.count(), 1);
    // A second call for the same object replaces the first subscription. The custom event is no
    // longer reported and the count stays at 1; the key press then makes it 2, where a filter that
    // had been added twice would make it 3.
    watcher.installEventFilterOfObject(&watched, {QEvent::KeyPress});
    QCoreApplication::sendEvent(&watched, &custom);
    QCOMPARE(reported.count(), 1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&watched, &key);
    QCOMPARE(reported.count(), 2);
}

void TestObjectWidget::enclosingFramesOfListedWidgets()
{
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testFrame\" name=\"outer\"><widget class=\"testFrame\" name=\"inner\">"
        "<widget class=\"testButton\" name=\"deep\"/></widget></widget>"
        "<widget class=\"testButton\" name=\"direct\"/>"
        "</widget>"));
    QVERIFY(form);
    const auto widgetNamed = [form](const char *name) {
        // The lambda gives a null pointer when no child has the name, or when the child is not an
        // ObjectWidget.
        return ObjectWidgetPointer(qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QLatin1String(name))));
    };
    QList<ObjectWidgetPointer> result;
    // The immediate parent is left out of the result. For "direct" that parent is the form itself,
    // so the search succeeds and the list stays empty.
    QVERIFY(ObjectWidget::findParentObjectWidgetsForChild(form, result, widgetNamed("direct"), QStringLiteral("*")));
    QVERIFY(result.isEmpty());
    QVERIFY(ObjectWidget::findParentObjectWidgetsForChild(form, result, widgetNamed("deep"), QStringLiteral("testFrame")));
    QStringList names;
    for (const ObjectWidgetPointer &entry : result)
        names << entry->getObjectName();
    // From "deep" the parent "inner" is skipped and the frames above it follow, nearest first, up
    // to and including the form.
    QCOMPARE(names, QStringList({"outer", "form"}));
    objectGuiHelper->deleteObject(form);
}

// The macro expands to a main() that makes the QApplication, which widgets need, and runs the
// slots. It needs only the class definition, so member functions may be defined after it.
QTEST_MAIN(TestObjectWidget)
// An object widget made without a parent (as the options dialog and the
// template parameters dialog make their field frames) and placed by a
// container afterwards is named for the accessibility bus after its object
// when the container takes it; a button keeps its own text for a name, a
// name given before stays, and one never placed stays a window unnamed.
void TestObjectWidget::childrenMadeAlonePlacedLaterAreNamed_data()
{
    QTest::addColumn<QString>("objectClass");
    // "given" is the accessible name set before the placing, "named" the one expected at the end;
    // an empty "given" means that none is set.
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("named");
    QTest::newRow("a frame") << "testFrame" << "" << true << "panel";
    QTest::newRow("a frame with its own name") << "testFrame" << "Своё имя" << true << "Своё имя";
    QTest::newRow("a button") << "testButton" << "" << true << "";
    QTest::newRow("a frame never placed") << "testFrame" << "" << false << "";
}

void TestObjectWidget::childrenMadeAlonePlacedLaterAreNamed()
{
    QFETCH(QString, objectClass);
    QFETCH(QString, given);
    QFETCH(bool, placed);
    QFETCH(QString, named);
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"form\"/>"));
    QVERIFY(form);
    auto *childTemplate = new ObjectBaseTemplate();
    childTemplate->setObjectType(QStringLiteral("widget"));
    childTemplate->setObjectClass(objectClass);
    childTemplate->setObjectName(QStringLiteral("panel"));
    ObjectWidget *child = ObjectWidgetCreator::createObjectWidget(childTemplate, ObjectPropertyList(), nullptr, nullptr, true);
    QVERIFY(child && child->getWidget());
    QWidget *widget = child->getWidget();
    // The name is set ahead of both the refresh and the placing, so either step would be caught if
    // it overwrote it.
    if (!given.isEmpty())
        widget->setAccessibleName(given);
    child->refreshWidget();
    // Neither the creation nor the refresh may give the widget a parent; otherwise the rows would
    // not test a later placing.
    QVERIFY(widget->parentWidget() == nullptr);
    if (placed) {
        // The object goes in together with its widget, which lets the container take the name
        // "panel" from it.
        form->addChildWidget(widget, child);
        QCOMPARE(widget->parentWidget(), form->getWidget());
    }
    QCOMPARE(widget->accessibleName(), named);
    if (placed) {
        // By now the widget is a Qt child of the form's widget. Taking it out first lets the child
        // object and the form be deleted one after the other, with no widget belonging to both.
        widget->setParent(nullptr);
    }
    delete child;
    objectGuiHelper->deleteObject(form);
}

#include "tst_objectwidget.moc"
