// The quick property override editor ("json.fastOverload"): the count of
// overridden child objects, the class kept from an earlier value, clearing,
// the rows of a composite component's child objects with the overrides
// applied and marked, and the round trip through the settings dialog
// component (a stand-in that keeps its properties and raises its
// completion signal).
#include "fieldeditpluginsenv.h"

#include "quickoverridepropertiesfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "zvconstants.h"
#include "formtestutil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

FieldInfo overloadField()
{
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("fastOverload"));
    info.fieldName = QStringLiteral("fastOverload");
    return info;
}

// A composite component: a frame with a button inside, a button, and a
// composite component of its own (whose children are its own affair),
// registered from its component file.
const char componentChildren[] =
    "<widget class=\"testDialog\" name=\"frame1\">"
    "<widget class=\"testButton\" name=\"label1\"/>"
    "</widget>"
    "<widget class=\"testButton\" name=\"button2\"/>"
    "<widget class=\"testNested\" name=\"inner\">"
    "<widget class=\"testButton\" name=\"innerButton\"/>"
    "</widget>";

// A button, then a child that is gone by the time its rows come (it goes
// at the first refresh of the wait dialog once the component is made,
// though the component listed it), then the nested component.
const char gapChildren[] =
    "<widget class=\"testButton\" name=\"button2\"/>"
    "<widget class=\"testVanishing\" name=\"frame1\"/>"
    "<widget class=\"testNested\" name=\"inner\">"
    "<widget class=\"testButton\" name=\"innerButton\"/>"
    "</widget>";

// A frame that presents itself as a composite component.
class NestedComponent : public TestDialog
{
public:
    using TestDialog::TestDialog;
    QString getObjectClassAlias() const override { return QStringLiteral("СоставнойКомпонент"); }
};

class NestedComponentCreator : public zvformtest::WidgetCreator<NestedComponent>
{
public:
    NestedComponentCreator() : WidgetCreator(QStringLiteral("testNested")) { objectIconName = QStringLiteral("menu/component"); }
};

// The child that goes: each one made is kept, and deleted at the first
// refresh after its component's children are all made.
QList<QPointer<ObjectBase>> vanishing;

class VanishingCreator : public ObjectWidgetCreator
{
public:
    VanishingCreator() { objectClass = QStringLiteral("testVanishing"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *object = new TestDialog(properties);
        vanishing << QPointer<ObjectBase>(object);
        return object;
    }
};

// A registered class with children that is no composite component.
class PlainCreator : public ObjectWidgetCreator
{
public:
    PlainCreator() { objectClass = QStringLiteral("testPlain"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        Q_UNUSED(properties)
        return zvfieldeditstest::buildForm(QStringLiteral("<widget class=\"testDialog\" name=\"Виджет\">%1</widget>")
                                               .arg(QString::fromUtf8(componentChildren)));
    }
};

QList<quint64> rowNumbers(const QVariantList &rows, const QString &key)
{
    QList<quint64> numbers;
    for (const QVariant &row : rows)
        if (row.toMap().contains(key))
            numbers << row.toMap().value(key).toULongLong();
    return numbers;
}

} // namespace

class QuickOverrideTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;
    QTemporaryDir m_components;
    QObject m_vanish;

    std::unique_ptr<QuickOverridePropertiesFieldEdit> makeEdit(ChangesChecker *checker = nullptr)
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(overloadField(), checker, &m_host);
        return std::unique_ptr<QuickOverridePropertiesFieldEdit>(qobject_cast<QuickOverridePropertiesFieldEdit *>(edit));
    }

    static void show(FieldEdit *edit, const QString &json)
    {
        FieldInfo info = edit->getField();
        info.currentValue = json;
        edit->setField(info);
    }

