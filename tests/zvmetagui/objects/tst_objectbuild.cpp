/*
 * Builds small forms from templates written in the code and checks the object trees, widgets,
 * signals and messages that come out. Templates made of testFrame, testLabel and testButton go
 * through buildForm, or through parseTemplate and a creator call where the test needs the template
 * itself or expects the build to fail. The tests share the creator registry and the
 * objectGuiHelper, so each connection to the helper has to be undone and a class registered by one
 * test stays for the next ones. A form that was built is deleted by its test, while a template
 * whose build gave no object widget is freed with deleteTree.
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "objectbasetemplate.h"
#include "systemutils.h"

#include <QScriptEngine>
#include <QSignalSpy>
#include <QtTest>

using namespace zvobjectstest;

namespace {

// Reads a property's value as text. A property that is missing and one with an empty value both
// give an empty string; the object itself must not be null.
QString valueOf(ObjectBase *object, const QString &name)
{
    const auto property = findPropertyAs<ObjectQVariantProperty>(object->getAllProperties(), name);
    return property ? property->value.toString() : QString();
}

// Seven objects: form, title, ok, cancel, inner, deep and source. The container "buttons" only
// groups its children and is not one of them, which is what the counts in the tests rest on.
const char formBody[] =
    "<widget class=\"testFrame\" name=\"form\">\n"
    "  <widget class=\"testLabel\" name=\"title\"><property name=\"text\"><string>Заказы</string></property></widget>\n"
    "  <container class=\"testFrame\" name=\"buttons\">\n"
    "    <widget class=\"testButton\" name=\"ok\"><property name=\"text\"><string>OK</string></property></widget>\n"
    "    <widget class=\"testButton\" name=\"cancel\"><property name=\"text\"><string>Отмена</string></property></widget>\n"
    "  </container>\n"
    "  <widget class=\"testFrame\" name=\"inner\">\n"
    "    <widget class=\"testButton\" name=\"deep\"><property name=\"text\"><string>deep</string></property></widget>\n"
    "  </widget>\n"
    "  <dataSource class=\"baseDataSource\" name=\"source\"/>\n"
    "</widget>";

} // namespace

class TestObjectBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formBuildsWithNamesOrderAndContainerChildren();
    void deletingTheFormReleasesObjectsWidgetsAndEngine();
    void creationRequirementsLeaveOutOnlyTheFailingChild_data();
    void creationRequirementsLeaveOutOnlyTheFailingChild();
    void unknownClassGivesOneCriticalMessage();
    void objectAliasKeysAreTriedLongestFirst();
    void overridesRenameAndSetPropertiesByFullName();
    void childrenLeftForLaterAreBuiltOnDemand();
    void failingChildReleasesWhatWasBuilt();
    void nonVisualRootGivesNoObjectWidget();
};

void TestObjectBuild::initTestCase()
{
    initGlobals();
}

void TestObjectBuild::formBuildsWithNamesOrderAndContainerChildren()
{
    // The spies exist before the build starts, otherwise the signals for the first objects would
    // be missed.
    QSignalSpy started(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal);
    QSignalSpy finished(objectGuiHelper, &ObjectGuiHelper::createObjectFinishSignal);
    ObjectWidget *form = buildForm(QString::fromUtf8(formBody));
    QVERIFY(form);
    // The container gives its place to its children: ok and cancel are the form's own, standing
    // between title and inner. The label deep is absent here because it belongs to inner.
    QCOMPARE(names(form->getOwnChildObjects()),
             QStringList({"title", "ok", "cancel", "inner", "source"}));
    // The wider list goes into the children as well, each subtree right after its parent, so deep
    // follows inner and comes before source.
    QCOMPARE(names(form->getChildObjects()), QStringList({"title", "ok", "cancel", "inner", "deep", "source"}));
    // Seven objects, each announced at its start and its finish.
    QCOMPARE(started.count(), 7);
    QCOMPARE(finished.count(), 7);

    ObjectBase *ok = form->findObjectInChildObjects(QStringLiteral("ok"));
    QVERIFY(ok);
    // The container leaves a trace as a property of the objects it held. An object placed directly
    // in the form, such as title, has it empty.
    QCOMPARE(valueOf(ok, QStringLiteral("containterObjectName")), QStringLiteral("buttons"));
    QVERIFY(valueOf(form->findObjectInChildObjects(QStringLiteral("title")), QStringLiteral("containterObjectName"))
                .isEmpty());
    QCOMPARE(ok->getParentObject(), form);
    QCOMPARE(ok->getRootObject(), form);
    QVERIFY(form->isChildObjectsCreated());
    // The parent object travels in the property list of each child.
    const auto parent = qSharedPointerObjectCast<ObjectBaseProperty>(
        ObjectProperty::findInList(ok->getAllProperties(), QStringLiteral("parentObject")));
    QVERIFY(parent);
    QCOMPARE(parent->heldObject.data(), form);

    // The widgets stand in the frame's layout in template order.
    QWidget *frame = form->getWidget();
    // A dotted path leads through the objects one level at a time, here from inner to its child
    // deep.
    auto *deep = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QStringLiteral("inner.deep")));
    QVERIFY(deep);
    QVERIFY(frame->isAncestorOf(deep->getWidget()));
    // Four items for five own children: title, ok, cancel and inner have widgets, the data source
    // has none, and the container adds no widget. That puts ok at index 1, right after title.
    QCOMPARE(frame->layout()->count(), 4);
    QCOMPARE(frame->layout()->itemAt(1)->widget(), qobject_cast<ObjectWidget *>(ok)->getWidget());
    frame->resize(240, 200);
    const QString png = savePng(frame, QStringLiteral("objectbuild-form"));
    QVERIFY(QFileInfo::exists(png));
    objectGuiHelper->deleteObject(form);
}

void TestObjectBuild::deletingTheFormReleasesObjectsWidgetsAndEngine()
{
    ObjectWidget *form = buildForm(QString::fromUtf8(formBody));
    QVERIFY(form);
    // A QPointer turns null when its object is destroyed, so the pointers gathered before the
    // deletion can tell afterwards what is gone without touching freed memory.
    QList<QPointer<QObject>> objects;
    QList<QPointer<QWidget>> widgets;
    for (const ObjectBasePointer &object : form->getAllChildObjects()) {
        objects.append(object.data());
        if (auto *widget = qobject_cast<ObjectWidget *>(object.data()))
            widgets.append(widget->getWidget());
    }
    // The list includes the form itself: the form and its six descendants make seven.
    QCOMPARE(objects.size(), 7);
    // The engine is taken from the most deeply nested object, then compared with the form's own.
    QPointer<QScriptEngine> engine = form->findObjectInChildObjects(QStringLiteral("deep"))->getScriptEngine();
    QVERIFY(engine);
    // Every object of the form shares the root's engine.
    QCOMPARE(form->getScriptEngine(), engine.data());

    // The checks follow without running the event loop, so the objects and widgets have to be gone
    // when this call returns. The engine alone is given time.
    objectGuiHelper->deleteObject(form);
    for (const QPointer<QObject> &object : objects)
        QVERIFY(object.isNull());
    for (const QPointer<QWidget> &widget : widgets)
        QVERIFY(widget.isNull());
    // The engine goes a moment later, through the script support.
    QTRY_VERIFY_WITH_TIMEOUT(engine.isNull(), 5000);
}

void TestObjectBuild::creationRequirementsLeaveOutOnlyTheFailingChild_data()
{
    // Each row gives the value of tableFeatures and the children expected to remain under the
    // condition "hierarchical & !groupsonly".
    QTest::addColumn<QString>("tableFeatures");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("met") << QStringLiteral("hierarchical") << QStringList({"before", "guarded", "after"});
    // Here the first half of the condition could hold, but groupsonly is present as well, so the
    // negated half turns the child down.
    QTest::newRow("not met") << QStringLiteral("hierarchical_groupsonly") << QStringList({"before", "after"});
    // An empty value lacks hierarchical, so the guarded child is left out, and this is not treated
    // as an error.
    QTest::newRow("no features") << QString() << QStringList({"before", "after"});
}

void TestObjectBuild::creationRequirementsLeaveOutOnlyTheFailingChild()
{
    QFETCH(QString, tableFeatures);
    QFETCH(QStringList, children);
    ObjectPropertyList properties;
    // The features are handed to the form while the condition stands on its child, so the value
    // given at the root must reach the check made for guarded. The list takes the new property in
    // a shared pointer.
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("tableFeatures"), tableFeatures, false)));
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testLabel\" name=\"before\"/>"
        "<widget class=\"testLabel\" name=\"guarded\">"
        "<property name=\"requirementsForCreate\"><string>hierarchical &amp; !groupsonly</string></property></widget>"
        "<widget class=\"testLabel\" name=\"after\"/>"
        "</widget>"), properties);
    QVERIFY(form);
    // The label after the guarded one is expected in every row: an unmet condition skips one child
    // and the build goes on, unlike an unknown class, which fails the whole form.
    QCOMPARE(names(form->getOwnChildObjects()), children);
    objectGuiHelper->deleteObject(form);
}

void TestObjectBuild::unknownClassGivesOneCriticalMessage()
{
    // Has to be in place before the build, since the message is emitted while the creator runs.
    QSignalSpy messages(systemUtils, &SystemUtils::showErrorMessageInGui);
    // The unknown class stands between two good ones, so the failure comes after one child was
    // built and with another still waiting.
    ObjectBaseTemplate *root = parseTemplate(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testLabel\" name=\"fine\"/>"
        "<widget class=\"noSuchClass\" name=\"lost\"/>"
        "<widget class=\"testLabel\" name=\"never\"/>"
        "</widget>"));
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
    QVERIFY(!form);
    // With no object returned, the template tree still belongs to the caller.
    ObjectBaseTemplate::deleteTree(root);
    // The failure passes up through the form without being reported again on the way.
    QCOMPARE(messages.count(), 1);
    const QList<QVariant> arguments = messages.first();
    QCOMPARE(arguments.at(0).toString(), QStringLiteral("Ошибка разбора шаблона объекта"));
    // The text names both the object and its class, so a faulty place in a large template can be
    // found.
    QCOMPARE(arguments.at(2).toString(), QStringLiteral("Для объекта lost не найден класс noSuchClass"));
    QCOMPARE(arguments.at(5).toInt(), 3);
}

void TestObjectBuild::objectAliasKeysAreTriedLongestFirst()
{
    // testLabel.A serves the alias "A.B" (no testLabel.A.B); empty parts drop.
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<TestButton>(QStringLiteral("testLabel.A")));
    // "A..B" loses its empty part and gives the keys testLabel.A.B and then testLabel.A; the
    // second has a creator, so a button is made. "Z" leads to testLabel.Z, which has none, and the
    // plain testLabel serves it.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testLabel\" name=\"aliased\"><property name=\"objectAlias\"><string>A..B</string></property></widget>"
        "<widget class=\"testLabel\" name=\"plain\"><property name=\"objectAlias\"><string>Z</string></property></widget>"
        "</widget>"));
    QVERIFY(form);
    QVERIFY(qobject_cast<TestButton *>(form->findObjectInChildObjects(QStringLiteral("aliased"))));
    QVERIFY(qobject_cast<TestLabel *>(form->findObjectInChildObjects(QStringLiteral("plain"))));
    // Serving the alias through the shorter key must not leave a creator registered under the
    // longer one.
    QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("testLabel.A.B")).isNull());
    objectGuiHelper->deleteObject(form);
}

void TestObjectBuild::overridesRenameAndSetPropertiesByFullName()
{
    // The template is kept in a variable because the overrides are passed with it to the creator
    // call below.
    ObjectBaseTemplate *root = parseTemplate(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testFrame\" name=\"inner\"><widget class=\"testLabel\" name=\"leaf\"/></widget>"
        "</widget>"));
    // The keys are full names that start at the root: form.inner.leaf, not leaf or inner.leaf.
    // Each value maps property names to new values.
    QVariantMap overloads;
    overloads.insert(QStringLiteral("form.inner"), QVariantMap{{QStringLiteral("objectName"), QStringLiteral("renamed")},
                                                               {QStringLiteral("requirements"), QStringLiteral("EDIT")},
                                                               {QStringLiteral("noSuchProperty"), 1}});
    overloads.insert(QStringLiteral("form.inner.leaf"),
                     QVariantMap{{QStringLiteral("requirementsForEnabled"), QStringLiteral("ADD")}});
    // The general creator is called directly, as it takes the map of overrides. It returns an
    // ObjectBase, which is enough here because no widget is examined.
    ObjectBase *form = ObjectBaseCreator::createObject(root, ObjectPropertyList(), overloads, QString(), nullptr);
    QVERIFY(form);
    ObjectBase *renamed = form->findObjectInChildObjects(QStringLiteral("renamed"));
    QVERIFY(renamed);
    // The rename replaces the name: a lookup by the old one finds nothing. The unknown property in
    // the same map did not stop the form from being built.
    QVERIFY(!form->findObjectInChildObjects(QStringLiteral("inner")));
    QCOMPARE(renamed->getObjectProperty(QStringLiteral("requirements")).toString(), QStringLiteral("EDIT"));
    // With an empty set of rights the requirement EDIT is not met, so the override affects
    // behaviour and not just the stored value.
    QVERIFY(!renamed->checkVisibleRequirements({}));
    // The child's full name still begins with the name before the rename.
    ObjectBase *leaf = renamed->findObjectInChildObjects(QStringLiteral("leaf"));
    QVERIFY(leaf);
    QVERIFY(leaf->haveEnabledRequirements());
    // ADD reached the leaf although its parent was renamed by the same map, and granting ADD
    // satisfies it.
    QVERIFY(leaf->checkEnabledRequirements({{QStringLiteral("ADD"), true}}));
    delete form;
}

void TestObjectBuild::childrenLeftForLaterAreBuiltOnDemand()
{
    // The property is set on the inner frame alone: the form builds its children at once, and lazy
    // exists but stays empty.
    ObjectWidget *form = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testFrame\" name=\"lazy\">"
        "<property name=\"createChildObjectsWhenCreating\"><bool>false</bool></property>"
        "<widget class=\"testLabel\" name=\"late\"/></widget>"
        "</widget>"));
    QVERIFY(form);
    ObjectBase *lazy = form->findObjectInChildObjects(QStringLiteral("lazy"));
    QVERIFY(lazy);
    QVERIFY(!lazy->isChildObjectsCreated());
    QVERIFY(lazy->getOwnChildObjects().isEmpty());
    // Watches the inner frame, because that is the object whose children are still to be built.
    QSignalSpy done(lazy, &ObjectBase::createChildObjectsFinished);
    // The request is made on the form, whose own children already exist, so it has to go down the
    // tree to reach lazy. The signal must come exactly once.
    QVERIFY(form->checkAndCreateChildObjects(false));
    QCOMPARE(done.count(), 1);
    QCOMPARE(names(lazy->getOwnChildObjects()), QStringList{"late"});
    // A child built later still belongs to the whole form: its root is form, not the frame that
    // delayed it.
    QCOMPARE(form->findObjectInChildObjects(QStringLiteral("lazy.late"))->getRootObject(), form);
    objectGuiHelper->deleteObject(form);

    // Without "needCreateChildObjectWidget" nothing is built or kept.
    ObjectBaseTemplate *root = parseTemplate(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\"><widget class=\"testLabel\" name=\"child\"/></widget>"));
    form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, false);
    QVERIFY(form);
    // The form itself is made and returned; it is its children that are left out, and the form
    // says so through isChildObjectsCreated.
    QVERIFY(form->getOwnChildObjects().isEmpty());
    QVERIFY(!form->isChildObjectsCreated());
    objectGuiHelper->deleteObject(form);
}

void TestObjectBuild::failingChildReleasesWhatWasBuilt()
{
    zvobjectstest::takeLogLines();
    QSignalSpy started(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal);
    QList<QPointer<QObject>> built;
    // The failed build returns null, so its objects can be reached only while they are announced.
    // They are kept as QPointers, which shows later whether each one was destroyed.
    connect(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal, this,
            [&built](QObject *object) { built.append(object); });
    // The bad object lies two levels down, so the failure has to pass from middle to form. The
    // button last comes after it and is never started.
    ObjectBaseTemplate *root = parseTemplate(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form\">"
        "<widget class=\"testButton\" name=\"first\"/>"
        "<widget class=\"testFrame\" name=\"middle\"><widget class=\"missingClass\" name=\"bad\"/></widget>"
        "<widget class=\"testButton\" name=\"last\"/>"
        "</widget>"));
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
    QVERIFY(!form);
    ObjectBaseTemplate::deleteTree(root);
    // The lambda holds a reference to the local list. Left connected, it would write to a list
    // that no longer exists as soon as a later test built an object.
    disconnect(objectGuiHelper, nullptr, this, nullptr);
    // form, first and middle were started; none of them outlives the failure.
    QCOMPARE(built.size(), 3);
    for (const QPointer<QObject> &object : built)
        QVERIFY(object.isNull());
}

// A data source can be a root object, but it is not an ObjectWidget, so the widget creator has
// nothing of the right type to return.
void TestObjectBuild::nonVisualRootGivesNoObjectWidget()
{
    QPointer<QObject> created;
    connect(objectGuiHelper, &ObjectGuiHelper::createObjectFinishSignal, this,
            [&created](QObject *object) { created = object; });
    ObjectBaseTemplate *root = parseTemplate(QStringLiteral("<dataSource class=\"baseDataSource\" name=\"main\"/>"));
    QVERIFY(!ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true));
    // Ends the connection before the local pointer captured by the lambda goes out of scope.
    disconnect(objectGuiHelper, nullptr, this, nullptr);
    QVERIFY(created.isNull());
    // No object widget came back, so the template is still the caller's, as
    // when a child fails: the callers free it themselves (freed with the
    // object as well, it was deleted twice).
    QCOMPARE(root->getObjectName(), QStringLiteral("main"));
    // Freed once, here, after its name was read to show that the tree was still alive.
    ObjectBaseTemplate::deleteTree(root);
}

// QTEST_MAIN supplies the application object the widgets need before the first test runs.
QTEST_MAIN(TestObjectBuild)
#include "tst_objectbuild.moc"
