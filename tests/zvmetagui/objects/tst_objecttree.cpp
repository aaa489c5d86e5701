/*
 * Tests the tree of ObjectBase objects: look-up by name and class, component scope, deletion,
 * properties, and data sources and controllers. init() builds a fresh form from treeBody before
 * each test and cleanup() deletes it, so a test may change or break the tree freely; one that
 * deletes the form itself must set the shared pointer to null. Tests that need another structure
 * build their own trees from widget text and delete them at the end. initTestCase() has to run
 * first, because it registers the creator that makes testListingFrame known to buildForm().
 */
#include "objectsenv.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"
#include "objects/objectholdingproperties.h"

#include "objectbasetemplate.h"

#include <QtTest>

using namespace zvobjectstest;

namespace {

// Gives a null object a printable name, so a failed look-up shows up as a text mismatch in
// QCOMPARE instead of a null dereference.
QString nameOf(ObjectBase *object)
{
    return object ? object->getObjectName() : QStringLiteral("<null>");
}

// Builds a property for the tests. With targets left empty the property counts for whichever
// object receives it; otherwise it counts only for an object whose name is in the list.
ObjectPropertyPointer value(const QString &name, const QVariant &v, const QStringList &targets = QStringList())
{
    ObjectPropertyPointer property(new ObjectQVariantProperty(name, v, true));
    property->targetNames = targets;
    return property;
}

// form
//   a            (testFrame)
//     x          (testLabel)
//     b          (testFrame)
//       x        (testButton)
//   panel        (component, embedded)
//     inside     (testLabel)
//   x            (testButton)
const char treeBody[] =
    "<widget class=\"testFrame\" name=\"form\">"
    "<widget class=\"testFrame\" name=\"a\">"
    "<widget class=\"testLabel\" name=\"x\"/>"
    "<widget class=\"testFrame\" name=\"b\"><widget class=\"testButton\" name=\"x\"/></widget>"
    "</widget>"
    "<widget class=\"testFrame\" name=\"panel\"/>"
    "<widget class=\"testButton\" name=\"x\"/>"
    "</widget>";

// A frame that lists one more object than it holds, as a frame keeping
// its elements in a registry of its own does.
class ListingFrame : public TestFrame
{
public:
    explicit ListingFrame(const ObjectPropertyList &properties) : TestFrame(properties) {}
    QList<ObjectBasePointer> getChildObjects() const override
    {
        // The extras follow the real children, so a depth-first look-up meets the frame's own
        // objects first.
        return TestFrame::getChildObjects() + extras;
    }
    // Objects listed here are not added as children and keep the parent they had. The test that
    // fills the list empties it again and deletes the objects itself.
    QList<ObjectBasePointer> extras;
};

} // namespace

class TestObjectTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lookUpByDottedNameAndClass_data();
    void lookUpByDottedNameAndClass();
    void lookUpReachesWhatAnObjectLists();
    void deletedChildLeavesANullEntryThatWalksSkip();
    void addingTwiceIsRefused();
    void componentScopeStopsAtUniqueOrEmbeddedComponents();
    void formSwitchesFallBackToTheRoot();
    void destructionIsDepthFirst();
    void declaredPropertiesAndTargets();
    void editableMergeAndRemoval();
    void resetPropertiesKeepsWhatWasDerived();
    void holdingPropertiesReadNullOnceTheObjectIsGone();
    void dataSourcesAndControllersAreFoundByName();
    void metaObjectOrderOfTheObjectBase();

private:
    // The tree built for the current test. Null means there is nothing left for cleanup() to
    // delete.
    ObjectWidget *form = nullptr;
};

void TestObjectTree::initTestCase()
{
    initGlobals();
    // Must happen before a form text naming testListingFrame is built, since the creator is looked
    // up by that class name.
    ObjectWidgetCreator::addObjectWidgetCreator(new TestWidgetCreator<ListingFrame>(QStringLiteral("testListingFrame")));
}