private slots:
    void initTestCase()
    {
        zvfieldeditplugintest::initWithoutDatabase({new QuickOverridePropertiesFieldEditCreator()});
        TestSettingsDialog::registerAs(QStringLiteral("FastOverloadSettingsDialog"));
        ObjectWidgetCreator::addObjectWidgetCreator(new NestedComponentCreator());
        ObjectWidgetCreator::addObjectWidgetCreator(new VanishingCreator());
        ObjectWidgetCreator::addObjectWidgetCreator(new PlainCreator());
        QVERIFY(m_components.isValid());
        QVERIFY(zvfieldeditplugintest::registerComponentFile(m_components.path(), QStringLiteral("testComponent"),
                                                             QString::fromUtf8(componentChildren)));
        QVERIFY(zvfieldeditplugintest::registerComponentFile(m_components.path(), QStringLiteral("testGapComponent"),
                                                             QString::fromUtf8(gapChildren)));
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &m_vanish,
                [](qlonglong, bool *, bool) {
                    for (const QPointer<ObjectBase> &child : qAsConst(vanishing)) {
                        ObjectBase *parent = child ? child->getParentObject() : nullptr;
                        if (parent && parent->isChildObjectsCreated())
                            delete child.data();
                    }
                },
                Qt::DirectConnection);
    }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("QuickOverridePropertiesFieldEditCreator"),
            QStringLiteral("json.fastOverload"), overloadField(), QStringLiteral("QuickOverridePropertiesFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The buttons show their words whole beside the line, inside the
    // editor and clear of the line, also in a narrow row.
    void buttonsShowTheirWords_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("form row") << 700;
        QTest::newRow("narrow row") << 320;
    }

    void buttonsShowTheirWords()
    {
        QFETCH(int, width);
        QWidget row;
        auto *layout = new QVBoxLayout(&row);
        FieldEdit *made = FieldEditCreator::createFieldEdit(overloadField(), nullptr, &row);
        std::unique_ptr<QuickOverridePropertiesFieldEdit> edit(qobject_cast<QuickOverridePropertiesFieldEdit *>(made));
        QVERIFY(edit);
        layout->addWidget(edit->widget());
        row.resize(width, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QRect frame(edit->widget()->mapTo(&row, QPoint(0, 0)), edit->widget()->size());
        const QRect line(edit->getLineEdit()->mapTo(&row, QPoint(0, 0)), edit->getLineEdit()->size());
        const QList<QPair<QToolButton *, QString>> buttons{{edit->getEditButton(), QStringLiteral("Настроить")},
                                                           {edit->getClearButton(), QStringLiteral("Очистить")}};
        for (const auto &entry : buttons) {
            QToolButton *button = entry.first;
            QVERIFY(button && button->isVisible());
            QCOMPARE(button->text(), entry.second);
            QVERIFY(button->toolButtonStyle() != Qt::ToolButtonIconOnly);
            const int words = button->fontMetrics().horizontalAdvance(entry.second);
            QVERIFY2(button->width() >= words,
                     qPrintable(QStringLiteral("%1: %2 px for words of %3 px").arg(entry.second).arg(button->width()).arg(words)));
            const QRect place(button->mapTo(&row, QPoint(0, 0)), button->size());
            QVERIFY2(frame.contains(place), qPrintable(entry.second));
            QVERIFY2(!place.intersects(line), qPrintable(entry.second));
        }
    }

    // setField / getField: the count line and the compact value.
    void countAndValue_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << 0 << R"({"objectProperties":{}})";
        QTest::newRow("not an object") << "[1]" << 0 << R"({"objectProperties":{}})";
        QTest::newRow("two paths, one empty")
            << R"({"componentClass": "testComponent", "objectProperties": {"frame1.label1": {"text": "А"}, "button2": {}}})"
            << 2 << R"({"componentClass":"testComponent","objectProperties":{"button2":{},"frame1.label1":{"text":"А"}}})";
    }

    void countAndValue()
    {
        QFETCH(QString, in);
        QFETCH(int, count);
        QFETCH(QString, out);
        auto edit = makeEdit();
        QVERIFY(edit);
        show(edit.get(), in);
        const QString line = QStringLiteral("Количество перегруженных виджетов: %1").arg(count);
        QCOMPARE(edit->getLineEdit()->text(), line);
        QCOMPARE(edit->getField().currentValue.toString(), out);
        QCOMPARE(edit->getField().currentView, line);
        show(edit.get(), edit->getField().currentValue.toString());
        QCOMPARE(edit->getField().currentValue.toString(), out);
    }

    void classIsKeptFromAnEarlierValue()
    {
        auto edit = makeEdit();
        show(edit.get(), R"({"componentClass": "testComponent"})");
        show(edit.get(), R"({"objectProperties": {"a": {}}})");
        QCOMPARE(edit->getTemplatePropertiesMap().value(QStringLiteral("componentClass")).toString(),
                 QStringLiteral("testComponent"));
        edit->setReadOnly(false);
        QVERIFY(edit->getLineEdit()->isReadOnly());
    }

    // A value loaded into the editor (a record opened) is no change: the
    // summary line is written without the changes checker seeing an edit.
    void loadingIsNoChange()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        QSignalSpy actual(&checker, &ChangesChecker::changedActual);
        show(edit.get(), QStringLiteral(R"({"componentClass": "testComponent", "objectProperties": {"a": {"text": "x"}}})"));
        show(edit.get(), QStringLiteral(R"({})"));
        QTest::qWait(50);
        checker.reportPendingChanges();
        QVERIFY(changes.isEmpty());
        QVERIFY(actual.isEmpty());
    }

    void clearKeepsTheClass()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        show(edit.get(), R"({"componentClass": "testComponent"})");
        changes.clear();
        edit->getClearButton()->click();
        QVERIFY(changes.isEmpty());
        show(edit.get(), R"({"componentClass": "testComponent", "objectProperties": {"button2": {"text": "x"}}})");
        changes.clear();
        edit->getClearButton()->click();
        QVERIFY(!changes.isEmpty());
        QCOMPARE(edit->getField().currentValue.toString(),
                 QStringLiteral(R"({"componentClass":"testComponent","objectProperties":{}})"));
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество перегруженных виджетов: 0"));
    }

    // The rows: depth first, paths joined by ".", the override applied to
    // the shown list and marked, the template list unchanged.
    void childRowsCarryTheOverrides()
    {
        auto edit = makeEdit();
        show(edit.get(), R"({"componentClass": "testComponent",
                             "objectProperties": {"frame1.label1": {"objectName": "Надпись"}}})");
        const QVariantList rows = edit->markedRows();
        QStringList paths;
        for (const QVariant &row : rows)
            paths << row.toMap().value(QStringLiteral("name")).toString();
        // A nested composite component is one row: its children are not listed.
        QVERIFY2(paths == (QStringList{"frame1", "frame1.label1", "button2", "inner"}),
                 qPrintable(paths.join(QLatin1Char(' '))));
        const QVariantMap frame = rows.at(0).toMap();
        QVERIFY(frame.value(QStringLiteral("isGroup")).toBool());
        QVERIFY(frame.value(QStringLiteral("autoGroup")).toBool());
        const QVariantMap label = rows.at(1).toMap();
        QCOMPARE(label.value(QStringLiteral("group")).toString(), QStringLiteral("frame1"));
        QVERIFY(!label.value(QStringLiteral("autoGroup")).toBool());
        QCOMPARE(label.value(QStringLiteral("columns")).toList().first().toMap().value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Надпись"));
        const QVariantList shown = systemUtils->variantListFromJson(
            label.value(QStringLiteral("data")).toMap().value(QStringLiteral("propertiesJson")).toString());
        QCOMPARE(shown.first().toMap().value(QStringLiteral("fn")).toString(), QStringLiteral("objectName"));
        QCOMPARE(shown.first().toMap().value(QStringLiteral("cvl")).toString(), QStringLiteral("Надпись"));
        const QVariantList templateList = edit->getTemplatePropertiesMap()
                                              .value(QStringLiteral("objectProperties")).toMap()
                                              .value(QStringLiteral("frame1.label1")).toList();
        QCOMPARE(templateList.first().toMap().value(QStringLiteral("cvl")).toString(), QStringLiteral("label1"));
        const QVariantMap inner = rows.at(3).toMap();
        QVERIFY(!inner.value(QStringLiteral("isGroup")).toBool());
        QCOMPARE(inner.value(QStringLiteral("icon")).toString(), QStringLiteral("menu/component"));
        // Every first-level child leaves a number free before its own for
        // its auto group, so no group shares a number with a row.
        QList<quint64> ids, groupIds;
        for (const QVariant &row : rows) {
            ids << row.toMap().value(QStringLiteral("id")).toULongLong();
            if (row.toMap().contains(QStringLiteral("autoGroupId")))
                groupIds << row.toMap().value(QStringLiteral("autoGroupId")).toULongLong();
        }
        QCOMPARE(ids, (QList<quint64>{2, 3, 5, 7}));
        QCOMPARE(groupIds, (QList<quint64>{1, 4, 6}));
    }

    // Rows come of a composite component only, made afresh from its file:
    // a registered class that is no component (whose objects take no
    // overrides) and a class nobody registered give none.
    void onlyAComponentGivesRows_data()
    {
        QTest::addColumn<QString>("componentClass");
        QTest::addColumn<int>("rows");
        QTest::newRow("a component") << "testComponent" << 4;
        QTest::newRow("a class that is no component") << "testPlain" << 0;
        QTest::newRow("no such class") << "testNobody" << 0;
    }

    void onlyAComponentGivesRows()
    {
        QFETCH(QString, componentClass);
        QFETCH(int, rows);
        auto edit = makeEdit();
        show(edit.get(), QStringLiteral(R"({"componentClass": "%1"})").arg(componentClass));
        QCOMPARE(edit->getChildObjectsRows().size(), rows);
    }

    // The component is read from its file as the file stands now: a file
    // edited since the class was registered gives the children it holds.
    void rowsComeOfTheComponentFileAsItStands()
    {
        QVERIFY(zvfieldeditplugintest::registerComponentFile(m_components.path(), QStringLiteral("testEditedComponent"),
                                                             QStringLiteral("<widget class=\"testButton\" name=\"only\"/>")));
        auto edit = makeEdit();
        show(edit.get(), QStringLiteral(R"({"componentClass": "testEditedComponent"})"));
        QCOMPARE(edit->getChildObjectsRows().size(), 1);
        QFile file(QDir(m_components.path()).filePath(QStringLiteral("testEditedComponent.gui")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n"
                                  "<component class=\"testEditedComponent\" name=\"Компонент\">%1</component>\n</gui>\n")
                       .arg(QString::fromUtf8(componentChildren))
                       .toUtf8());
        file.close();
        QCOMPARE(edit->getChildObjectsRows().size(), 4);
    }

    // A first-level child gone since the component listed it (here after
    // the first child's rows) still takes the number it stood at: the rows
    // after it are numbered one on, as though it stood there.
    void goneChildKeepsItsNumbers()
    {
        auto edit = makeEdit();
        show(edit.get(), R"({"componentClass": "testGapComponent"})");
        const QVariantList rows = edit->getChildObjectsRows();
        QStringList paths;
        for (const QVariant &row : rows)
            paths << row.toMap().value(QStringLiteral("name")).toString();
        QCOMPARE(paths, (QStringList{"button2", "inner"}));
        QCOMPARE(rowNumbers(rows, QStringLiteral("id")), (QList<quint64>{2, 5}));
        QCOMPARE(rowNumbers(rows, QStringLiteral("autoGroupId")), (QList<quint64>{1, 4}));
    }

    // Building the rows keeps the wait dialog alive: it is refreshed after
    // every property of every object and after every child's rows (first
    // level and below, a gone child too).
    void rowsRefreshTheWaitDialog_data()
    {
        QTest::addColumn<QString>("componentClass");
        QTest::addColumn<int>("goneChildren");
        QTest::newRow("whole") << "testComponent" << 0;
        QTest::newRow("a child gone") << "testGapComponent" << 1;
    }

    void rowsRefreshTheWaitDialog()
    {
        QFETCH(QString, componentClass);
        QFETCH(int, goneChildren);
        auto edit = makeEdit();
        show(edit.get(), QStringLiteral(R"({"componentClass": "%1"})").arg(componentClass));
        int refreshes = 0;
        QObject watching;
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &watching,
                [&refreshes](qlonglong current, bool *, bool processEvents) {
                    QCOMPARE(current, -1);
                    QVERIFY(processEvents);
                    ++refreshes;
                },
                Qt::DirectConnection);
        // Building the component serves the application's events through
        // the same signal; that is not what is counted here.
        systemUtils->setGlobalVariable(QLatin1String(zv::globalRefreshApplicationMethodDisabled), true);
        const QVariantList rows = edit->getChildObjectsRows();
        systemUtils->setGlobalVariable(QLatin1String(zv::globalRefreshApplicationMethodDisabled), false);
        int properties = 0;
        const QVariantMap lists = edit->getTemplatePropertiesMap().value(QStringLiteral("objectProperties")).toMap();
        for (const QVariant &list : lists)
            properties += list.toList().size() - 1; // the name entry is no property
        QVERIFY(properties > 0);
        QCOMPARE(refreshes, properties + rows.size() + goneChildren);
    }

    // The dialog gets its six properties (rows and columns addressed to
    // its tree, the stored value) and gives the new value back through its
    // signal.
    void roundTripThroughTheDialog()
    {
        ChangesChecker checker;
        auto edit = makeEdit(&checker);
        show(edit.get(), R"({"componentClass": "testComponent", "objectProperties": {"button2": {"text": "x"}}})");
        QSignalSpy changes(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        // Before any dialog the slot does nothing.
        edit->saveFastOverload();
        QVERIFY(changes.isEmpty());
        edit->getEditButton()->click();
        QPointer<TestSettingsDialog> dialog = TestSettingsDialog::last;
        QVERIFY(dialog);
        QCOMPARE(dialog->getObjectName(), QStringLiteral("ДиалогНастройкиБыстройПерегрузки"));
        // The dialog starts from what is stored.
        QCOMPARE(systemUtils->variantMapFromJson(dialog->propertyValue(QStringLiteral("fastOverload")).toString()),
                 systemUtils->variantMapFromJson(
                     QStringLiteral(R"({"componentClass": "testComponent", "objectProperties": {"button2": {"text": "x"}}})")));
        QCOMPARE(dialog->propertyValue(QStringLiteral("windowTitle")).toString(),
                 QStringLiteral("Перегрузка составного компонента"));
        const QVariantMap templates =
            systemUtils->variantMapFromJson(dialog->propertyValue(QStringLiteral("templateProperties")).toString());
        QCOMPARE(templates.value(QStringLiteral("componentClass")).toString(), QStringLiteral("testComponent"));
        QCOMPARE(templates.value(QStringLiteral("objectProperties")).toMap().size(), 4);
        const auto rowsProperty = objectHelper->findProperty(dialog->getAllProperties(),
                                                             QStringLiteral("baseTreeWidgetRows"),
                                                             QStringLiteral("ДеревоДочернихОбъектов"));
        QVERIFY(rowsProperty);
        QCOMPARE(rowsProperty->targetNames, QStringList{QStringLiteral("ДеревоДочернихОбъектов")});

        const QString chosen =
            QStringLiteral(R"({"componentClass":"testComponent","objectProperties":{"frame1":{},"button2":{"text":"y"},"frame1.label1":{}}})");
        dialog->setPropertyValue(QStringLiteral("fastOverload"), chosen);
        emit dialog->saveFastOverloadCompleted();
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество перегруженных виджетов: 3"));
        QCOMPARE(edit->getValueMap(), systemUtils->variantMapFromJson(chosen));
        QVERIFY(!changes.isEmpty());

        // An empty result drops every override.
        dialog->setPropertyValue(QStringLiteral("fastOverload"), QString());
        emit dialog->saveFastOverloadCompleted();
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество перегруженных виджетов: 0"));
        delete dialog.data();
    }
};

QTEST_MAIN(QuickOverrideTest)
#include "tst_quickoverridepropertiesfieldedit.moc"
