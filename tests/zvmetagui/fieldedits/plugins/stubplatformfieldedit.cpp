// A stub field-editor plug-in of the platform storage, built on the
// plug-in frame: a plain edit type and an edit type bound to one field.
#include "fieldeditplugin.h"

#include <QLabel>
#include <QPointer>

class StubHostAddressFieldEdit : public FieldEdit
{
public:
    StubHostAddressFieldEdit(const FieldInfo &field, ChangesChecker *checker, QWidget *parent)
        : FieldEdit(field, checker, parent)
    {
        setObjectName(QStringLiteral("StubHostAddressFieldEdit"));
        label = new QLabel(QStringLiteral("platform stub"), parent);
    }
    ~StubHostAddressFieldEdit() override { delete label.data(); }
    QWidget *widget() const override { return label.data(); }

private:
    QPointer<QLabel> label;
};

class StubHostAddressFieldEditCreator : public FieldEditPluginCreator<StubHostAddressFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.StubHostAddressFieldEditCreator" FILE "stubplatformfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("ipv4address"); }
    QStringList getEditTypes() const override
    {
        return QStringList{zvfieldeditplugin::compositeKey(QStringLiteral("integer"), ".ПорядковыйНомер")};
    }
};

#include "stubplatformfieldedit.moc"
