#pragma once

#include "objects/objectbasecreator.h"

#include <QPointer>
#include <QString>

// The creator of "baseWebView" that the program registers in place of the
// web view component's own. The component's library (and the web engine
// under it, some 60 shared objects) is opened by name on the first web view
// built, or when the program asks for it with load(); from then on the
// component's own creator builds the views. Until then the stand-in answers
// for the class as the real creator does (class, description, icon, group),
// so lists of the form components and the precedence of the creators do not
// change.
class WebViewCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    // Registers the stand-in in the first group of built-in creators, at
    // the component's own place; library is the component's file name.
    static void registerDeferred(const QString &library);
    // Opens the component's library once; true once it is open.
    static bool load();
    static bool isLoaded();

    WebViewCreator();
    ~WebViewCreator() override;

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;

private:
    QPointer<ObjectBaseCreator> component();

    QPointer<ObjectBaseCreator> real;
};
