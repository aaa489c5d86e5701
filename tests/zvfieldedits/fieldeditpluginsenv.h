#pragma once

#include "fieldeditsenv.h"

#include "testdatabase.h"

#include "fieldedits/fieldeditcreator.h"
#include "objects/objectwidget.h"

#include <QPointer>

#include <QDialog>
#include <QString>
#include <functional>

// What the composite field-editor tests share beyond the field-editor
// helpers: the demo database opened with the editor registry (the plug-ins
// of the build's platform storage loaded), and a way to act in a modal
// dialog that an editor runs with exec().
namespace zvfieldeditplugintest {

// The globals, the registry with the given creators first (then the
// built-in ones and the plug-in files), the demo database in db (plus the
// extra rows of sql, when given). False with the reason.
bool openDemo(zvtest::TestDatabase &db, const QList<FieldEditCreator *> &creators, const char *sql, QString *error);

// The built plug-in file: Qt's metadata names the creator (IID
// "Vorn.ZV.<creator>"), the instance answers the registry's interface id
// and makes an editor of the given class for the field. Empty when all
// holds, else what does not.
QString checkPluginFile(const QString &path, const QString &creatorClass, const QString &editType,
                        const FieldInfo &field, const QString &editClass);

// Runs action on the next modal dialog that opens (polling the event loop);
// the action accepts or rejects it. Gives up after a minute (a loaded
// machine takes seconds for the dialog), closing whatever is modal then,
// so that a test cannot hang.
void onNextModalDialog(const std::function<void(QDialog *)> &action);

// The text of every log line captured since the last call, in one string.
QString takeLog();

// The globals and the registry with the given creators first, without a
// database (the editors that need none).
void initWithoutDatabase(const QList<FieldEditCreator *> &creators);

// A composite component of the class registered as the program registers
// one: a component file "<class>.gui" under dir whose root holds the given
// child widgets (template text). False when it is not registered.
bool registerComponentFile(const QString &dir, const QString &objectClass, const QString &children);

} // namespace zvfieldeditplugintest

// A dialog component stand-in: an object widget without a widget that
// keeps the properties it was made with (read back by the editors) and
// raises, on request, the completion signal the editors wait for. The last
// one made is kept for the test to act in.
class TestSettingsDialog : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestSettingsDialog(const ObjectPropertyList &properties);
    ~TestSettingsDialog() override;

    static QPointer<TestSettingsDialog> last;
    static int made;
    QVariant propertyValue(const QString &name) const;
    void setPropertyValue(const QString &name, const QVariant &value);
    // Registers the stand-in under the given object class.
    static void registerAs(const QString &objectClass);

signals:
    void saveUserDataUnitPropertiesCompleted();
    void saveFastOverloadCompleted();
};
