#pragma once

#include "fieldeditplugin.h"
#include "advancedlineedit.h"
#include "notificationwidget.h"
#include "fieldedits/fieldjsonedit.h"

#include <QDialog>
#include <QToolButton>
#include "objects/objectwidget.h"

#include <QPointer>
#include <QVariantMap>

// The editor of the field "userDataUnitProperties" (edit type "json"): the
// settings of a user data unit as JSON ({"p": {"tableMetaAlias"}, "flist":
// [...], "fglist": [...]}), shown as the summary "Количество полей: N,
// псевдоним таблицы: X" in a line that never takes typed text. The edit
// button opens the component "userDataUnitPropertiesDialog" with the value
// as compact JSON; its virtual signal "saveUserDataUnitPropertiesCompleted()"
// brings the edited text back. Empty "p", "flist" and "fglist" are dropped.
class DataUnitSettingsFieldEdit : public FieldJsonEdit
{
    Q_OBJECT

public:
    DataUnitSettingsFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);

    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    QVariantMap getUnitProperties() const { return unitProperties; }
    ObjectWidget *getPropertiesDialog() const { return propertiesDialog.data(); }
    // The summary of a value (tidied as setField tidies it).
    static QString summary(const QVariantMap &properties);
    static QVariantMap tidy(QVariantMap properties);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void saveUserDataUnitProperties();

protected slots:
    void editButtonSlot() override;
    void clearButtonSlot() override;

private:
    QString indentedJson(const QVariantMap &map) const;

    QVariantMap unitProperties;
    QPointer<ObjectWidget> propertiesDialog;
};

class DataUnitSettingsFieldEditCreator : public FieldEditPluginCreator<DataUnitSettingsFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.DataUnitSettingsFieldEditCreator" FILE "dataunitsettingsfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override
    {
        return QStringLiteral("%1.%2").arg(QStringLiteral("json"), QStringLiteral("userDataUnitProperties"));
    }
};
