/*
 * Starts a GUI controller on a test database and supplies what tests need to drive and observe it.
 * One startUp() creates the database and a controller, then hands both to the other, which fills
 * the global settings, opens the database and starts the global helpers in a fixed order. Near its
 * end it registers creators for a dialog and a field editor built from simple Qt widgets, which
 * take their settings from object properties through valueOf(). Tree functions read or select rows
 * by text, and MessageRecorder notes errors and questions and answers the latter.
 */
#include "guicontroltestenv.h"

#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbutils.h"
#include "guilogichelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usersettings.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>

TestGuiController::TestGuiController()
    : BaseGuiController(QStringLiteral("1.2.0"), QStringLiteral("7"), QStringLiteral("ZVTest"),
                        QStringLiteral("zvguicontroltest"), QStringLiteral("s_content_meta"))
{
}

namespace {

template<class T>
class StandInCreator : public ObjectWidgetCreator
{
public:
    explicit StandInCreator(const char *name) { objectClass = QLatin1String(name); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new T(properties); }
};

// The first match wins. A property without target names applies to any object, one with targets
// only to the objects it lists. With no match the result is an invalid QVariant, which toBool()
// reads as false and toString() as empty, so callers can convert it unchecked.
QVariant valueOf(const ObjectWidget *object, const char *name)
{
    for (const ObjectPropertyPointer &property : object->getAllProperties()) {
        const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        if (value && property->name == QLatin1String(name)
            && (property->targetNames.isEmpty() || property->targetNames.contains(object->getObjectName())))
            return value->value;
    }
    return QVariant();
}

} // namespace

namespace zvguicontroltest {

zvtest::DbServer server()
{
    return zvtest::DbServer::fromEnvironment();
}

ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

namespace {

// Depth first, a parent before its children: A with child B, followed by C, gives A, B, C.
// Children are looked up under column 0 only. fetchMore() is not called, so rows a model loads on
// demand are missing until something else loads them.
void collectRows(QAbstractItemModel *model, const QModelIndex &parent, QList<QModelIndex> *rows)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows->append(index);
        collectRows(model, index, rows);
    }
}

// A null tree or one without a model gives an empty list. The indexes are not persistent: use them
// before the model changes.
QList<QModelIndex> allRows(QTreeView *tree)
{
    QList<QModelIndex> rows;
    if (tree && tree->model())
        collectRows(tree->model(), QModelIndex(), &rows);
    return rows;
}

} // namespace

QStringList treeTexts(QTreeView *tree)
{
    QStringList texts;
    for (const QModelIndex &index : allRows(tree))
        texts.append(index.data().toString());
    return texts;
}

