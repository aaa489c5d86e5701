// A library in the business plug-in folder whose root object is not a
// business-logic creator: the registry skips it.
#include <QObject>
#include <QtPlugin>

class NotACreatorInterface
{
public:
    virtual ~NotACreatorInterface() = default;
};
Q_DECLARE_INTERFACE(NotACreatorInterface, "Vorn.ZV.Test.NotACreator/1.0")

class NotACreator : public QObject, public NotACreatorInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.Test.NotACreator/1.0")
    Q_INTERFACES(NotACreatorInterface)
};

#include "notacreator.moc"