void TestObjectTree::init()
{
    // If the build fails, the QVERIFY below fails init() and Qt Test skips the test function, so
    // the tests can use form without a null check.
    form = buildForm(QString::fromLatin1(treeBody));
    QVERIFY(form);
}

void TestObjectTree::cleanup()
{
    // The check matters for destructionIsDepthFirst(), which deletes the form on its own and
    // leaves null here.
    if (form)
        objectGuiHelper->deleteObject(form);
    form = nullptr;
}

// Each row names a look-up on the form and the object it must reach. Three objects are called x,
// so the expected parent tells which of them was found: the label in a, the button in b or the
// button in the form.
void TestObjectTree::lookUpByDottedNameAndClass_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objectClass");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedParent");
    // The walk goes down into a before it reaches the form's later children, so a's label wins
    // over the form's own x, although that one lies nearer.
    QTest::newRow("first in depth-first order") << "x" << "*" << false << "x" << "a";
    QTest::newRow("by class") << "x" << "testButton" << false << "x" << "b";
    // The class applies to the last segment only: a is a testFrame and is still accepted as the
    // first step. Below a, the label x is passed over for its class and the button in b is found.
    QTest::newRow("dotted walks below") << "a.x" << "testButton" << false << "x" << "b";
    QTest::newRow("second segment anywhere below") << "a.x" << "*" << false << "x" << "a";
    QTest::newRow("missing segment") << "nothing.x" << "*" << false << "<null>" << "";
    QTest::newRow("any name") << "b.*" << "*" << false << "x" << "b";
    // The plain look-up starts below the object and does not return the object itself; the "all"
    // variant in the next row includes it.
    QTest::newRow("own name below") << "form" << "*" << false << "<null>" << "";
    QTest::newRow("own name in all") << "form" << "*" << true << "form" << "";
    // Only the given separator splits a name. If a space did too, this would walk from a to b and
    // find something.
    QTest::newRow("space inside a name") << "a b" << "*" << true << "<null>" << "";
}

void TestObjectTree::lookUpByDottedNameAndClass()
{
    QFETCH(QString, name);
    QFETCH(QString, objectClass);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QFETCH(QString, expectedParent);
    ObjectBase *found = all ? form->findObjectInAllChildObjects(name, objectClass, QStringLiteral("."))
                            : form->findObjectInChildObjects(name, objectClass, QStringLiteral("."));
    QCOMPARE(nameOf(found), expected);
    // An empty expected parent leaves the parent unchecked, which the row that finds the form
    // itself relies on.
    if (found && !expectedParent.isEmpty())
        QCOMPARE(nameOf(found->getParentObject()), expectedParent);
}