bool selectTreeRow(QTreeView *tree, const QString &text)
{
    for (const QModelIndex &index : allRows(tree)) {
        if (index.data().toString() == text) {
            // Selects the first match in depth-first order, so a later row with the same text
            // can't be reached. Slots reacting to the new current row may change the model, hence
            // no index from the list is used afterwards.
            tree->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void registerStandIns()
{
    // The dialog gives way to a creator already registered under its name, while the field editor
    // is registered on each call.
    if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("baseDataDialog")))
        ObjectWidgetCreator::addObjectWidgetCreator(new StandInCreator<StandInDialog>("baseDataDialog"));
    // The login test types into the stand-in's line edit: it takes the place
    // of the library's field edit frame.
    ObjectBaseCreator::addObjectCreator(
        QPointer<ObjectBaseCreator>(new StandInCreator<StandInFieldEditFrame>("baseFieldEditFrame")), true);
}

TestGuiController *startUp(zvtest::TestDatabase &db, QString *error)
{
    if (!zvtest::createPlatformDatabase(db, true, error))
        return nullptr;
    auto *controller = new TestGuiController();
    return startUp(controller, db, error) ? controller : nullptr;
}

// The database must exist already, and error must not be null, since failures are written through
// it.
bool startUp(BaseGuiController *controller, zvtest::TestDatabase &db, QString *error)
{
    bool ok = false;
    // Read as hexadecimal, with or without 0x: "f0000" gives the default level. An unset variable,
    // other text or a number too large for an int leaves ok false and selects the default too.
    const int level = qEnvironmentVariable("ZVGUICONTROL_TEST_LOG_LEVEL").toInt(&ok, 16);
    const zvtest::DbServer dbServer = server();
    logLevel = ok ? level : 0x000f0000;
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    globalProjectSettings.setDbHostName(dbServer.host);
    globalProjectSettings.setDbPort(dbServer.port);
    globalProjectSettings.setDbDatabaseName(db.name());
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    globalProjectSettings.setDbUserName(dbServer.user);
    globalProjectSettings.setDbPassword(dbServer.password);
    dbUtils->init(true);
    objectHelper->init();
    // The application-control base's own start-up (a derived controller's
    // whole start-up is not run here).
    if (!controller->BaseAppController::init()) {
        *error = QStringLiteral("controller init failed");
        return false;
    }
    zvtest::installLogCapture();
    if (!controller->openDB()) {
        *error = QStringLiteral("openDB failed");
        return false;
    }
    // objectHelper was initialised before the database was opened, so its caches are emptied and
    // filled again before the helpers below start.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    createTranslator(false);
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->init();
    businessLogicHelper->setUseScriptsFromFiles(true);
    businessLogicHelper->init();
    // user is a copy: the new id and name take effect only with setUser(), and its other fields
    // keep their values.
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    objectTranslator->setAccessOn();
    globalUserSettings.prepareCache();
    dataHelper->prepareCache();
    objectDataHelper->prepareCache();
    objectGuiHelper->setUseScriptsFromFiles(true);
    objectGuiHelper->preInit();
    objectGuiHelper->init();
    // Placed after objectGuiHelper's start, so that the check for an existing dialog creator sees
    // anything registered up to then.
    registerStandIns();
    guiLogicHelper->init();
    return true;
}

MessageRecorder::MessageRecorder()
{
    // systemUtils must exist before a recorder is made. A direct connection runs the slot inside
    // the emit, so the answer is already in *result when the emitting code reads it.
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &MessageRecorder::error, Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &MessageRecorder::question,
            Qt::DirectConnection);
}

void MessageRecorder::error(QString text, QString informativeText, QString detailedText, QString, int,
                            int messageType)
{
    // Empty parts keep their separators: "A", "" and "D" become "A||D". Both lists grow together,
    // so one index fits both.
    errors.append(QStringList{text, informativeText, detailedText}.join(QLatin1Char('|')));
    errorTypes.append(messageType);
}

void MessageRecorder::question(QString text, int *result, QString informativeText, QString, QString,
                               QStringList buttonTexts, int autoCloseTime, int, bool)
{
    questionAutoClose.append(autoCloseTime);
    questions.append(text + QLatin1Char('|') + informativeText);
    questionButtons.append(buttonTexts);
    if (result)
        *result = answer;
}

} // namespace zvguicontroltest

// ---- stand-ins ------------------------------------------------------------------------------

StandInDialog::StandInDialog(const ObjectPropertyList &properties)
{
    // The dialog has no parent and is deleted by this object; the layout belongs to the dialog and
    // goes with it.
    dialog = new QDialog();
    layout = new QVBoxLayout(dialog);
    ObjectWidget::setProperties(properties);
}

StandInDialog::~StandInDialog()
{
    // destructWidget() deletes the same dialog, so this relies on the pointer being null by then;
    // deleting null does nothing.
    delete dialog.data();
}

void StandInDialog::addChildWidget(QWidget *childWidget, ObjectWidget *)
{
    if (childWidget && layout)
        layout->addWidget(childWidget);
}

// A modal dialog runs on its first refresh and returns when it is closed,
// as the form layer's dialogs do; a modeless one shows itself.
void StandInDialog::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const QVariant title = valueOf(this, "windowTitle");
    if (dialog && title.isValid())
        dialog->setWindowTitle(title.toString());
    if (dialog && (valueOf(this, "isDialog").toBool() || valueOf(this, "modal").toBool()) && !dialog->property("ran").toBool()) {
        // Set before exec(), whose nested event loop may bring another refresh that would
        // otherwise run the dialog again. It is never reset, so later refreshes only update the
        // title.
        dialog->setProperty("ran", true);
        dialog->exec();
    }
}

