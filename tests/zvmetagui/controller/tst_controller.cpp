// The form controller without a database: its declared interface, the
// defaults, the start of a form without records, a subordinate controller,
// the edit mode and the feature map with the components' requirements, the
// window components' interfaces and creators, the data window's menu and
// close protocol, the dialog run modally, the search frame's searches and
// the simple frame and scroll area.
#include "controllerenv.h"
#include "modalanswer.h"

#include "containers/basebuttons.h"
#include "containers/baseframe.h"
#include "containers/baselabel.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "objectguihelper/objectguihelper.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "waitdialog.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QMenuBar>
#include <QMetaMethod>
#include <QScrollArea>
#include <QScopeGuard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QWhatsThis>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

// Every signal and slot the controller declares, by signature.
const char *const controllerSignals[] = {
    "executed()", "showHelpSignal()", "setDataChanged(bool)",
    "select(QStringList,QList<QueryBindValue>,QStringList,QStringList,QString)", "refresh()",
    "showSelectControls(bool)", "showSelectMoveControls(bool)", "showMultiSelectionControls(bool)",
    "showEditMode(QString)", "showViewMode(QString)", "hideTree(bool)", "hideList(bool)", "hideNone(bool)",
    "showHierarchicalList(bool)", "setCurrentObjectId(DBSerial,int)", "setSelectedObjectIds(QList<DBSerial>)",
    "showCurrentObjectId()", "setCurrentGroupId(DBSerial)", "showCurrentGroupId()",
    "setCurrentObjectIdInTree(DBSerial,int)", "showCurrentObjectIdInTree()", "setingListHiddenModeStarted()",
    "setingListHiddenModeFinished()", "setListObjectId(DBSerial,int)", "moveToGroup(DBSerial,DBSerial)",
    "moveItemsToGroup(QList<DBSerial>,DBSerial)", "moveToRoot(DBSerial)", "moveItemsToRoot(QList<DBSerial>)",
    "fillAutoConnectedObjectNames(QString,QStringList*)", "loadingStarted()", "loadingFinished()",
    "formIsReadyAndShown()", "refreshField(FieldInfo)", "updateField(FieldInfo)", "haveDataChanges(bool*)",
    "saveAlmostStarted()", "saveAlmostStarted(bool*)", "saveAlmostStarted(QObject*)",
    "saveStart(ObjectPropertyList*)", "saveCompleted()", "showItemCaption(QString)", "close()",
    "deleteOnClose(ObjectBase*)", "deleteCompleted()", "customSaveStart()", "setFormSizeAndPos(QVariantMap)",
    "getFormSizeAndPos(QVariantMap&)", "beforeReadFormSizeAndPos()", "showAndRaise()",
    "statusSelectedStart(QVariantMap)", "statusSelectedEnd(QVariantMap)", "statusSelectedCancel(QVariantMap)",
    "refreshSavedFilterButtonsSignal(QVariantMap)"};

// Variants of one slot that differ in their arguments, such as "save(bool)" and "save()", are
// entries of their own, since the meta-object holds a separate method for a call that leaves out a
// default argument. The order counts too: interfaceKeepsItsOrder walks this list from top to
// bottom, and controllerDeclaresNothingElse compares the number of entries, so a new slot of the
// controller has to be entered here at the place where the class declares it.
const char *const controllerSlots[] = {
    "getObjectClassAlias()", "setProperties(ObjectPropertyList)", "addProperty(ObjectPropertyPointer)",
    "getProperties()", "getFastConnectionSignalProperties()", "execController()",
    "prepareDataForSave(ObjectPropertyList&)", "getItemCaption()", "fillItemCaption()", "fillLinkFields()",
    "fillChildFieldEdits()", "fillStatuses()", "setAccessCurrentUserForStatus(DBSerial)", "fillObjectActions()",
    "fillCommitRegisters()", "refreshSavedFilterButtons()", "initializeDataChanges()", "updateDataChanges()",
    "fillDataChangesMenu(QString,QMenu*,bool)", "fillDataChangesMenu(QString,QMenu*)", "readFormSizeAndPos()",
    "writeFormSizeAndPos()", "setChildObjectsIsVisibleAndIsEnabled()", "setObjectIsVisible(ObjectBase*,bool)",
    "setObjectIsEnabled(ObjectBase*,bool)", "getMainMenuItems()", "headStatusSelected()", "isRoot()",
    "isLoading()", "isReadyAndShowing()", "getIsReadOnly()", "getIsCanView()", "hasEditAction()",
    "setCurrentStatus(QVariant,QString)", "setStatusButtonEnabled(bool)", "getCurrentStatusId()",
    "getCurrentStatusName()", "getFirstHeadStatusId()", "getFirstHeadStatusName()", "getDeleteAfterClose()",
    "initialized(QString,QVariantMap)", "initializeFinished()", "dataChanged(QString,QVariantMap,QVariantMap)",
    "dataChanged(bool)", "getDataChanged()", "getViewModeFeaturesMap()", "tableFeaturesChanged(QStringList,int)",
    "featuresChanged(QMap<QString,bool>)", "featuresChangedForScript(QVariantMap)", "featureChanged(QString,bool)",
    "getFeature(QString)", "getFeaturesNames()", "getValue(QString)", "setReadOnly(bool)",
    "refreshedField(FieldInfo)", "prepareForSave(bool)", "prepareForSave()", "prepareForSaveAndClose(bool)",
    "prepareForSaveAndClose()", "prepareForCommit(bool)", "prepareForCommit()", "prepareForCommitAndClose(bool)",
    "prepareForCommitAndClose()", "saveAlmostCompleted()", "refreshParentObject()", "closeWithDelay()", "closed()",
    "closed(bool*)", "closeCompleted()", "commitAllChanges(bool*)", "commitAllChanges()", "keyPressed(int,int)",
    "processKeyPressByChildObjectWidgets(int,int)", "execHotKeys(int,int)", "findLinks(DBSerial)", "print()",
    "print(DBSerial)", "showHelp()", "showAll(BaseToolButton*)", "showAll()", "showInArchive(QVariant)",
    "showInArchive()", "showAssignment()", "showRestore()", "showInheritanceList()", "showInheritanceHistory()",
    "showWriteHistory()", "showCommitRegister()", "checkParentHaveChanges(bool*)", "checkParentHaveChanges()",
    "checkParentIsSave(bool*)", "checkParentIsSave()", "checkAndSave()", "save(bool)", "save()", "forceSave()",
    "forceSaveAndClose()", "execAcceptDialog(bool)", "itemSelected(DBSerial,int)", "itemsSelected(QList<DBSerial>)",
    "setSelectedObjectIds(QVariantList)", "getSelectedObjectIds()", "groupSelected(DBSerial)",
    "setEditMode(QString)", "getEditMode()", "setNoHiddenMode()", "setTreeHiddenMode(bool)", "setTreeHiddenMode()",
    "setListHiddenMode(bool)", "setListHiddenMode()", "setHierarchicalMode()", "onViewModeChanged()",
    "onShowAllItems(bool)", "onShowTree(bool)", "onShowList(bool)", "onSelectAccept()", "onSelectRoot()",
    "onSelectReject()", "allotmentInvalidNecessaryFields(QStringList)", "onUndo()", "onRedo()",
    "onDataChangeSelected()", "getObjectSettingSuffix()", "setObjectSettingSuffix(QString)",
    "installEventFilters()", "installEventFilters(ObjectWidget*)", "setFocusOnFirstFieldEdit()", "widgetsChanged()",
    "createChildObjectsFinished()", "showFocus(ObjectWidget*)", "hideFocus()", "eventFilter(QObject*,QEvent*)"};

// Signals and slots share one list, because the checks look methods up with indexOfMethod, which
// finds both kinds. The signals come first, as moc numbers a class's signals before its slots
// wherever they stand in the header. Unlike the controller's two lists, this one is not compared
// with the full set, so a method left out of it goes unnoticed.
const char *const windowMethods[] = {
    "showed()", "closed()", "closed(bool*)", "closeCompleted()", "closeIgnored()", "beforeClose()", "resized()",
    "keyPressed(int,int)", "clicked()", "getObjectClassAlias()", "getProperties()", "getWidget()",
    "getWidgetForChilds()", "showWidget()", "showAndRaise()", "activateWindowAndRaise()", "refreshWidget()",
    "destructWidget()", "isCanAddChild()", "haveVisibleProperty()", "processKeyPress(int,int)",
    "getBaseController()", "close()", "onClosed(bool*)", "onCloseCompleted()", "setWindowTitle(QString)",
    "setStatusBarText(QString)", "setStatusBarHaveFilters(bool)", "setFormSizeAndPos(QVariantMap)",
    "getFormSizeAndPos(QVariantMap&)", "makeMenuBar(QList<QMenu*>)", "setMenuBarVisibility()", "getGeometry()"};

// The dialog is checked for "closed(bool*)" alone, while the window's list also has a "closed()"
// without arguments. Like the window's list, it tells that these methods exist in this order, not
// that the class has no others.
const char *const dialogMethods[] = {
    "showed()", "closed(bool*)", "closeCompleted()", "closeIgnored()", "beforeClose()", "resized()",
    "keyPressed(int,int)", "clicked()", "refreshed()", "whatsThisClicked()", "getObjectClassAlias()",
    "getProperties()", "getWidget()", "showWidget()", "showAndRaise()", "activateWindowAndRaise()",
    "refreshWidget()", "destructWidget()", "isCanAddChild()", "haveVisibleProperty()", "setWindowState(int)",
    "getBaseController()", "close()", "accept()", "reject()", "getExecResult()", "onClosed(bool*)",
    "onCloseCompleted()", "setWindowTitle(QString)", "setFixedWidth(int)", "setFixedHeight(int)",
    "setFormSizeAndPos(QVariantMap)", "getFormSizeAndPos(QVariantMap&)", "getFormSizeAndPosSettings()"};

// Two signals share the name "search" and differ in their arguments, so a connection has to state
// which one it means. The search tests below do so with QOverload or with the full signature in
// SIGNAL.
const char *const searchMethods[] = {
    "search(QString,int,int,bool*)", "search(QVariantMap)", "onSearchTextChanged(QString)",
    "onSearchStarted(QString)", "getObjectClassAlias()", "getProperties()", "getWidget()", "getWidgets()",
    "refreshWidget()", "destructWidget()", "processKeyPress(int,int)", "keyPressed(int,int)", "setFocus()",
    "getSearchText()", "setSearchText(QString)", "searchButtonClicked()", "searchLeftTopButtonClicked()",
    "searchRightBottomButtonClicked()", "searchTextChanged(QString)", "searchTextLineReturnPressed()",
    "clearActionTriggered()", "autoSearchTimerTimeout()"};

// The entries need not be adjacent in the class: the order check asks for a rising index and lets
// other methods stand between two listed ones.
const char *const simpleFrameMethods[] = {"resized()", "getObjectClassAlias()", "getProperties()", "getWidget()",
                                          "refreshWidget()", "destructWidget()", "isCanAddChild()"};
// This list has "getWidgetForChilds()" because the children of a scroll area live in a widget
// inside it and not in the widget the component itself returns; simpleFrameAndScrollArea checks
// that relation.
const char *const scrollAreaMethods[] = {"resized()", "getObjectClassAlias()", "getWidget()", "getWidgets()",
                                         "getWidgetForChilds()", "refreshWidget()", "destructWidget()",
                                         "isCanAddChild()"};

// Builds the text of a form whose root is named "form", the name by which the tests later aim a
// root property and key the stored geometry. With empty arguments the result is an empty
// baseDataWindow. The root's properties are placed before its children.
QString formOf(const QString &inner, const QString &rootClass = QStringLiteral("baseDataWindow"),
               const QString &rootProperties = QString())
{
    // The three values go in through a single arg() call, which replaces the markers in one pass.
    // Chained calls would also search the inserted text, so a "%2" inside the inner part would be
    // taken for a marker.
    return QStringLiteral("<widget class=\"%1\" name=\"form\">%2%3</widget>").arg(rootClass, rootProperties, inner);
}

