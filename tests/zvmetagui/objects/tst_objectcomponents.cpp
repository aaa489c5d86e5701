/*
 * Checks how component files become object classes and how such a class behaves inside a form. A
 * component's text or file goes to ObjectComponentCreator, which either hands a creator to the
 * caller or registers it, and forms then use the class like a built-in one. The setup writes
 * filePanel.gui to a temporary application storage and loads it, and the tests that build forms
 * depend on that registration. The remaining tests cover overrides passed in the fastOverload
 * property, unreadable and missing files, and samples from the platform storage.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"

#include "objectbasetemplate.h"
#include "platformtestenv.h"
#include "projectsettings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zvobjectstest;

namespace {

// The shared sample. Children given to the component where it is used go into body, and a click on
// the inner button ok is passed on as the component's own signal okClicked(), a virtual one
// declared in the template.
const char panelComponent[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n"
    "<component class=\"filePanel\" name=\"panel\">"
    "<property name=\"componentDescription\"><string>Панель из файла</string></property>"
    "<property name=\"componentObjectForChilds\"><string>body</string></property>"
    "<signal name=\"okClicked()\"/>"
    "<connect call=\"clicked()\" caller=\"ok\" handler=\"okClicked()\"/>"
    "<widget class=\"testFrame\" name=\"body\">"
    "<widget class=\"testLabel\" name=\"caption\"><property name=\"text\"><string>Панель</string></property></widget>"
    "<widget class=\"testButton\" name=\"ok\"><property name=\"text\"><string>OK</string></property></widget>"
    "</widget>"
    "</component>\n</gui>";

// Creates the missing directories first, since opening a file for writing does not. An existing
// file is overwritten.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}


} // namespace

// Counts the calls of its slot. It needs Q_OBJECT because the component connects to onOk() by its
// text signature, which is looked up in the meta-object.
class Receiver : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public slots:
    void onOk() { ++count; }
};

// The order of the slots matters only in that initTestCase runs first and cleanupTestCase last;
// the class filePanel is registered once for all of them.
class TestObjectComponents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void classComesFromTemplateAndFileSuffix_data();
    void classComesFromTemplateAndFileSuffix();
    void componentFileBuildsIntoAForm();
    void fastOverloadRenamesAnInnerObject();
    void fastOverloadRenamesANestedComponent();
    void brokenFileBuildsTheErrorNode();
    void missingFileGivesNoCreator();
    void platformSamplesRead();

private:
    // Holds the component files written by the tests and is removed with the test object.
    QTemporaryDir appStorage;
    // The application directory that was set before the tests, kept so that cleanupTestCase can
    // restore it.
    QString formerApp;
};

void TestObjectComponents::initTestCase()
{
    initGlobals();
    // Read before the next line replaces it, or the former path would be lost.
    formerApp = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(1, appStorage.path());
    // A component that can't be parsed is built as a baseMessageBox, so that class needs a creator
    // here. A label stands in for the real message box.
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestLabel>(QStringLiteral("baseMessageBox")));
    // The file, the storage path and the switch to files must all be ready before
    // loadComponentCreators looks for components.
    writeFile(appStorage.filePath(QStringLiteral("templates/components/filePanel.gui")), panelComponent);
    objectGuiHelper->setUseScriptsFromFiles(true);
    ObjectComponentCreator::loadComponentCreators();
}

void TestObjectComponents::cleanupTestCase()
{
    globalProjectSettings.setDataDir(1, formerApp);
}

void TestObjectComponents::classComesFromTemplateAndFileSuffix_data()
{
    // The expected class is the one in the template followed by the parts of the file name between
    // its base and ".gui". For panel.a.b.gui the base panel is dropped and a.b is added to
    // filePanel, giving filePanel.a.b.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("objectClass");
    QTest::newRow("plain") << "panel.gui" << "filePanel";
    QTest::newRow("suffix") << "panel.alt.gui" << "filePanel.alt";
    QTest::newRow("two suffixes") << "panel.a.b.gui" << "filePanel.a.b";
}

void TestObjectComponents::classComesFromTemplateAndFileSuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QString, objectClass);
    // The text is passed in, so the path serves for its name alone and the file need not exist.
    // The creator is not registered here, and the scoped pointer frees it.
    QScopedPointer<ObjectComponentCreator> creator(ObjectComponentCreator::createComponentCreator(
        QStringLiteral("/nowhere/") + fileName, QString::fromUtf8(panelComponent), false));
    QVERIFY(creator);
    QCOMPARE(creator->getObjectClass(), objectClass);
    QCOMPARE(creator->getObjectDescription(), QStringLiteral("Панель из файла"));
    QCOMPARE(creator->getObjectForChilds(), QStringLiteral("body"));
    // Without "componentGroup" the creator keeps its default group while the
    // template gets the components' group.
    QCOMPARE(creator->getObjectGroup(), QStringLiteral("Основные виджеты"));
    // The group is read from the template's property list, not from the creator, because the two
    // differ in this case.
    const auto group = findPropertyAs<ObjectQVariantProperty>(creator->getObjectTemplate()->getObjectProperties(),
                                                              QStringLiteral("componentGroup"));
    QVERIFY(group);
    QCOMPARE(group->value.toString(), QStringLiteral("Составные виджеты"));
    // The creator has to answer to its own interface and to that of its base, so that it can be
    // found as either.
    QVERIFY(answersInterface(creator.data(), ObjectComponentCreator_iid));
    QVERIFY(answersInterface(creator.data(), ObjectBaseCreator_iid));
}

void TestObjectComponents::componentFileBuildsIntoAForm()
{
    // Registered by initTestCase from the file in the temporary storage; the path compared next
    // shows that it is this file and not one from another storage.
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(QStringLiteral("filePanel"));
    QVERIFY(creator);
    QCOMPARE(qobject_cast<ObjectComponentCreator *>(creator.data())->getComponentFilePath(),
             appStorage.filePath(QStringLiteral("templates/components/filePanel.gui")));
    // The first use brings a child of its own and the second has none, so that both the merging of
    // children and the independence of the two uses can be checked.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"filePanel\" name=\"first\"><widget class=\"testLabel\" name=\"extra\"/></widget>"
        "<widget class=\"filePanel\" name=\"second\"/>"
        "</widget>"));
    QVERIFY(form);
    auto *first = qobject_cast<ObjectComponent *>(form->findObjectInChildObjects(QStringLiteral("first")));
    QVERIFY(first);
    QCOMPARE(first->getObjectClass(), QStringLiteral("filePanel"));
    // The component's inner objects, and the child of its place in the form.
    QCOMPARE(names(first->getOwnChildObjects()), QStringList({"body", "extra"}));
    // The component adds no widget of its own: what it shows is the widget of its inner object
    // body.
    QCOMPARE(first->getWidget(), qobject_cast<ObjectWidget *>(first->findObjectInChildObjects("body"))->getWidget());
    // The name body comes from the property componentObjectForChilds in the component file.
    QCOMPARE(first->getObjectWidgetForChilds()->getObjectName(), QStringLiteral("body"));
    // The extra label went into the component's inner container.
    auto *extra = qobject_cast<ObjectWidget *>(first->findObjectInChildObjects(QStringLiteral("extra")));
    // In the object tree extra is a child of the component, next to body, while its widget sits
    // inside body's widget. The two trees differ on purpose here.
    QCOMPARE(extra->getWidget()->parentWidget(), first->getWidgetForChilds());
    QCOMPARE(extra->getComponentObject(), first);
    // A component may turn into any registered component class.
    QCOMPARE(first->getTransformationClasses().value(QStringLiteral("Панель из файла")), QStringLiteral("filePanel"));
    QVERIFY(first->isCanAddChild());
    // Each use is an object tree of its own; the virtual signal of each
    // component is raised by its own button.
    auto *second = qobject_cast<ObjectComponent *>(form->findObjectInChildObjects(QStringLiteral("second")));
    QVERIFY(second && second != first);
    Receiver receiver;
    // Only the second component is connected. The leading 1 in the slot text is the code Qt's SLOT
    // macro puts before a signature.
    second->connectVirtualSignal(QStringLiteral("okClicked()"), &receiver, QStringLiteral("1onOk()"));
    auto *secondOk = qobject_cast<TestButton *>(second->findObjectInChildObjects(QStringLiteral("ok")));
    auto *firstOk = qobject_cast<TestButton *>(first->findObjectInChildObjects(QStringLiteral("ok")));
    // Both buttons are clicked. If the two uses shared their signal the count would be 2; the
    // click on the first one must not reach the receiver.
    QTest::mouseClick(firstOk->getWidget(), Qt::LeftButton);
    QTest::mouseClick(secondOk->getWidget(), Qt::LeftButton);
    QCOMPARE(receiver.count, 1);
    form->getWidget()->resize(260, 260);
    savePng(form->getWidget(), QStringLiteral("objectcomponents-form"));
    objectGuiHelper->deleteObject(form);
}

void TestObjectComponents::fastOverloadRenamesAnInnerObject()
{
    // The keys in the JSON start inside the component: body.caption, without tuned or form. Both a
    // nested object and the component's top object are overridden.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"filePanel\" name=\"tuned\">"
        "<property name=\"fastOverload\"><string>{\"objectProperties\":{\"body.caption\":{\"objectName\":\"title\"},"
        "\"body\":{\"requirements\":\"EDIT\"}}}</string></property>"
        "</widget>"
        "</widget>"));
    QVERIFY(form);
    ObjectBase *tuned = form->findObjectInChildObjects(QStringLiteral("tuned"));
    QVERIFY(tuned);
    // The new name takes the place of the old one in the path, and a search for caption finds
    // nothing.
    QVERIFY(tuned->findObjectInChildObjects(QStringLiteral("body.title")));
    QVERIFY(!tuned->findObjectInChildObjects(QStringLiteral("caption")));
    ObjectBase *body = tuned->findObjectInChildObjects(QStringLiteral("body"));
    // The override gave body the requirement EDIT, which an empty set of rights does not meet.
    QVERIFY(!body->checkVisibleRequirements({}));
    objectGuiHelper->deleteObject(form);
}

// A component inside a component: the outer one's fast overload renames
// the inner one and sets a property of it. The inner component is built by
// its creator, which gets the overrides and applies them to the object it
// makes; the name must survive the object taking its place in the outer
// template, as the property does.
void TestObjectComponents::fastOverloadRenamesANestedComponent()
{
    // The inner object is itself a filePanel, so building outerPanel calls a second component
    // creator while the first is still at work.
    const char outerComponent[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n"
        "<component class=\"outerPanel\" name=\"outer\">"
        "<widget class=\"testFrame\" name=\"box\">"
        "<widget class=\"filePanel\" name=\"inner\"/>"
        "<widget class=\"testLabel\" name=\"note\"/>"
        "</widget>"
        "</component>\n</gui>";
    // Registers the class from the text given here; no file is written to that path.
    ObjectComponentCreator::loadComponentCreator(appStorage.filePath(QStringLiteral("outerPanel.gui")),
                                                 QString::fromUtf8(outerComponent), false);
    // One override goes to the nested component and one to a plain label beside it, so both ways
    // of building an inner object are covered by the same form.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"outerPanel\" name=\"tuned\">"
        "<property name=\"fastOverload\"><string>{\"objectProperties\":{\"box.inner\":"
        "{\"objectName\":\"files\",\"requirements\":\"EDIT\"},\"box.note\":{\"objectName\":\"hint\"}}}"
        "</string></property>"
        "</widget>"
        "</widget>"));
    QVERIFY(form);
    ObjectBase *box = form->findObjectInChildObjects(QStringLiteral("tuned.box"));
    QVERIFY(box);
    // Both renames took effect and the order of the outer template was kept: files stands where
    // inner was, before hint.
    QCOMPARE(names(box->getOwnChildObjects()), (QStringList{QStringLiteral("files"), QStringLiteral("hint")}));
    ObjectBase *files = box->findObjectInChildObjects(QStringLiteral("files"));
    QVERIFY(files);
    // The rename changes the object's name and leaves its class alone.
    QCOMPARE(files->getObjectClass(), QStringLiteral("filePanel"));
    QCOMPARE(files->getObjectProperty(QStringLiteral("requirements")).toString(), QStringLiteral("EDIT"));
    // Its own inside is the component's, under the new name.
    QVERIFY(files->findObjectInChildObjects(QStringLiteral("body.caption")));
    objectGuiHelper->deleteObject(form);
}

void TestObjectComponents::brokenFileBuildsTheErrorNode()
{
    const QString path = appStorage.filePath(QStringLiteral("broken.gui"));
    // The elements are never closed, so the text is not well-formed XML and can't be read as a
    // component.
    writeFile(path, "<gui version=\"0.1\"><component class=\"x\" name=\"y\">");
    // With a null text the creator reads the file at the path, in contrast to the tests that pass
    // the text themselves.
    QScopedPointer<ObjectComponentCreator> creator(ObjectComponentCreator::createComponentCreator(path, QString(), false));
    QVERIFY(creator);
    // A broken file still gives a creator, whose template is an error node in place of the
    // component.
    QCOMPARE(creator->getObjectTemplate()->getObjectClass(), QStringLiteral("baseMessageBox"));
    QScopedPointer<ObjectBase> built(creator->construct(ObjectPropertyList()));
    QVERIFY(built);
    QCOMPARE(built->getObjectClass(), QStringLiteral("baseMessageBox"));
    // Registered, it does not take the class of the message box from its
    // creator, and building that class never turns into a loop.
    ObjectComponentCreator::loadComponentCreator(path, QString(), false);
    // Were the class of the error node registered to this creator, building it would lead back to
    // the same creator.
    QVERIFY(!qobject_cast<ObjectComponentCreator *>(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseMessageBox"))));
    QScopedPointer<ObjectBase> again(creator->construct(ObjectPropertyList()));
    QVERIFY(again);
}

void TestObjectComponents::missingFileGivesNoCreator()
{
    // Empties the log so that the line searched for below was written by this call.
    takeLogLines();
    // A file that can't be opened gives no creator at all, unlike one that opens but can't be
    // parsed. The reason goes to the log.
    QVERIFY(!ObjectComponentCreator::createComponentCreator(appStorage.filePath(QStringLiteral("none.gui")), QString(),
                                                            false));
    QVERIFY(takeLogLines().join('\n').contains(QStringLiteral("ObjectGuiHelper::Can't open component file")));
}

void TestObjectComponents::platformSamplesRead()
{
    // These files come from the platform's own storage, not from the temporary one, so the parser
    // also meets real templates.
    const QString templates = zvtest::platformStorageDir() + QStringLiteral("/templates");
    QScopedPointer<ObjectComponentCreator> creator(ObjectComponentCreator::createComponentCreator(
        templates + QStringLiteral("/components/ПанельКнопокДиалога.gui"), QString(), false));
    QVERIFY(creator);
    // The class is taken from the template's text; the file name is a different word and adds no
    // suffix.
    QCOMPARE(creator->getObjectClass(), QStringLiteral("dialogButtonsPanel"));
    QCOMPARE(creator->getObjectDescription(), QStringLiteral("Панель кнопок диалога"));
    QCOMPARE(creator->getObjectForChilds(), QStringLiteral("buttons"));
    QFile connections(templates + QStringLiteral("/connections/baseFrame_to_baseController.gui"));
    QVERIFY(connections.open(QIODevice::ReadOnly));
    // A connections file holds handlers without an object around them, so it is parsed by a call
    // of its own, which gives a list of properties.
    const ObjectPropertyList handlers = ObjectBaseTemplate::parseObjectConnections(connections.readAll());
    QCOMPARE(handlers.size(), 1);
}

// Both Receiver and the test class use Q_OBJECT in this source file, so the include below brings
// in the meta-object code for the two.
QTEST_MAIN(TestObjectComponents)
#include "tst_objectcomponents.moc"
