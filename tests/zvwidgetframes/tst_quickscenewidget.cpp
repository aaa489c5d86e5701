// The QML scene widget offscreen (the widget turns to software drawing
// without OpenGL, no backend chosen by the test): a scene of the
// platform storage's templates/qml loads through the template helper, the
// form's value "qmlData" reaches the scene's setValue and comes back from
// its getValue (maps and lists as plain values), other names reach only the
// form's own values; names that would lead out of the templates and the
// temporary folder ("../", absolute, backslashes) are refused and keep the
// previous scene, as does a name found nowhere; the property list, the size
// limits of a template, and destructWidget releasing view and container;
// the QML field editor on this scene (its component, its value).
#include "widgetframesenv.h"

#include "fieldedits/fieldcodeedits.h"
#include "advancedlineedit.h"
#include "advancedtextedit.h"
#include "scripteditor.h"
#include "objectproperty.h"
#include "objecttemplatehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvframetest;

class TestQuickSceneWidget : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;

    ObjectWidget *make(const ObjectPropertyList &properties = ObjectPropertyList())
    {
        auto *widget = qobject_cast<ObjectWidget *>(creator->construct(properties));
        if (widget)
            widget->getWidget()->resize(400, 300);
        return widget;
    }
    static QQuickItem *rootOf(ObjectWidget *widget)
    {
        QQuickView *view = nullptr;
        for (QWindow *w : QGuiApplication::allWindows()) {
            if (auto *v = qobject_cast<QQuickView *>(w)) {
                if (v->rootContext()->contextProperty(QStringLiteral("quickWidget")).value<QObject *>() == widget)
                    view = v;
            }
        }
        // The scene is the one item in the view's root object.
        QQuickItem *host = view ? view->rootObject() : nullptr;
        return host && !host->childItems().isEmpty() ? host->childItems().first() : nullptr;
    }
    static bool load(ObjectWidget *widget, const QString &name)
    {
        bool loaded = false;
        QMetaObject::invokeMethod(widget, "setQmlFileName", Q_RETURN_ARG(bool, loaded), Q_ARG(QString, name));
        return loaded;
    }

