// The item form of a demo record on a real screen: the window shows the
// record's caption in its title (a screenshot of the screen, title bar
// included), the controller starts in its order with the data source, and
// its feature map follows the rights of the user: the administrator may
// edit an organisation, the storekeeper (role 2) may only view it and gets
// a read-only form. Runs itself on a private Xvfb screen.
#include "controllerenv.h"

#include "bizlogictestenv.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "windowtest.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "testdatabase.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

const char itemForm[] =
    "<widget class=\"baseDataWindow\" name=\"ФормаЭлементаСправочника\">"
    "<property name=\"windowTitle\"><string>Элемент справочника</string></property>"
    "<property name=\"width\"><int>560</int></property>"
    "<property name=\"height\"><int>240</int></property>"
    "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
    "<property name=\"mainControllerTemplate\"><string>КонтроллерЭлемента</string></property>"
    "<widget class=\"baseBoxLayout\" name=\"fields\">"
    "<widget class=\"testFieldHolder\" name=\"name\">"
    "<property name=\"fieldMetaAlias\"><string>Наименование</string></property></widget>"
    "<widget class=\"baseSearchFrame\" name=\"search\"/>"
    "</widget>"
    "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
    "<controller class=\"baseController\" name=\"КонтроллерЭлемента\">"
    "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
    "</widget>";

} // namespace

class TestDbControllerForm : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    ObjectHelper::ObjectInfo m_organizations;

    // The form of organisation 1, opened as its opener does it; the order of
    // the start signals of the controller and the data source is recorded.
    ObjectWidget *openOrganization(SignalOrder *order, const QString &extra = QString())
    {
        QString text = QString::fromUtf8(itemForm);
        text.insert(text.lastIndexOf(QLatin1String("</widget>")), extra);
        ObjectWidget *form = zvformtest::buildForm(text);
        if (!form)
            return nullptr;
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерЭлемента"));
        if (!source || !controller)
            return form;
        source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1));
        source->setParentObjectInfo(m_organizations);
        if (order) {
            order->watch(controller, {QStringLiteral("loadingStarted"), QStringLiteral("executed"),
                                      QStringLiteral("loadingFinished"), QStringLiteral("formIsReadyAndShown"),
                                      QStringLiteral("showItemCaption")});
            order->watch(source, {QStringLiteral("initialized"), QStringLiteral("initializeFinished")});
        }
        form->refreshWidget();
        return form;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        m_organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        QVERIFY(m_organizations.objectId != 0);
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void itemFormShowsTheRecordCaption()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        SignalOrder order;
        ObjectWidget *form = openOrganization(&order);
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерЭлемента"));
        QVERIFY(window && controller);
        QCOMPARE(window->getBaseController(), controller);
        const QString caption = QStringLiteral("Организации: ООО «Ромашка»");
        QCOMPARE(controller->getItemCaption(), caption);
        QCOMPARE(window->getWindow()->windowTitle(), caption);
        // The controller starts, the data source announces the record, the
        // controller finishes the start.
        order.order.removeAll(QStringLiteral("initialized(QString,QVariantMap,QList<FieldInfo>)"));
        QCOMPARE(order.order,
                 (QStringList{"loadingStarted()", "executed()", "initialized(QString,QVariantMap)",
                              "showItemCaption(QString)", "initializeFinished()", "loadingFinished()",
                              "formIsReadyAndShown()"}));
        QVERIFY(QTest::qWaitForWindowExposed(window->getWindow()));
        QTest::qWait(300);
        // The whole screen, so that the window manager's title bar is in it.
        const QImage screen = QApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect frame = window->getWindow()->frameGeometry().adjusted(-4, -4, 4, 4);
        QVERIFY(zvwindowtest::saveScreenshot(screen.copy(frame), QStringLiteral("controller-item-form")));
        zvformtest::savePng(window->getWindow(), QStringLiteral("controller-item-form-content"));
        objectGuiHelper->deleteObject(form);
    }

    void featuresFollowTheUserRights_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<bool>("edit");
        QTest::newRow("administrator") << quint64(zvbizlogictest::adminId) << true;
        QTest::newRow("storekeeper") << quint64(zvbizlogictest::storekeeperId) << false;
    }

    // A controller joined to the form's controller (a script's, a part's)
    // answers the form's caption and has the form's window show it: it
    // binds no record of its own and answered an empty caption.
    void subordinateAnswersTheFormsCaption()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        ObjectWidget *form = openOrganization(nullptr, QStringLiteral(
            "<controller class=\"baseController\" name=\"sub\">"
            "<property name=\"mainControllerObjectName\"><string>КонтроллерЭлемента</string></property></controller>"));
        QVERIFY(form);
        auto *top = objectOf<BaseController>(form, QStringLiteral("КонтроллерЭлемента"));
        auto *sub = objectOf<BaseController>(form, QStringLiteral("sub"));
        QVERIFY(top && sub);
        QCOMPARE(sub->getMainController(), top);
        const QString caption = QStringLiteral("Организации: ООО «Ромашка»");
        QCOMPARE(top->getItemCaption(), caption);
        QCOMPARE(sub->getItemCaption(), caption);
        QSignalSpy shown(top, SIGNAL(showItemCaption(QString)));
        sub->fillItemCaption();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), caption);
        objectGuiHelper->deleteObject(form);
    }

    void featuresFollowTheUserRights()
    {
        QFETCH(quint64, user);
        QFETCH(bool, edit);
        zvbizlogictest::setUser(user);
        ObjectWidget *form = openOrganization(nullptr);
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("КонтроллерЭлемента"));
        QVERIFY(controller);
        QVERIFY(controller->getFeature(QStringLiteral("VIEW")));
        QVERIFY(controller->getIsCanView());
        QCOMPARE(controller->getFeature(QStringLiteral("EDIT")), edit);
        QCOMPARE(controller->getFeature(QStringLiteral("ADD")), edit);
        QCOMPARE(controller->getFeature(QStringLiteral("SAVE")), edit);
        QCOMPARE(controller->hasEditAction(), edit);
        QCOMPARE(controller->getIsReadOnly(), !edit);
        // A form the user may not edit is locked as a whole.
        auto *holder = objectOf<TestFieldHolder>(form, QStringLiteral("name"));
        QVERIFY(holder);
        QCOMPARE(holder->isReadOnly(), !edit);
        objectGuiHelper->deleteObject(form);
        zvbizlogictest::setUser(zvbizlogictest::adminId);
    }
};

ZV_WINDOW_TEST_MAIN(TestDbControllerForm)
#include "tst_db_controllerform.moc"