// An object the frame only lists (not one of its own children) is found by
// every look-up below the frame or above it, by itself or at the end of a
// dotted name, and as a data source.
void TestObjectTree::lookUpReachesWhatAnObjectLists()
{
    ObjectWidget *outer = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"outer\">"
                                                   "<widget class=\"testListingFrame\" name=\"lister\">"
                                                   "<widget class=\"testLabel\" name=\"own\"/>"
                                                   "</widget></widget>"));
    QVERIFY(outer);
    // A separate tree, not a child of outer. Its data source gives the test something that only a
    // data source look-up will accept.
    ObjectWidget *held = buildForm(QStringLiteral("<widget class=\"testFrame\" name=\"element\">"
                                                  "<dataSource class=\"baseDataSource\" name=\"source\"/>"
                                                  "</widget>"));
    QVERIFY(held);
    auto *lister = dynamic_cast<ListingFrame *>(outer->findObjectInChildObjects(QStringLiteral("lister")));
    QVERIFY(lister);
    ObjectBase *source = held->findObjectInChildObjects(QStringLiteral("source"));
    QVERIFY(source);
    // The source is listed directly as well as lying below held, so it can be reached as an entry
    // of its own.
    lister->extras = {held, source};
    QCOMPARE(names(lister->getChildObjects()),
             (QStringList{QStringLiteral("own"), QStringLiteral("element"), QStringLiteral("source")}));

    QCOMPARE(nameOf(lister->findObjectInChildObjects(QStringLiteral("element"))), QStringLiteral("element"));
    QCOMPARE(nameOf(lister->findObjectInAllChildObjects(QStringLiteral("element"))), QStringLiteral("element"));
    QCOMPARE(nameOf(outer->findObjectInChildObjects(QStringLiteral("element"))), QStringLiteral("element"));
    // The class again filters only the last step: lister is found by name, then element below it.
    QCOMPARE(nameOf(outer->findObjectInChildObjects(QStringLiteral("lister.element"), QStringLiteral("testFrame"))),
             QStringLiteral("element"));
    auto *own = qobject_cast<ObjectBase *>(outer->findObjectInChildObjects(QStringLiteral("own")));
    QVERIFY(own);
    // own has no children, so the search has to climb to lister and go through its listed objects.
    QCOMPARE(nameOf(own->findObjectInTree(QStringLiteral("element"))), QStringLiteral("element"));
    // The last flag limits the search to what lies below the start object. In the next call it is
    // false, and the search from the root comes down to lister's entries.
    QCOMPARE(ObjectDataSource::findDataSource(lister, QStringLiteral("source"), false, true), source);
    QCOMPARE(ObjectDataSource::findDataSource(own, QStringLiteral("source"), true, false), source);
    // A name listed nowhere is still not found.
    QVERIFY(!outer->findObjectInChildObjects(QStringLiteral("nowhere")));

    // held and source do not belong to lister, so they are taken off its list before the two trees
    // are deleted separately.
    lister->extras.clear();
    objectGuiHelper->deleteObject(held);
    objectGuiHelper->deleteObject(outer);
}

void TestObjectTree::deletedChildLeavesANullEntryThatWalksSkip()
{
    ObjectBase *a = form->findObjectInChildObjects(QStringLiteral("a"));
    // Deleted directly rather than through objectGuiHelper, so nothing tells the form beforehand.
    // The subtree of a, with b and two of the x objects, goes with it.
    delete a;
    // The form's own list keeps the empty slot in place, while getChildObjects() filters it out.
    // Code that reads the own list must therefore check each entry for null.
    QCOMPARE(names(form->getOwnChildObjects()), QStringList({"<null>", "panel", "x"}));
    QCOMPARE(names(form->getChildObjects()), QStringList({"panel", "x"}));
    // Before the deletion this look-up gave the label in a; now the form's button is the only x
    // left.
    QCOMPARE(form->findObjectInChildObjects(QStringLiteral("x"))->getObjectClass(), QStringLiteral("testButton"));
    // The tree search goes up: from panel the sibling x is found.
    ObjectBase *panel = form->findObjectInChildObjects(QStringLiteral("panel"));
    QCOMPARE(nameOf(panel->findObjectInTree(QStringLiteral("x"))), QStringLiteral("x"));
    QCOMPARE(form->getChildObjectsHash(QString()).keys().size(), 2);
    // Setting the flag walks the children, so it has to step over the null entry to reach panel
    // behind it.
    form->setReadOnly(true);
    QVERIFY(qobject_cast<ObjectWidget *>(panel)->isReadOnly());
}

void TestObjectTree::addingTwiceIsRefused()
{
    ObjectBase *panel = form->findObjectInChildObjects(QStringLiteral("panel"));
    // A refused child is reported by a null return, and the existing entry stays as it is.
    QVERIFY(form->addChildObject(panel).isNull());
    // The batch form drops a duplicate and a null alike and returns just the accepted objects,
    // here none. The form keeps its three entries a, panel and x.
    const QList<ObjectBasePointer> accepted = form->addChildObjects({panel, nullptr});
    QVERIFY(accepted.isEmpty());
    QCOMPARE(form->getOwnChildObjects().size(), 3);
}