private slots:
    void initTestCase()
    {
        // No backend is chosen here: without OpenGL (the offscreen screen)
        // the widget itself turns to software drawing.
        qunsetenv("QT_QUICK_BACKEND");
        initGlobals();
        if (!objectTemplateHelper)
            createObjectTemplateHelper();
        objectTemplateHelper->setUseScriptsFromFiles(true);
        creator = loadCreator(QStringLiteral("quickscenewidget"));
        QVERIFY(creator);
        QCOMPARE(creator->getObjectClass(), QStringLiteral("quickSceneWidget"));
        QCOMPARE(creator->getObjectDescription(), QString::fromUtf8("Просмотр QML"));
    }

    void sceneFromTheStorage()
    {
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        QQuickItem *root = rootOf(widget.data());
        QVERIFY(root);
        QCOMPARE(root->findChild<QQuickItem *>(QStringLiteral("caption"))->property("text").toString(),
                 QString::fromUtf8("Значение сцены"));
        QString name;
        QVERIFY(QMetaObject::invokeMethod(widget.data(), "getQmlFileName", Q_RETURN_ARG(QString, name)));
        QCOMPARE(name, QStringLiteral("sceneValue"));
        widget->getWidget()->show();
        QTRY_VERIFY(widget->getWidget()->isVisible());
        QApplication::processEvents();
        savePng(widget->getWidget(), QStringLiteral("qml-scene"));
    }

    void qmlDataRoundTrips_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << QVariant(QString::fromUtf8("Привет"));
        QTest::newRow("number") << QVariant(42.5);
        QTest::newRow("map with a list")
            << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariantList{1, QStringLiteral("x")}}});
    }
    void qmlDataRoundTrips()
    {
        QFETCH(QVariant, value);
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        widget->setValue(QStringLiteral("qmlData"), QString(), value);
        const QVariant back = widget->getValue(QStringLiteral("qmlData"), QString());
        if (value.type() == QVariant::Map) {
            const QVariantMap m = back.toMap();
            QCOMPARE(m.value(QStringLiteral("a")).toInt(), 1);
            QCOMPARE(m.value(QStringLiteral("b")).toList().size(), 2);
            QCOMPARE(m.value(QStringLiteral("b")).toList().at(1).toString(), QStringLiteral("x"));
        } else {
            QCOMPARE(back.toString(), value.toString());
        }
        // Another name does not reach the scene.
        widget->setValue(QStringLiteral("somethingElse"), QString(), QStringLiteral("other"));
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toString(), back.toString());
    }

    void refusedAndMissingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../sceneValue");
        QTest::newRow("parent folder inside") << QStringLiteral("qml/../../x");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x");
        QTest::newRow("home") << QStringLiteral("~/x");
        QTest::newRow("backslash") << QStringLiteral("..\\x");
        QTest::newRow("drive") << QStringLiteral("C:/x");
        QTest::newRow("empty") << QString();
        QTest::newRow("found nowhere") << QStringLiteral("noSuchScene");
    }
    void refusedAndMissingNames()
    {
        QFETCH(QString, name);
        QScopedPointer<ObjectWidget> widget(make());
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        QQuickItem *before = rootOf(widget.data());
        widget->setValue(QStringLiteral("qmlData"), QString(), QStringLiteral("kept"));
        QVERIFY(!load(widget.data(), name));
        QCOMPARE(rootOf(widget.data()), before);
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toString(), QStringLiteral("kept"));
        // No owner has taken the scene: it opens no window of its own.
        QVERIFY(!widget->getWidget()->isVisible());
        QString kept;
        QMetaObject::invokeMethod(widget.data(), "getQmlFileName", Q_RETURN_ARG(QString, kept));
        QCOMPARE(kept, name == QStringLiteral("noSuchScene") ? name : QStringLiteral("sceneValue"));
    }

    // A scene loaded before an owner's layout has taken it opens no window
    // of its own, not even for a moment; once taken it shows in the
    // owner's window, and a scene loaded there shows at once.
    void aSceneWithoutAnOwnerOpensNoWindow()
    {
        QScopedPointer<ObjectWidget> widget(make());
        QWidget *container = widget->getWidget();
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        QVERIFY2(!container->isVisible(), "the scene opened as a window of its own");
        QVERIFY(container->isWindow());

        QWidget host;
        host.resize(400, 300);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(container);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(container->isVisible());
        QVERIFY(!container->isWindow());
        QVERIFY(load(widget.data(), QStringLiteral("sceneValue")));
        QVERIFY(container->isVisible());
        layout->removeWidget(container);
        container->setParent(nullptr);
    }

    void propertiesAndLimits()
    {
        ObjectPropertyList properties{value(QStringLiteral("qmlPath"), QStringLiteral("sceneValue")),
                                      value(QStringLiteral("minimumHeight"), 200),
                                      value(QStringLiteral("maximumWidth"), 900),
                                      value(QStringLiteral("qmlData"), QStringLiteral("from the template"))};
        QScopedPointer<ObjectWidget> widget(make(properties));
        widget->refreshWidget();
        QCOMPARE(widget->getWidget()->minimumHeight(), 200);
        QCOMPARE(widget->getWidget()->maximumWidth(), 900);
        QCOMPARE(widget->getValue(QStringLiteral("qmlData"), QString()).toString(), QStringLiteral("from the template"));
        bool found = false;
        for (const ObjectPropertyPointer &p : widget->getProperties()) {
            auto *v = qobject_cast<ObjectQVariantProperty *>(p.data());
            if (p->name == QStringLiteral("qmlPath") && v) {
                found = true;
                QCOMPARE(v->value.toString(), QStringLiteral("sceneValue"));
            }
        }
        QVERIFY(found);
        QCOMPARE(widget->getObjectClassAlias(), QString::fromUtf8("ПросмотрQML"));
    }

    // The field editor of a QML component ("qmledit") on the scene of this
    // plug-in: the component named in its settings is loaded from the
    // templates' qml folder, the scene never shows as a window of its own,
    // and the field's value is the scene's "qmlData". A component found
    // nowhere leaves the field the value it was given (read as empty, it
    // was saved over the stored one).
    void fieldEditorOnTheScene_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("found");
        QTest::newRow("a component of the templates") << QStringLiteral("sceneValue") << true;
        QTest::newRow("a component found nowhere") << QStringLiteral("noSuchScene") << false;
    }
    void fieldEditorOnTheScene()
    {
        QFETCH(QString, component);
        QFETCH(bool, found);
        ObjectBaseCreator::addObjectCreator(creator, true);
        QWidget host;
        host.resize(400, 300);
        auto *layout = new QVBoxLayout(&host);
        FieldInfo info(QStringLiteral("Схема"), QVariant(), QString(), QString());
        info.fieldMetaAlias = QStringLiteral("Схема");
        info.tableMetaAlias = QStringLiteral("Таблица");
        info.fieldType.editType = QStringLiteral("qmledit");
        info.properties.insert(QStringLiteral("ve"), QStringLiteral("{\"КомпонентQml\":\"%1\"}").arg(component));
        QScopedPointer<FieldQmlEdit> edit(new FieldQmlEdit(info, nullptr, &host));
        ObjectWidget *scene = edit->getObjectWidget();
        QVERIFY(scene);
        QWidget *container = edit->widget();
        QVERIFY(container);
        QVERIFY2(!(container->isWindow() && container->isVisible()), "the scene opened as a window of its own");
        QCOMPARE(rootOf(scene) != nullptr, found);

        FieldInfo stored = info;
        stored.currentValue = QStringLiteral("{\"узлы\":2}");
        edit->setField(stored);
        if (found) {
            QCOMPARE(scene->getValue(QStringLiteral("qmlData"), QString()).toString(), QStringLiteral("{\"узлы\":2}"));
            scene->setValue(QStringLiteral("qmlData"), QString(), QStringLiteral("{\"узлы\":3}"));
            QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{\"узлы\":3}"));
        } else {
            QCOMPARE(edit->getField().currentValue.toString(), QStringLiteral("{\"узлы\":2}"));
        }

        // In the owner's layout the scene shows in the owner's window.
        layout->addWidget(container);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(container->isVisible());
        QVERIFY(!container->isWindow());
    }

    void destructReleasesOnce()
    {
        ObjectWidget *widget = make();
        QVERIFY(load(widget, QStringLiteral("sceneValue")));
        QPointer<QWidget> container = widget->getWidget();
        widget->destructWidget();
        QVERIFY(!widget->getWidget());
        QVERIFY(!widget->getValue(QStringLiteral("qmlData"), QString()).isValid());
        delete widget;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!container);
    }
};

QTEST_MAIN(TestQuickSceneWidget)
#include "tst_quickscenewidget.moc"
