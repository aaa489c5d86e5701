// A stub field-editor plug-in of the application storage, built on the
// plug-in frame: it serves link fields whose alias or name begins with
// "СПК_".
#include "fieldeditplugin.h"

#include <QLabel>
#include <QPointer>

class StubClassValueFieldEdit : public FieldEdit
{
public:
    StubClassValueFieldEdit(const FieldInfo &field, ChangesChecker *checker, QWidget *parent)
        : FieldEdit(field, checker, parent)
    {
        setObjectName(QStringLiteral("StubClassValueFieldEdit"));
        label = new QLabel(QStringLiteral("app stub"), parent);
    }
    ~StubClassValueFieldEdit() override { delete label.data(); }
    QWidget *widget() const override { return label.data(); }

private:
    QPointer<QLabel> label;
};

class StubClassValueFieldEditCreator : public FieldEditPluginCreator<StubClassValueFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.StubClassValueFieldEditCreator" FILE "stubappfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return zvfieldeditplugin::compositeKey(QStringLiteral("link"), ".СПК_*"); }
};

#include "stubappfieldedit.moc"
