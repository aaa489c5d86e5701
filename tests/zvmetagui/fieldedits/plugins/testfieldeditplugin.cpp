// A field-editor plug-in for the registry test: its creator answers a
// prefix key for dates and the first-group key "integer", and makes a plain
// label editor named after the plug-in.
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include <QLabel>
#include <QPointer>
#include <QtPlugin>

namespace {

class PluginDateEdit : public FieldEdit
{
public:
    PluginDateEdit(const FieldInfo &field, ChangesChecker *checker, QWidget *parent) : FieldEdit(field, checker, parent)
    {
        setObjectName(QStringLiteral("PluginDateEdit"));
        label = new QLabel(QStringLiteral("plug-in"), parent);
    }
    ~PluginDateEdit() override { delete label.data(); }
    QWidget *widget() const override { return label.data(); }

private:
    QPointer<QLabel> label;
};

class TestFieldEditCreator : public FieldEditCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FieldEditCreator_iid)
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("date*"); }
    QStringList getEditTypes() const override { return QStringList{QStringLiteral("integer")}; }
    FieldEdit *construct(const FieldInfo &field, ChangesChecker *checker, QWidget *parent) override
    {
        return new PluginDateEdit(field, checker, parent);
    }
};

} // namespace

#include "testfieldeditplugin.moc"
