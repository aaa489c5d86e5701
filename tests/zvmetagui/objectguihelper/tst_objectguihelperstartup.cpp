// The GUI helper after start-up, its operation signals with and without a
// receiver, the script modules, object lookups and script-built state
// machines (offscreen, no database).
#include "guihelperenv.h"
#include "modalanswer.h"
#include "nestedwait.h"

#include "objectguihelper/objectguihelperscriptmodule.h"
#include "objectguihelper/statemachinehelper.h"
#include "objects/objectcomponent.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "httprequest.h"
#include "objecthelper.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "objects/objectholdingproperties.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zvguihelpertest;

// An object whose signal drives a script-built state machine.
class Emitter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString mark READ getMark WRITE setMark)

public:
    QString getMark() const { return mark; }
    void setMark(const QString &value) { mark = value; }
    QString mark;

signals:
    void stepped(int step);
    void reset();
};

// Closes a form at once, as a form's controller does, or deletes a part of
// it: what a state's entry handler calls.
class Closer : public QObject
{
    Q_OBJECT
public:
    QPointer<ObjectWidget> form;
    QPointer<QObject> part;
public slots:
    void closeForm() { objectGuiHelper->deleteObject(form); }
    void deletePart() { delete part; }
};

// A form object whose field edits and system fields are made here.
class FieldEditsForm : public ObjectWidget
{
    Q_OBJECT

public:
    FieldEditsForm()
    {
        for (const char *alias : {"Наименование", "Код", "Наименование"})
            edits.append(FieldEditCreator::createFieldEdit(field(QString::fromUtf8(alias)), nullptr, nullptr, false));
    }
    ~FieldEditsForm() override { qDeleteAll(edits); }

    static FieldInfo field(const QString &alias)
    {
        FieldInfo info;
        info.fieldMetaAlias = alias;
        info.fieldName = alias;
        info.fieldType.editType = QStringLiteral("string");
        return info;
    }
    QList<FieldEditPointer> getFieldEdits() const override
    {
        QList<FieldEditPointer> result;
        for (FieldEdit *edit : edits)
            result.append(edit);
        return result;
    }
    QList<FieldInfo> getSystemFieldInfos() const override
    {
        FieldInfo none = field(QStringLiteral("Служебное"));
        none.fieldType.editType = QStringLiteral("noSuchEditor");
        return {field(QStringLiteral("УУИД")), none, field(QStringLiteral("Код"))};
    }

    QList<FieldEdit *> edits;
};

// Answers one HTTP request on the loopback with the given body.
class OneAnswerServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit OneAnswerServer(const QByteArray &body) : body(body)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
                request += socket->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: "
                              + QByteArray::number(this->body.size()) + "\r\n\r\n" + this->body);
                socket->disconnectFromHost();
            });
        });
    }

    QByteArray body;
    QByteArray request;
};

namespace {

// The visible buttons of the program's message dialog.
QList<QToolButton *> visibleButtons(QWidget *dialog)
{
    QList<QToolButton *> visible;
    for (QToolButton *button : dialog->findChildren<QToolButton *>())
        if (button->isVisible())
            visible.append(button);
    return visible;
}

// The message dialog is up with its buttons (it shows before it has set
// them up): a dialog is read and answered once it has that many.
auto withButtons(int count)
{
    return [count](QWidget *shown) { return visibleButtons(shown).size() == count; };
}

} // namespace

class TestGuiHelperStartup : public QObject
{
    Q_OBJECT

private:
    QScriptEngine *engine = nullptr;

    QScriptValue run(const QString &program)
    {
        const QScriptValue value = engine->evaluate(program);
        if (engine->hasUncaughtException()) {
            qWarning() << engine->uncaughtException().toString();
            engine->clearExceptions();
        }
        return value;
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        engine = new QScriptEngine(this);
        engine->globalObject().setProperty(QStringLiteral("scriptHelper"), engine->newQObject(scriptHelper));
    }

    void startUpFillsTheRegistries()
    {
        QStringList classes;
        for (const QPointer<ObjectBaseCreator> &creator : ObjectBaseCreator::getObjectCreators()) {
            if (creator)
                classes.append(creator->getObjectClass());
        }
        // Built-in creators of both steps, and the components of the
        // platform storage (files, as the flag before init asks).
        for (const char *name : {"baseFrame", "baseLabel", "baseToolButton", "baseBoxLayout",
                                 "notificationTemplate", "messageDialog", "dialogButtonsPanel"})
            QVERIFY2(classes.contains(QString::fromUtf8(name)), name);
        QVERIFY(qobject_cast<ObjectComponentCreator *>(
            ObjectBaseCreator::getObjectCreator(QStringLiteral("notificationTemplate")).data()));
        QVERIFY(!FieldEditCreator::getFieldEditCreatorKeys().isEmpty());
    }

    void scriptsSeeBothModules()
    {
        QVERIFY(qobject_cast<ObjectGuiHelperScriptHelperModule *>(
            scriptHelper->getModuleObject(QStringLiteral("objectGuiHelper"))));
        QVERIFY(qobject_cast<StateMachineHelperScriptHelperModule *>(
            scriptHelper->getModuleObject(QStringLiteral("stateMachineHelper"))));
        QCOMPARE(run(QStringLiteral("typeof scriptHelper.getModule(\"objectGuiHelper\").executeOperation")).toString(),
                 QStringLiteral("function"));
        QCOMPARE(run(QStringLiteral("typeof scriptHelper.getModule(\"stateMachineHelper\").createStateMachine")).toString(),
                 QStringLiteral("function"));
        QCOMPARE(run(QStringLiteral("scriptHelper.getModule(\"objectGuiHelper\").haveAndroid()")).toBool(), false);
    }

