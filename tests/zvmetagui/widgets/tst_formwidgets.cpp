// The further form widgets without a database: the header label and its
// column widths, the task-info property, the timer and file watcher, the
// diagram component, the tab bar, the plain frame and the radio group.
#include "widgetsenv.h"

#include "widgets/basediagramwidget.h"
#include "widgets/baseframes.h"
#include "widgets/baseheaderlabel.h"
#include "widgets/basetimers.h"

#include "filewriter.h"

#include "objectguihelper/objectguihelper.h"

#include "modulediagram.h"
#include "platformtestenv.h"
#include "systemutils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvwidgetstest;

namespace {

// The column widths a table layout gives its header labels.
QList<int> layOut(const QList<BaseHeaderLabel *> &labels, int columns, int tableWidth)
{
    // A column is a pair of width and "in percent". A column without a label gets (0, true), the
    // same pair that a label without a width reports, so both take part in sharing the rest.
    QList<QPair<int, bool>> headers;
    for (int i = 0; i < columns; ++i) {
        BaseHeaderLabel *label = i < labels.size() ? labels.at(i) : nullptr;
        headers.append(label ? qMakePair(label->getHeaderItemWidth(), label->getHeaderItemWidthInPercents())
                             : qMakePair(0, true));
    }
    return BaseHeaderLabel::columnWidths(headers, tableWidth);
}

// A model with one case for each rule of the loader: a and b hang on the root and are shown, c is
// linked but hidden by the setting of its type, "lost" has no link, one link leads back from c to
// r and one names a missing node. The Cyrillic text is stored as UTF-8 bytes and has to be read
// with fromUtf8().
const char diagramModel[] = R"({
  "rootelement": "r",
  "nodes": [
    {"uuid": "r", "title": "Склад", "text": "корень", "type": "root", "userdata": {"id": 1}},
    {"uuid": "a", "title": "Приход", "text": "документ", "type": "doc", "userdata": {"id": 2}},
    {"uuid": "b", "title": "Расход", "text": "документ", "type": "doc", "userdata": {"id": 3}},
    {"uuid": "c", "title": "Остатки", "text": "регистр", "type": "reg", "userdata": {"id": 4}},
    {"uuid": "lost", "title": "Без связи", "type": "doc"}
  ],
  "links": [{"from": "r", "to": "a"}, {"from": "r", "to": "b"}, {"from": "a", "to": "c"},
            {"from": "c", "to": "r"}, {"from": "a", "to": "nobody"}],
  "settings": {"defaultformertype": "", "defaultitemcolor": "#00FF7f",
               "data": [{"type": "doc", "itemcolor": "#ff0080"}, {"type": "reg", "visible": 1}]}
})";

} // namespace

