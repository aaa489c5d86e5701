// The program's stand-in creator of "baseWebView": registered in the web
// view component's place, it answers for the class as the component's own
// creator does without opening its library, opens the library on the first
// view and lets the component's creator build it.
#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"
#include "webviewcreator.h"

#include <QApplication>
#include <QtTest>

#include <dlfcn.h>

#include <memory>

namespace {

bool libraryOpen(const char *path)
{
    void *handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

ObjectPropertyList namedProperties(const QString &name)
{
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectName"), name, true)));
    return properties;
}

} // namespace

class TestWebViewCreator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!libraryOpen(ZV_FAKE_WEB_LIBRARY));
        WebViewCreator::registerDeferred(QLatin1String(ZV_FAKE_WEB_LIBRARY));
        ObjectBaseCreator::loadImportantInternalObjectCreators();
    }

    // Registered and listed without the library; the first view opens it
    // and is the component's; later views come from the same creator.
    void opensTheLibraryOnTheFirstView()
    {
        const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(QStringLiteral("baseWebView"));
        QVERIFY(creator);
        QVERIFY(qobject_cast<WebViewCreator *>(creator.data()));
        QVERIFY(!WebViewCreator::isLoaded());
        QVERIFY(!libraryOpen(ZV_FAKE_WEB_LIBRARY));

        std::unique_ptr<ObjectBase> first(creator->construct(namedProperties(QStringLiteral("one"))));
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("fake:one"));
        QVERIFY(WebViewCreator::isLoaded());
        QVERIFY(libraryOpen(ZV_FAKE_WEB_LIBRARY));

        std::unique_ptr<ObjectBase> second(creator->construct(namedProperties(QStringLiteral("two"))));
        QVERIFY(second);
        QCOMPARE(second->objectName(), QStringLiteral("fake:two"));
        QVERIFY(WebViewCreator::load());
    }

    // What lists of components show and how forms pick the creator: the
    // stand-in answers as the web view component's own creator.
    void answersAsTheComponentsCreator()
    {
        void *component = dlopen(ZV_WEB_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        QVERIFY2(component, dlerror());
        using Entry = ObjectBaseCreator *(*)();
        auto entry = reinterpret_cast<Entry>(dlsym(component, "zvMakeWebViewCreator"));
        QVERIFY(entry);
        std::unique_ptr<ObjectBaseCreator> real(entry());
        WebViewCreator standIn;
        QCOMPARE(standIn.getObjectClass(), real->getObjectClass());
        QCOMPARE(standIn.getObjectDescription(), real->getObjectDescription());
        QCOMPARE(standIn.getObjectIconName(), real->getObjectIconName());
        QCOMPARE(standIn.getObjectGroup(), real->getObjectGroup());
        QCOMPARE(standIn.isContainerRequired(), real->isContainerRequired());
        QCOMPARE(standIn.haveAutoConnections(), real->haveAutoConnections());
        QCOMPARE(standIn.isToolWidget(), static_cast<ObjectWidgetCreator *>(real.get())->isToolWidget());
        QCOMPARE(standIn.getObjectTemplate(), real->getObjectTemplate());
        QCOMPARE(answersInterface(&standIn, ObjectWidgetCreator_iid), answersInterface(real.get(), ObjectWidgetCreator_iid));
    }
};

QTEST_MAIN(TestWebViewCreator)
#include "tst_webviewcreator.moc"