void TestObjectTree::componentScopeStopsAtUniqueOrEmbeddedComponents()
{
    // A component object placed by hand: its inner objects belong to it.
    auto *component = new ObjectComponent(ObjectPropertyList{value(QStringLiteral("embedded"), true)});
    // The component was made without a creator, so its name and its type "component" have to come
    // from a template node set by hand.
    auto *node = new ObjectBaseTemplate();
    node->setObjectName(QStringLiteral("comp"));
    node->setObjectType(QStringLiteral("component"));
    component->setObjectTemplate(node);
    ObjectBaseTemplate *insideNode = parseTemplate(QStringLiteral("<widget class=\"testLabel\" name=\"inside\"/>"));
    ObjectBase *inside = ObjectBaseCreator::createObject(insideNode, ObjectPropertyList(), QVariantMap(), QString(), nullptr);
    QVERIFY(inside);
    // Adding to the child list and setting the parent are done as two separate steps, here and for
    // component below, so that the tree can be walked in both directions.
    component->addChildObject(inside);
    inside->setParentObject(component);
    ObjectBase *panel = form->findObjectInChildObjects(QStringLiteral("panel"));
    panel->addChildObject(component);
    component->setParentObject(panel);
    form->setRootObject(form);

    // comp itself is listed, being an object of the form, but the walk does not enter it: inside
    // is absent.
    QCOMPARE(names(form->getChildObjectsOfComponentObject(false)),
             QStringList({"a", "x", "b", "x", "panel", "comp", "x"}));
    // The way up agrees with the way down: inside stops at the component, while panel, which has
    // none above it, gets the form.
    QCOMPARE(inside->getComponentObject(), component);
    QCOMPARE(panel->getComponentObject(), form);
    // From inside outward: the component's objects, then the form's.
    QCOMPARE(names(inside->getChildObjectsOfComponentObject(true)).mid(0, 1), QStringList({"inside"}));
    // Started from the form itself, the outward variant gives nothing.
    QVERIFY(form->getChildObjectsOfComponentObject(true).isEmpty());
    // The component is embedded but not unique, so being embedded is enough to end the scope.
    QVERIFY(!component->isUnique());
    QVERIFY(component->isEmbedded());
}

void TestObjectTree::formSwitchesFallBackToTheRoot()
{
    ObjectBase *x = form->findObjectInChildObjects(QStringLiteral("b.x"));
    // Neither x nor the form has a modal property yet, and the answer is false.
    QVERIFY(!x->isModal());
    form->setObjectProperty(QStringLiteral("modal"), true);
    // x has no value of its own, so the form's value answers.
    QVERIFY(x->isModal());
    // A value on the object wins over the root's even when it is false; only a missing value falls
    // back.
    x->setObjectProperty(QStringLiteral("modal"), false);
    QVERIFY(!x->isModal());
    QVERIFY(!x->isSilentMode());
}

void TestObjectTree::destructionIsDepthFirst()
{
    // Filled by the lambdas below during deletion and compared right after it, so deleteObject()
    // has to destroy the whole tree before it returns.
    QStringList order;
    for (const ObjectBasePointer &object : form->getAllChildObjects()) {
        // The text is taken now and captured by value: when destroyed is emitted, the ObjectBase
        // part of the object is already gone and can no longer be asked for its name. The class is
        // added because three objects share the name x.
        const QString name = object->getObjectName() + QLatin1Char('/') + object->getObjectClass();
        connect(object.data(), &QObject::destroyed, this, [&order, name] { order << name; });
    }
    objectGuiHelper->deleteObject(form);
    // Keeps cleanup() from deleting the form a second time.
    form = nullptr;
    // Children go before their parent and siblings in list order: b must wait for its button x, a
    // for its label and b, and the form comes last.
    QCOMPARE(order, QStringList({"x/testLabel", "x/testButton", "b/testFrame", "a/testFrame", "panel/testFrame",
                                 "x/testButton", "form/testFrame"}));
}

