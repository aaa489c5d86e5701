// A stand-in for the web view component's library: its entry point makes a
// creator whose objects are plain ones named after the property "objectName".
#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"

namespace {

class FakeWebViewCreator : public ObjectWidgetCreator
{
public:
    FakeWebViewCreator() { objectClass = QStringLiteral("baseWebView"); }

    ObjectBase *construct(const ObjectPropertyList &properties) override
    {
        auto *object = new ObjectBase();
        const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("objectName"), QString()));
        object->setObjectName(QStringLiteral("fake:") + (name ? name->value.toString() : QString()));
        return object;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT ObjectBaseCreator *zvMakeWebViewCreator()
{
    return new FakeWebViewCreator();
}