// Gives one property element whose value is wrapped in an element named after the type: name
// "isDialog", value "true" and type "bool" give a bool element that holds true. The value is
// inserted as it stands, so it must not contain characters that XML reserves.
QString prop(const QString &name, const QString &value, const QString &type = QStringLiteral("string"))
{
    return QStringLiteral("<property name=\"%1\"><%3>%2</%3></property>").arg(name, value, type);
}

} // namespace

// Closes a window when a signal reaches it, as a script's handler may.
class WindowCloser : public QObject
{
    Q_OBJECT

public:
    // A QPointer turns null when the window is destroyed. The closer outlives the form in these
    // tests, so a further signal after the deletion finds null here and not a dangling address.
    QPointer<BaseDataWindow> window;

public slots:
    // The slot takes no arguments on purpose: Qt lets a receiver drop the arguments of a signal,
    // so this one slot can be connected to search(QString,int,int,bool*),
    // eventFiltered(QObject*,QEvent*) or clicked() alike.
    void closeWindow()
    {
        // Where deleteOnClose is connected to deleteObject, close() returns with the window
        // already destroyed, so nothing may use it after the call. The closer itself is a local of
        // the test and survives.
        if (window)
            window->close();
    }
};

// QtTest runs the private slots one after another in the order of their declaration; a slot whose
// name ends in "_data" fills the rows for its namesake, which then runs once per row. A failing
// check returns from the slot at once, so state that has to be put back even then is held by a
// scope guard or a scoped pointer. The usual course is to build a form from text, start it with
// refreshWidget(), look its objects up by name and delete the form through objectGuiHelper.
class TestController : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test and its rows. The tests rely on it: they use
    // objectGuiHelper, styleHelper and globalProjectSettings without preparing them.
    void initTestCase() { initGlobals(); }

    // Makes one row per signature, tagged with the class and the signature, for example
    // "baseController save(bool)". A method that disappears then fails under its own name and the
    // remaining rows still run.
    void interfaceDeclared_data()
    {
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("signature");
        // The list arrives as a pointer, which does not know its length, so the count has to come
        // along with it.
        const auto add = [](const char *objectClass, const char *const *list, size_t count) {
            for (size_t i = 0; i < count; ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(objectClass), QLatin1String(list[i]))))
                    << QString::fromLatin1(objectClass) << QString::fromLatin1(list[i]);
        };
        // The sizeof quotient gives the number of entries while the name still stands for the
        // array; inside the lambda the same expression would divide the size of a pointer. A
        // signature added to an array is therefore counted without another change here.
        add("baseController", controllerSignals, sizeof(controllerSignals) / sizeof(*controllerSignals));
        add("baseController", controllerSlots, sizeof(controllerSlots) / sizeof(*controllerSlots));
        add("baseDataWindow", windowMethods, sizeof(windowMethods) / sizeof(*windowMethods));
        add("baseDataDialog", dialogMethods, sizeof(dialogMethods) / sizeof(*dialogMethods));
        add("baseSearchFrame", searchMethods, sizeof(searchMethods) / sizeof(*searchMethods));
        add("baseSimpleFrame", simpleFrameMethods, sizeof(simpleFrameMethods) / sizeof(*simpleFrameMethods));
        add("baseScrollArea", scrollAreaMethods, sizeof(scrollAreaMethods) / sizeof(*scrollAreaMethods));
    }

    // Templates and scripts reach these by signature.
    void interfaceDeclared()
    {
        QFETCH(QString, objectClass);
        QFETCH(QString, signature);
        // The creator is held by a QPointer and is not deleted by the test, while the object it
        // constructs belongs to the test and goes with the scoped pointer.
        QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
        QVERIFY(creator);
        QScopedPointer<ObjectBase> object(creator->construct(ObjectPropertyList()));
        QVERIFY(object);
        // indexOfMethod compares signatures as text, so the entry has to have the form moc stores.
        // Normalizing removes needless spaces and turns a const reference into a plain value,
        // "f(const QString &)" into "f(QString)"; a non-const reference as in
        // "getFormSizeAndPos(QVariantMap&)" stays.
        const QByteArray normalized = QMetaObject::normalizedSignature(signature.toLatin1().constData());
        // An index of 0 or more accepts an inherited method as well. That the class declares the
        // method itself is what interfaceKeepsItsOrder adds.
        QVERIFY2(object->metaObject()->indexOfMethod(normalized.constData()) >= 0, normalized.constData());
    }

    // Connections stored by method index and scripts that walk the meta-object
    // rely on the declared order, not only on the names.
    void interfaceKeepsItsOrder_data()
    {
        // Uses the same arrays as interfaceDeclared, but with a whole list in a row, because order
        // is a matter between entries. The controller gets two rows, one for signals and one for
        // slots, and the order is checked within each of them.
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QStringList>("signatures");
        const auto listOf = [](const char *const *list, size_t count) {
            QStringList result;
            for (size_t i = 0; i < count; ++i)
                result << QString::fromLatin1(list[i]);
            return result;
        };
        QTest::newRow("controller signals") << "baseController"
                                            << listOf(controllerSignals, sizeof(controllerSignals) / sizeof(*controllerSignals));
        QTest::newRow("controller slots") << "baseController"
                                          << listOf(controllerSlots, sizeof(controllerSlots) / sizeof(*controllerSlots));
        QTest::newRow("window") << "baseDataWindow" << listOf(windowMethods, sizeof(windowMethods) / sizeof(*windowMethods));
        QTest::newRow("dialog") << "baseDataDialog" << listOf(dialogMethods, sizeof(dialogMethods) / sizeof(*dialogMethods));
        QTest::newRow("search frame") << "baseSearchFrame"
                                      << listOf(searchMethods, sizeof(searchMethods) / sizeof(*searchMethods));
        QTest::newRow("simple frame") << "baseSimpleFrame"
                                      << listOf(simpleFrameMethods, sizeof(simpleFrameMethods) / sizeof(*simpleFrameMethods));
        QTest::newRow("scroll area") << "baseScrollArea"
                                     << listOf(scrollAreaMethods, sizeof(scrollAreaMethods) / sizeof(*scrollAreaMethods));
    }

    // Walks the list and asks of each signature an index that belongs to the class itself and is
    // greater than the one before. Indexes 50, 51, 54 would pass, since gaps are allowed; 50, 54,
    // 51 would fail at the third entry.
    void interfaceKeepsItsOrder()
    {
        QFETCH(QString, objectClass);
        QFETCH(QStringList, signatures);
        QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
        QVERIFY(creator);
        QScopedPointer<ObjectBase> object(creator->construct(ObjectPropertyList()));
        QVERIFY(object);
        const QMetaObject *meta = object->metaObject();
        // Starts below any valid index, so the first signature is measured against methodOffset()
        // alone.
        int previous = -1;
        QString previousSignature;
        for (const QString &signature : signatures) {
            const QByteArray normalized = QMetaObject::normalizedSignature(signature.toLatin1().constData());
            const int index = meta->indexOfMethod(normalized.constData());
            // methodOffset() is the number of inherited methods and so the first index of the
            // class's own. A signature that is not found gives -1 and fails here too, with its
            // text as the message.
            QVERIFY2(index >= meta->methodOffset(), normalized.constData());
            // The message gives the entry that came too early and the one it should have followed,
            // which are the two lines to compare in the class.
            QVERIFY2(index > previous, qPrintable(QStringLiteral("%1 before %2").arg(signature, previousSignature)));
            previous = index;
            previousSignature = signature;
        }
    }

    // The controller's meta-object holds its listed signals and slots and
    // nothing of its own besides: no other invokable method (a helper made
    // a slot could be called by scripts and connected by templates), no
    // property, no enumeration.
    void controllerDeclaresNothingElse()
    {
        QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(QStringLiteral("baseController"));
        QVERIFY(creator);
        QScopedPointer<ObjectBase> object(creator->construct(ObjectPropertyList()));
        QVERIFY(object);
        const QMetaObject *meta = object->metaObject();
        // A set drops repeated entries, so its size is the number of different signatures in both
        // lists. The count check below would fail if the lists named fewer methods than the class
        // has.
        QSet<QByteArray> listed;
        for (const char *signature : controllerSignals)
            listed.insert(QMetaObject::normalizedSignature(signature));
        for (const char *signature : controllerSlots)
            listed.insert(QMetaObject::normalizedSignature(signature));
        QStringList extra;
        // From methodOffset() up to methodCount() are the methods the class adds itself; what it
        // inherits lies below and is not looked at.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QByteArray signature = meta->method(i).methodSignature();
            if (!listed.contains(signature))
                extra << QString::fromLatin1(signature);
        }
        QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QStringLiteral(", "))));
        // The previous check shows that the class has nothing beyond the lists. Equal numbers then
        // show the converse, that nothing listed is absent, so both together make it a one-to-one
        // match.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), listed.size());
        // The count includes inherited members and the offset is the number of inherited ones, so
        // equality means that the class adds none. The enumerators and the creator's methods below
        // are judged the same way.
        QCOMPARE(meta->propertyCount(), meta->propertyOffset());
        QCOMPARE(meta->enumeratorCount(), meta->enumeratorOffset());
        // Its creator builds through the slot it inherits and adds none:
        // a slot of its own shifts the indexes stored connections use.
        const QMetaObject *creatorMeta = creator->metaObject();
        // The class name comes first because it shows that the creator has a meta-object of its
        // own. Without one, metaObject() would describe the base class and the method count after
        // it would say nothing about this creator.
        QCOMPARE(QByteArray(creatorMeta->className()), QByteArray("BaseControllerCreator"));
        QCOMPARE(creatorMeta->methodCount(), creatorMeta->methodOffset());
        QScopedPointer<ObjectBase> built;
        ObjectBase *result = nullptr;
        // Called by name, as a caller without the C++ type would do it. Within one thread the call
        // is direct, so the result is filled in when invokeMethod returns.
        QVERIFY(QMetaObject::invokeMethod(creator.data(), "construct", Q_RETURN_ARG(ObjectBase *, result),
                                          Q_ARG(ObjectPropertyList, ObjectPropertyList())));
        // The result is handed to the scoped pointer before its type is checked, so it is deleted
        // even when the check fails and leaves the test.
        built.reset(result);
        QVERIFY(qobject_cast<BaseController *>(result));
    }

    // The texts are written as plain literals, which QtTest turns into QString from UTF-8, so they
    // fit the QString columns and this source has to stay in UTF-8.
    void creatorsAnswer_data()
    {
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("group");
        QTest::newRow("controller") << "baseController" << "БазовыйКонтроллер" << "Стандартный контроллер"
                                    << "components/components_base_controller" << "Контроллеры";
        QTest::newRow("window") << "baseDataWindow" << "ГлавноеОкно" << "Главное окно"
                                << "components/components_base_main_window" << "Окна";
        QTest::newRow("dialog") << "baseDataDialog" << "Диалог" << "Простой диалог"
                                << "components/components_base_item_dialog" << "Окна";
        QTest::newRow("search frame") << "baseSearchFrame" << "ФреймПоиска" << "Фрейм поиска"
                                      << "components/components_base_search_frame" << "Основные виджеты";
        QTest::newRow("simple frame") << "baseSimpleFrame" << "ПростойФрейм" << "Простой фрейм"
                                      << "components/components_base_simple_frame" << "Контейнеры";
        QTest::newRow("scroll area") << "baseScrollArea" << "ОбластьПрокрутки" << "Область прокрутки"
                                     << "components/components_base_scroll_area" << "Контейнеры";
    }

    void creatorsAnswer()
    {
        QFETCH(QString, objectClass);
        QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(objectClass);
        QVERIFY(creator);
        // QTEST compares with the named column of the current row. Description, icon and group are
        // asked of the creator, without an object; the alias is a method of the object, which is
        // why one is constructed for it.
        QTEST(creator->getObjectDescription(), "description");
        QTEST(creator->getObjectIconName(), "icon");
        QTEST(creator->getObjectGroup(), "group");
        QScopedPointer<ObjectBase> object(creator->construct(ObjectPropertyList()));
        QTEST(object->getObjectClassAlias(), "alias");
    }

    void emptyTemplateDefaults()
    {
        // The controller stands alone here: no form, no template and no start. What it reports is
        // therefore its built-in state.
        BaseController controller;
        QCOMPARE(controller.objectName(), QStringLiteral("BaseController"));
        QVERIFY(controller.getDeleteAfterClose());
        QCOMPARE(controller.getEditMode(), QStringLiteral("formedit"));
        const ObjectPropertyList list = controller.getProperties();
        // Looks a property up by name among those the controller reports. A name that is not
        // there, or a property that is not an ObjectQVariantProperty, gives an invalid variant.
        const auto value = [&](const char *name) {
            const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(list, QLatin1String(name)));
            return p ? p->value : QVariant();
        };
        QCOMPARE(value("useStatusCodeInsteadId"), QVariant(true));
        QCOMPARE(value("deleteAfterClose"), QVariant(true));
        for (const char *flag : {"powerlessMode", "treeHiddenMode", "listHiddenMode", "showHierarchicalMode",
                                 "useCustomSaveLogic", "useOnlyShowHelpSignal", "determiningStatusModelByCurrentStatus"})
            QCOMPARE(value(flag), QVariant(false));
        // Before a start the controller is neither loading nor ready: the two answers are not
        // opposites of each other. With no other controller set it counts as root, and a name it
        // does not know yields an invalid value.
        QVERIFY(!controller.isLoading());
        QVERIFY(!controller.isReadyAndShowing());
        QVERIFY(!controller.getDataChanged());
        QVERIFY(controller.isRoot());
        QVERIFY(!controller.getValue(QStringLiteral("other")).isValid());
    }

    // A form without records is ready at once, in this order.
    void startWithoutDataSource()
    {
        ObjectWidget *form = zvformtest::buildForm(
            formOf(QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>")));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерСправочника"));
        QVERIFY(controller);
        // The watch has to be in place before refreshWidget(), since that call starts the form.
        // The order is compared directly after it without waiting for events, so the whole
        // sequence has to be emitted inside the call.
        SignalOrder order;
        order.watch(controller, {QStringLiteral("loadingStarted"), QStringLiteral("setDataChanged"),
                                 QStringLiteral("executed"), QStringLiteral("loadingFinished"),
                                 QStringLiteral("showAndRaise"), QStringLiteral("formIsReadyAndShown")});
        form->refreshWidget();
        QCOMPARE(order.order, (QStringList{"loadingStarted()", "setDataChanged(bool)", "executed()",
                                           "loadingFinished()", "showAndRaise()", "formIsReadyAndShown()"}));
        QVERIFY(controller->isReadyAndShowing());
        QVERIFY(!controller->isLoading());
        // Without records every right is given and the window binds the
        // controller of the default name.
        for (const char *right : {"VIEW", "ADD", "EDIT"})
            QVERIFY(controller->getFeature(QLatin1String(right)));
        // The template does not tell the window which controller to use; the binding comes from
        // the name "КонтроллерСправочника" alone. Other tests rely on this when they call
        // getBaseController().
        QCOMPARE(qobject_cast<BaseDataWindow *>(form)->getBaseController(), controller);
        objectGuiHelper->deleteObject(form);
    }

    // A subordinate controller repeats the top's signals and its slots act
    // on the top; its own menu items and root answer stay its own.
    void subordinateController()
    {
        // The name of the main controller is given with a space before and after it. The check of
        // getMainController() below holds only if the blanks are trimmed before the lookup, as
        // hand-written templates may contain them.
        ObjectWidget *form = zvformtest::buildForm(formOf(QStringLiteral(
            "<controller class=\"baseController\" name=\"КонтроллерСправочника\">%1</controller>"
            "<controller class=\"baseController\" name=\"sub\">%2%3</controller>")
                .arg(prop(QStringLiteral("mainMenuItems"), QStringLiteral("top")),
                     prop(QStringLiteral("mainControllerObjectName"), QStringLiteral(" КонтроллерСправочника ")),
                     prop(QStringLiteral("mainMenuItems"), QStringLiteral("sub menu")))));
        QVERIFY(form);
        form->refreshWidget();
        auto *top = objectOf<BaseController>(form, QStringLiteral("КонтроллерСправочника"));
        auto *sub = objectOf<BaseController>(form, QStringLiteral("sub"));
        QVERIFY(top && sub);
        QCOMPARE(sub->getMainController(), top);
        QSignalSpy relayed(sub, SIGNAL(showEditMode(QString)));
        QSignalSpy closeRelayed(sub, SIGNAL(close()));
        // A signal is an ordinary public member function, so the test can emit it on the top
        // itself. It has to arrive at the subordinate once: a link made twice would show as a
        // count of 2.
        emit top->close();
        QCOMPARE(closeRelayed.count(), 1);
        // From here the calls go to the subordinate and the answers are read from the top: a
        // feature, then the edit mode, then the data-changed state. The last one is asked of both,
        // since the subordinate has to answer with the top's state.
        sub->featureChanged(QStringLiteral("custom"), true);
        QVERIFY(top->getFeature(QStringLiteral("custom")));
        sub->setEditMode(QStringLiteral("directedit"));
        QCOMPARE(top->getEditMode(), QStringLiteral("directedit"));
        sub->dataChanged(true);
        QVERIFY(top->getDataChanged());
        QVERIFY(sub->getDataChanged());
        // These two answers are not forwarded. The subordinate gives its own text, "sub menu" and
        // not "top", and calls itself root although it has a main controller.
        QCOMPARE(sub->getMainMenuItems(), QStringLiteral("sub menu"));
        QVERIFY(sub->isRoot());
        objectGuiHelper->deleteObject(form);
    }

    // A script that hands a subordinate a hot key reaches the top's form:
    // the subordinate binds no form of its own, and ran no hot key.
    void subordinatePassesHotKeysOn()
    {
        // The hot key belongs to a component of the form and not to a controller: Ctrl+K on "keys"
        // runs its handler hotKeyRun(), which counts its runs.
        ObjectWidget *form = zvformtest::buildForm(formOf(QStringLiteral(
            "<controller class=\"baseController\" name=\"top\"/>"
            "<controller class=\"baseController\" name=\"sub\">%1</controller>"
            "<widget class=\"testEdits\" name=\"keys\">%2%3</widget>")
                .arg(prop(QStringLiteral("mainControllerObjectName"), QStringLiteral("top")),
                     prop(QStringLiteral("hotKey"), QStringLiteral("Ctrl+K")),
                     prop(QStringLiteral("hotKeyHandler"), QStringLiteral("hotKeyRun()")))));
        QVERIFY(form);
        form->refreshWidget();
        auto *top = objectOf<BaseController>(form, QStringLiteral("top"));
        auto *sub = objectOf<BaseController>(form, QStringLiteral("sub"));
        auto *keys = objectOf<TestEdits>(form, QStringLiteral("keys"));
        QVERIFY(top && sub && keys);
        QCOMPARE(sub->getMainController(), top);
        // The first call goes to the top and shows that the hot key works at all. The second goes
        // through the subordinate and must raise the counter from 1 to 2; 1 would mean that it was
        // lost on the way, 3 that it ran twice.
        QVERIFY(top->execHotKeys(Qt::Key_K, Qt::ControlModifier));
        QCOMPARE(keys->hotKeyRuns, 1);
        QVERIFY(sub->execHotKeys(Qt::Key_K, Qt::ControlModifier));
        QCOMPARE(keys->hotKeyRuns, 2);
        objectGuiHelper->deleteObject(form);
    }

    // The subordinate repeats what its main controller announces of the
    // form, never what the object model says of that one object (its end,
    // its name, its deletion): emitted by "top", "sub" repeats "executed"
    // once and the other two never.
    void subordinateRepeatsAllButTheObjectModelsSignals_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<int>("repeated");
        QTest::newRow("the controller's own") << QStringLiteral("executed()") << 1;
        QTest::newRow("the object model's deletion") << QStringLiteral("deleteCompleted()") << 0;
        QTest::newRow("a new name") << QStringLiteral("objectNameChanged(QString)") << 0;
    }

    void subordinateRepeatsAllButTheObjectModelsSignals()
    {
        QFETCH(QString, signature);
        QFETCH(int, repeated);
        ObjectWidget *form = zvformtest::buildForm(formOf(QStringLiteral(
            "<controller class=\"baseController\" name=\"top\"/>"
            "<controller class=\"baseController\" name=\"sub\">%1</controller>")
                .arg(prop(QStringLiteral("mainControllerObjectName"), QStringLiteral("top")))));
        QVERIFY(form);
        form->refreshWidget();
        auto *top = objectOf<BaseController>(form, QStringLiteral("top"));
        auto *sub = objectOf<BaseController>(form, QStringLiteral("sub"));
        QVERIFY(top && sub);
        QCOMPARE(sub->getMainController(), top);
        // The signal has to be among those the top itself lists. A count of 0 on the subordinate
        // then means that it was left out of the repeating and not that the name is unknown.
        QVERIFY(top->getSignals().contains(signature));
        // The leading "2" is what the SIGNAL macro puts before a signature. Building it by hand
        // allows the signature to come from the row, and isValid() below catches one that does not
        // match.
        QSignalSpy topSpy(top, QByteArray("2" + signature.toLatin1()).constData());
        QSignalSpy subSpy(sub, QByteArray("2" + signature.toLatin1()).constData());
        QVERIFY(topSpy.isValid() && subSpy.isValid());
        // QObject's objectNameChanged is a private signal that outside code cannot emit, so it is
        // raised by a real renaming. The other two take no arguments and are emitted through the
        // meta-object by index.
        if (signature == QLatin1String("objectNameChanged(QString)")) {
            top->setObjectName(QStringLiteral("renamed"));
        } else {
            const int index = top->metaObject()->indexOfSignal(signature.toLatin1().constData());
            QVERIFY(index >= 0);
            // Invoking a signal's meta-method emits it. With a direct connection this happens
            // inside the call, so the spies can be read right after it.
            QVERIFY(top->metaObject()->method(index).invoke(top, Qt::DirectConnection));
        }
        // The top's count comes first: with 1 here the signal was really emitted, and a 0 on the
        // subordinate is then a finding and not the result of nothing having happened.
        QCOMPARE(topSpy.count(), 1);
        QCOMPARE(subSpy.count(), repeated);
        objectGuiHelper->deleteObject(form);
    }

    void editModeAndFeatures()
    {
        BaseController controller;
        // The edit mode shows up in the feature map as "isIn" followed by the mode with a capital
        // first letter: "directedit" gives "isInDirectedit". Choosing it must leave the features
        // of the other modes false, that of the default "formedit" included.
        controller.setEditMode(QStringLiteral("directedit"));
        QVERIFY(controller.getFeature(QStringLiteral("isInDirectedit")));
        QVERIFY(!controller.getFeature(QStringLiteral("isInEmbeddedformedit")));
        QVERIFY(!controller.getFeature(QStringLiteral("isInFormedit")));
        QVERIFY(!controller.getFeature(QStringLiteral("unknown")));
        // Two more names are added to those the controller already has. The whole list is then
        // compared with a sorted copy of itself, so the check does not depend on which other names
        // the map contains.
        controller.featuresChanged({{QStringLiteral("b"), true}, {QStringLiteral("a"), false}});
        const QStringList names = controller.getFeaturesNames();
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // The form for scripts takes a map of variants, whose values are read as truth values: the
        // number 1 switches "c" on and an empty string leaves "d" off.
        controller.featuresChangedForScript(QVariantMap{{QStringLiteral("c"), 1}, {QStringLiteral("d"), QString()}});
        QVERIFY(controller.getFeature(QStringLiteral("c")));
        QVERIFY(!controller.getFeature(QStringLiteral("d")));
        QStringList filled;
        // The value is collected by a question sent as a signal: receivers append their names to
        // the list behind the pointer. This works because the connection is direct, so the list is
        // filled when the emission returns.
        connect(&controller, &BaseController::fillAutoConnectedObjectNames, this,
                [](QString, QStringList *names) { names->append(QStringLiteral("table")); });
        QCOMPARE(controller.getValue(QStringLiteral("autoConnectedTableNames")).toStringList(),
                 QStringList{QStringLiteral("table")});
    }

    // Components with requirements follow the feature map; the powerless
    // mode withholds every right.
    void requirementsFollowFeatures()
    {
        // The editor has two separate conditions: "requirements" decides whether it is visible,
        // "requirementsForEnabled" whether it can be used. In the second the bar separates
        // alternatives, as the step with "custom" shows.
        ObjectWidget *form = zvformtest::buildForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\">%1</controller>"
                           "<widget class=\"testEdits\" name=\"editor\">%2%3</widget>")
                .arg(prop(QStringLiteral("powerlessMode"), QStringLiteral("true"), QStringLiteral("bool")),
                     prop(QStringLiteral("requirements"), QStringLiteral("EDIT")),
                     prop(QStringLiteral("requirementsForEnabled"), QStringLiteral("ADD|custom")))));
        QVERIFY(form);
        form->refreshWidget();
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерСправочника"));
        auto *editor = objectOf<TestEdits>(form, QStringLiteral("editor"));
        QVERIFY(controller && editor);
        QVERIFY(!controller->getFeature(QStringLiteral("EDIT")));
        QVERIFY(!editor->isVisible());
        QVERIFY(!editor->isEnabled());
        // "EDIT" makes the editor visible. "custom" alone is enough to enable it, although the
        // powerless mode still withholds "ADD", the other alternative in "ADD|custom".
        controller->featuresChanged({{QStringLiteral("EDIT"), true}, {QStringLiteral("custom"), true}});
        QVERIFY(editor->isVisible());
        QVERIFY(editor->isEnabled());
        // An empty map from a script changes nothing.
        controller->featureChanged(QStringLiteral("EDIT"), false);
        // The editor is shown by hand while "EDIT" is false, so its state contradicts its
        // requirement. Had the empty map led to a new evaluation, the editor would be hidden
        // again; its staying visible shows that nothing was evaluated.
        editor->setVisible(true);
        controller->featuresChangedForScript(QVariantMap());
        QVERIFY(editor->isVisible());
        objectGuiHelper->deleteObject(form);
    }

    // The show-all button folds and unfolds the frames below the form: its
    // text, tool tip, icon and hot keys follow the state it now offers, and
    // two presses bring it back to where it started.
    void showAllFoldsTheFrames()
    {
        // The platform storage's theme holds the two icons.
        const QString dataDir = globalProjectSettings.getDataDir(1);
        // The setting is global to the process, so changing it affects the tests that come later
        // until it is put back.
        globalProjectSettings.setDataDir(1, qEnvironmentVariable("ZV_STORAGE_DIR") + QStringLiteral("/halcyon"));
        // The guard puts the directory back on a failed check as well, since such a check returns
        // from the function. It refers to dataDir, which is declared before it and is therefore
        // destroyed after it.
        const auto restore = qScopeGuard([&dataDir] { globalProjectSettings.setDataDir(1, dataDir); });
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>"
                           "<widget class=\"baseFrame\" name=\"first\"><widget class=\"baseBoxLayout\" name=\"la\">"
                           "<widget class=\"testEdits\" name=\"a\"/></widget></widget>"
                           "<widget class=\"baseFrame\" name=\"second\"><widget class=\"baseBoxLayout\" name=\"lb\">"
                           "<widget class=\"testEdits\" name=\"b\"/></widget></widget>"
                           "<widget class=\"baseToolButton\" name=\"all\"/>")));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерСправочника"));
        auto *button = objectOf<BaseToolButton>(form, QStringLiteral("all"));
        const QList<BaseFrame *> frames{objectOf<BaseFrame>(form, QStringLiteral("first")),
                                        objectOf<BaseFrame>(form, QStringLiteral("second"))};
        QVERIFY(controller && button && frames.at(0) && frames.at(1));
        // What is expected after the first and after the second press. The text names what the
        // next press will do and not the present state: with the children hidden the button offers
        // "Развернуть всё", and after the second press it is back at "Свернуть всё".
        const struct
        {
            bool childsHidden;
            const char *text;
            const char *icon;
            const char *hotKey;
            const char *hotKey2;
        } steps[] = {{true, "Развернуть всё", "components/blind-up", "Ctrl+Alt+Num++", "Ctrl+Alt+="},
                     {false, "Свернуть всё", "components/blind-down", "Ctrl+Alt+Num+-", "Ctrl+Alt+-"}};
        for (const auto &step : steps) {
            controller->showAll(button);
            QCOMPARE(button->property("childsHidden").toBool(), step.childsHidden);
            QCOMPARE(button->getText(), QString::fromUtf8(step.text));
            QVERIFY(!button->getIcon().isNull());
            // Icons have no comparison of their own; equal cache keys mean that both refer to the
            // same icon data. The check for null comes before it because two null icons also have
            // equal keys.
            QCOMPARE(button->getIcon().cacheKey(), styleHelper->getIcon(QLatin1String(step.icon)).cacheKey());
            QCOMPARE(button->getHotKey(), QLatin1String(step.hotKey));
            QCOMPARE(button->getHotKey2(), QLatin1String(step.hotKey2));
            for (BaseFrame *frame : frames)
                QCOMPARE(frame->getChildVisible(), !step.childsHidden);
            // The window is given a size and shown in both steps, since the visibility of a child
            // and its height mean something only inside a shown window.
            QWidget *window = qobject_cast<BaseDataWindow *>(form)->getWindow();
            window->resize(360, 300);
            window->show();
            // The unfolded frames show their fields once the layouts ran.
            QWidget *fields = frames.at(0)->getWidgetForChilds();
            // The conditional binds more loosely than the "and", so the unfolded step asks for
            // both: the fields are visible and have a height. The macro repeats the check while
            // events run, which gives the layouts their time.
            QTRY_VERIFY(step.childsHidden ? !fields->isVisible() : fields->isVisible() && fields->height() > 0);
            QVERIFY(!zvformtest::savePng(window, step.childsHidden ? QStringLiteral("controller-show-all-folded")
                                                                  : QStringLiteral("controller-show-all-unfolded"))
                         .isEmpty());
        }
        objectGuiHelper->deleteObject(form);
    }

    // The main menu from the controller's text; F2 toggles the menu bar; a
    // root title aimed at the window wins over every caption.
    void windowMenuAndTitle()
    {
        // A pattern for one button, with the marker 1 for its name and 2 for its properties. The
        // menu text refers to the buttons by these names.
        const QString button = QStringLiteral("<widget class=\"baseToolButton\" name=\"%1\">%2</widget>");
        // The menu text lists menus separated by semicolons; a menu is its title, a colon and
        // button names separated by commas, where "separator" stands for a line.
        // "Файл:one,separator,separator,two;bare" contains two deliberate oddities: a doubled
        // separator and an entry without items.
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\">%1</controller>%2%3")
                .arg(prop(QStringLiteral("mainMenuItems"), QStringLiteral("Файл:one,separator,separator,two;bare")),
                     button.arg(QStringLiteral("one"), prop(QStringLiteral("buttonText"), QStringLiteral("Один"))),
                     button.arg(QStringLiteral("two"), prop(QStringLiteral("buttonText"), QStringLiteral("Два"))))));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window);
        QMenuBar *bar = window->getWindow()->menuBar();
        // One menu and not two: the entry "bare" has no items and adds nothing to the bar.
        QCOMPARE(bar->actions().size(), 1);
        QMenu *menu = bar->actions().first()->menu();
        QCOMPARE(menu->title(), QStringLiteral("Файл"));
        // Four names give three actions, because the two separators in a row become one. The texts
        // come from the buttons' captions, "Один" and "Два", not from their names.
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Один"));
        QVERIFY(menu->actions().at(1)->isSeparator());
        QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Два"));
        auto *one = objectOf<BaseToolButton>(form, QStringLiteral("one"));
        // A menu action stands for its button: triggering it must make the button emit clicked()
        // once, so handlers connected to the button also serve the menu.
        QSignalSpy clicked(one, SIGNAL(clicked()));
        menu->actions().at(0)->trigger();
        QCOMPARE(clicked.count(), 1);
        // A second refresh neither rebinds nor doubles the menu.
        form->refreshWidget();
        QCOMPARE(bar->actions().size(), 1);
        QVERIFY(bar->isHidden());
        // F2 alone shows the bar and is answered with 3. With Shift the answer is 0 and the bar
        // stays as it is: the plain F2 after it hides the bar, which it could not do if Shift+F2
        // had already hidden it.
        QCOMPARE(window->processKeyPress(Qt::Key_F2, 0), 3);
        QVERIFY(!bar->isHidden());
        QCOMPARE(window->processKeyPress(Qt::Key_F2, int(Qt::ShiftModifier)), 0);
        window->processKeyPress(Qt::Key_F2, 0);
        QVERIFY(bar->isHidden());
        window->setWindowTitle(QStringLiteral("Запись"));
        QCOMPARE(window->getWindow()->windowTitle(), QStringLiteral("Запись"));
        // One call changes two things: the label for filters becomes visible, and the status bar
        // gets the property "isHaveFilters", which a style sheet can select by.
        window->setStatusBarHaveFilters(true);
        QVERIFY(!window->getStatusBarFilterLabel()->isHidden());
        QCOMPARE(window->getWindow()->statusBar()->property("isHaveFilters"), QVariant(true));
        objectGuiHelper->deleteObject(form);

        ObjectPropertyList root;
        // The property is aimed at the object "form" through its target names. The raw pointer
        // passes into an ObjectPropertyPointer two lines below, which owns it from then on.
        auto *title = new ObjectQVariantProperty(QStringLiteral("windowTitle"), QStringLiteral("Всегда это"));
        title->targetNames = QStringList{QStringLiteral("form")};
        root.append(ObjectPropertyPointer(title));
        form = openForm(formOf(QString()), root);
        QVERIFY(form);
        // The title set later must have no effect. In the first half of the test the same call did
        // set the title "Запись", so the difference comes from the root property alone.
        qobject_cast<BaseDataWindow *>(form)->setWindowTitle(QStringLiteral("Запись"));
        QCOMPARE(qobject_cast<BaseDataWindow *>(form)->getWindow()->windowTitle(), QStringLiteral("Всегда это"));
        objectGuiHelper->deleteObject(form);
    }

    // A window's stored entry: its size and place, maximized as stored; with
    // the full-screen property and no stored state a maximized window is
    // made normal; what the window reports reads back the same.
    void storedGeometryRestoresTheWindow_data()
    {
        QTest::addColumn<QString>("rootProperties");
        QTest::addColumn<bool>("startMaximized");
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<bool>("maximized");
        // An entry is a flat map with the keys "size.w", "size.h", "pos.x", "pos.y" and
        // "maximized". Leaving "maximized" out is different from storing false: it means that no
        // state is known, and the two rows with a window maximized beforehand are about that case.
        const QVariantMap placed{{QStringLiteral("size.w"), 420}, {QStringLiteral("size.h"), 260},
                                 {QStringLiteral("pos.x"), 30}, {QStringLiteral("pos.y"), 40}};
        QVariantMap stored = placed;
        stored.insert(QStringLiteral("maximized"), true);
        const QString fullScreen = prop(QStringLiteral("isOnFullScreen"), QStringLiteral("true"), QStringLiteral("bool"));
        QTest::newRow("stored maximized") << QString() << false << stored << true;
        // One size key alone leaves the size as it is.
        const QVariantMap halfSize{{QStringLiteral("size.w"), 420}};
        // This row and the next differ only in the full-screen property. Both begin maximized with
        // an entry that says nothing of the state; without the property the window stays
        // maximized, with it the window becomes normal.
        QTest::newRow("no state: stays maximized") << QString() << true << halfSize << true;
        QTest::newRow("full screen, no state: normal") << fullScreen << true << halfSize << false;
        QTest::newRow("nothing stored") << QString() << false << QVariantMap() << false;
    }

    void storedGeometryRestoresTheWindow()
    {
        QFETCH(QString, rootProperties);
        QFETCH(bool, startMaximized);
        QFETCH(QVariantMap, entry);
        QFETCH(bool, maximized);
        ObjectWidget *form = zvformtest::buildForm(formOf(QString(), QStringLiteral("baseDataWindow"), rootProperties));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getWindow());
        form->refreshWidget();
        // A known size and place, so the stored entry is applied to the same start in every row,
        // whatever the form's first showing chose.
        window->getWindow()->resize(300, 200);
        window->getWindow()->move(10, 10);
        if (startMaximized)
            window->getWindow()->setWindowState(Qt::WindowMaximized);
        // Entries are keyed by the object name of the form, so the map has an outer level with
        // "form". What getFormSizeAndPos() fills in below has the same two levels, which allows it
        // to be stored and passed back unchanged.
        window->setFormSizeAndPos(QVariantMap{{QStringLiteral("form"), entry}});
        QCOMPARE(window->getWindow()->isMaximized(), maximized);
        if (entry.contains(QStringLiteral("size.h")) && !maximized) {
            QCOMPARE(window->getWindow()->size(), QSize(420, 260));
            QCOMPARE(window->getWindow()->pos(), QPoint(30, 40));
        }
        QVariantMap reported;
        window->getFormSizeAndPos(reported);
        QCOMPARE(reported.value(QStringLiteral("form")).toMap().value(QStringLiteral("maximized")).toBool(), maximized);
        objectGuiHelper->deleteObject(form);
    }

    // A handler of a start signal that deletes the whole form: the start
    // ends there. It went on in the deleted controller and window (the
    // next signals, the features, the focus), reading freed memory.
    void aHandlerDeletingTheFormEndsItsStart_data()
    {
        // The five names are signals of one start, in the order in which startWithoutDataSource
        // sees them. A deletion is thus tried early, in the middle and at the very end of the
        // start.
        QTest::addColumn<QString>("signal");
        for (const char *name : {"loadingStarted", "executed", "loadingFinished", "showAndRaise", "formIsReadyAndShown"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void aHandlerDeletingTheFormEndsItsStart()
    {
        QFETCH(QString, signal);
        // The form is held by a QPointer, since it is going to vanish inside a call; a plain
        // pointer could not tell that it did.
        QPointer<ObjectWidget> form = zvformtest::buildForm(
            formOf(QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>")));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерСправочника"));
        QVERIFY(controller);
        zvcontrollertest::FormDeleter deleter;
        deleter.form = form;
        // Builds the text SIGNAL() would give, from the name in the row. Such a connection is
        // checked at run time only, and QVERIFY on its result turns a mistyped name into a
        // failure.
        const QByteArray signature = "2" + signal.toLatin1() + "()";
        QVERIFY(connect(controller, signature.constData(), &deleter, SLOT(deleteForm())));
        // The form is deleted inside this call. After it the pointer to the controller leads
        // nowhere and must not be used; the QPointer is what may still be asked. The check follows
        // without waiting, so the deletion has to be immediate.
        form->refreshWidget();
        QVERIFY(form.isNull());
    }

    // The close request passes the controller; a receiver that clears the
    // flag keeps the window open; a window whose end of closing nobody
    // takes deletes its form later.
    void windowCloseProtocol()
    {
        ObjectWidget *form = openForm(
            formOf(QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>")));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QPointer<ObjectWidget> guard(form);
        QVERIFY(window->getWindow()->isVisible());
        bool refuse = true;
        // closed() has two forms and QOverload selects the one with the flag. The flag is an
        // answer: the window reads it after the emission, so a receiver has to be connected
        // directly and set it before it returns.
        auto veto = connect(window, QOverload<bool *>::of(&BaseDataWindow::closed), this,
                            [&refuse](bool *canClose) {
                                if (refuse)
                                    *canClose = false;
                            });
        QSignalSpy ignored(window, SIGNAL(closeIgnored()));
        // A refused closing leaves the window on the screen and is reported by one closeIgnored(),
        // so others can learn that the attempt came to nothing.
        window->close();
        QCOMPARE(ignored.count(), 1);
        QVERIFY(window->getWindow()->isVisible());
        refuse = false;
        disconnect(veto);
        // The controller takes the end of closing: it asks to delete the form.
        auto *controller = window->getBaseController();
        // The controller emits deleteOnClose() with the form as its argument and leaves the
        // deletion to whoever is connected. Nobody is here, so the window is hidden, the form
        // still exists and the test deletes it itself.
        QSignalSpy deleteOnClose(controller, SIGNAL(deleteOnClose(ObjectBase*)));
        window->close();
        QCOMPARE(deleteOnClose.count(), 1);
        // The cast gives both sides the same type, which QCOMPARE requires; it compares addresses,
        // so the argument has to be the very form that was closed.
        QCOMPARE(deleteOnClose.first().first().value<ObjectBase *>(), static_cast<ObjectBase *>(form));
        QVERIFY(!window->getWindow()->isVisible());
        objectGuiHelper->deleteObject(form);

        // Without a receiver of the end of closing the form goes by itself.
        form = openForm(formOf(QString()));
        guard = form;
        qobject_cast<BaseDataWindow *>(form)->close();
        // The deletion comes later through the event loop and not inside close(), hence the
        // repeated check. The guard was set to the second form two lines above.
        QTRY_VERIFY(!guard);
    }

    // A dialog run modally keeps its result; the title bar follows its
    // properties ("withoutTitleBar" wins).
    void dialogRunsModally_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("flags");
        // The flags in a row are the bits that have to be present, not the whole value: further
        // bits from Qt or the window system do not matter. In the second row both title bar
        // properties are set, to show which of them prevails.
        QTest::newRow("simple title bar, accepted")
            << prop(QStringLiteral("withSimpleTitleBar"), QStringLiteral("true"), QStringLiteral("bool")) << true
            << int(Qt::Dialog | Qt::WindowCloseButtonHint);
        QTest::newRow("without title bar, rejected")
            << prop(QStringLiteral("withoutTitleBar"), QStringLiteral("true"), QStringLiteral("bool"))
                   + prop(QStringLiteral("withSimpleTitleBar"), QStringLiteral("true"), QStringLiteral("bool"))
            << false << int(Qt::FramelessWindowHint);
        QTest::newRow("full title bar")
            << QString() << true
            << int(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    }

    void dialogRunsModally()
    {
        QFETCH(QString, properties);
        QFETCH(bool, accept);
        QFETCH(int, flags);
        // "isDialog" is what makes the dialog modal; the dialogs without it in the next tests are
        // shown and refreshWidget() returns at once.
        ObjectWidget *form = zvformtest::buildForm(
            formOf(QString(), QStringLiteral("baseDataDialog"),
                   prop(QStringLiteral("isDialog"), QStringLiteral("true"), QStringLiteral("bool")) + properties));
        QVERIFY(form);
        auto *dialog = qobject_cast<BaseDataDialog *>(form);
        QSignalSpy showed(dialog, SIGNAL(showed()));
        int seenFlags = 0;
        // Answered once it runs: an answer before its exec would leave the
        // dialog open.
        QObject answering;
        // Recognizes the dialog under test among the modal windows, so that an unrelated one is
        // not answered in its place.
        const auto itsDialog = [dialog](QWidget *shown) { return shown == dialog->getDialog(); };
        // The answer has to be arranged before refreshWidget(), because that call runs the modal
        // dialog and returns only when it has ended. The flags are read in the callback, while the
        // dialog is open.
        zvtest::whenModal<QWidget>(&answering, itsDialog, [&](QWidget *) {
            seenFlags = int(dialog->getDialog()->windowFlags());
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        form->refreshWidget();
        // 1 stands for accepted and 0 for rejected, as in QDialog. The result is read after the
        // dialog has closed, so it has to be kept by the object.
        QCOMPARE(dialog->getExecResult(), accept ? 1 : 0);
        QCOMPARE(showed.count(), 1);
        // Masking with the expected bits and comparing with them again asks for all of them at
        // once; a plain "and" would be content with one.
        QCOMPARE(seenFlags & flags, flags);
        objectGuiHelper->deleteObject(form);
    }

    // A modeless dialog: its help button's what's-this event is the
    // dialog's own signal (and ends the what's-this mode), only with the
    // help style; a template that hides it keeps it hidden though it
    // reports itself shown; a fixed width holds when it shows.
    void modelessDialogHelpVisibilityAndWidth()
    {
        // The cast also gives null when the template yields another kind of object, so the QVERIFY
        // after each use covers the building and the type together.
        const auto open = [](const QString &properties) {
            return qobject_cast<BaseDataDialog *>(
                zvformtest::buildForm(formOf(QString(), QStringLiteral("baseDataDialog"), properties)));
        };
        const QString bools[] = {QStringLiteral("useCustomWhatsThis"), QStringLiteral("withSimpleTitleBar")};
        BaseDataDialog *help = open(prop(bools[0], QStringLiteral("true"), QStringLiteral("bool"))
                                    + prop(bools[1], QStringLiteral("true"), QStringLiteral("bool")));
        QVERIFY(help);
        QSignalSpy clicked(help, SIGNAL(whatsThisClicked()));
        help->refreshWidget();
        QVERIFY(help->getDialog()->isVisible());
        // The question mark in the title bar is there because both properties are set, the wish
        // for help and the simple title bar. The second dialog below has only the first.
        QVERIFY(help->getDialog()->windowFlags() & Qt::WindowContextHelpButtonHint);
        // The mode is entered first to imitate a press of the title bar's help button. Only so can
        // the later check show that the dialog has ended the mode.
        QWhatsThis::enterWhatsThisMode();
        QHelpEvent whatsThis(QEvent::WhatsThis, QPoint(5, 5), help->getDialog()->mapToGlobal(QPoint(5, 5)));
        // sendEvent delivers at once, so the signal can be counted on the next line. No mouse and
        // no window manager is needed.
        QApplication::sendEvent(help->getDialog(), &whatsThis);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        objectGuiHelper->deleteObject(help);

        // The help wish without the simple title bar: the flags it was made
        // with, and no filter.
        BaseDataDialog *plain = open(prop(bools[0], QStringLiteral("true"), QStringLiteral("bool")));
        QVERIFY(plain);
        // The flags are taken before the start and compared after it, which shows that the start
        // leaves them alone; their exact value does not matter.
        const Qt::WindowFlags made = plain->getDialog()->windowFlags();
        QSignalSpy notClicked(plain, SIGNAL(whatsThisClicked()));
        plain->refreshWidget();
        QCOMPARE(plain->getDialog()->windowFlags(), made);
        QHelpEvent again(QEvent::WhatsThis, QPoint(5, 5), plain->getDialog()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(plain->getDialog(), &again);
        QCOMPARE(notClicked.count(), 0);
        objectGuiHelper->deleteObject(plain);

        // The signal showed() is expected once although the dialog does not appear, so handlers
        // that wait for it run for a hidden form too. Whether it can be seen has to be asked of
        // the dialog itself.
        BaseDataDialog *hidden = open(prop(QStringLiteral("visible"), QStringLiteral("false"), QStringLiteral("bool")));
        QVERIFY(hidden);
        QSignalSpy showed(hidden, SIGNAL(showed()));
        hidden->refreshWidget();
        QVERIFY(!hidden->getDialog()->isVisible());
        QCOMPARE(showed.count(), 1);
        objectGuiHelper->deleteObject(hidden);

        BaseDataDialog *narrow = open(QString());
        QVERIFY(narrow);
        // The width is set before the form is started, and the check after it makes sure that the
        // sizing done while showing does not replace it.
        narrow->setFixedWidth(400);
        narrow->refreshWidget();
        QVERIFY(narrow->getDialog()->isVisible());
        QCOMPARE(narrow->getDialog()->width(), 400);
        objectGuiHelper->deleteObject(narrow);
    }

    // A modal dialog opened while an operation's wait dialog shows (a
    // procedure's form): the wait dialog steps aside while the dialog runs
    // and comes back after it.
    void dialogRunsWithoutTheWaitDialogAbove()
    {
        // A precondition: a wait dialog left over from elsewhere would make the checks below say
        // nothing about this test.
        QVERIFY(!WaitDialog::current());
        QVERIFY(!WaitDialog::createWaitDialog(nullptr, false, QString()).isEmpty());
        WaitDialog::showWaitDialog(0, false);
        // The wait dialog appears by way of the event loop, so its visibility is awaited. It must
        // be up before the modal dialog opens, since stepping aside is what the test looks at.
        QTRY_VERIFY(WaitDialog::current() && WaitDialog::current()->isVisible());
        ObjectWidget *form = zvformtest::buildForm(
            formOf(QString(), QStringLiteral("baseDataDialog"),
                   prop(QStringLiteral("isDialog"), QStringLiteral("true"), QStringLiteral("bool"))));
        QVERIFY(form);
        auto *dialog = qobject_cast<BaseDataDialog *>(form);
        // Starts as true, the wrong answer, so the test also fails when the callback never gets to
        // look.
        bool waitShownDuringDialog = true;
        QObject answering;
        const auto itsDialog = [dialog](QWidget *shown) { return shown == dialog->getDialog(); };
        zvtest::whenModal<QWidget>(&answering, itsDialog, [&](QWidget *) {
            waitShownDuringDialog = WaitDialog::current() && WaitDialog::current()->isVisible();
            dialog->accept();
        });
        form->refreshWidget();
        QCOMPARE(dialog->getExecResult(), 1);
        QVERIFY(!waitShownDuringDialog);
        // The wait dialog is back as soon as refreshWidget() has returned, without any waiting.
        // Its operation is still going on from its own point of view.
        QVERIFY(WaitDialog::current() && WaitDialog::current()->isVisible());
        // Afterwards no wait dialog is left, as the next line demands; it is shared by the process
        // and would otherwise stay for the tests that follow.
        WaitDialog::hideWaitDialog(QStringLiteral("*"), true);
        QVERIFY(!WaitDialog::current());
        objectGuiHelper->deleteObject(form);
    }

    // The same refusal as in windowCloseProtocol, but for a dialog and from a script: the
    // connection leads closed(bool*) to the handler "onClose", where returnValue.ignore() takes
    // the place of clearing the flag.
    void dialogCloseVeto()
    {
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>"
                           "<connect call=\"closed(bool*)\" caller=\"form\" handler=\"onClose\"/>"
                           "<script name=\"onClose\">if (objectOwner.getObjectProperty(\"keepOpen\")) "
                           "returnValue.ignore();</script>"),
            QStringLiteral("baseDataDialog")));
        QVERIFY(form);
        auto *dialog = qobject_cast<BaseDataDialog *>(form);
        QVERIFY(dialog->getDialog()->isVisible());
        // The handler reads "keepOpen" anew at each attempt, so one script covers both cases: the
        // first close() is refused, and after the property is false the second one succeeds.
        form->setObjectProperty(QStringLiteral("keepOpen"), true);
        dialog->close();
        QVERIFY(dialog->getDialog()->isVisible());
        form->setObjectProperty(QStringLiteral("keepOpen"), false);
        dialog->close();
        QVERIFY(!dialog->getDialog()->isVisible());
        objectGuiHelper->deleteObject(form);
    }

    // Typing searches once after the pause; Enter searches at once and the
    // pause then starts nothing; a found text shows the two buttons.
    // The search frame's texts come through the translator of its own
    // context; the two continuing buttons are told apart by their
    // disambiguations.
    void searchFrameTextsAreTranslated()
    {
        // Marks what it translates and does not really translate: the result is the source text, a
        // bar and the disambiguation. A text that was not sent through the translator lacks the
        // bar and fails the comparison.
        struct Translator : QTranslator
        {
            QString translate(const char *context, const char *source, const char *disambiguation,
                              int) const override
            {
                // An empty answer makes Qt use the source text, so texts of other classes stay as
                // they were. The expected marks below therefore also prove the context
                // "BaseSearchFrame".
                if (qstrcmp(context, "BaseSearchFrame") != 0)
                    return QString();
                const QString text = QString::fromUtf8(source);
                // Texts without a disambiguation may come with a null pointer here, which is
                // turned into an empty tag.
                const QString tag = QString::fromUtf8(disambiguation ? disambiguation : "");
                return QStringLiteral("%1|%2").arg(text, tag);
            }
            // A translator without a loaded file calls itself empty, and installTranslator()
            // reports failure for such a one. This one produces its texts in code, so it has to
            // say that it has some.
            bool isEmpty() const override { return false; }
        } translator;
        QCoreApplication::installTranslator(&translator);
        // The guard is declared after the translator and so runs before it is destroyed, also when
        // a check fails.
        const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        ObjectWidget *form = openForm(formOf(QStringLiteral("<widget class=\"baseSearchFrame\" name=\"search\"/>")));
        QVERIFY(form);
        auto *search = objectOf<BaseSearchFrame>(form, QStringLiteral("search"));
        QVERIFY(search);
        const auto &parts = search->getParts();
        // This text has no disambiguation, so the mark ends with the bare bar. The texts of the
        // left button below end with "search->left->Top", which keeps them apart from the right
        // button's even if the wording were the same.
        QCOMPARE(parts.searchTextLineEdit->toolTip(), QStringLiteral("Быстрый поиск|"));
        QCOMPARE(parts.searchTextLineEdit->placeholderText(), QStringLiteral("Поиск|"));
        QCOMPARE(parts.searchLeftTopButton->toolTip(), QStringLiteral("Поиск вверх с текущей записи|search->left->Top"));
        QCOMPARE(parts.searchLeftTopButton->accessibleName(), QStringLiteral("Поиск вверх|search->left->Top"));
        QCOMPARE(parts.searchRightBottomButton->toolTip(),
                 QStringLiteral("Поиск вниз с текущей записи|search->right->bottom"));
        QCOMPARE(search->getWidget()->windowTitle(), QStringLiteral("Поиск|"));
        objectGuiHelper->deleteObject(form);
    }

    void searchFrameSearches()
    {
        // The platform storage's theme, for the buttons' icons.
        const QString dataDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, qEnvironmentVariable("ZV_STORAGE_DIR") + QStringLiteral("/halcyon"));
        const auto restore = qScopeGuard([&dataDir] { globalProjectSettings.setDataDir(1, dataDir); });
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<widget class=\"baseSearchFrame\" name=\"search\">%1%2</widget>")
                .arg(prop(QStringLiteral("autoSearchTimerInterval"), QStringLiteral("40")),
                     prop(QStringLiteral("searchButtonIsVisible"), QStringLiteral("false"), QStringLiteral("bool")))));
        QVERIFY(form);
        auto *search = objectOf<BaseSearchFrame>(form, QStringLiteral("search"));
        QVERIFY(search);
        // The focus the shown window gives the line edit stops the pause;
        // typing comes after it.
        QTRY_VERIFY_WITH_TIMEOUT(search->getParts().searchTextLineEdit->hasFocus(), 60000);
        QCOMPARE(search->getWidget()->minimumWidth(), 300);
        QVERIFY(search->getParts().searchButton->isHidden());
        QStringList requests;
        bool found = false;
        // The handler plays the part of the list that is searched: it notes the request as
        // text/start/direction and writes its answer through the pointer. The variable "found" is
        // captured by reference, so changing it later changes the following answers.
        connect(search, QOverload<QString, int, int, bool *>::of(&BaseSearchFrame::search), this,
                [&](QString text, int start, int direction, bool *result) {
                    requests << QStringLiteral("%1/%2/%3").arg(text).arg(start).arg(direction);
                    *result = found;
                });
        QSignalSpy started(search, SIGNAL(onSearchStarted(QString)));
        QSignalSpy maps(search, SIGNAL(search(QVariantMap)));
        // The three texts are set without returning to the event loop, so the pause of 40 ms
        // cannot run out in between. onSearchStarted comes for each of them, yet one request
        // follows, with the last text: "абв/0/0".
        for (const char *text : {"а", "аб", "абв"})
            search->setSearchText(QString::fromUtf8(text));
        QCOMPARE(started.count(), 3);
        QVERIFY(requests.isEmpty());
        QTRY_COMPARE(requests, QStringList{QStringLiteral("абв/0/0")});
        // 100 ms is more than twice the pause, so a second search from one of the earlier texts
        // would have shown up by now.
        QTest::qWait(100);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(maps.count(), 1);
        // The map signal comes after the one with the flag and carries its answer, false here
        // because the handler found nothing.
        QCOMPARE(maps.first().first().toMap().value(QStringLiteral("result")), QVariant(false));
        found = true;
        search->setSearchText(QStringLiteral("где"));
        // Return comes directly after the text, while the pause is still running. The request is
        // there on the next line without waiting; the wait of 100 ms further down shows that the
        // pause was cancelled, as the number of requests stays at 2.
        search->searchTextLineReturnPressed();
        QCOMPARE(requests.last(), QStringLiteral("где/0/0"));
        QVERIFY(!search->getParts().searchLeftTopButton->isHidden());
        // The platform theme has the three buttons' icons.
        for (QToolButton *button : {search->getParts().searchButton, search->getParts().searchLeftTopButton,
                                    search->getParts().searchRightBottomButton})
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        QTest::qWait(100);
        QCOMPARE(requests.size(), 2);
        // Enter with the buttons shown goes on downwards; the clear button
        // searches the empty text.
        search->searchTextLineReturnPressed();
        // The same key now gives start 1 and direction 2 where the first search had 0 and 0: with
        // a match found and the buttons shown, Return continues the search and does not begin it
        // again.
        QCOMPARE(requests.last(), QStringLiteral("где/1/2"));
        search->clearActionTriggered();
        QCOMPARE(requests.last(), QStringLiteral("/0/0"));
        objectGuiHelper->deleteObject(form);
    }

    // A handler of a search signal that closes the form (whose end of
    // closing deletes it at once, as for forms a script opens) ends the
    // search there: the frame touches nothing of itself afterwards.
    void searchHandlerThatClosesTheFormEndsTheSearch_data()
    {
        // The number tells how the search is set off: 0 by the button, 1 by Return, 2 by typing
        // and 3 by clearing. One signal can lie on several roads, so the rows are pairs of both.
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("road");
        QTest::newRow("found, by the button") << QByteArray(SIGNAL(search(QString,int,int,bool*))) << 0;
        QTest::newRow("the map, by the button") << QByteArray(SIGNAL(search(QVariantMap))) << 0;
        QTest::newRow("started by Return") << QByteArray(SIGNAL(onSearchStarted(QString))) << 1;
        QTest::newRow("typed") << QByteArray(SIGNAL(onSearchTextChanged(QString))) << 2;
        QTest::newRow("typed, started") << QByteArray(SIGNAL(onSearchStarted(QString))) << 2;
        QTest::newRow("cleared") << QByteArray(SIGNAL(search(QString,int,int,bool*))) << 3;
    }

    void searchHandlerThatClosesTheFormEndsTheSearch()
    {
        QFETCH(QByteArray, signal);
        QFETCH(int, road);
        ObjectWidget *form = openForm(
            formOf(QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>"
                                  "<widget class=\"baseSearchFrame\" name=\"search\"/>")));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getBaseController());
        // This connection makes the deletion immediate: close() leads to deleteOnClose() and that
        // to deleteObject(), all within the same call. When the handler returns, the search frame
        // that emitted the signal no longer exists.
        connect(window->getBaseController(), &BaseController::deleteOnClose, objectGuiHelper,
                &ObjectGuiHelper::deleteObject);
        auto *search = objectOf<BaseSearchFrame>(form, QStringLiteral("search"));
        QVERIFY(search);
        QPointer<ObjectWidget> guard(form);
        // Setting a text emits signals that some rows connect to the closer, onSearchStarted among
        // them. It is therefore done before the connection; on road 2 the typing itself is the
        // trigger and has to wait until after it.
        if (road != 2)
            search->setSearchText(QStringLiteral("x"));
        WindowCloser closer;
        closer.window = window;
        // Signal and slot are given as text since the signal comes from the row. The result is
        // checked because a signature that does not fit is noticed at run time only.
        QVERIFY(connect(search, signal.constData(), &closer, SLOT(closeWindow())));
        switch (road) {
        case 0:
            search->searchButtonClicked();
            break;
        case 1:
            search->searchTextLineReturnPressed();
            break;
        case 2:
            search->setSearchText(QStringLiteral("y"));
            break;
        default:
            search->clearActionTriggered();
            break;
        }
        // The guard must be empty at once, without events being processed. It also shows that the
        // handler ran at all: a signal that was not emitted would have left the form alive.
        QVERIFY(!guard);
    }

    // A press on a component whose handler closes the form, the form's
    // controller deleting it at once (as a form built by a script has it),
    // ends there: the component gone, nothing reads it afterwards.
    void pressHandlerThatClosesTheForm_data()
    {
        // The third column is the object name of the label inside the component that receives the
        // press. Empty means the component's own widget or, for a baseLabel, the label it returns
        // from getLabel().
        QTest::addColumn<QString>("component");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("pressed");
        const QString caption = prop(QStringLiteral("labelCaption"), QStringLiteral("Заказы"));
        QTest::newRow("caption label") << QStringLiteral("<widget class=\"baseCaptionLabel\" name=\"c\">%1</widget>").arg(caption)
                                       << QByteArray(SIGNAL(clicked())) << QStringLiteral("captionLabel");
        QTest::newRow("separator label") << QStringLiteral("<widget class=\"baseSeparatorLabel\" name=\"c\"/>")
                                         << QByteArray(SIGNAL(clicked())) << QString();
        QTest::newRow("label") << QStringLiteral("<widget class=\"baseLabel\" name=\"c\">%1</widget>").arg(caption)
                               << QByteArray(SIGNAL(clicked())) << QString();
        QTest::newRow("box layout") << QStringLiteral("<widget class=\"baseBoxLayout\" name=\"c\"/>")
                                    << QByteArray(SIGNAL(clicked())) << QString();
        QTest::newRow("field edit frame caption")
            << QStringLiteral("<widget class=\"baseFieldEditFrame\" name=\"c\">%1%2</widget>")
                   .arg(prop(QStringLiteral("fieldEditType"), QStringLiteral("string")),
                        prop(QStringLiteral("fieldFrameCaption"), QStringLiteral("Имя")))
            << QByteArray(SIGNAL(fieldCaptionLabelClicked())) << QStringLiteral("fieldCaptionLabel");
        QTest::newRow("subscribed event") << QStringLiteral("<widget class=\"baseLabel\" name=\"c\">%1</widget>").arg(caption)
                                          << QByteArray(SIGNAL(eventFiltered(QObject*,QEvent*))) << QString();
    }

    void pressHandlerThatClosesTheForm()
    {
        QFETCH(QString, component);
        QFETCH(QByteArray, signal);
        QFETCH(QString, pressed);
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>") + component));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getBaseController());
        connect(window->getBaseController(), &BaseController::deleteOnClose, objectGuiHelper,
                &ObjectGuiHelper::deleteObject);
        auto *object = objectOf<ObjectWidget>(form, QStringLiteral("c"));
        QVERIFY(object && object->getWidget());
        QWidget *target = object->getWidget();
        // Chooses the widget that gets the mouse press. A press sent to the outer widget would not
        // pass down to a child, so the inner label has to be found first; a name that finds
        // nothing gives null and fails at the check below.
        if (!pressed.isEmpty()) {
            target = target->findChild<QLabel *>(pressed);
        } else if (auto *label = qobject_cast<BaseLabel *>(object)) {
            target = label->getLabel();
        }
        QVERIFY(target);
        // The eventFiltered signal has to be asked for: the component is told to watch the target
        // for mouse presses. The other rows need no such subscription.
        if (signal.contains("eventFiltered"))
            object->installEventFilterOfObject(target, QList<QEvent::Type>{QEvent::MouseButtonPress});
        window->getWindow()->show();
        QPointer<ObjectWidget> guard(form);
        WindowCloser closer;
        closer.window = window;
        QVERIFY(connect(object, signal.constData(), &closer, SLOT(closeWindow())));
        // The form is destroyed while this press is being delivered. Afterwards the component, the
        // target and the window are gone, and only the guard may be looked at.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!guard);
    }

    // Return or Enter in a field whose frame's handler of returnPressed
    // closes the form (a login or search form that goes on at Return), the
    // form deleting itself at once: the key ends there. The editor went on
    // to pass the key to its own handling in the freed editor and crashed.
    void returnHandlerThatClosesTheForm_data()
    {
        // Return is the main key and Enter the one on the number pad; Qt gives them different
        // codes, so both are tried. The number row covers an editor of another edit type.
        QTest::addColumn<QString>("editType");
        QTest::addColumn<int>("key");
        QTest::newRow("text, Return") << QStringLiteral("string") << int(Qt::Key_Return);
        QTest::newRow("text, Enter") << QStringLiteral("string") << int(Qt::Key_Enter);
        QTest::newRow("number, Return") << QStringLiteral("integer") << int(Qt::Key_Return);
    }

    void returnHandlerThatClosesTheForm()
    {
        QFETCH(QString, editType);
        QFETCH(int, key);
        const QString component = QStringLiteral("<widget class=\"baseFieldEditFrame\" name=\"c\">%1%2</widget>")
                   .arg(prop(QStringLiteral("fieldEditType"), editType),
                        prop(QStringLiteral("fieldFrameCaption"), QStringLiteral("Имя")));
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>") + component));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getBaseController());
        connect(window->getBaseController(), &BaseController::deleteOnClose, objectGuiHelper,
                &ObjectGuiHelper::deleteObject);
        auto *frame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("c"));
        QVERIFY(frame && frame->getEditor());
        QWidget *target = frame->getEditor()->widget();
        QVERIFY(target);
        window->getWindow()->show();
        QPointer<ObjectWidget> guard(form);
        WindowCloser closer;
        closer.window = window;
        // The signal is the frame's, while the key goes to the editor inside it. The editor is
        // thus destroyed by a handler of its surrounding frame in the middle of its own key
        // handling.
        QVERIFY(connect(frame, SIGNAL(returnPressed()), &closer, SLOT(closeWindow())));
        // A click is a press and a release. The press already destroys the editor, and QtTest
        // leaves out the release when the widget no longer exists.
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(!guard);
    }

    // A drag onto a field edit frame whose handler of eventActivated closes
    // the form (the form deleting itself at once): the event ends there
    // instead of going on to the base filter in the freed frame, which
    // crashed.
    void dragHandlerThatClosesTheForm()
    {
        const QString component = QStringLiteral("<widget class=\"baseFieldEditFrame\" name=\"c\">%1</widget>")
                                      .arg(prop(QStringLiteral("fieldEditType"), QStringLiteral("string")));
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<controller class=\"baseController\" name=\"КонтроллерСправочника\"/>") + component));
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window && window->getBaseController());
        connect(window->getBaseController(), &BaseController::deleteOnClose, objectGuiHelper,
                &ObjectGuiHelper::deleteObject);
        auto *frame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("c"));
        QVERIFY(frame && frame->getWidget());
        QWidget *target = frame->getWidget();
        window->getWindow()->show();
        QPointer<ObjectWidget> guard(form);
        WindowCloser closer;
        closer.window = window;
        QVERIFY(connect(frame, SIGNAL(eventActivated(QEvent*)), &closer, SLOT(closeWindow())));
        // The event keeps only a pointer to the data, so the data has to live until the delivery
        // is over; both are locals of the test and outlive the form.
        QMimeData data;
        data.setText(QStringLiteral("перетащено"));
        QDragEnterEvent event(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event is handed to the frame's widget directly, so no real drag with the mouse is
        // needed. When the call returns, the frame, its widget and the window are gone.
        QCoreApplication::sendEvent(target, &event);
        QVERIFY(!guard);
    }

    // A field edit frame of an edit type alone: its editor, the caption
    // placed by position, the short value name of the platform's dialogs and
    // a hidden secret.
    void fieldEditFrameOfAnEditType()
    {
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<widget class=\"baseFieldEditFrame\" name=\"secret\">%1%2%3%4</widget>")
                .arg(prop(QStringLiteral("fieldEditType"), QStringLiteral("string")),
                     prop(QStringLiteral("fieldEditEchoMode"), QStringLiteral("password")),
                     prop(QStringLiteral("fieldFrameCaption"), QStringLiteral("Пароль:")),
                     prop(QStringLiteral("fieldFrameOrientation"), QStringLiteral("vertical")))));
        QVERIFY(form);
        auto *frame = objectOf<BaseFieldEditFrame>(form, QStringLiteral("secret"));
        QVERIFY(frame && frame->getEditor());
        // The editor is asked for the widget that takes the focus and not for its outer widget, as
        // the line edit may sit inside another one. The cast fails if the edit type "string" does
        // not give a QLineEdit.
        auto *line = qobject_cast<QLineEdit *>(frame->getEditor()->focusWidget());
        QVERIFY(line);
        QCOMPARE(line->echoMode(), QLineEdit::Password);
        // The position starts at -1, which no cell has. getItemPosition() leaves its arguments
        // alone when the item is not in the grid, so an editor placed elsewhere cannot pass.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        QGridLayout *grid = frame->getCentralFrameLayout();
        grid->getItemPosition(grid->indexOf(frame->getEditor()->widget()), &row, &column, &rowSpan, &columnSpan);
        // The point is written as column, row. With the vertical orientation the editor stands in
        // column 0 and row 1, below the row of the caption.
        QCOMPARE(QPoint(column, row), QPoint(0, 1));
        // Written under the short name "value" and read back under it and under
        // "fieldEditCurrentValue", so both names lead to the same content. A name the frame does
        // not know gives an invalid value.
        frame->setValue(QStringLiteral("value"), QString(), QStringLiteral("тайна"));
        QCOMPARE(frame->getValue(QStringLiteral("value")).toString(), QStringLiteral("тайна"));
        QCOMPARE(frame->getValue(QStringLiteral("fieldEditCurrentValue")).toString(), QStringLiteral("тайна"));
        QVERIFY(!frame->getValue(QStringLiteral("unknownName")).isValid());
        // The items are written as value#caption, separated by semicolons. "1#один;;2#два;" has an
        // empty entry in the middle and one at the end; both are skipped and the values are "1"
        // and "2".
        frame->setValue(QStringLiteral("fieldEditItems"), QString(), QStringLiteral("1#один;;2#два;"));
        QCOMPARE(frame->getValues(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        objectGuiHelper->deleteObject(form);
    }

    // A component layout points the linked data sources and controllers of
    // its children at its data source; children without links stay as they are.
    void componentLayoutLinksItsChildren()
    {
        // The children carry their links as template placeholders, "outer", "copied" and "top".
        // They mark which links exist; the names the objects finally use are set by the layout.
        const QString linked = QStringLiteral(
            "<dataSource class=\"baseDataSource\" name=\"inner\">"
            "<property name=\"mainDataSource\"><template>outer</template></property>"
            "<property name=\"copyDataSource\"><template>copied</template></property></dataSource>"
            "<controller class=\"baseController\" name=\"innerController\">"
            "<property name=\"mainController\"><template>top</template></property></controller>");
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<dataSource class=\"baseDataSource\" name=\"D\"/>"
                           "<widget class=\"baseComponentLayout\" name=\"layout\">%1"
                           "<widget class=\"baseSimpleFrame\" name=\"child\">%2</widget>"
                           "<widget class=\"baseSimpleFrame\" name=\"plain\">"
                           "<dataSource class=\"baseDataSource\" name=\"free\"/></widget></widget>")
                .arg(prop(QStringLiteral("baseDataSource"), QStringLiteral("D")), linked)));
        QVERIFY(form);
        auto *layout = objectOf<ObjectWidget>(form, QStringLiteral("layout"));
        QVERIFY(layout);
        QCOMPARE(layout->getObjectClassAlias(), QStringLiteral("КомпоновщикКомпонент"));
        // Reads a property from the object's full list, wherever in the form the object sits. An
        // unknown object and a property that does not exist both give an invalid variant, which
        // the check on "free" uses.
        const auto valueIn = [form](const char *object, const char *name) {
            ObjectBase *found = form->findObjectInAllChildObjects(QString::fromUtf8(object));
            const auto p = found ? qSharedPointerObjectCast<ObjectQVariantProperty>(
                                       ObjectProperty::findInList(found->getAllProperties(), QLatin1String(name)))
                                 : QSharedPointer<ObjectQVariantProperty>();
            return p ? p->value : QVariant();
        };
        // Both links of the inner data source now name "D", the layout's own data source, and not
        // what stood in the placeholders.
        QCOMPARE(valueIn("inner", "mainDataSourceObjectName").toString(), QStringLiteral("D"));
        QCOMPARE(valueIn("inner", "copyDataSourceObjectName").toString(), QStringLiteral("D"));
        // The controller's placeholder was for a main controller, yet what it receives is the data
        // source "D"; the name of its main controller stays empty.
        QCOMPARE(valueIn("innerController", "mainDataSourceObjectName").toString(), QStringLiteral("D"));
        QCOMPARE(valueIn("innerController", "mainControllerObjectName").toString(), QString());
        // "free" had no link in its template, and no name was added to it: the property does not
        // exist, which is more than being empty.
        QVERIFY(!valueIn("free", "mainDataSourceObjectName").isValid());
        objectGuiHelper->deleteObject(form);
    }

    // The names the layout sets are the ones each object reads: one aimed at
    // another object keeps its value and the object gets its own; its own one
    // is overwritten.
    void componentLayoutLinksOverTheNamesTheChildHolds_data()
    {
        // The row holds a whole attribute with its leading space, so it can be set directly behind
        // the name. The empty string leaves the property without a target, which makes it the
        // object's own.
        QTest::addColumn<QString>("target");
        QTest::newRow("aimed at another object") << QStringLiteral(" target=\"elsewhere\"");
        QTest::newRow("its own") << QString();
    }

    void componentLayoutLinksOverTheNamesTheChildHolds()
    {
        QFETCH(QString, target);
        const QString held = QStringLiteral("<property name=\"mainDataSourceObjectName\"%1><string>E</string>"
                                            "</property>")
                                 .arg(target);
        // The marker stands in both children and a single arg() fills both places, so data source
        // and controller hold the same name "E" before the layout acts.
        const QString linked = QStringLiteral(
            "<dataSource class=\"baseDataSource\" name=\"inner\">"
            "<property name=\"mainDataSource\"><template>outer</template></property>%1</dataSource>"
            "<controller class=\"baseController\" name=\"innerController\">"
            "<property name=\"mainController\"><template>top</template></property>%1</controller>")
                                   .arg(held);
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<dataSource class=\"baseDataSource\" name=\"D\"/>"
                           "<dataSource class=\"baseDataSource\" name=\"E\"/>"
                           "<widget class=\"baseComponentLayout\" name=\"layout\">%1"
                           "<widget class=\"baseSimpleFrame\" name=\"child\">%2</widget></widget>")
                .arg(prop(QStringLiteral("baseDataSource"), QStringLiteral("D")), linked)));
        QVERIFY(form);
        auto *controller =
            qobject_cast<BaseController *>(form->findObjectInAllChildObjects(QStringLiteral("innerController")));
        auto *inner = qobject_cast<BaseDataSource *>(form->findObjectInAllChildObjects(QStringLiteral("inner")));
        QVERIFY(controller && inner);
        // In both rows the object's own name has to be "D". The checks after it go further than
        // the stored text: the data source has found its main one, and the controller has the
        // object "D" itself.
        QCOMPARE(inner->getObjectProperty(QStringLiteral("mainDataSourceObjectName")).toString(),
                 QStringLiteral("D"));
        QVERIFY(inner->haveMainDataSource());
        QCOMPARE(controller->getMainDataSource(), form->findObjectInAllChildObjects(QStringLiteral("D")));
        QVERIFY(!controller->getMainController());
        // In the row with a target the list contains the name twice: "D" for the object itself and
        // "E" aimed at "elsewhere". Asking with the target shows that the aimed one was left as it
        // was and not overwritten.
        if (!target.isEmpty()) {
            const auto aimed = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(
                inner->getAllProperties(), QStringLiteral("mainDataSourceObjectName"), QStringLiteral("elsewhere")));
            QVERIFY(aimed);
            QCOMPARE(aimed->value.toString(), QStringLiteral("E"));
        }
        objectGuiHelper->deleteObject(form);
    }

    // A form taller than the screen (sized 640x1544, its content higher
    // still) opens no bigger than the screen's room and scrolls; the width
    // that fits is kept.
    void tallFormsFitTheScreenAndScroll_data()
    {
        QTest::addColumn<QString>("rootClass");
        QTest::newRow("window") << QStringLiteral("baseDataWindow");
        QTest::newRow("dialog") << QStringLiteral("baseDataDialog");
    }

    void tallFormsFitTheScreenAndScroll()
    {
        QFETCH(QString, rootClass);
        ObjectWidget *form = zvformtest::buildForm(formOf(QString(), rootClass));
        QVERIFY(form);
        // The size is given before the start, as a form's template size would be. A height of 1544
        // is more than the screen used for the test is expected to have, while the width of 640
        // fits.
        form->getWidget()->resize(640, 1544);
        QWidget *children = form->getWidgetForChilds();
        QVERIFY(children && children->layout());
        // The layout around the fields gets a widget of at least 2600 pixels, so the content is
        // higher than the form's own size too. It has the children's widget as its parent and is
        // deleted with it.
        auto *tall = new QWidget(children);
        tall->setMinimumHeight(2600);
        children->layout()->addWidget(tall);
        form->refreshWidget();
        QWidget *top = form->getWidget();
        QTRY_VERIFY(top->isVisible());
        // The available geometry leaves out panels and docks. The form has to lie wholly inside
        // it, and its height has to be less than the room, not equal.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(top->height() < room.height(), qPrintable(QStringLiteral("%1 of %2").arg(top->height()).arg(room.height())));
        QVERIFY(room.contains(top->geometry()));
        QCOMPARE(top->width(), 640);
        auto *area = top->findChild<QScrollArea *>(QStringLiteral("formScrollArea"));
        QVERIFY(area);
        // The widget the components were placed in is now the content of the scroll area.
        // getWidgetForChilds() gave it before the start, and the same widget is still in use.
        QCOMPARE(area->widget(), children);
        // A maximum above 0 means that the content is higher than the visible part. The range is
        // set when the layout has run, hence the repeated check.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        // The content has kept its height; it is not squeezed to fit the window.
        QVERIFY(tall->height() >= 2600);
        if (auto *dialog = qobject_cast<BaseDataDialog *>(form))
            dialog->close();
        objectGuiHelper->deleteObject(form);
    }

    // The record's command bar stays put while a tall form's fields scroll:
    // a bar before the fields above them, one after them below, both
    // outside the scroll area; the fields stay inside it.
    void commandBarsStayWhileTheFieldsScroll_data()
    {
        QTest::addColumn<QString>("rootClass");
        QTest::newRow("window") << QStringLiteral("baseDataWindow");
        QTest::newRow("dialog") << QStringLiteral("baseDataDialog");
    }

    void commandBarsStayWhileTheFieldsScroll()
    {
        QFETCH(QString, rootClass);
        // Four markers: the bar's name, its direction, its button's name and the button's
        // properties. They are filled by one arg() call, so the nested texts are not searched for
        // markers.
        const QString bar = QStringLiteral("<widget class=\"baseBoxLayout\" name=\"%1\">%2"
                                           "<widget class=\"baseToolButton\" name=\"%3\">%4</widget></widget>");
        const QString leftToRight = prop(QStringLiteral("direction"), QStringLiteral("LeftToRight"));
        // The order in the template is what counts: a bar, the fields, another bar. The places
        // expected below, above and below the scroll area, follow from it.
        ObjectWidget *form = zvformtest::buildForm(formOf(
            bar.arg(QStringLiteral("ПанельКомандЗаписи"), leftToRight, QStringLiteral("save"),
                    prop(QStringLiteral("buttonText"), QStringLiteral("Сохранить")))
                + QStringLiteral("<widget class=\"baseSimpleFrame\" name=\"fields\"/>")
                + bar.arg(QStringLiteral("ПанельКомандНиза"), leftToRight, QStringLiteral("more"),
                          prop(QStringLiteral("buttonText"), QStringLiteral("Ещё"))),
            rootClass));
        QVERIFY(form);
        form->getWidget()->resize(640, 400);
        QWidget *children = form->getWidgetForChilds();
        auto *fields = objectOf<ObjectWidget>(form, QStringLiteral("fields"));
        auto *save = objectOf<ObjectWidget>(form, QStringLiteral("save"));
        auto *more = objectOf<ObjectWidget>(form, QStringLiteral("more"));
        QVERIFY(children && fields && save && more);
        fields->getWidget()->setMinimumHeight(2600);
        form->refreshWidget();
        QWidget *top = form->getWidget();
        QTRY_VERIFY(top->isVisible());
        auto *area = top->findChild<QScrollArea *>(QStringLiteral("formScrollArea"));
        QVERIFY(area);
        // The fields are still under the widget for children, which scrolls, while the two buttons
        // are outside the scroll area. Being outside is what keeps them still.
        QVERIFY(children->isAncestorOf(fields->getWidget()));
        QVERIFY(!area->isAncestorOf(save->getWidget()));
        QVERIFY(!area->isAncestorOf(more->getWidget()));
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        // The bar below the fields is inside the window, not cut off.
        const auto bottomOf = [top](ObjectWidget *object) {
            return object->getWidget()->mapTo(top, QPoint()).y() + object->getWidget()->height();
        };
        QTRY_VERIFY2(bottomOf(more) <= top->height(),
                     qPrintable(QStringLiteral("%1 of %2").arg(bottomOf(more)).arg(top->height())));
        // The places are measured from the window's upper left corner and noted before the
        // scrolling, so they can be compared afterwards even if the window itself has moved.
        const QPoint saveAt = save->getWidget()->mapTo(top, QPoint());
        const QPoint moreAt = more->getWidget()->mapTo(top, QPoint());
        const QPoint areaAt = area->mapTo(top, QPoint());
        QVERIFY2(saveAt.y() < areaAt.y(), qPrintable(QStringLiteral("%1 %2").arg(saveAt.y()).arg(areaAt.y())));
        QVERIFY(moreAt.y() >= areaAt.y() + area->height());
        const QPoint fieldsAt = fields->getWidget()->mapTo(top, QPoint());
        // Scrolls to the very end, the largest shift possible. The fields must then stand higher
        // than before while both bars are at exactly the noted places.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QApplication::processEvents();
        QVERIFY(fields->getWidget()->mapTo(top, QPoint()).y() < fieldsAt.y());
        QCOMPARE(save->getWidget()->mapTo(top, QPoint()), saveAt);
        QCOMPARE(more->getWidget()->mapTo(top, QPoint()), moreAt);
        QVERIFY(save->getWidget()->isVisible());
        if (auto *dialog = qobject_cast<BaseDataDialog *>(form))
            dialog->close();
        objectGuiHelper->deleteObject(form);
    }

    void simpleFrameAndScrollArea()
    {
        ObjectWidget *form = openForm(formOf(
            QStringLiteral("<widget class=\"baseSimpleFrame\" name=\"simple\">%1</widget>"
                           "<widget class=\"baseScrollArea\" name=\"scroll\"><widget class=\"testEdits\" name=\"inner\"/></widget>")
                .arg(prop(QStringLiteral("isExpandable"), QStringLiteral("true"), QStringLiteral("bool")))));
        QVERIFY(form);
        auto *simple = objectOf<BaseSimpleFrame>(form, QStringLiteral("simple"));
        auto *scroll = objectOf<BaseScrollArea>(form, QStringLiteral("scroll"));
        QVERIFY(simple && scroll);
        QCOMPARE(simple->getWidget()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(scroll->getWidget()->focusPolicy(), Qt::NoFocus);
        // The list is empty although the area has a child component, so callers must not expect to
        // find the children in it.
        QVERIFY(scroll->getWidgets().isEmpty());
        auto *inner = objectOf<TestEdits>(form, QStringLiteral("inner"));
        QVERIFY(inner);
        // The child's widget sits in the widget for children, and that one is the content of the
        // QScrollArea. A child placed in the area directly would not scroll with it.
        QCOMPARE(inner->getWidget()->parentWidget(), scroll->getWidgetForChilds());
        QCOMPARE(qobject_cast<QScrollArea *>(scroll->getWidget())->widget(), scroll->getWidgetForChilds());
        QSignalSpy resized(simple, SIGNAL(resized()));
        simple->getWidget()->resize(321, 45);
        // At least one signal and not exactly one, since the layout may resize the frame again on
        // its own.
        QVERIFY(resized.count() >= 1);
        objectGuiHelper->deleteObject(form);
    }
};

// Gives the program its main(), with the application object that widgets need, and runs the slots
// of the class. The moc file is included after it because classes with Q_OBJECT are defined in
// this source and not in a header.
QTEST_MAIN(TestController)
#include "tst_controller.moc"