void TestObjectTree::declaredPropertiesAndTargets()
{
    // An object without any properties still reports the four it declares, so an editor can offer
    // them before they have values.
    ObjectBase plain;
    ObjectPropertyList declared = plain.getProperties();
    QStringList declaredNames;
    for (const ObjectPropertyPointer &property : declared)
        declaredNames << property->name;
    QCOMPARE(declaredNames, QStringList({"requirementsForCreate", "requirements", "requirementsForEnabled",
                                         "createChildObjectsWhenCreating"}));
    for (const ObjectPropertyPointer &property : declared) {
        QVERIFY(property->editableProperty);
        QCOMPARE(property->group, QStringLiteral("БазовыйОбъект"));
    }

    // A private "requirements" is reported itself, made editable, once.
    ObjectPropertyPointer own = value(QStringLiteral("requirements"), QStringLiteral("EDIT"));
    plain.setProperties({own});
    declared = plain.getProperties();
    QCOMPARE(declared.size(), 4);
    // The object's own property takes the place of the declared one instead of standing beside it,
    // so the count stays at four. The list holds the same shared object, which is why the editable
    // flag shows on own itself.
    QCOMPARE(declared.first().data(), own.data());
    QVERIFY(own->editableProperty);

    // A property aimed at another object is ignored, one aimed at this one counts.
    ObjectBase *x = form->findObjectInChildObjects(QStringLiteral("b.x"));
    x->setProperties({value(QStringLiteral("requirements"), QStringLiteral("ADD"), {QStringLiteral("other")})});
    // The expression aimed at "other" was not taken over, and an object without an expression is
    // visible with no features known.
    QVERIFY(x->checkVisibleRequirements({}));
    x->setProperties({value(QStringLiteral("requirements"), QStringLiteral("ADD"), {QStringLiteral("x")})});
    // Now ADD is the expression of x. It is false while the feature is unknown and true once the
    // map sets it.
    QVERIFY(!x->checkVisibleRequirements({}));
    QVERIFY(x->checkVisibleRequirements({{QStringLiteral("ADD"), true}}));
    // A list without requirement properties leaves the expressions alone.
    x->setProperties({});
    QVERIFY(!x->checkVisibleRequirements({}));
    QVERIFY(x->haveVisibleRequirements());
}

void TestObjectTree::editableMergeAndRemoval()
{
    ObjectBase object;
    ObjectPropertyPointer first = value(QStringLiteral("requirements"), QStringLiteral("A"));
    first->editableProperty = true;
    object.setProperties({first});
    ObjectPropertyPointer hidden = value(QStringLiteral("requirements"), QStringLiteral("B"));
    // hidden is not marked editable, so the merge passes it over and the value stays A.
    object.setEditableProperties({hidden});
    QCOMPARE(object.getObjectProperty(QStringLiteral("requirements")).toString(), QStringLiteral("A"));
    ObjectPropertyPointer edited = value(QStringLiteral("requirements"), QStringLiteral("C"));
    edited->editableProperty = true;
    object.setEditableProperties({edited});
    // The editable property replaces the entry of the same name instead of adding one, and the
    // visible expression follows it to C.
    QCOMPARE(object.getAllProperties().size(), 1);
    QVERIFY(object.checkVisibleRequirements({{QStringLiteral("C"), true}}));

    // The property is already in the list. One removal after this second add still leaves the list
    // empty, so no duplicate remains.
    object.addProperty(edited);
    object.removeProperty(edited);
    QVERIFY(object.getAllProperties().isEmpty());
    // A missing property reads as an invalid QVariant; setting it creates it, with no declaration
    // needed.
    QVERIFY(!object.getObjectProperty(QStringLiteral("absent")).isValid());
    object.setObjectProperty(QStringLiteral("absent"), 5);
    QCOMPARE(object.getObjectProperty(QStringLiteral("absent")).toInt(), 5);
}

