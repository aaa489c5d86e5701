#include "webviewcreator.h"

#include <QCoreApplication>

#include <dlfcn.h>

namespace {

// The component's entry point: makes its creator (see basewebview.cpp).
const char entryName[] = "zvMakeWebViewCreator";
// The component's place in the first group of built-in creators.
const int componentPosition = 40;

struct LibraryState
{
    QString name;
    void *handle = nullptr;
    bool tried = false;
};

LibraryState &library()
{
    static LibraryState state;
    return state;
}

QtMessageHandler previousHandler = nullptr;

// The web engine says once, as it is loaded, that it would rather have had
// its shared context before the application: the program makes that context
// itself, with its first web page (BaseWebPage::prepareEngine).
void loadMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

ObjectBaseCreator *makeDeferredCreator()
{
    return new WebViewCreator();
}

} // namespace

void WebViewCreator::registerDeferred(const QString &name)
{
    library().name = name;
    ObjectBaseCreator::registerInternalCreatorFactory(true, componentPosition, &makeDeferredCreator);
}

bool WebViewCreator::load()
{
    LibraryState &state = library();
    if (state.tried)
        return state.handle != nullptr;
    state.tried = true;
    previousHandler = qInstallMessageHandler(loadMessages);
    state.handle = dlopen(state.name.toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL);
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    if (!state.handle)
        qWarning("zvapp: no web views: %s", dlerror());
    return state.handle != nullptr;
}

bool WebViewCreator::isLoaded()
{
    return library().handle != nullptr;
}

WebViewCreator::WebViewCreator()
{
    // As the component's creator answers.
    objectClass = QStringLiteral("baseWebView");
    objectDescription = QString::fromUtf8("Фрейм веб-страницы");
    objectIconName = QStringLiteral("components/components_base_webview");
}

WebViewCreator::~WebViewCreator()
{
    delete real.data();
}

QPointer<ObjectBaseCreator> WebViewCreator::component()
{
    if (real || !load())
        return real;
    using Entry = ObjectBaseCreator *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library().handle, entryName));
    if (!entry) {
        qWarning("zvapp: the web view library has no %s", entryName);
        return real;
    }
    real = entry();
    return real;
}

ObjectBase *WebViewCreator::construct(const ObjectPropertyList &properties)
{
    const QPointer<ObjectBaseCreator> creator = component();
    return creator ? creator->construct(properties) : nullptr;
}