    void signalsWithoutAReceiverGiveThePresets()
    {
        const ObjectHelper::ObjectInfo dictionary(QStringLiteral("dict_table"), 4, 0, QVariantMap());
        const ObjectOperationResult result =
            objectGuiHelper->executeOperation(dictionary, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), {});
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QVERIFY(result.errorMessage.isEmpty() && result.detailErrorMessage.isEmpty());
        QCOMPARE(result.messageType, 3);
        QCOMPARE(result.autoCloseTime, 0);
        QVERIFY(result.properties.isEmpty());
        QCOMPARE(objectGuiHelper->isOperationAvailable(dictionary, ObjectHelper::ObjectInfo(), QStringLiteral("GET")),
                 false);
        QVERIFY(!objectGuiHelper->findObjectWidget(dictionary, ObjectHelper::ObjectInfo(), QStringLiteral("*")));
        QSignalSpy help(objectGuiHelper, &ObjectGuiHelper::getSimpleSyntaxPropertiesSignal);
        QVERIFY(objectGuiHelper->getSimpleSyntaxProperties(QStringLiteral("a.js")).isEmpty());
        QCOMPARE(help.count(), 0);
        objectGuiHelper->setNeedSimpleSyntaxHelp(true);
        QVERIFY(objectGuiHelper->getSimpleSyntaxProperties(QStringLiteral("a.js")).isEmpty());
        QCOMPARE(help.count(), 1);
        objectGuiHelper->setNeedSimpleSyntaxHelp(false);
    }

    // A script's operation reaches the controller, and its answer the
    // script's global "operationResult".
    void scriptOperationResultReachesTheGlobal()
    {
        ControllerStandIn controller;
        controller.answer = QStringLiteral("FAIL");
        controller.errorMessage = QStringLiteral("refused");
        const QScriptValue ok = run(QStringLiteral(
            "scriptHelper.getModule(\"objectGuiHelper\").executeOperation(\"Нет\", \"procedure\", \"procedures\", "
            "undefined, undefined, {b: 2, a: 1, emitOperationExecutedSignal: false}, \"PUT\")"));
        QCOMPARE(ok.toBool(), false);
        QCOMPARE(controller.lastOperation, QStringLiteral("PUT"));
        QCOMPARE(controller.lastParent.objectPurpose, QStringLiteral("procedures"));
        // Map entries in key order; a false flag is an ordinary property.
        QCOMPARE(controller.propertyNames(), (QStringList{"a", "b", "emitOperationExecutedSignal"}));
        QCOMPARE(run(QStringLiteral("operationResult.result + \"/\" + operationResult.errorMessage")).toString(),
                 QStringLiteral("FAIL/refused"));
        controller.answer = QStringLiteral("SUCCESS");
        QVERIFY(run(QStringLiteral("scriptHelper.getModule(\"objectGuiHelper\").executeOperation(\"x\", \"procedure\", "
                                   "\"procedures\")"))
                    .toBool());
        QCOMPARE(run(QStringLiteral("operationResult.result")).toString(), QStringLiteral("SUCCESS"));
    }

    // An operation run from a form's script carries the calling object's
    // properties, the form's data source and the objects, then the map.
    void scriptOperationCarriesTheForm()
    {
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseBoxLayout\" name=\"root\">"
            "<dataSource class=\"baseDataSource\" name=\"ds\"/>"
            "<widget class=\"baseLabel\" name=\"caller\"/></widget>"));
        QVERIFY(form);
        ControllerStandIn controller;
        engine->globalObject().setProperty(QStringLiteral("form"), engine->newQObject(form));
        engine->globalObject().setProperty(
            QStringLiteral("caller"), engine->newQObject(form->findObjectInChildObjects(QStringLiteral("caller"))));
        QVERIFY(run(QStringLiteral("scriptHelper.getModule(\"objectGuiHelper\").executeOperation(\"x\", \"procedure\", "
                                   "\"procedures\", caller, form, {uniqueObjectInfo: \"forTest\", "
                                   "emitOperationExecutedSignal: true})"))
                    .toBool());
        const QStringList names = controller.propertyNames();
        const int start = names.indexOf(QStringLiteral("objectInfo"));
        QVERIFY(start > 0);
        QCOMPARE(names.mid(start), (QStringList{"objectInfo", "parentObjectInfo", "rootObjectInfo", "objectWidget",
                                                "object", "rootObjectWidget", "emitOperationExecutedSignal",
                                                "operationExecutorObject", "refreshReceiver", "refreshMethod",
                                                "uniqueObjectInfo"}));
        // The executor's answer through the refresh method reaches the caller.
        ObjectBase *caller = form->findObjectInChildObjects(QStringLiteral("caller"));
        QSignalSpy executed(caller, &ObjectBase::operationExecuted);
        const auto receiver = findPropertyAs<ObjectQObjectProperty>(controller.lastProperties,
                                                                     QStringLiteral("refreshReceiver"));
        QVERIFY(systemUtils->execMethod(receiver->object, QStringLiteral("1operationExecuted(ObjectPropertyList)"),
                                        Q_ARG(ObjectPropertyList, controller.lastProperties)));
        QCOMPARE(executed.count(), 1);
        engine->globalObject().setProperty(QStringLiteral("form"), QScriptValue());
        engine->globalObject().setProperty(QStringLiteral("caller"), QScriptValue());
        objectGuiHelper->deleteObject(form);
    }

    // Without a dictionary of that alias nothing opens and nothing waits.
    void selectionOfAnUnknownDictionaryReturnsAtOnce()
    {
        ControllerStandIn controller;
        DBSerial chosen(1);
        bool noneChosen = false;
        QVERIFY(!zvtest::waitsInALoop([&] {
            chosen = objectGuiHelper->selectItemFromDict(QStringLiteral("НетТакогоСправочника"));
            noneChosen = objectGuiHelper->selectItemsFromDict(QStringLiteral("НетТакогоСправочника")).isEmpty();
        }));
        QCOMPARE(chosen, DBSerial(0));
        QVERIFY(noneChosen);
        QCOMPARE(controller.operations, 0);
    }

    void procedureCallsCarryTheirProperties_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("help, all infos empty") << 0 << "Help" << QStringList{"modal"};
        QTest::newRow("help, module") << 1 << "Help" << QStringList{"moduleName", "modal"};
        QTest::newRow("help, empty module") << 2 << "Help" << QStringList{"modal"};
        QTest::newRow("json editor without receiver") << 3 << "JsonEditor" << QStringList{"own", "errorInfo"};
        QTest::newRow("query editor with receiver") << 4 << "QueryEditor" << QStringList{"own", "connect", "errorInfo"};
        QTest::newRow("link search") << 5 << "FindLinks" << QStringList{"objectInfo", "modal"};
        QTest::newRow("test log") << 6 << "TestLog" << QStringList{"objectInfo", "parentObjectInfo"};
    }

    void procedureCallsCarryTheirProperties()
    {
        QFETCH(int, call);
        QFETCH(QStringList, names);
        ControllerStandIn controller;
        const ObjectHelper::ObjectInfo record(QStringLiteral("dict_item"), 7, 0, QVariantMap());
        const ObjectHelper::ObjectInfo table(QStringLiteral("dict_table"), 4, 0, QVariantMap());
        const ObjectPropertyList own{ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("own"), 1))};
        switch (call) {
        case 0: objectGuiHelper->showHelp(); break;
        case 1: objectGuiHelper->showHelp(QStringLiteral("module"), true); break;
        case 2: objectGuiHelper->showHelp(QString()); break;
        case 3: objectGuiHelper->showJsonEditor(own); break;
        case 4: objectGuiHelper->showQueryEditor(own, this, QStringLiteral("1deleteLater()")); break;
        case 5: objectGuiHelper->findLinks(record); break;
        case 6: objectGuiHelper->showTest(record, table); break;
        }
        QCOMPARE(controller.lastOperation, QStringLiteral("GET"));
        QCOMPARE(controller.lastParent.objectPurpose, QStringLiteral("procedures"));
        QCOMPARE(controller.propertyNames(), names);
    }

    // Scripts open the query editor through the module: the procedure is
    // asked with the query and a receiver; the accepted query (role 0)
    // reaches the script's function, any other answer does not.
    void scriptsOpenTheQueryEditor()
    {
        ControllerStandIn controller;
        run(QStringLiteral("var accepted = []; var gui = scriptHelper.getModule(\"objectGuiHelper\");"
                           "gui.showQueryEditor(\"ВЫБРАТЬ с.Код ИЗ Склады с\", function (q) { accepted.push(q); });"));
        QCOMPARE(controller.lastOperation, QStringLiteral("GET"));
        QCOMPARE(controller.propertyNames(), (QStringList{"metaQueryStr", "connect", "errorInfo"}));
        QString query;
        for (const ObjectPropertyPointer &property : controller.lastProperties)
            if (property && property->name == QStringLiteral("metaQueryStr")) {
                query = property->toVariant().toString();
                QCOMPARE(property->targetNames, QStringList{QString::fromUtf8("ФреймРедактораМетазапросов")});
            }
        QCOMPARE(query, QStringLiteral("ВЫБРАТЬ с.Код ИЗ Склады с"));
        QObject *module = scriptHelper->getModuleObject(QStringLiteral("objectGuiHelper"));
        QVERIFY(module);
        QVERIFY(QMetaObject::invokeMethod(module, "queryEditorAnswered", Q_ARG(int, 1), Q_ARG(QVariant, QStringLiteral("нет"))));
        QCOMPARE(run(QStringLiteral("accepted.join(\"|\")")).toString(), QString());
        QVERIFY(QMetaObject::invokeMethod(module, "queryEditorAnswered", Q_ARG(int, 0),
                                          Q_ARG(QVariant, QStringLiteral("ВЫБРАТЬ с.Наименование ИЗ Склады с"))));
        QCOMPARE(run(QStringLiteral("accepted.join(\"|\")")).toString(), QStringLiteral("ВЫБРАТЬ с.Наименование ИЗ Склады с"));
        // A handler that throws is logged; the module goes on.
        run(QStringLiteral("gui.showQueryEditor(\"\", function (q) { throw new Error(\"x\"); });"));
        QVERIFY(QMetaObject::invokeMethod(module, "queryEditorAnswered", Q_ARG(int, 0), Q_ARG(QVariant, QStringLiteral("q"))));
        QCOMPARE(run(QStringLiteral("accepted.length")).toInt32(), 1);
    }

    void lookupsFollowTheNameRules_data()
    {
        QTest::addColumn<QString>("objectClass");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("itself") << "baseBoxLayout" << "root" << "root";
        QTest::newRow("first depth first") << "baseLabel" << "*label*" << "label_a";
        QTest::newRow("full name") << "baseLabel" << "b" << "baseLabel_b";
        QTest::newRow("star class, pattern") << "*" << "*_b" << "baseLabel_b";
        QTest::newRow("stars only") << "*" << "**" << "";
        QTest::newRow("class mismatch") << "baseToolButton" << "label_a" << "";
    }

    void lookupsFollowTheNameRules()
    {
        QFETCH(QString, objectClass);
        QFETCH(QString, name);
        QFETCH(QString, found);
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseBoxLayout\" name=\"root\"><widget class=\"baseBoxLayout\" name=\"row\">"
            "<widget class=\"baseLabel\" name=\"label_a\"/></widget>"
            "<widget class=\"baseLabel\" name=\"baseLabel_b\"/></widget>"));
        QVERIFY(form);
        ObjectBase *object = objectGuiHelper->getObjectByName(form, objectClass, name);
        QCOMPARE(object ? object->getObjectName() : QString(), found);
        // The widget lookup never answers the widget it was given.
        ObjectWidget *widget = objectGuiHelper->getObjectWidgetByName(form, objectClass, name);
        QCOMPARE(widget ? widget->getObjectName() : QString(), found == QLatin1String("root") ? QString() : found);
        objectGuiHelper->deleteObject(form);
    }

    // The connection files name the two objects by text put in their XML:
    // a name holding a character XML gives a meaning to keeps its
    // connections, and carries no attribute of its own into them.
    void connectionsOfObjectsWithAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Дерево");
        QTest::newRow("ampersand") << QStringLiteral("Группы & Склады");
        QTest::newRow("quote") << QStringLiteral("Дерево \"А\"");
        QTest::newRow("apostrophe") << QStringLiteral("Дерево 'Б'");
        QTest::newRow("angle") << QStringLiteral("a<b>c");
        QTest::newRow("an attribute") << QStringLiteral("x\" handler=\"deleteAll()");
    }
    void connectionsOfObjectsWithAnyName()
    {
        QFETCH(QString, name);
        const QString attribute = name.toHtmlEscaped();
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseBoxLayout\" name=\"root\"><widget class=\"baseFrame\" name=\"%1\"/>"
            "<controller class=\"baseController\" name=\"%1 ctl\"/></widget>").arg(attribute));
        QVERIFY(form);
        ObjectBase *frame = form->findObjectInChildObjects(QStringLiteral("*"), QStringLiteral("baseFrame"));
        ObjectBase *controller = form->findObjectInChildObjects(QStringLiteral("*"), QStringLiteral("baseController"));
        QVERIFY(frame && controller);
        QCOMPARE(frame->getObjectName(), name);
        const ObjectPropertyList connections = objectGuiHelper->getConnections(frame, controller);
        QCOMPARE(connections.size(), 1);
        auto *connection = qobject_cast<ObjectCallHandlerProperty *>(connections.first().data());
        QVERIFY(connection);
        QCOMPARE(connection->callObjectName, name);
        QCOMPARE(connection->handlerObjectName, name + QStringLiteral(" ctl"));
        QCOMPARE(connection->handler, QStringLiteral("execController()"));
        objectGuiHelper->deleteObject(form);
    }

    // The script lookups: lists of classes and names, the prefix rule of the
    // single lookup, the module attached to its results.
    void scriptLookups()
    {
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseBoxLayout\" name=\"root\"><widget class=\"baseBoxLayout\" name=\"row\">"
            "<widget class=\"baseLabel\" name=\"label_a\"/></widget>"
            "<widget class=\"baseLabel\" name=\"baseLabel_b\"/></widget>"));
        QVERIFY(form);
        engine->globalObject().setProperty(QStringLiteral("form"), engine->newQObject(form));
        run(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"));
        QCOMPARE(run(QStringLiteral("gui.getObjects(form).length")).toInt32(), 3);
        QCOMPARE(run(QStringLiteral("gui.getObjects(form, [\"baseLabel\"]).map(function(o) "
                                    "{ return o.getObjectName(); }).join(\",\")")).toString(),
                 QStringLiteral("label_a,baseLabel_b"));
        QCOMPARE(run(QStringLiteral("gui.getObjectWidgets(form, \"*\", [\"row\", \"label_a\"]).length")).toInt32(), 2);
        // The prefix rule is the single lookup's only.
        QCOMPARE(run(QStringLiteral("gui.getObjects(form, \"*\", \"label*\").length")).toInt32(), 0);
        QCOMPARE(run(QStringLiteral("gui.getObjectByName(form, \"*\", \"label*\").getObjectName()")).toString(),
                 QStringLiteral("label_a"));
        QCOMPARE(run(QStringLiteral("typeof gui.getObjectByName(form, \"baseLabel\", \"b\").objectGuiHelper")).toString(),
                 QStringLiteral("object"));
        QVERIFY(run(QStringLiteral("gui.getObjectByName(form, \"baseLabel\", \"none\")")).isUndefined());
        // A value that is no form object gives an empty array or undefined.
        QCOMPARE(run(QStringLiteral("gui.getObjects({}).length")).toInt32(), 0);
        QVERIFY(run(QStringLiteral("gui.getRootObject(\"root\")")).isUndefined());
        run(QStringLiteral("gui.setObjectProperty(form, \"mark\", 7);"));
        QCOMPARE(run(QStringLiteral("gui.getObjectProperty(form, \"mark\")")).toInt32(), 7);
        QVERIFY(run(QStringLiteral("gui.findObjectProperty(form, \"mark\")")).toBool());
        engine->globalObject().setProperty(QStringLiteral("form"), QScriptValue());
        objectGuiHelper->deleteObject(form);
    }

    void propertiesOfFormObjects()
    {
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"l\"/>"));
        QVERIFY(form);
        objectGuiHelper->setObjectProperty(form, QStringLiteral("answer"), 42);
        QCOMPARE(objectGuiHelper->getObjectProperty(form, QStringLiteral("answer")).toInt(), 42);
        form->addProperty(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("held"), this, true)));
        QCOMPARE(objectGuiHelper->getObjectQObjectProperty(form, QStringLiteral("held")), this);
        QVERIFY(objectGuiHelper->getObjectPropertyNames(form).contains(QStringLiteral("answer")));
        QVERIFY(!objectGuiHelper->getObjectPropertyNames(form).contains(QStringLiteral("held")));
        // A pointer property is not removed as a value property.
        objectGuiHelper->removeObjectProperty(form, QStringLiteral("held"));
        QCOMPARE(objectGuiHelper->getObjectQObjectProperty(form, QStringLiteral("held")), this);
        objectGuiHelper->removeObjectProperty(form, QStringLiteral("answer"));
        QVERIFY(!objectGuiHelper->getObjectProperty(form, QStringLiteral("answer")).isValid());
        QCOMPARE(objectGuiHelper->getObjectProperty(nullptr, QStringLiteral("answer")), QVariant());
        objectGuiHelper->deleteObject(form);

        QFont font;
        font.setWeight(63);
        font.setItalic(true);
        const QVariantMap map = objectGuiHelper->getFontMap(font);
        QCOMPARE(map.value(QStringLiteral("bold")).toBool(), true);
        QFont other;
        objectGuiHelper->setFontFromMap(&other, map);
        QCOMPARE(other.weight(), 75);
        QVERIFY(other.italic());
    }

    // Report entries: reports numbered in list order, templates handed on
    // first, incomplete entries skipped.
    void reportEntriesGoToTheirExecutors()
    {
        ControllerStandIn controller;
        const auto entry = [](quint64 report, const char *type, const char *name) {
            return QVariantMap{{QStringLiteral("idObject"), 5}, {QStringLiteral("objectTableAlias"), QStringLiteral("Склады")},
                               {QStringLiteral("idReport"), report}, {QStringLiteral("nameReport"), QString::fromUtf8(name)},
                               {QStringLiteral("viewObject"), QStringLiteral("Склад")},
                               {QStringLiteral("typeReport"), QString::fromUtf8(type)}};
        };
        QVariantMap incomplete = entry(9, "", "x");
        incomplete.remove(QStringLiteral("viewObject"));
        objectGuiHelper->showReports(QVariantList{entry(11, "СсылкаНаРедакторОтчетов", "Первый"),
                                                  entry(12, "СсылкаНаКонструкторШаблонов", "Шаблон"),
                                                  entry(0, "", "Без отчета"), incomplete,
                                                  entry(13, "", "Второй")},
                                     QStringLiteral("Остатки"));
        // The template executor needs its dictionaries (none here): only
        // the report executor is started.
        QCOMPARE(controller.operations, 1);
        QCOMPARE(controller.propertyNames(), (QStringList{"reportListFileName", "reportListReports"}));
        const auto reports = findPropertyAs<ObjectQVariantProperty>(controller.lastProperties,
                                                                    QStringLiteral("reportListReports"));
        const QVariantMap list = reports->value.toMap();
        QCOMPARE(list.keys(), (QStringList{"0001", "0002"}));
        QCOMPARE(list.value(QStringLiteral("0001")).toMap().value(QStringLiteral("idReport")).toULongLong(), 11ULL);
        QCOMPARE(list.value(QStringLiteral("0002")).toMap().value(QStringLiteral("nameReport")).toString(),
                 QStringLiteral("Второй"));
        const QVariantMap parameters = list.value(QStringLiteral("0001")).toMap().value(QStringLiteral("parameters")).toMap();
        QCOMPARE(parameters.keys(), (QStringList{QStringLiteral("Вариант"), QStringLiteral("Документ")}));
        QCOMPARE(findPropertyAs<ObjectQVariantProperty>(controller.lastProperties, QStringLiteral("reportListFileName"))
                     ->value.toString(),
                 QStringLiteral("Остатки"));
        // Only templates: the report executor is not started.
        controller.operations = 0;
        objectGuiHelper->showReports(QVariantList{entry(12, "СсылкаНаКонструкторШаблонов", "Шаблон")});
        QCOMPARE(controller.operations, 0);
    }

    // The report selection dialog: "Выбрать все" and the items keep each
    // other's check marks consistent; the checked entries come back in list
    // order, nothing on cancel.
    void reportSelectionDialogChecksAndReturns()
    {
        QVariantList entries;
        for (int i = 1; i <= 3; ++i)
            entries.append(QVariantMap{{QStringLiteral("idReportView"), QStringLiteral("Отчет %1").arg(i)},
                                       {QStringLiteral("idReport"), i}});
        QString title;
        // The dialog is answered once it is up; one that a failed check left
        // open is rejected, so that the test goes on.
        const auto run = [&entries, &title](const std::function<void(QTreeWidget *, QDialog *)> &act) {
            QVariantList result;
            QObject answering;
            const auto filled = [](QDialog *shown) {
                auto *tree = shown->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"));
                return tree && tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() > 0;
            };
            zvtest::whenModal<QDialog>(&answering, filled, [&act, &title](QDialog *dialog) {
                title = dialog->windowTitle();
                if (auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget")))
                    act(tree, dialog);
                if (dialog->isVisible())
                    dialog->reject();
            });
            QMetaObject::invokeMethod(objectGuiHelper, "showSelectedReportForPrintDialog", Qt::DirectConnection,
                                      Q_RETURN_ARG(QVariantList, result), Q_ARG(QVariantList, entries));
            return result;
        };
        QVariantList result = run([](QTreeWidget *tree, QDialog *dialog) {
            QTreeWidgetItem *all = tree->topLevelItem(0);
            QCOMPARE(all->text(0), QStringLiteral("Выбрать все"));
            all->setCheckState(0, Qt::Checked);
            for (int i = 0; i < all->childCount(); ++i)
                QCOMPARE(all->child(i)->checkState(0), Qt::Checked);
            // Unchecking one clears "Выбрать все" and keeps the others.
            all->child(1)->setCheckState(0, Qt::Unchecked);
            QCOMPARE(all->checkState(0), Qt::Unchecked);
            QCOMPARE(all->child(0)->checkState(0), Qt::Checked);
            QCOMPARE(all->child(2)->checkState(0), Qt::Checked);
            // Checking the last unchecked one checks "Выбрать все" again.
            all->child(1)->setCheckState(0, Qt::Checked);
            QCOMPARE(all->checkState(0), Qt::Checked);
            all->child(0)->setCheckState(0, Qt::Unchecked);
            dialog->accept();
        });
        QCOMPARE(title, QStringLiteral("Выбор отчетов для печати"));
        QCOMPARE(result.size(), 2);
        QCOMPARE(result.at(0).toMap().value(QStringLiteral("idReportView")).toString(), QStringLiteral("Отчет 2"));
        QCOMPARE(result.at(1).toMap().value(QStringLiteral("idReportView")).toString(), QStringLiteral("Отчет 3"));
        result = run([](QTreeWidget *tree, QDialog *dialog) {
            tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
            dialog->reject();
        });
        QVERIFY(result.isEmpty());
    }

    void imagePreviewSizes_data()
    {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<QSize>("output");
        QTest::newRow("wide") << QSize(400, 100) << QSize(200, 50);
        QTest::newRow("tall") << QSize(100, 400) << QSize(50, 200);
        QTest::newRow("square") << QSize(300, 300) << QSize(200, 200);
        QTest::newRow("small stays") << QSize(150, 120) << QSize(150, 120);
    }

    void imagePreviewSizes()
    {
        QFETCH(QSize, input);
        QFETCH(QSize, output);
        QImage image(input, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ObjectGuiHelperScriptHelperModule module;
        const QString preview =
            module.getImagePreview(QScriptValue(QString::fromLatin1(bytes.toBase64()))).toString();
        QImage result;
        QVERIFY(result.loadFromData(QByteArray::fromBase64(preview.toLatin1()), "PNG"));
        QCOMPARE(result.size(), output);
        // Text that is no image gives the empty string.
        QCOMPARE(module.convertImage(QScriptValue(QStringLiteral("no image"))).toString(), QString());
    }

    // A style option of the project holds a picture as Base64 text: the
    // storage's image, icon and animation look-ups get it as a temporary file
    // of those bytes, named after the option. A plain option, an empty style
    // option and a name no option has leave the look-ups to the storages.
    void styleOptionsAnswerImagesAsFiles()
    {
        const auto option = [](DBSerial id, const QString &name, bool isStyle, const QByteArray &bytes) {
            ObjectHelper::OptionCache record;
            record.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("option"), id);
            record.id = id;
            record.name = name;
            record.isStyle = isStyle;
            record.typeInfo = FieldInfo(name, QVariant(), QString(), QString());
            record.typeInfo.fieldType = FieldType(QStringLiteral("string"));
            record.value = QString::fromLatin1(bytes.toBase64());
            return record;
        };
        QImage image(QSize(3, 2), QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QByteArray animation("GIF89a-animation");
        // The start-up here makes no object helper: the test lends one.
        ObjectHelper *const before = objectHelper;
        ObjectHelper lent(QStringLiteral("s_content_meta"));
        objectHelper = &lent;
        const auto giveBack = qScopeGuard([before]() { objectHelper = before; });
        objectHelper->addOption(option(9101, QStringLiteral("ЛоготипПроекта"), true, picture));
        objectHelper->addOption(option(9102, QStringLiteral("apps/ЗначокПроекта"), true, picture));
        objectHelper->addOption(option(9103, QStringLiteral("ОжиданиеПроекта"), true, animation));
        objectHelper->addOption(option(9104, QStringLiteral("ПростаяОпция"), false, picture));
        objectHelper->addOption(option(9105, QStringLiteral("ПустаяСтилеваяОпция"), true, QByteArray()));
        const auto bytesOf = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        bool fromOption = false;
        const QString logo = systemUtils->getImage(QStringLiteral("ЛоготипПроекта"), &fromOption);
        QVERIFY(fromOption);
        QCOMPARE(QFileInfo(logo).fileName(), QStringLiteral("ЛоготипПроекта"));
        QCOMPARE(bytesOf(logo), picture);
        QImage read;
        QVERIFY(read.load(logo, "PNG"));
        QCOMPARE(read.size(), QSize(3, 2));
        const QString icon = systemUtils->getIcon(QStringLiteral("ЗначокПроекта"));
        QCOMPARE(QFileInfo(icon).fileName(), QStringLiteral("ЗначокПроекта"));
        QCOMPARE(bytesOf(icon), picture);
        QCOMPARE(bytesOf(systemUtils->getGifImage(QStringLiteral("ОжиданиеПроекта"))), animation);

        for (const QString &name : {QStringLiteral("ПростаяОпция"), QStringLiteral("ПустаяСтилеваяОпция"),
                                    QStringLiteral("НетТакойОпции")}) {
            fromOption = false;
            QVERIFY2(systemUtils->getImage(name, &fromOption).isEmpty(), qPrintable(name));
            QVERIFY(!fromOption);
        }
        // Asked directly, a non-style option leaves the answer untouched.
        QVariant answer(QStringLiteral("до"));
        objectGuiHelper->getStyleOptionValue(QStringLiteral("ПростаяОпция"), &answer);
        QCOMPARE(answer.toString(), QStringLiteral("до"));
        objectGuiHelper->getStyleOptionValue(QStringLiteral("ЛоготипПроекта"), nullptr);
    }

    // Notifications from scripts: the type words are compared exactly.
    void scriptNotificationTypeWords()
    {
        const int before = objectGuiHelper->notificationCount();
        run(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"
                           "gui.showNotify(\"Склад\", \"Остаток мал\", \"ошибка\");"));
        QCOMPARE(objectGuiHelper->notificationCount(), before);
        run(QStringLiteral("gui.showNotify(\"Склад\", \"Остаток мал\", \"Ошибка\");"));
        QCOMPARE(objectGuiHelper->notificationCount(), before + 1);
        NotificationWidget *shown = objectGuiHelper->getNotificationWidgets().last();
        QCOMPARE(shown->getStyle(), QStringLiteral("error"));
        // The map form with a capitalised style word: a message.
        objectGuiHelper->showNotify(QVariantMap{{QStringLiteral("style"), QStringLiteral("Warning")}});
        QCOMPARE(objectGuiHelper->getNotificationWidgets().last()->getStyle(), QStringLiteral("message"));
        for (NotificationWidget *window : objectGuiHelper->getNotificationWidgets())
            window->stopAndClose();
        QTRY_COMPARE(objectGuiHelper->notificationCount(), 0);
    }

    // The forms the helper builds for itself (a notification, the message
    // dialog) go when they are done, and with them the script engine their
    // scripts ran in: a program showing reminders and questions all day
    // kept an engine for every one it had shown.
    void helperFormsLeaveNoScriptEngine()
    {
        QPointer<ObjectBase> form;
        QObject watching;
        QString wanted;
        connect(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal, &watching, [&form, &wanted](QObject *object) {
            auto *base = qobject_cast<ObjectBase *>(object);
            if (base && base->getObjectClass() == wanted)
                form = base;
        });
        const auto engineOf = [](ObjectBase *object) {
            return QPointer<QScriptEngine>(qobject_cast<QScriptEngine *>(object->property("scriptEngine").value<QObject *>()));
        };
        // An engine released after the forms: once it is gone, theirs would
        // be too.
        const auto releasedAfter = [] {
            const QPointer<QScriptEngine> released = scriptHelper->createScriptEngine(true);
            scriptHelper->deleteScriptEngine(released);
            return released;
        };

        wanted = QStringLiteral("notificationTemplate");
        objectGuiHelper->showNotifyMessage(QStringLiteral("Склад"), QStringLiteral("Остаток мал"));
        QVERIFY(form);
        const QPointer<QScriptEngine> notificationEngine = engineOf(form);
        QVERIFY2(notificationEngine, "the notification's scripts ran in no engine");
        objectGuiHelper->getNotificationWidgets().last()->stopAndClose();
        QTRY_VERIFY(!form);

        wanted = QStringLiteral("messageDialog");
        QPointer<QScriptEngine> dialogEngine;
        QObject answering;
        zvtest::whenModal<QWidget>(&answering, withButtons(2), [&](QWidget *modal) {
            if (form)
                dialogEngine = engineOf(form);
            visibleButtons(modal).at(0)->click();
        });
        int result = -7;
        objectGuiHelper->showQuestionMessage(QStringLiteral("Сохранить?"), &result);
        QCOMPARE(result, 1);
        QVERIFY2(dialogEngine, "the message dialog's scripts ran in no engine");
        QTRY_VERIFY(!form);

        const QPointer<QScriptEngine> released = releasedAfter();
        QTRY_VERIFY(!released);
        QVERIFY(!notificationEngine);
        QVERIFY(!dialogEngine);
    }

    // A pop-up menu returns the data of the chosen entry, nothing when
    // closed without a choice.
    void menuReturnsTheChosenData()
    {
        const QVariantList items{QVariantMap{{QStringLiteral("text"), QStringLiteral("Первый")}, {QStringLiteral("data"), 1}},
                                 QVariantMap{{QStringLiteral("text"), QStringLiteral("Второй")}, {QStringLiteral("data"), 2}}};
        QObject answering;
        zvtest::whenPopup(&answering, [](QMenu *menu) { menu->actions().at(1)->trigger(), menu->close(); });
        QCOMPARE(objectGuiHelper->showMenu(QPoint(10, 10), items).toInt(), 2);
        zvtest::whenPopup(&answering, [](QMenu *menu) { menu->close(); });
        QVERIFY(!objectGuiHelper->showMenu(QPoint(10, 10), items).isValid());
    }

    // The message dialog of the storage: modal, one button per name however
    // many, the pressed button's index back ("Да"/"Нет" give 1/0), the icon
    // of the message type beside the texts.
    void questionDialogAnswers_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("messageType");
        QTest::newRow("yes") << QStringList() << 0 << 1 << 4;
        QTest::newRow("no") << QStringList() << 1 << 0 << 4;
        QTest::newRow("third of three") << QStringList{"Первая", "Вторая", "Третья"} << 2 << 2 << 2;
        QTest::newRow("fifth of five") << QStringList{"Первая", "Вторая", "Третья", "Четвёртая", "Пятая"} << 4 << 4
                                       << 3;
        QTest::newRow("information") << QStringList{"Понятно"} << 0 << 0 << 1;
        // A comma of a text stays in its one button (shown as U+201A, the
        // comma of the button list being the separator): the answer is the
        // index of the text the script gave.
        QTest::newRow("commas in texts") << QStringList{"Нет, оставить", "Да, удалить, всё"} << 1 << 1 << 4;
    }

    void questionDialogAnswers()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        QFETCH(int, messageType);
        QStringList texts;
        QStringList buttonTexts;
        bool shown = false;
        bool icon = false;
        QObject answering;
        const auto answerable = withButtons(buttons.isEmpty() ? 2 : buttons.size());
        zvtest::whenModal<QWidget>(&answering, answerable, [&](QWidget *modal) {
            shown = true;
            const QList<QToolButton *> visible = visibleButtons(modal);
            for (QToolButton *button : visible)
                buttonTexts.append(button->text());
            for (QLabel *label : modal->findChildren<QLabel *>()) {
                texts.append(label->text());
                if (label->objectName() == QLatin1String("messageDialogIcon") && label->isVisible()
                    && !label->pixmap(Qt::ReturnByValue).isNull())
                    icon = true;
            }
            zvformtest::savePng(modal, QStringLiteral("guihelper-question-%1")
                                           .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
            if (press < visible.size())
                visible.at(press)->click();
            if (QApplication::activeModalWidget() == modal)
                modal->close();
        });
        int result = -7;
        objectGuiHelper->showQuestionMessage(QStringLiteral("Сохранить изменения?"), &result, QString(), QString(),
                                             QStringLiteral("Вопрос"), buttons, 0, messageType);
        QVERIFY(shown);
        QVERIFY2(texts.contains(QStringLiteral("Сохранить изменения?")), qPrintable(texts.join('|')));
        QStringList shownTexts = buttons;
        shownTexts.replaceInStrings(QStringLiteral(","), QStringLiteral("\u201A"));
        QCOMPARE(buttonTexts, buttons.isEmpty() ? (QStringList{"Да", "Нет"}) : shownTexts);
        QVERIFY(icon);
        QCOMPARE(result, answer);
    }

    // With an auto-close time the default button counts the seconds down in
    // its caption (the focus staying where the user put it) and is pressed
    // when they have run out; a message without a type shows no icon, and an
    // empty title comes from the type.
    void messageDialogClosesItselfCountingDown()
    {
        QStringList seen;
        QString title;
        QString focused;
        // The user gives another button the focus once the question is up;
        // its captions are read as long as it stays, and where the focus is
        // while the last second counts down.
        QObject answering;
        zvtest::whenModal<QWidget>(&answering, withButtons(3), [&](QWidget *modal) {
            title = modal->windowTitle();
            for (QToolButton *button : modal->findChildren<QToolButton *>())
                if (button->text() == QStringLiteral("Сейчас"))
                    button->setFocus();
            auto *look = new QTimer(&answering);
            connect(look, &QTimer::timeout, modal, [&, modal, look]() {
                if (!modal->isVisible()) {
                    look->stop();
                    return;
                }
                bool lastSecond = false;
                for (QToolButton *button : modal->findChildren<QToolButton *>()) {
                    if (!button->isVisible())
                        continue;
                    if (!seen.contains(button->text()))
                        seen.append(button->text());
                    lastSecond = lastSecond || button->text().endsWith(QStringLiteral("(1)"));
                }
                if (lastSecond && focused.isEmpty()) {
                    if (auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget()))
                        focused = button->text();
                    zvformtest::savePng(modal, QStringLiteral("guihelper-question-countdown"));
                }
            });
            look->start(10);
        });
        int result = -7;
        objectGuiHelper->showQuestionMessage(QStringLiteral("Обновить данные?"), &result, QString(), QString(),
                                             QString(), {"Позже", "Сейчас", "Никогда"}, 2, 4);
        QCOMPARE(result, 0);
        QCOMPARE(title, QStringLiteral("Вопрос"));
        QVERIFY2(seen.contains(QStringLiteral("Позже (2)")), qPrintable(seen.join('|')));
        QVERIFY2(seen.contains(QStringLiteral("Позже (1)")), qPrintable(seen.join('|')));
        QVERIFY(seen.contains(QStringLiteral("Сейчас")));
        QCOMPARE(focused, QStringLiteral("Сейчас"));

        // An error message closes itself as well; without a type no icon.
        bool icon = true;
        title.clear();
        zvtest::whenModal<QWidget>(&answering, withButtons(1), [&](QWidget *modal) {
            title = modal->windowTitle();
            icon = false;
            for (QLabel *label : modal->findChildren<QLabel *>())
                if (label->objectName() == QLatin1String("messageDialogIcon") && label->isVisible())
                    icon = true;
        });
        objectGuiHelper->showErrorMessage(QStringLiteral("Нет связи"), QString(), QString(), QString(), 1, 0);
        QCOMPARE(title, QStringLiteral("Внимание"));
        QVERIFY(!icon);
    }

    // A script asks through the module and gets the pressed button's index.
    void scriptsAskThroughTheModule()
    {
        QStringList shown;
        QObject answering;
        zvtest::whenModal<QWidget>(&answering, withButtons(4), [&](QWidget *modal) {
            const QList<QToolButton *> visible = visibleButtons(modal);
            for (QToolButton *button : visible)
                shown.append(button->text());
            if (visible.size() > 3)
                visible.at(3)->click();
            else
                modal->close();
        });
        const QScriptValue answer = run(QStringLiteral(
            "scriptHelper.getModule(\"objectGuiHelper\").showQuestionMessage(\"Что сделать?\", \"\", \"\", "
            "\"Вопрос\", [\"Сохранить\", \"Отменить\", \"Отложить\", \"Удалить\"], 0, 4)"));
        QCOMPARE(shown, (QStringList{"Сохранить", "Отменить", "Отложить", "Удалить"}));
        QCOMPARE(answer.toInt32(), 3);
    }

    // Field edits of a form as scripts reach them: the first, all, by alias
    // (exact case), their widgets, and new edits for the system fields that
    // have an editor.
    void scriptReachesFieldEdits()
    {
        FieldEditsForm form;
        engine->globalObject().setProperty(QStringLiteral("form"), engine->newQObject(&form));
        run(QStringLiteral("var gui = scriptHelper.getModule(\"objectGuiHelper\");"));
        QCOMPARE(run(QStringLiteral("gui.getFieldEdit(form)")).toQObject(), form.edits.at(0));
        QCOMPARE(run(QStringLiteral("gui.getFieldEdits(form).length")).toInt32(), 3);
        QCOMPARE(run(QStringLiteral("gui.getFieldEditByAlias(form, \"Код\")")).toQObject(), form.edits.at(1));
        // The first of two edits of one field; another letter case finds none.
        QCOMPARE(run(QStringLiteral("gui.getFieldEditByAlias(form, \"Наименование\")")).toQObject(), form.edits.at(0));
        QVERIFY(run(QStringLiteral("gui.getFieldEditByAlias(form, \"код\")")).isUndefined());
        QCOMPARE(run(QStringLiteral("gui.getFieldEditWidget(gui.getFieldEdit(form))")).toQObject(),
                 form.edits.at(0)->widget());
        // A value that is no form object: an empty list, no edit.
        QCOMPARE(run(QStringLiteral("gui.getFieldEdits({}).length")).toInt32(), 0);
        QVERIFY(run(QStringLiteral("gui.getFieldEdit({})")).isUndefined());
        const QScriptValue system = run(QStringLiteral("gui.getSystemFieldEdits(form)"));
        QCOMPARE(system.property(QStringLiteral("length")).toInt32(), 2);
        QStringList aliases;
        for (int i = 0; i < 2; ++i)
            aliases << qobject_cast<FieldEdit *>(system.property(quint32(i)).toQObject())->getFieldMetaAlias();
        QCOMPARE(aliases, (QStringList{QStringLiteral("УУИД"), QStringLiteral("Код")}));
        engine->globalObject().setProperty(QStringLiteral("form"), QScriptValue());
    }

    // A script's HTTP request goes out with its parameters and returns the
    // answer as a map: a JSON object by its keys, any other text as "raw".
    // The request belongs to the engine that asked for it.
    void scriptHttpRequestsAnswerMaps()
    {
        QScopedPointer<QScriptEngine> own(new QScriptEngine());
        own->globalObject().setProperty(QStringLiteral("scriptHelper"), own->newQObject(scriptHelper));
        OneAnswerServer json("{\"count\": 3, \"name\": \"склад\"}");
        OneAnswerServer plain("not json");
        const QString program = QStringLiteral(
            "var gui = scriptHelper.getModule(\"objectGuiHelper\");"
            "var request = gui.getHttpRequest(\"http://127.0.0.1:%1/stock\");"
            "request.setUseGet(true); request.addParam(\"store\", \"Север\");"
            "var answer = request.execute(); answer.count + \"|\" + answer.name + \"|\" + answer.raw");
        QCOMPARE(own->evaluate(program.arg(json.serverPort())).toString(), QStringLiteral("3|склад|undefined"));
        QVERIFY2(json.request.startsWith("GET /stock?store=%D0%A1%D0%B5%D0%B2%D0%B5%D1%80 "), json.request.constData());
        QCOMPARE(own->evaluate(program.arg(plain.serverPort())).toString(), QStringLiteral("undefined|undefined|not json"));
        QPointer<QObject> request = own->evaluate(QStringLiteral("request")).toQObject();
        QVERIFY(qobject_cast<HttpRequest *>(request.data()));
        own.reset();
        QVERIFY(!request);
    }

    // A machine whose parent goes before the form leaves the form's engine
    // alive: the form's scripts still run in it.
    void stateMachineLeavesTheEngineToTheForm()
    {
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"root\"/>"));
        QVERIFY(form);
        QPointer<QScriptEngine> formEngine = form->getScriptEngine();
        QVERIFY(formEngine);
        auto *part = new Emitter();
        formEngine->globalObject().setProperty(QStringLiteral("part"), formEngine->newQObject(part));
        formEngine->evaluate(QStringLiteral(
            "var sm = scriptHelper.getModule(\"stateMachineHelper\");"
            "var machine = sm.createStateMachine(part); var first = sm.createState(machine, true);"
            "var entered = 0; first.handler = function() { entered++; }; sm.start(machine);"));
        QVERIFY2(!formEngine->hasUncaughtException(), qPrintable(formEngine->uncaughtException().toString()));
        QTRY_COMPARE(formEngine->evaluate(QStringLiteral("entered")).toInt32(), 1);
        delete part;
        QVERIFY(formEngine);
        QCOMPARE(formEngine->evaluate(QStringLiteral("entered + 1")).toInt32(), 2);
        objectGuiHelper->deleteObject(form);
        QTRY_VERIFY(!formEngine);
    }

    // A script builds a machine: the transition with a condition fires only
    // for the matching argument, the state assigns a property and runs its
    // entry handler.
    void scriptBuiltStateMachineChangesStateOnASignal()
    {
        Emitter emitter;
        engine->globalObject().setProperty(QStringLiteral("emitter"), engine->newQObject(&emitter));
        run(QStringLiteral(
            "var sm = scriptHelper.getModule(\"stateMachineHelper\");\n"
            "var machine = sm.createStateMachine(emitter);\n"
            "var idle = sm.createState(machine, true);\n"
            "var busy = sm.createState(machine);\n"
            "var entered = 0;\n"
            "busy.handler = function() { entered++; };\n"
            "sm.addStateProperty(busy, emitter, \"mark\", \"busy\");\n"
            "sm.addStateProperty(idle, emitter, \"mark\", \"idle\");\n"
            "sm.addTransition(emitter, \"stepped(int)\", idle, busy, [2]);\n"
            "sm.addTransition(emitter, \"reset()\", busy, idle);\n"
            "sm.start(machine);"));
        QTRY_COMPARE(emitter.mark, QStringLiteral("idle"));
        emit emitter.stepped(1);
        QTest::qWait(50);
        QCOMPARE(emitter.mark, QStringLiteral("idle"));
        QCOMPARE(run(QStringLiteral("entered")).toInt32(), 0);
        emit emitter.stepped(2);
        QTRY_COMPARE(emitter.mark, QStringLiteral("busy"));
        QCOMPARE(run(QStringLiteral("entered")).toInt32(), 1);
        emit emitter.reset();
        QTRY_COMPARE(emitter.mark, QStringLiteral("idle"));
        // A value that is no machine makes no state.
        QVERIFY(run(QStringLiteral("sm.createState(emitter)")).isUndefined());
        // setState restarts the machine in the state given.
        run(QStringLiteral("sm.setState(machine, busy);"));
        QTRY_COMPARE(emitter.mark, QStringLiteral("busy"));
        QCOMPARE(run(QStringLiteral("entered")).toInt32(), 2);
        run(QStringLiteral("sm.stop(machine);"));
    }

    void stateMachineOutlivesATransitionsSender_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("then");
        QTest::newRow("running, then stop") << QStringLiteral("running") << QStringLiteral("stop");
        QTest::newRow("running, then setState") << QStringLiteral("running") << QStringLiteral("setState");
        QTest::newRow("before the start") << QStringLiteral("before") << QStringLiteral("start");
    }

    // A transition's sender that goes (a part of the form the script made
    // the transitions on) takes its transitions with it: the machine stops,
    // starts and changes state afterwards without touching the freed sender,
    // and the transitions of the other sender still work; a property the
    // gone part was to take is left out (run under valgrind for the freed
    // reads).
    void stateMachineOutlivesATransitionsSender()
    {
        QFETCH(QString, when);
        QFETCH(QString, then);
        Emitter owner;
        auto *part = new Emitter();
        engine->globalObject().setProperty(QStringLiteral("owner"), engine->newQObject(&owner));
        engine->globalObject().setProperty(QStringLiteral("part"), engine->newQObject(part));
        run(QStringLiteral(
            "var sm = scriptHelper.getModule(\"stateMachineHelper\");\n"
            "var machine = sm.createStateMachine(owner);\n"
            "var idle = sm.createState(machine, true);\n"
            "var busy = sm.createState(machine);\n"
            "sm.addStateProperty(busy, owner, \"mark\", \"busy\");\n"
            "sm.addStateProperty(idle, owner, \"mark\", \"idle\");\n"
            "sm.addStateProperty(busy, part, \"mark\", \"busy\");\n"
            "sm.addTransition(part, \"stepped(int)\", idle, busy, [2]);\n"
            "sm.addTransition(part, \"reset()\", busy, idle);\n"
            "sm.addTransition(owner, \"stepped(int)\", idle, busy);\n"
            "sm.addTransition(owner, \"reset()\", busy, idle);\n"));
        if (when == QLatin1String("running")) {
            run(QStringLiteral("sm.start(machine);"));
            QTRY_COMPARE(owner.mark, QStringLiteral("idle"));
            emit part->stepped(2);
            QTRY_COMPARE(owner.mark, QStringLiteral("busy"));
        }
        delete part;
        if (then == QLatin1String("stop")) {
            run(QStringLiteral("sm.stop(machine);"));
            QTRY_VERIFY(!run(QStringLiteral("machine.running")).toBool());
            run(QStringLiteral("sm.start(machine);"));
        } else if (then == QLatin1String("setState")) {
            run(QStringLiteral("sm.setState(machine, idle);"));
        } else {
            run(QStringLiteral("sm.start(machine);"));
        }
        QTRY_COMPARE(owner.mark, QStringLiteral("idle"));
        emit owner.stepped(5);
        QTRY_COMPARE(owner.mark, QStringLiteral("busy"));
        emit owner.reset();
        QTRY_COMPARE(owner.mark, QStringLiteral("idle"));
        run(QStringLiteral("sm.stop(machine);"));
        QTest::qWait(20);
    }

    void entryHandlerThatClosesTheForm_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("closes the machine's form") << QStringLiteral("closeForm");
        QTest::newRow("deletes the transition's sender") << QStringLiteral("deletePart");
    }

    // A form's script builds a machine on the form, and the handler of the
    // state a signal leads to closes the form (which goes at once) or
    // deletes the part whose signal it was: the transition ends, the
    // machine goes once it is over, nothing reads it freed (run under
    // valgrind for the freed reads).
    void entryHandlerThatClosesTheForm()
    {
        QFETCH(QString, call);
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral("<widget class=\"baseLabel\" name=\"root\"/>"));
        QVERIFY(form);
        QScriptEngine *formEngine = form->getScriptEngine();
        QVERIFY(formEngine);
        auto *part = new Emitter();
        Closer closer;
        closer.form = form;
        closer.part = part;
        formEngine->globalObject().setProperty(QStringLiteral("form"), formEngine->newQObject(form));
        formEngine->globalObject().setProperty(QStringLiteral("part"), formEngine->newQObject(part));
        formEngine->globalObject().setProperty(QStringLiteral("closer"), formEngine->newQObject(&closer));
        formEngine->evaluate(QStringLiteral(
                                 "var sm = scriptHelper.getModule(\"stateMachineHelper\");"
                                 "var machine = sm.createStateMachine(form);"
                                 "var idle = sm.createState(machine, true); var busy = sm.createState(machine);"
                                 "busy.handler = function() { closer.%1(); };"
                                 "sm.addTransition(part, \"stepped(int)\", idle, busy, [2]); sm.start(machine);")
                                 .arg(call));
        QVERIFY2(!formEngine->hasUncaughtException(), qPrintable(formEngine->uncaughtException().toString()));
        QPointer<QStateMachine> machine = qobject_cast<QStateMachine *>(formEngine->evaluate(QStringLiteral("machine")).toQObject());
        QAbstractState *busy = qobject_cast<QAbstractState *>(formEngine->evaluate(QStringLiteral("busy")).toQObject());
        QVERIFY(machine && busy);
        QTRY_VERIFY(machine->isRunning());
        emit part->stepped(2);
        if (call == QLatin1String("closeForm")) {
            QVERIFY(!closer.form);
            QTRY_VERIFY(!machine);
            delete part;
        } else {
            QVERIFY(!closer.part);
            QVERIFY(machine);
            QVERIFY(machine->configuration().contains(busy));
            objectGuiHelper->deleteObject(form);
            QTRY_VERIFY(!machine);
        }
    }

    // An element without a picture of its own shows the default image
    // (the theme's, or the one a style option of its name gives): in a
    // menu made whole too.
    void menuActionsWithoutAPictureShowTheDefaultImage()
    {
        ObjectHelper *const before = objectHelper;
        ObjectHelper lent(QStringLiteral("s_content_meta"));
        objectHelper = &lent;
        const auto giveBack = qScopeGuard([before]() { objectHelper = before; });
        ObjectHelper::SubsystemChildObjectInfo child;
        child.caption = QStringLiteral("Без картинки");
        child.description = QStringLiteral("Элемент без своей картинки");
        const auto sizes = [&child] {
            std::unique_ptr<QAction> action(objectGuiHelper->createObjectAction(child));
            return action->icon().isNull() ? QList<QSize>() : action->icon().availableSizes();
        };
        const QString themeFile = systemUtils->getImage(QStringLiteral("default_image"));
        QVERIFY(!themeFile.isEmpty());
        const QSize themeSize = QImage(themeFile).size();
        QVERIFY(!themeSize.isEmpty());
        QCOMPARE(sizes(), QList<QSize>{themeSize});
        // Made again in one go, as a menu is: the same picture each time.
        QCOMPARE(sizes(), QList<QSize>{themeSize});
        // Image data that is set but converts to an empty text is none.
        child.image = QString();
        QCOMPARE(sizes(), QList<QSize>{themeSize});
        // The default image replaced by a style option of its name.
        QImage image(QSize(7, 2), QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray picture;
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        ObjectHelper::OptionCache record;
        record.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("option"), 9201);
        record.id = 9201;
        record.name = QStringLiteral("default_image");
        record.isStyle = true;
        record.typeInfo = FieldInfo(record.name, QVariant(), QString(), QString());
        record.typeInfo.fieldType = FieldType(QStringLiteral("string"));
        record.value = QString::fromLatin1(picture.toBase64());
        objectHelper->addOption(record);
        QCOMPARE(sizes(), QList<QSize>{QSize(7, 2)});
        QCOMPARE(sizes(), QList<QSize>{QSize(7, 2)});
        // An element with its own picture keeps it.
        QImage own(QSize(3, 5), QImage::Format_ARGB32);
        own.fill(Qt::red);
        QByteArray ownPng;
        QBuffer ownBuffer(&ownPng);
        ownBuffer.open(QIODevice::WriteOnly);
        QVERIFY(own.save(&ownBuffer, "PNG"));
        child.image = QString::fromLatin1(ownPng.toBase64());
        QCOMPARE(sizes(), QList<QSize>{QSize(3, 5)});
    }

    // A menu element's icon is decoded when it is first drawn; what it
    // answers is the stored picture's, and a value that does not decode
    // leaves the element without an icon, as a decoded one did.
    void menuActionIconsOfStoredPictures()
    {
        QImage picture(5, 3, QImage::Format_ARGB32);
        picture.fill(QColor(200, 10, 20));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        ObjectHelper::SubsystemChildObjectInfo child;
        child.caption = QStringLiteral("Склады");
        child.description = QStringLiteral("Склады предприятия");
        child.image = QString::fromLatin1(png.toBase64());
        std::unique_ptr<QAction> action(objectGuiHelper->createObjectAction(child));
        QVERIFY(action);
        const QIcon icon = action->icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(5, 3)});
        QCOMPARE(icon.actualSize(QSize(16, 16)), QSize(5, 3));
        const QImage drawn = icon.pixmap(QSize(5, 3)).toImage();
        QCOMPARE(drawn.size(), QSize(5, 3));
        QCOMPARE(drawn.pixelColor(2, 1), QColor(200, 10, 20));
        // A copy of the action's icon draws the same picture.
        const QIcon copy = icon;
        QCOMPARE(copy.pixmap(QSize(5, 3)).toImage().pixelColor(4, 2), QColor(200, 10, 20));

        child.image = QStringLiteral("AAAA");  // three zero bytes: no picture
        std::unique_ptr<QAction> damaged(objectGuiHelper->createObjectAction(child));
        QVERIFY(damaged->icon().isNull());
    }
};

QTEST_MAIN(TestGuiHelperStartup)
#include "tst_objectguihelperstartup.moc"
