#pragma once
// The frame every field-editor plug-in of plugins/fieldedits is built on.
//
// A plug-in holds one creator and the editor it makes. Write the creator as
//
//     class WebLinkFieldEditCreator : public FieldEditPluginCreator<WebLinkFieldEdit>
//     {
//         Q_OBJECT
//         Q_PLUGIN_METADATA(IID "Vorn.ZV.WebLinkFieldEditCreator")
//         Q_INTERFACES(FieldEditCreator)
//     public:
//         QString getEditType() const override { return QStringLiteral("url"); }
//     };
//
// and nothing else is needed:
// - Q_PLUGIN_METADATA makes the library's two entry points: the metadata
//   (IID "Vorn.ZV.<creator class>", the class name, the Qt version the
//   library was built against) and the instance, one creator per process
//   behind a guarded pointer, made again if it was deleted;
// - Q_INTERFACES makes the creator answer qt_metacast for the registry's
//   interface id "Vorn.ZV.FieldEditCreator/1.0" (by which the registry takes
//   it) and for its own class name;
// - construct builds the editor from exactly the field, the form's changes
//   checker and the parent widget, and sets nothing on it afterwards.
// Keys: a plain edit type ("url"), an edit type and a field ("string.Поле")
// or an edit type and a name prefix ending in "*" ("link.СПК_*"). Compose
// the Russian parts with compositeKey, which reads them as UTF-8.

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include <QString>
#include <QtPlugin>

template <class Edit>
class FieldEditPluginCreator : public FieldEditCreator
{
public:
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override
    {
        return new Edit(fieldInfo, changesChecker, parent);
    }
};

namespace zvfieldeditplugin {

// "%1<suffix>" with the edit type, the suffix given as UTF-8 text
// (".ПорядковыйНомер", ".СПК_*").
inline QString compositeKey(const QString &editType, const char *utf8Suffix)
{
    return editType + QString::fromUtf8(utf8Suffix);
}

} // namespace zvfieldeditplugin