void StandInDialog::showWidget()
{
    ObjectWidget::showWidget();
    if (dialog && !(valueOf(this, "isDialog").toBool() || valueOf(this, "modal").toBool()))
        dialog->show();
}

void StandInDialog::setVisible(bool visible)
{
    // Hiding a modal dialog goes through done(0), which ends exec() with QDialog::Rejected and
    // lets the waiting refreshWidget() return.
    ObjectWidget::setVisible(visible);
    if (dialog && !visible && dialog->isModal())
        dialog->done(0);
    else if (dialog)
        dialog->setVisible(visible);
}

void StandInDialog::destructWidget()
{
    ObjectWidget::destructWidget();
    delete dialog.data();
}

StandInFieldEditFrame::StandInFieldEditFrame(const ObjectPropertyList &properties)
{
    // Properties come first because build() reads the edit type and echo mode from them. The
    // choice of widget is made once; a later change of type does not rebuild the frame.
    ObjectWidget::setProperties(properties);
    build();
}

StandInFieldEditFrame::~StandInFieldEditFrame()
{
    delete frame.data();
}

void StandInFieldEditFrame::build()
{
    frame = new QFrame();
    auto *box = new QHBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    const QString type = valueOf(this, "fieldEditType").toString();
    if (type.contains(QLatin1String("list"))) {
        combo = new QComboBox(frame);
        // Only an editable combo box has a line edit, and lineEdit() depends on it.
        combo->setEditable(true);
        combo->setMinimumWidth(220);
        box->addWidget(combo);
    } else {
        edit = new QLineEdit(frame);
        edit->setMinimumWidth(220);
        if (valueOf(this, "fieldEditEchoMode").toString() == QLatin1String("password"))
            edit->setEchoMode(QLineEdit::Password);
        box->addWidget(edit);
    }
}

void StandInFieldEditFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
}

QLineEdit *StandInFieldEditFrame::lineEdit() const
{
    return combo ? combo->lineEdit() : edit.data();
}

void StandInFieldEditFrame::setValue(QVariant value)
{
    // For a combo box this changes the text alone; the current index stays as it was.
    if (QLineEdit *line = lineEdit())
        line->setText(value.toString());
}

void StandInFieldEditFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    if (name == QLatin1String("value") || name == QLatin1String("fieldEditCurrentValue")) {
        setValue(value);
    } else if (name == QLatin1String("fieldEditItems")) {
        // The raw text is kept even without a combo box, so getValue() can return it.
        itemsText = value.toString();
        if (combo) {
            combo->clear();
            if (itemsText != QLatin1String("evl")) {
                // In "1#One;2#Two" the part before the first # becomes the item's data and the
                // rest its label: "1" and "One". The first item added to the emptied combo box
                // becomes current, so its label replaces a value set earlier.
                for (const QString &item : itemsText.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    combo->addItem(item.section(QLatin1Char('#'), 1), item.section(QLatin1Char('#'), 0, 0));
            }
        }
    } else {
        ObjectWidget::setValue(name, param, value);
    }
}

QVariant StandInFieldEditFrame::getValue(const QString &name, const QString &param) const
{
    // All three names give the text as typed or shown: for the item "1#One" that is "One", not the
    // key "1".
    if (name == QLatin1String("value") || name == QLatin1String("fieldEditCurrentValue")
        || name == QLatin1String("fieldEditCurrentView")) {
        const QLineEdit *line = lineEdit();
        return line ? line->text() : QString();
    }
    if (name == QLatin1String("fieldEditItems"))
        return itemsText;
    return ObjectWidget::getValue(name, param);
}

void StandInFieldEditFrame::destructWidget()
{
    ObjectWidget::destructWidget();
    delete frame.data();
}
