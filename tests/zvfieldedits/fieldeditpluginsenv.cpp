/*
 * Sets up the state that field edit plugin tests need, checks a built plugin file against its
 * expected identity, and drives dialogs that block their caller. A test starts with either the
 * database or the database-free setup, both of which register the given creators before
 * objectGuiHelper is initialised. TestSettingsDialog stands in for a settings dialog: it records
 * its latest instance and a construction count in static members, so a test can reach a dialog
 * that other code created.
 */
#include "fieldeditpluginsenv.h"

#include "objectguihelper/objectguihelper.h"

#include "formtestutil.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"

#include "objectdatatestenv.h"
#include "platformtestenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTimer>

#include <memory>

namespace zvfieldeditplugintest {

// Stops at the first failing step and returns false, with the error pointer handed to each
// database step. The extra sql runs after the platform database is created and before the demo is
// opened, so opening already sees its changes; a null sql skips that step.
bool openDemo(zvtest::TestDatabase &db, const QList<FieldEditCreator *> &creators, const char *sql, QString *error)
{
    zvtest::initObjectDataGlobals(0x00ff0000);
    zvfieldeditstest::initGlobals(0x00ff0000, false);
    for (FieldEditCreator *creator : creators)
        FieldEditCreator::addFieldEditCreator(creator);
    objectGuiHelper->init();
    if (!zvtest::createPlatformDatabase(db, true, error))
        return false;
    if (sql && !db.runSql(QString::fromUtf8(sql), error))
        return false;
    return zvtest::openObjectDataDemo(db, error, false);
}

// Returns an empty string when everything matches, otherwise a text for the first mismatch, so a
// test can compare the result with QString() and see the reason on failure.
QString checkPluginFile(const QString &path, const QString &creatorClass, const QString &editType,
                        const FieldInfo &field, const QString &editClass)
{
    QPluginLoader loader(path);
    // The metadata is readable without loading the library, so a wrong IID or class name is
    // reported before any plugin code runs.
    const QJsonObject meta = loader.metaData();
    if (meta.value(QStringLiteral("IID")).toString() != QStringLiteral("Vorn.ZV.") + creatorClass)
        return QStringLiteral("IID %1").arg(meta.value(QStringLiteral("IID")).toString());
    if (meta.value(QStringLiteral("className")).toString() != creatorClass)
        return QStringLiteral("class name %1").arg(meta.value(QStringLiteral("className")).toString());
    QObject *instance = loader.instance();
    if (!instance)
        return loader.errorString();
    if (instance != loader.instance())
        return QStringLiteral("not one creator per process");
    if (instance->qt_metacast(FieldEditCreator_iid) != static_cast<void *>(instance))
        return QStringLiteral("no answer to the registry's interface id");
    auto *creator = qobject_cast<FieldEditCreator *>(instance);
    if (!creator || creator->getEditType() != editType)
        return QStringLiteral("edit type %1").arg(creator ? creator->getEditType() : QString());
    QWidget host;
    FieldEdit *edit = creator->construct(field, nullptr, &host);
    const QString made = edit ? QString::fromLatin1(edit->metaObject()->className()) : QString();
    // The class name is copied out first because the editor is gone after this; deleting it here
    // also detaches it from host.
    delete edit;
    if (made != editClass)
        return QStringLiteral("editor %1").arg(made);
    return QString();
}

// Returns at once, so call it before the code that opens the dialog: the timer then fires inside
// that dialog's own event loop.
void onNextModalDialog(const std::function<void(QDialog *)> &action)
{
    // Shared with the lambda, which outlives this function.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto *timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Stopped before the action runs, since an action that spins an event loop would
            // otherwise be entered again 20 ms later.
            timer->stop();
            timer->deleteLater();
            action(dialog);
            return;
        }
        // After 60 seconds without a visible QDialog the action is dropped, and a modal widget of
        // another kind is closed so its blocked caller can go on.
        if (clock->elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start();
}

QString takeLog()
{
    return zvtest::takeLogLines().join(QLatin1Char('\n'));
}

void initWithoutDatabase(const QList<FieldEditCreator *> &creators)
{
    zvtest::initObjectDataGlobals(0x00ff0000);
    zvfieldeditstest::initGlobals(0x00ff0000, false);
    for (FieldEditCreator *creator : creators)
        FieldEditCreator::addFieldEditCreator(creator);
    objectGuiHelper->init();
}

// The children text goes into the XML unescaped, so it must be well-formed markup.
bool registerComponentFile(const QString &dir, const QString &objectClass, const QString &children)
{
    const QString path = QDir(dir).filePath(objectClass + QStringLiteral(".gui"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n"
                              "<component class=\"%1\" name=\"Компонент\">%2</component>\n</gui>\n")
                   .arg(objectClass, children)
                   .toUtf8());
    // Closing flushes the text to disk before the loader reads the path.
    file.close();
    ObjectComponentCreator::loadComponentCreator(path, QString(), false);
    // Looks the class up again, so true means a component creator is really registered under that
    // name.
    return qobject_cast<ObjectComponentCreator *>(ObjectBaseCreator::getObjectCreator(objectClass).data()) != nullptr;
}

} // namespace zvfieldeditplugintest

// Becomes null by itself when that dialog is destroyed.
QPointer<TestSettingsDialog> TestSettingsDialog::last;
int TestSettingsDialog::made = 0;

TestSettingsDialog::TestSettingsDialog(const ObjectPropertyList &properties)
{
    setProperties(properties);
    last = this;
    ++made;
}

TestSettingsDialog::~TestSettingsDialog() = default;

// An invalid QVariant means the property is absent or is not an ObjectQVariantProperty.
QVariant TestSettingsDialog::propertyValue(const QString &name) const
{
    const auto found = objectHelper->findProperty(getAllProperties(), name, getObjectName());
    auto *property = dynamic_cast<ObjectQVariantProperty *>(found.data());
    return property ? property->value : QVariant();
}

// Assigns the value field directly; an unknown name or another property type changes nothing and
// gives no sign of it.
void TestSettingsDialog::setPropertyValue(const QString &name, const QVariant &value)
{
    const auto found = objectHelper->findProperty(getAllProperties(), name, getObjectName());
    if (auto *property = dynamic_cast<ObjectQVariantProperty *>(found.data()))
        property->value = value;
}

void TestSettingsDialog::registerAs(const QString &objectClass)
{
    ObjectWidgetCreator::addObjectWidgetCreator(new zvformtest::WidgetCreator<TestSettingsDialog>(objectClass));
}
