#pragma once

#include "fieldeditplugin.h"
#include "advancedlineedit.h"
#include "notificationwidget.h"
#include "fieldedits/fieldjsonedit.h"

#include <QDialog>
#include <QToolButton>
#include "objects/objectwidget.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

// The editor of the property "fastOverload" of a composite component (edit
// type "json"): the overrides of the component's child objects as
// {"componentClass", "objectProperties": {path: {property: value}}}. The
// line shows "Количество перегруженных виджетов: N" (the paths with an
// entry) and never takes typed text; "Очистить" drops every override and
// keeps the class; "Настроить" opens the component "FastOverloadSettingsDialog"
// with the child objects as tree rows (their properties, overridden ones
// marked) and takes its "fastOverload" back on "saveFastOverloadCompleted()".
class QuickOverridePropertiesFieldEdit : public FieldJsonEdit
{
    Q_OBJECT

public:
    QuickOverridePropertiesFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                     QWidget *parentWidget);
    ~QuickOverridePropertiesFieldEdit() override;

    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    QVariantMap getValueMap() const { return valueMap; }
    QVariantMap getTemplatePropertiesMap() const { return templatePropertiesMap; }
    ObjectWidget *getSettingsDialog() const { return settingsDialog.data(); }
    // The tree rows of the component's child objects, depth first (also
    // filling the template's property lists per path).
    QVariantList getChildObjectsRows();
    static QVariantList getChildObjectsColumns();
    // The rows with the overridden objects and properties marked.
    QVariantList markedRows();

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void saveFastOverload();

protected slots:
    void editButtonSlot() override;
    void clearButtonSlot() override;

private:
    // The rows of one object and its descendants; a null object (a child
    // gone since it was listed) gives none but, at the first level, still
    // takes its numbers.
    void getObjectRows(ObjectBase *object, const QString &parentPath, bool firstLevel, quint64 &counter,
                       QVariantList &rows);

    QVariantMap valueMap;
    QVariantMap templatePropertiesMap;
    QPointer<ObjectWidget> settingsDialog;
};

class QuickOverridePropertiesFieldEditCreator : public FieldEditPluginCreator<QuickOverridePropertiesFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.QuickOverridePropertiesFieldEditCreator" FILE "quickoverridepropertiesfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override
    {
        return QStringLiteral("%1.%2").arg(QStringLiteral("json"), QStringLiteral("fastOverload"));
    }
};