// The tests share the global helpers but no objects: each builds what it needs from a template
// text or by class name and removes it again, so they do not depend on their order.
class FormWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
    }

    // Pairs the class name used in templates with the alias the built object has to report.
    void creatorsAreRegistered_data()
    {
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("alias");
        QTest::newRow("header label") << "baseHeaderLabel" << "ЗаголовокТаблицы";
        QTest::newRow("diagram") << "baseDiagramWidget" << "ВиджетДиаграммы";
        QTest::newRow("common frame") << "baseCommonFrame" << "ОбычныйФрейм";
        QTest::newRow("radio group") << "baseRadioGroupFrame" << "ФреймРадиогрупп";
        QTest::newRow("timer") << "baseTimer" << "Таймер";
        QTest::newRow("file watcher") << "baseFileWatcher" << "НаблюдательФайловойСистемы";
        QTest::newRow("tab bar") << "baseTabBar" << "ПанельВкладок";
    }

    void creatorsAreRegistered()
    {
        QFETCH(QString, objectClass);
        QFETCH(QString, alias);
        // The creator is looked up first, so an unregistered class fails under its own name rather
        // than as a null object in the next check.
        QVERIFY2(ObjectBaseCreator::getObjectCreator(objectClass), qPrintable(objectClass));
        ObjectBase *object = construct(objectClass);
        QVERIFY(object);
        QCOMPARE(object->getObjectClassAlias(), alias);
        delete object;
    }

    // ---- header label ---------------------------------------------------------------------------

    void headerLabelWidths_data()
    {
        QTest::addColumn<QVariantList>("headers"); // width, in percent; (0, true) for no header
        QTest::addColumn<int>("tableWidth");
        QTest::addColumn<QVariantList>("expected");
        // The percentage is taken from whole hundreds of pixels: 399 / 100 is 3, times 25 gives 75
        // and not 99. The column without a width gets the rest, 399 - 75 = 324.
        QTest::newRow("25 % of 399") << QVariantList{25, true, 0, true} << 399 << QVariantList{75, 324};
        // 100 pixels are fixed and 10 % of 500 is 50, which leaves 350 for two columns without a
        // width, 175 each.
        QTest::newRow("pixels and percent") << QVariantList{100, false, 10, true, 0, true, 0, true} << 500
                                            << QVariantList{100, 50, 175, 175};
        // 301 / 3 is 100 in whole numbers; the pixel left over is given to no column.
        QTest::newRow("no widths share") << QVariantList{0, true, 0, true, 0, true} << 301
                                         << QVariantList{100, 100, 100};
        // A width below zero counts as none, so the first column gets 150 - 50 = 100.
        QTest::newRow("negative width shares") << QVariantList{-5, false, 50, false} << 150 << QVariantList{100, 50};
        // Under 100 pixels a percentage gives 0, which then shares like no width.
        QTest::newRow("narrow table") << QVariantList{30, true, 0, true} << 99 << QVariantList{49, 49};
    }

    void headerLabelWidths()
    {
        QFETCH(QVariantList, headers);
        QFETCH(int, tableWidth);
        QFETCH(QVariantList, expected);
        QList<QPair<int, bool>> pairs;
        // The data rows hold a flat list in which each header takes two entries, width and percent
        // flag, so the loop advances by two.
        for (int i = 0; i < headers.size(); i += 2)
            pairs.append(qMakePair(headers.at(i).toInt(), headers.at(i + 1).toBool()));
        QList<int> widths;
        for (const QVariant &width : expected)
            widths.append(width.toInt());
        QCOMPARE(BaseHeaderLabel::columnWidths(pairs, tableWidth), widths);
    }

    // Header labels in a table layout: at a width of 399 pixels the label of
    // 25 % makes a column of 75 pixels, the one of 120 pixels 120, and the
    // column without a width takes the rest.
    void headerLabelsSizeTableColumns()
    {
        // The two-argument arg() fills %1 and %2 together, then the chained calls fill %3 and %4,
        // since arg() replaces the lowest number left. The width properties go in last, as ready
        // XML, and an empty text leaves the label without a width.
        auto header = [](const char *name, const char *caption, int column, const QString &width) {
            return QStringLiteral("<widget class=\"baseHeaderLabel\" name=\"%1\">"
                                  "<property name=\"labelCaption\"><string>%2</string></property>"
                                  "<property name=\"layoutPosition\"><string>[0, %3, 1, 1]</string></property>%4"
                                  "</widget>")
                .arg(QLatin1String(name), QString::fromUtf8(caption))
                .arg(column)
                .arg(width);
        };
        // Puts a plain label into row 1 under the header of the same column. Both %1 places
        // receive the name, so the object's name and its caption are equal.
        auto cell = [](const char *name, int column) {
            return QStringLiteral("<widget class=\"baseLabel\" name=\"%1\">"
                                  "<property name=\"labelCaption\"><string>%1</string></property>"
                                  "<property name=\"layoutPosition\"><string>[1, %2, 1, 1]</string></property>"
                                  "</widget>")
                .arg(QLatin1String(name))
                .arg(column);
        };
        ObjectWidget *form = buildForm(
            QStringLiteral("<widget class=\"baseTableLayout\" name=\"table\">%1</widget>")
                .arg(header("first", "Наименование", 0,
                            QStringLiteral("<property name=\"headerItemWidth\"><int>25</int></property>"))
                     + header("second", "Количество", 1,
                              QStringLiteral("<property name=\"headerItemWidth\"><int>120</int></property>"
                                             "<property name=\"headerItemWidthInPercents\"><bool>false</bool>"
                                             "</property>"))
                     + header("third", "Примечание", 2, QString()) + cell("a", 0) + cell("b", 1) + cell("c", 2)));
        QVERIFY(form);
        // The form is refreshed before its parts are examined, so that the layout and its table
        // are in place.
        form->refreshWidget();
        QList<BaseHeaderLabel *> labels;
        for (const char *name : {"first", "second", "third"})
            labels.append(qobject_cast<BaseHeaderLabel *>(form->findObjectInChildObjects(QLatin1String(name))));
        // The casts give null for an object that is missing or of another class; the lines below
        // use the pointers unchecked.
        QVERIFY(labels.at(0) && labels.at(1) && labels.at(2));
        QCOMPARE(labels.at(0)->getHeaderItemWidth(), 25);
        QVERIFY2(labels.at(0)->getHeaderItemWidthInPercents(), "a width alone is read as percent");
        QCOMPARE(labels.at(1)->getHeaderItemWidthInPercents(), false);
        QCOMPARE(labels.at(2)->getHeaderItemWidth(), 0);
        QCOMPARE(labels.at(0)->getLabel()->objectName(), QStringLiteral("headerLabel"));

        QTableWidget *table = form->getWidget()->findChild<QTableWidget *>();
        QVERIFY(table);
        form->getWidget()->resize(420, 200);
        form->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form->getWidget()));
        // The table is set to an exact width by hand, because its share of the 420 pixel form
        // depends on margins. The check that follows makes sure the form's layout did not change
        // it back.
        table->resize(399, 160);
        QCOMPARE(table->width(), 399);
        // The columns may be resized from the event loop, so the first width is awaited. Once it
        // is right, the other two are compared directly.
        QTRY_COMPARE(table->columnWidth(0), 75);
        QCOMPARE(table->columnWidth(1), 120);
        // 399 - 75 - 120 leaves 204 for the column without a width.
        QCOMPARE(table->columnWidth(2), 399 - 75 - 120);
        // The same as the widths the label class computes for a table.
        QCOMPARE(layOut(labels, 3, 399), (QList<int>{75, 120, 204}));
        savePng(form->getWidget(), QStringLiteral("widgets-header-labels"));

        // The reported list keeps a template value and describes it.
        const ObjectPropertyList reportedList = labels.at(0)->getProperties();
        QCOMPARE(reported(reportedList, QStringLiteral("headerItemWidth")).toInt(), 25);
        QCOMPARE(reported(reportedList, QStringLiteral("headerItemWidthInPercents")).toBool(), true);
        // The shared-pointer cast gives null if the property is of another class; attributes such
        // as the caption belong to this class.
        const auto width = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(reportedList, QStringLiteral("headerItemWidth")));
        QCOMPARE(width->attributes.value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Ширина столбца заголовка"));
        // The form was made by the template builder and is taken down through objectGuiHelper
        // together with its children.
        objectGuiHelper->deleteObject(form);
    }

    void taskInfoPropertyTravels()
    {
        TaskInfo info;
        info.objectAlias = QStringLiteral("Заказы");
        info.taskUUID = QStringLiteral("task-7");
        info.linkType = 3;
        ObjectTaskInfoProperty property(QStringLiteral("task"), info, false);
        // The group is set after construction on purpose: the copy is expected without it, which
        // shows which parts clone() carries over.
        property.group = QStringLiteral("Группа");
        // clone() returns a new object that belongs to the caller, so the scoped pointer deletes
        // it even when a check returns early.
        QScopedPointer<ObjectProperty> copy(property.clone());
        auto *clone = qobject_cast<ObjectTaskInfoProperty *>(copy.data());
        QVERIFY(clone);
        QCOMPARE(clone->name, QStringLiteral("task"));
        QCOMPARE(clone->privateProperty, false);
        QVERIFY2(clone->group.isEmpty(), "the copy is made from the name, description and private flag only");
        // The task infos are compared through their maps, which covers the fields that toMap()
        // writes.
        QCOMPARE(clone->taskInfo.toMap(), info.toMap());

        const QVariantMap map = property.toMap();
        QCOMPARE(map.value(QStringLiteral("objectPropertyClass")).toString(), QStringLiteral("ObjectTaskInfoProperty"));
        QCOMPARE(map.value(QStringLiteral("propertyClass")).toString(), QStringLiteral("ObjectTaskInfoProperty"));
        QCOMPARE(map.value(QStringLiteral("name")).toString(), QStringLiteral("task"));
        // Building a property from the map closes the circle: what toMap() writes has to be enough
        // to restore the task info.
        ObjectTaskInfoProperty back(map, nullptr);
        QCOMPARE(back.taskInfo.toMap(), info.toMap());
        QCOMPARE(back.taskInfo.taskUUID, QStringLiteral("task-7"));
    }

    // ---- timer and file watcher -----------------------------------------------------------------

    void timerFiresAtItsInterval()
    {
        // Without properties the timer reports its default interval of 60000 ms and stays idle.
        QScopedPointer<BaseTimer> plain(qobject_cast<BaseTimer *>(construct(QStringLiteral("baseTimer"))));
        QVERIFY(plain);
        QCOMPARE(plain->getInterval(), 60000);
        QVERIFY(!plain->isActive());
        plain->setAutoStart(true);
        QVERIFY2(!plain->isActive(), "the auto-start flag acts only at creation");
        QCOMPARE(reported(plain->getProperties(), QStringLiteral("interval")).toInt(), 60000);

        // Repeating at 50 ms: several timeouts, each about one interval apart.
        QScopedPointer<BaseTimer> repeating(qobject_cast<BaseTimer *>(construct(
            QStringLiteral("baseTimer"), {value(QStringLiteral("interval"), 50)})));
        QSignalSpy ticks(repeating.data(), &BaseTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        // The clock starts before the timer, so the measured time cannot come out shorter than the
        // intervals themselves.
        repeating->start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 2000);
        // Three intervals of 50 ms make 150 ms; the limit of 140 leaves 10 ms for a timer that
        // fires slightly early. There is no tight upper limit, as a busy machine may be late.
        QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
        repeating->stop();
        QVERIFY(!repeating->isActive());
        const int stopped = ticks.count();
        // 120 ms is more than two intervals, so a timer still running would have ticked in this
        // time.
        QTest::qWait(120);
        QCOMPARE(ticks.count(), stopped);

        // Auto start and single shot: exactly one timeout without any call.
        QScopedPointer<BaseTimer> once(qobject_cast<BaseTimer *>(
            construct(QStringLiteral("baseTimer"), {value(QStringLiteral("interval"), 30),
                                                    value(QStringLiteral("singleShot"), true),
                                                    value(QStringLiteral("autoStart"), true)})));
        // The timer is already running when the spy is attached, yet no timeout can be lost:
        // timers fire from the event loop, which has not run since the construction.
        QSignalSpy fired(once.data(), &BaseTimer::timeout);
        QVERIFY(once->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 2000);
        // Waits for more than three further intervals, to show that the single shot is not
        // repeated.
        QTest::qWait(100);
        QCOMPARE(fired.count(), 1);
        QVERIFY(!once->isActive());
    }

    // A file written anew by rename (the program's own checked writer,
    // most editors) is a new file under the old name: the watcher keeps
    // watching that name and tells each writing, not only the first.
    void fileWrittenAnewByRenameStaysWatched()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("watched.txt"));
        QVERIFY(FileWriter::writeFile(file, "first"));
        // The paths travel in the property "buttonsNames", written as a list in text form.
        QScopedPointer<BaseFileWatcher> watcher(qobject_cast<BaseFileWatcher *>(construct(
            QStringLiteral("baseFileWatcher"),
            {value(QStringLiteral("buttonsNames"), systemUtils->stringListToStr({file}))})));
        QVERIFY(watcher);
        QSignalSpy changed(watcher.data(), &BaseFileWatcher::fileChanged);
        // Each round waits for its notice before the next writing, so two writings cannot merge
        // into one. The count is compared with >=, because one writing may be told more than once.
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(FileWriter::writeFile(file, QByteArray("round ") + QByteArray::number(round)));
            QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= round, 10000);
            QCOMPARE(changed.last().at(0).toString(), file);
            // The file must still be on the list after the notice; otherwise the next round would
            // wait in vain.
            QCOMPARE(watcher->files(), QStringList{file});
        }
        // A file removed is told and no longer watched.
        const int before = changed.count();
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > before, 10000);
        QVERIFY(watcher->files().isEmpty());
    }

    void fileWatcherReportsChanges()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("watched.txt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        // Both files have to exist before a watcher is built on them, as a missing path is refused
        // further down. The QFile closes at the end of each pass, so the text is on disk.
        for (const QString &path : {file, other}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("first");
        }
        // The template's paths as a JSON array, then as comma-separated text.
        QScopedPointer<BaseFileWatcher> watcher(qobject_cast<BaseFileWatcher *>(construct(
            QStringLiteral("baseFileWatcher"),
            {value(QStringLiteral("buttonsNames"), systemUtils->stringListToStr({file, dir.path()}))})));
        QVERIFY(watcher);
        QCOMPARE(watcher->files(), QStringList{file});
        QCOMPARE(watcher->directories(), QStringList{dir.path()});
        QScopedPointer<BaseFileWatcher> commas(qobject_cast<BaseFileWatcher *>(construct(
            QStringLiteral("baseFileWatcher"), {value(QStringLiteral("buttonsNames"), file + QLatin1Char(',') + other)})));
        QCOMPARE(commas->files().size(), 2);

        QSignalSpy changedFiles(watcher.data(), &BaseFileWatcher::fileChanged);
        QSignalSpy changedDirs(watcher.data(), &BaseFileWatcher::directoryChanged);
        {
            // The block closes the file and so flushes the text before the wait begins. Appending
            // changes the file in place, unlike the renaming writer in the test above.
            QFile out(file);
            QVERIFY(out.open(QIODevice::Append));
            out.write(" and more");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!changedFiles.isEmpty(), 10000);
        QCOMPARE(changedFiles.first().at(0).toString(), file);
        // This watcher does not list other.txt, so its removal shows up as a change of the watched
        // directory.
        QFile::remove(other);
        QTRY_VERIFY_WITH_TIMEOUT(!changedDirs.isEmpty(), 10000);
        QCOMPARE(changedDirs.first().at(0).toString(), dir.path());

        // Paths a script adds survive a second application of the list; a
        // missing path is refused.
        QScopedPointer<BaseFileWatcher> scripted(
            qobject_cast<BaseFileWatcher *>(construct(QStringLiteral("baseFileWatcher"))));
        QVERIFY(scripted->addPath(file));
        QVERIFY(scripted->addPath(dir.path()));
        QVERIFY(!scripted->addPath(dir.filePath(QStringLiteral("missing"))));
        const QString listed = reported(scripted->getProperties(), QStringLiteral("buttonsNames")).toString();
        // The reported list names directories first and then files, whatever the order in which
        // they were added.
        QCOMPARE(systemUtils->stringListFromStr(listed), (QStringList{dir.path(), file}));
        // The list applied here names the file alone. The directory added by addPath() must stay,
        // and the file, now named twice, must not appear twice.
        scripted->setProperties({value(QStringLiteral("buttonsNames"), systemUtils->stringListToStr({file}))});
        QCOMPARE(scripted->directories(), QStringList{dir.path()});
        QCOMPARE(scripted->files(), QStringList{file});
    }

    // ---- diagram --------------------------------------------------------------------------------

    void diagramShowsModelAndReportsElements()
    {
        ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseDiagramWidget\" name=\"diagram\"/>"));
        QVERIFY(form);
        auto *diagram = qobject_cast<BaseDiagramWidget *>(form);
        QVERIFY(diagram);
        form->refreshWidget();
        auto *view = qobject_cast<ModuleDiagramWidget *>(diagram->getWidget());
        QVERIFY(view);
        // The view needs a real size and has to be shown, because the clicks below are aimed at
        // positions computed from it.
        view->resize(800, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(diagram->getCurrentItemUserData().isEmpty());

        // Empties the collected log, so that the search for "closes a cycle" sees only lines
        // written while the model loads.
        zvtest::takeLogLines();
        // Calling by name proves that the method can be reached through the meta-object system.
        // The text must match the declared spelling exactly, since it is looked up at run time.
        QMetaObject::invokeMethod(diagram, "setDiargamModel", Q_ARG(QString, QString::fromUtf8(diagramModel)));
        ModuleDiagramScene *scene = view->view()->diagram();
        QStringList titles;
        for (SceneItem *shape : scene->shownShapes())
            titles.append(shape->getTitle());
        // The scene gives no promise about the order of its shapes, so the titles are sorted
        // before they are compared.
        titles.sort();
        // The register is hidden by its setting ("visible" 1 is no boolean);
        // the unlinked element and the link that closes a cycle are dropped.
        QCOMPARE(titles, (QStringList{QStringLiteral("Приход"), QStringLiteral("Расход"), QStringLiteral("Склад")}));
        bool cycleLogged = false;
        for (const QString &line : zvtest::takeLogLines())
            cycleLogged = cycleLogged || line.contains(QStringLiteral("closes a cycle"));
        QVERIFY2(cycleLogged, "the dropped link is logged");
        QCOMPARE(view->getDefaultSettings().color, QColor(0, 255, 127));
        // One entry for each type named under "data", in the order of the model: "doc" with its
        // colour and "reg", which is hidden.
        QCOMPARE(view->getItemSettings().size(), 2);
        QCOMPARE(view->getItemSettings().at(0).color, QColor(255, 0, 128));
        QCOMPARE(view->getItemSettings().at(1).visible, false);
        savePng(view, QStringLiteral("widgets-diagram"));

        // Activation by a double click, selection by a click (with the view's
        // selection switched on), each with the element's user data.
        QSignalSpy activated(diagram, &BaseDiagramWidget::elementActivated);
        QSignalSpy selected(diagram, &BaseDiagramWidget::elementSelected);
        SceneItem *target = nullptr;
        for (SceneItem *shape : scene->shownShapes())
            if (shape->getTitle() == QStringLiteral("Расход"))
                target = shape;
        QVERIFY(target);
        // The scene position of the shape is turned into view coordinates, and the mouse events go
        // to the viewport, which is where a Qt graphics view receives them.
        const QPoint at = view->view()->mapFromScene(target->scenePos());
        QTest::mouseDClick(view->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(activated.count(), 1);
        // "Расход" is node b, whose user data holds the id 3. The double click also makes it the
        // current element, as the next check shows.
        QCOMPARE(activated.first().at(0).toMap().value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(diagram->getCurrentItemUserData().value(QStringLiteral("id")).toInt(), 3);
        // Selection is switched on after the double click, so the presses of that click cannot add
        // to the count of 1 expected for elementSelected.
        view->enableSelection(true);
        QTest::mouseClick(view->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toMap().value(QStringLiteral("id")).toInt(), 3);

        // A model whose root names nothing changes nothing, settings included.
        diagram->setDiargamModel(QStringLiteral(
            R"({"rootelement": "x", "nodes": [{"uuid": "y", "title": "Другой"}],
                "settings": {"defaultitemcolor": "#000000"}})"));
        // A model is turned down before it touches the diagram: the three shapes, the default
        // colour and the current element remain from the first one.
        QCOMPARE(scene->shownShapes().size(), 3);
        QCOMPARE(view->getDefaultSettings().color, QColor(0, 255, 127));
        QCOMPARE(diagram->getCurrentItemUserData().value(QStringLiteral("id")).toInt(), 3);
        diagram->setDiargamModel(QStringLiteral("not json"));
        QCOMPARE(scene->shownShapes().size(), 3);

        diagram->destructWidget();
        QVERIFY(!diagram->getWidget());
        // With its widget gone the diagram has nowhere to show a model; the call has to return
        // without touching the deleted view.
        diagram->setDiargamModel(QString::fromUtf8(diagramModel));
        objectGuiHelper->deleteObject(form);
    }

    // Accepted is '#' followed by exactly six hexadecimal digits in either case. Anything else
    // gives an invalid QColor, even forms that QColor itself would read, such as "#0f0" or "red".
    void diagramColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("mixed case") << "#00FF7f" << QColor(0, 255, 127);
        QTest::newRow("short") << "#0f0" << QColor();
        QTest::newRow("name") << "red" << QColor();
        QTest::newRow("not hex") << "#GG0000" << QColor();
        // A number parser would take "+f" as 15, so a sign has to be ruled out before the digits
        // are converted.
        QTest::newRow("sign") << "#+f0000" << QColor();
    }

    void diagramColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(BaseDiagramWidget::colorFromText(text), color);
        BaseDiagramWidget diagram({});
        QCOMPARE(diagram.rgbToHexString(0, 15, 255), QStringLiteral("#000fff"));
        QCOMPARE(diagram.rgbToHexString(255, 0, 128), QStringLiteral("#ff0080"));
        // Parts outside 0 to 255 are clamped: 300 becomes ff, -4 becomes 00, and 16 is written as
        // 10.
        QCOMPARE(diagram.rgbToHexString(300, -4, 16), QStringLiteral("#ff0010"));
    }

    // ---- tab bar, common frame, radio group -----------------------------------------------------

    void tabBarSwitchesAndTabs()
    {
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"baseTabBar\" name=\"tabs\">"
            "<property name=\"usesScrollButtons\"><bool>false</bool></property>"
            "<property name=\"movable\"><bool>true</bool></property></widget>"));
        auto *tabs = qobject_cast<BaseTabBar *>(form);
        QVERIFY(tabs);
        auto *bar = qobject_cast<QTabBar *>(tabs->getWidget());
        // Before the first refresh the bar still has Qt's own setting, although the template
        // already says false.
        QVERIFY2(bar->usesScrollButtons(), "the switches apply at the first refresh");
        tabs->refreshWidget();
        QVERIFY(!bar->usesScrollButtons());
        QVERIFY(bar->isMovable());
        QCOMPARE(tabs->property("movable").toBool(), true);
        QCOMPARE(reported(tabs->getProperties(), QStringLiteral("closable")).toBool(), false);

        // An empty bar has no current tab: the index is -1, the text is empty and the data is an
        // invalid QVariant.
        QCOMPARE(tabs->getCurrentTabIndex(), -1);
        QVERIFY(tabs->getCurrentTabText().isEmpty());
        QVERIFY(!tabs->getCurrentTabData().isValid());
        QSignalSpy current(tabs, &BaseTabBar::currentTabChanged);
        // The first tab becomes the current one by itself, so adding it already sends
        // currentTabChanged with index 0.
        QCOMPARE(tabs->addTab(QStringLiteral("Первая")), 0);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.first().at(0).toInt(), 0);
        tabs->addTab(QStringLiteral("Вторая"));
        tabs->setTabData(1, 42);
        tabs->setCurrentIndex(1);
        QCOMPARE(tabs->getCurrentTabText(), QStringLiteral("Вторая"));
        QCOMPARE(tabs->getCurrentTabData().toInt(), 42);
        tabs->destructWidget();
        QVERIFY(!tabs->getWidget());
        // With the bar destroyed, addTab() answers -1 and count() answers 0 instead of reaching
        // for the widget.
        QCOMPARE(tabs->addTab(QStringLiteral("после")), -1);
        QCOMPARE(tabs->count(), 0);
        objectGuiHelper->deleteObject(form);
    }

    // A handler of currentTabChanged that removes the tab it is told about
    // runs again inside that removal (the bar announces the next current
    // tab from there): each removal is done whole before the next (run
    // under valgrind for the write into the freed tab).
    void tabRemovedByTheChangeHandlerOfARemoval()
    {
        ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseTabBar\" name=\"tabs\"/>"));
        auto *tabs = qobject_cast<BaseTabBar *>(form);
        QVERIFY(tabs);
        tabs->refreshWidget();
        // The tabs are added before the handler is connected, so the signal for the first tab does
        // not appear in the list.
        for (int i = 0; i < 5; ++i)
            tabs->addTab(QString::number(i));
        QStringList told;
        // The text is read before the removal, while the index still points at the tab it was sent
        // for. The limit of two remaining tabs ends the recursion. The list outlives the form,
        // which is deleted at the end of the function, so the captured reference stays valid.
        connect(tabs, &BaseTabBar::currentTabChanged, tabs, [tabs, &told](int index) {
            told.append(tabs->tabText(index));
            if (index >= 0 && tabs->count() > 2)
                tabs->removeTab(index);
        });
        // Starting from 0 1 2 3 4, tab 3 is told and removed, which makes 4 current; 4 goes and 2
        // follows; 2 goes and 1 follows. At that point two tabs are left, so 1 is told but kept.
        tabs->setCurrentIndex(3);
        QCOMPARE(told, (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("1")}));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("0"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("1"));
        QCOMPARE(tabs->getCurrentTabText(), QStringLiteral("1"));
        objectGuiHelper->deleteObject(form);
    }

    void radioGroupEnablesOneChild()
    {
        // The empty entry in "Alpha,,Beta" is dropped, which leaves two captions for three
        // children. They are given out by position: "second" becomes "Beta" in spite of its own
        // caption "Своя", and "third", for which none is left, uses its own "Третий".
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"baseRadioGroupFrame\" name=\"group\">"
            "<property name=\"frameNames\"><string>Alpha,,Beta</string></property>"
            "<widget class=\"baseCommonFrame\" name=\"first\"/>"
            "<widget class=\"baseLabel\" name=\"second\">"
            "<property name=\"frameCaption\"><string>Своя</string></property>"
            "<property name=\"labelCaption\"><string>Второй</string></property></widget>"
            "<widget class=\"baseLabel\" name=\"third\">"
            "<property name=\"frameCaption\"><string>Третий</string></property>"
            "<property name=\"labelCaption\"><string>Третий текст</string></property></widget>"
            "</widget>"));
        auto *group = qobject_cast<BaseRadioGroupFrame *>(form);
        QVERIFY(group);
        QCOMPARE(group->getCaptions(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        QSignalSpy current(group, &BaseRadioGroupFrame::currentItemChanged);
        form->refreshWidget();
        // The first refresh selects the first child and reports it once.
        QCOMPARE(current.count(), 1);
        const QList<QRadioButton *> buttons = group->getButtons();
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Beta"));
        QCOMPARE(buttons.at(2)->text(), QStringLiteral("Третий"));
        // Looks the child up again at each call, so the state is read from the widget in use at
        // that moment.
        auto widgetOf = [form](const char *name) {
            return qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QLatin1String(name)))->getWidget();
        };
        QVERIFY(widgetOf("first")->isEnabled());
        QVERIFY(!widgetOf("second")->isEnabled());
        QCOMPARE(group->getCurrentObjectWidgetName(), QStringLiteral("first"));

        // The lookup goes by caption, not by object name: "Третий" selects the child named
        // "third".
        group->setCurrentObjectWidgetByName(QStringLiteral("Третий"));
        QCOMPARE(group->getCurrentElementName(), QStringLiteral("Третий"));
        QVERIFY(!widgetOf("first")->isEnabled());
        QVERIFY(widgetOf("third")->isEnabled());
        // "second" is an object name and no button's caption, so the selection stays where it was.
        group->setCurrentObjectWidgetByName(QStringLiteral("second"));
        QCOMPARE(group->getCurrentObjectWidgetName(), QStringLiteral("third"));
        group->getWidget()->resize(300, 200);
        savePng(group->getWidget(), QStringLiteral("widgets-radio-group"));
        // A script handing over nothing adds nothing.
        group->addChildWidget(nullptr);
        QCOMPARE(group->getButtons().size(), 3);
        objectGuiHelper->deleteObject(form);
    }

    // Opened in the template editor every child stays enabled.
    void radioGroupInTheTemplateEditor()
    {
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"baseRadioGroupFrame\" name=\"group\">"
            "<property name=\"openInTemplateEditor\"><bool>true</bool></property>"
            "<widget class=\"baseLabel\" name=\"one\"/><widget class=\"baseLabel\" name=\"two\"/></widget>"));
        auto *group = qobject_cast<BaseRadioGroupFrame *>(form);
        QVERIFY(group);
        QSignalSpy changed(group, &ObjectWidget::dataChanged);
        form->refreshWidget();
        // The initial selection counts as one change of data here too, although no child is
        // disabled.
        QCOMPARE(changed.count(), 1);
        for (const char *name : {"one", "two"})
            QVERIFY(qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QLatin1String(name)))
                        ->getWidget()->isEnabled());
        // The second child has neither a group caption nor one of its own and gets the fallback
        // text.
        QCOMPARE(group->getButtons().at(1)->text(), QStringLiteral("Без заголовка"));
        objectGuiHelper->deleteObject(form);
    }

    void commonFrameExpandsAndReportsResizes()
    {
        // The first frame has no isExpandable property and so shows the default, a fixed height;
        // the second one sets it.
        ObjectWidget *fixed = buildForm(QStringLiteral("<widget class=\"baseCommonFrame\" name=\"f\"/>"));
        ObjectWidget *expanding = buildForm(QStringLiteral(
            "<widget class=\"baseCommonFrame\" name=\"e\">"
            "<property name=\"isExpandable\"><bool>true</bool></property></widget>"));
        QVERIFY(fixed && expanding);
        fixed->refreshWidget();
        expanding->refreshWidget();
        QCOMPARE(fixed->getWidget()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(expanding->getWidget()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QSignalSpy resized(fixed, SIGNAL(resized()));
        // The frame is resized while hidden, and Qt may hold the resize event back until it is
        // shown, so the signal is awaited and counted with >=.
        fixed->getWidget()->resize(200, 40);
        fixed->getWidget()->show();
        QTRY_VERIFY(resized.count() >= 1);
        objectGuiHelper->deleteObject(fixed);
        objectGuiHelper->deleteObject(expanding);
    }
};

// Starts the application and runs the slots. The include after it brings in the moc code for the
// Q_OBJECT class defined above.
QTEST_MAIN(FormWidgetsTest)
#include "tst_formwidgets.moc"