// Shows that the expression an object works with is separate from its property list. After
// resetProperties(), handing the list back with requirements changed to B does not replace the A
// read earlier.
void TestObjectTree::resetPropertiesKeepsWhatWasDerived()
{
    ObjectBase object;
    object.setProperties({value(QStringLiteral("requirements"), QStringLiteral("A"))});
    object.resetProperties();
    ObjectPropertyList list = object.getAllProperties();
    for (const ObjectPropertyPointer &property : list) {
        if (property->name == QLatin1String("requirements"))
            qSharedPointerObjectCast<ObjectQVariantProperty>(property)->value = QStringLiteral("B");
    }
    // The entries are shared pointers, so the loop above changed the properties themselves and not
    // copies of them.
    object.setProperties(list);
    QVERIFY(object.checkVisibleRequirements({{QStringLiteral("A"), true}}));
    QVERIFY(!object.checkVisibleRequirements({{QStringLiteral("B"), true}}));
}

void TestObjectTree::holdingPropertiesReadNullOnceTheObjectIsGone()
{
    auto *held = new ObjectBase();
    auto *widget = new QWidget();
    ObjectBaseProperty objectProperty(QStringLiteral("parentObject"), held);
    ObjectQWidgetProperty widgetProperty(QStringLiteral("parentWidget"), widget);
    QCOMPARE(objectProperty.objectName(), QStringLiteral("ObjectBaseProperty"));
    QVERIFY(objectProperty.privateProperty && objectProperty.uniqueProperty && !objectProperty.editableProperty);
    // The clones are made while the held objects are alive, so each must track the deletion
    // through a guarded pointer of its own.
    QScopedPointer<ObjectProperty> objectClone(objectProperty.clone());
    QScopedPointer<ObjectProperty> widgetClone(widgetProperty.clone());
    // The map form carries the name and class only.
    const QVariantMap map = objectProperty.toMap();
    QCOMPARE(map.value(QStringLiteral("objectPropertyClass")).toString(), QStringLiteral("ObjectBaseProperty"));
    delete held;
    delete widget;
    // The properties do not own what they hold: deleting the object elsewhere is allowed and turns
    // the pointer to null, in the original and in the clone.
    QVERIFY(objectProperty.heldObject.isNull());
    QVERIFY(static_cast<ObjectBaseProperty *>(objectClone.data())->heldObject.isNull());
    QVERIFY(static_cast<ObjectQWidgetProperty *>(widgetClone.data())->heldWidget.isNull());
    ObjectWidgetProperty empty;
    QVERIFY(empty.name.isEmpty() && empty.heldObjectWidget.isNull() && empty.privateProperty);
}

