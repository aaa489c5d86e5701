// The QML scene widget with scenes kept in the database's templates
// dictionary (the demo's "sceneFromDatabase" and rows the test adds): the
// text is written into the temporary folder under the scene's name (its
// sub-folders made) and shown, "qmlData" comes from the scene's getValue; a
// row named with "../" is never written or shown; a scene that quits its
// engine hides the container and leaves the widget.
#include "widgetframesenv.h"

#include "bizlogictestenv.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace zvframetest;

class TestDbQuickSceneWidget : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    ObjectWidgetCreator *creator = nullptr;

    ObjectWidget *make()
    {
        auto *widget = qobject_cast<ObjectWidget *>(creator->construct(ObjectPropertyList()));
        if (widget) {
            widget->getWidget()->resize(400, 300);
            widget->getWidget()->show();
        }
        return widget;
    }
    static QQuickItem *rootOf(ObjectWidget *widget)
    {
        for (QWindow *w : QGuiApplication::allWindows()) {
            auto *v = qobject_cast<QQuickView *>(w);
            if (v && v->rootContext()->contextProperty(QStringLiteral("quickWidget")).value<QObject *>() == widget) {
                // The scene is the one item in the view's root object.
                QQuickItem *host = v->rootObject();
                return host && !host->childItems().isEmpty() ? host->childItems().first() : nullptr;
            }
        }
        return nullptr;
    }
    static bool load(ObjectWidget *widget, const QString &name)
    {
        bool loaded = false;
        QMetaObject::invokeMethod(widget, "setQmlFileName", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, name));
        return loaded;
    }
    void addScene(const QString &name, const QString &text)
    {
        QString error;
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, "
                                  "script_text, folder, is_component) VALUES ('%1', false, true, $q$%2$q$, 'qml', "
                                  "false)")
                       .arg(name, text),
                   &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        qputenv("QT_QUICK_BACKEND", "software");
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        creator = loadCreator(QStringLiteral("quickscenewidget"));
        QVERIFY(creator);
    }

    void sceneFromTheDatabase()
    {
        QScopedPointer<ObjectWidget> widget(make());
        const QString written = QDir(systemUtils->getTmpDir(true)).filePath(QStringLiteral("sceneFromDatabase.qml"));
        QFile::remove(written);
        QVERIFY(load(widget.data(), QStringLiteral("sceneFromDatabase")));
        QVERIFY(QFileInfo::exists(written));
        QQuickItem *root = rootOf(widget.data());
        QVERIFY(root);
        QCOMPARE(root->findChild<QQuickItem *>(QStringLiteral("caption"))->property("text").toString(),
                 QString::fromUtf8("Сцена из базы данных"));
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toMap().value(QStringLiteral("source")),
                 QVariant(QStringLiteral("database")));
        widget->setValue(QStringLiteral("qmlData"), QString(), QVariantList{1, 2, 3});
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toList().size(), 3);
        QApplication::processEvents();
        savePng(widget->getWidget(), QStringLiteral("qml-scene-database"));
        // The storage's scenes load alike.
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        QVERIFY(rootOf(widget.data()) != root);
    }

    void subFoldersAndEscapes()
    {
        addScene(QStringLiteral("plans/overview"),
                 QStringLiteral("import QtQuick 2.15\nItem { objectName: \"overview\"; function getValue() { return 7; } }"));
        addScene(QStringLiteral("../escaped"), QStringLiteral("import QtQuick 2.15\nItem { objectName: \"escaped\" }"));
        QScopedPointer<ObjectWidget> widget(make());
        const QString tmp = systemUtils->getTmpDir(true);
        QVERIFY(load(widget.data(), QStringLiteral("plans/overview")));
        QVERIFY(QFileInfo::exists(QDir(tmp).filePath(QStringLiteral("plans/overview.qml"))));
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toInt(), 7);
        const QString outside = QDir::cleanPath(QDir(tmp).filePath(QStringLiteral("../escaped.qml")));
        QFile::remove(outside);
        QVERIFY(!load(widget.data(), QStringLiteral("../escaped")));
        QVERIFY(!QFileInfo::exists(outside));
        QCOMPARE(rootOf(widget.data())->objectName(), QStringLiteral("overview"));
    }

    // A scene whose text the engine cannot read is no loaded scene: the
    // answer says so and the "qmlData" exchange has nothing to talk to.
    void brokenSceneIsNotLoaded()
    {
        addScene(QStringLiteral("broken"), QStringLiteral("import QtQuick 2.15\nItem { function getValue() { return 1"));
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("sceneFromDatabase")));
        QVERIFY(!load(widget.data(), QStringLiteral("broken")));
        QVERIFY(!rootOf(widget.data()));
        QVERIFY(!widget->getValue(QStringLiteral("qmlData"), QString()).isValid());
        QVERIFY(widget->getWidget()->isVisible());
    }

    // A scene that asks for the next one from its own handler: the program
    // goes on (the view deleted the scene under the running handler, which
    // aborted it), the handler finishes, and the next scene is shown and
    // answers "qmlData".
    void sceneAsksForTheNextOne()
    {
        addScene(QStringLiteral("asking"),
                 QStringLiteral("import QtQuick 2.15\nItem { objectName: \"asking\"; property var kept: ({n: 3}); "
                                "Timer { interval: 20; running: true; onTriggered: { "
                                "var done = quickWidget.setQmlFileName(\"answering\"); "
                                "quickWidget.setValue(\"qmlData\", \"\", done ? kept.n : -1); } } }"));
        addScene(QStringLiteral("answering"),
                 QStringLiteral("import QtQuick 2.15\nItem { objectName: \"answering\"; property var got; "
                                "function setValue(v) { got = v; } function getValue() { return got; } }"));
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("asking")));
        QTRY_VERIFY(rootOf(widget.data()) && rootOf(widget.data())->objectName() == QStringLiteral("answering"));
        QTRY_COMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toInt(), 3);
        // The scene follows the view's size.
        QTRY_COMPARE(rootOf(widget.data())->width(), qreal(widget->getWidget()->width()));

        // Asked for while it is being made (Component.onCompleted), the
        // next scene is the one shown.
        addScene(QStringLiteral("redirecting"),
                 QStringLiteral("import QtQuick 2.15\nItem { objectName: \"redirecting\"; "
                                "Component.onCompleted: quickWidget.setQmlFileName(\"answering\") }"));
        load(widget.data(), QStringLiteral("redirecting"));
        QCOMPARE(rootOf(widget.data())->objectName(), QStringLiteral("answering"));
        QApplication::processEvents();
        QCOMPARE(rootOf(widget.data())->objectName(), QStringLiteral("answering"));
    }

    void quitHidesTheContainer()
    {
        addScene(QStringLiteral("quitting"),
                 QStringLiteral("import QtQuick 2.15\nItem { Timer { interval: 50; running: true; "
                                "onTriggered: Qt.quit() } }"));
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("quitting")));
        QVERIFY(widget->getWidget()->isVisible());
        QTRY_VERIFY(!widget->getWidget()->isVisible());
        QVERIFY(rootOf(widget.data()));
    }
};

QTEST_MAIN(TestDbQuickSceneWidget)
#include "tst_db_quickscenewidget.moc"