// The form's data sources and controllers are found by name below the
// start the flags choose (the object itself, its root, its component); a
// dotted name walks down; the unique identities name the form and the
// source; an object widget made without a root is its own root; a second
// data-source creator of a taken class is not registered.
void TestObjectTree::dataSourcesAndControllersAreFoundByName()
{
    // main and inner lie in sub, ctl lies directly in the form, and other is an empty sibling that
    // serves as a start from which nothing can be found below.
    ObjectWidget *sources = buildForm(QStringLiteral(
        "<widget class=\"testFrame\" name=\"form1\">"
        "<widget class=\"testFrame\" name=\"sub\">"
        "<dataSource class=\"baseDataSource\" name=\"main\"/>"
        "<controller class=\"baseController\" name=\"inner\"/>"
        "</widget>"
        "<widget class=\"testFrame\" name=\"other\"/>"
        "<controller class=\"baseController\" name=\"ctl\"/>"
        "</widget>"));
    QVERIFY(sources);
    QCOMPARE(sources->getRootWidget(), sources);
    QCOMPARE(sources->getRootObject(), sources);
    ObjectBase *sub = sources->findObjectInChildObjects(QStringLiteral("sub"));
    ObjectBase *other = sources->findObjectInChildObjects(QStringLiteral("other"));
    QVERIFY(sub && other);

    ObjectDataSource *main = ObjectDataSource::findDataSource(sources, QStringLiteral("sub.main"), true, false);
    QVERIFY(main);
    QCOMPARE(main->getParentObject(), sub);
    // From the object itself: only below it, whatever fromRoot says.
    QCOMPARE(ObjectDataSource::findDataSource(sub, QStringLiteral("main"), false, true), main);
    // other has no children. The last flag outranks the root flag, so the search does not go up
    // and finds nothing.
    QVERIFY(!ObjectDataSource::findDataSource(other, QStringLiteral("main"), true, true));
    // From the root or the component (here the root) of a sibling.
    QCOMPARE(ObjectDataSource::findDataSource(other, QStringLiteral("main"), true, false), main);
    QCOMPARE(ObjectDataSource::findDataSource(other, QStringLiteral("main"), false, false), main);
    // A name of another class, a missing name and no start give null.
    QVERIFY(!ObjectDataSource::findDataSource(sources, QStringLiteral("ctl"), true, false));
    QVERIFY(!ObjectDataSource::findDataSource(sources, QStringLiteral("none"), true, false));
    QVERIFY(!ObjectDataSource::findDataSource(nullptr, QStringLiteral("main"), true, false));

    // Controllers follow the same start flags: from the empty sibling, the search by root reaches
    // ctl in the form.
    ObjectController *ctl = ObjectController::findController(other, QStringLiteral("ctl"), true, false);
    QVERIFY(ctl);
    QCOMPARE(ctl->getParentObject(), sources);
    QCOMPARE(ObjectController::findController(sources, QStringLiteral("sub.inner"), false, true)->getObjectName(),
             QStringLiteral("inner"));
    // main exists, but as a data source, so the controller look-up does not return it.
    QVERIFY(!ObjectController::findController(sources, QStringLiteral("main"), true, false));

    // The identity joins the form's name and the source's name with an underscore; sub, which lies
    // between them, does not appear.
    QCOMPARE(main->getUniqueObjectInfo().objectPurpose, QStringLiteral("form1_main"));
    QCOMPARE(main->getUniqueObjectInfo().objectId, DBSerial(0));
    QCOMPARE(main->getUniqueObjectInfoForQueries().objectPurpose, QStringLiteral("main_forQueries"));
    QCOMPARE(main->getObjectClassAlias(), QStringLiteral("ИсточникДанныхОбъекта"));
    QCOMPARE(ctl->getObjectClassAlias(), QStringLiteral("КонтроллерОбъекта"));
    QVERIFY(!main->getObjectDataUnit());
    QVERIFY(!main->getObjectDataUnitForQueries());

    // The registered creator keeps the class.
    QPointer<ObjectBaseCreator> registered = ObjectBaseCreator::getObjectCreator(QStringLiteral("baseDataSource"));
    QVERIFY(registered);
    auto *second = new TestSourceCreator();
    ObjectDataSourceCreator::addObjectDataSourceCreator(second);
    QCOMPARE(ObjectBaseCreator::getObjectCreator(QStringLiteral("baseDataSource")), registered);
    // The refused creator was not taken over by the registry, so it still belongs to the test.
    delete second;

    objectGuiHelper->deleteObject(sources);
}

void TestObjectTree::metaObjectOrderOfTheObjectBase()
{
    // Plug-ins call these by index: the order is part of their interface.
    const QMetaObject &meta = ObjectBase::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out what QObject contributes, so the positions below count
    // from ObjectBase's own first method. Inserting, removing or moving a declaration shifts the
    // index of each one after it.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(methods.size(), 83);
    QCOMPARE(methods.mid(0, 6), QStringList({"userSignal(int,QVariant)", "operationExecuted()",
                                             "createObjectStartSignal(QObject*)", "createObjectFinishSignal(QObject*)",
                                             "createChildObjectsFinished()", "getObjectName()"}));
    QCOMPARE(methods.at(27), QStringLiteral("readSignal(QObject*,int)"));
    QCOMPARE(methods.at(81), QStringLiteral("connectCallHandlers(bool)"));
    // moc adds an extra entry for a method with a default argument. This is the form without the
    // bool, directly after the full one, so adding or dropping a default also changes the count.
    QCOMPARE(methods.at(82), QStringLiteral("connectCallHandlers()"));
}

QTEST_MAIN(TestObjectTree)
#include "tst_objecttree.moc"
