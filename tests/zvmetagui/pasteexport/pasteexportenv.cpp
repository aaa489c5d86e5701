/*
 * Prepares the surroundings of the paste and export tests. start() brings up the business logic on
 * a test database and the GUI globals, then puts a Recorder in place of the interactive dialogs;
 * it logs what would have been shown and answers at once from its fields. The open functions build
 * tables over data sources, release() gives their forms back, and clear() empties the recorder
 * between tests. All of them share one recorder, which exists only after start() has succeeded.
 */
#include "pasteexportenv.h"

#include "bizlogictestenv.h"
#include "guirelay.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"
#include "objects/objectholdingproperties.h"

#include "guihelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QFile>
#include <QProcess>

namespace zvpastetest {

namespace {

// Assigned only in start(); until then it is null, which clear() tolerates and recorder() passes
// on to its caller.
Recorder *theRecorder = nullptr;

// Gives null when the property is of another type than T, so callers test the pointer before they
// read from it.
template<class T>
QSharedPointer<T> propertyOf(const ObjectPropertyList &properties, const char *name)
{
    return qSharedPointerObjectCast<T>(ObjectProperty::findInList(properties, QLatin1String(name)));
}

} // namespace

// The connections are direct because several signals carry pointers or references that the sender
// reads right after emitting. A queued call would come too late with its answer and might write to
// variables that no longer exist.
Recorder::Recorder()
{
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text, QString informativeText, QString detailedText, QString title, int, int type) {
                messages.append(Message{type, text, informativeText, detailedText, title});
            },
            Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
            [this](QString text, int *result, QString, QString, QString, QStringList, int, int, bool) {
                // The question is logged even when the sender passes no place for an answer.
                questions.append(text);
                if (result)
                    *result = answer;
            },
            Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::getFileNameInGui, this,
            [this](QString *chosen, QString, QString dir, QString, bool, bool) {
                // The path offered by the program is kept in "proposed", while the answer is
                // always the fileName set by the test.
                proposed.append(dir);
                if (chosen)
                    *chosen = fileName;
            },
            Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
            [this](qlonglong current, bool *isRunning, bool) {
                // A negative cancelAt never cancels. With 3, the reports 0, 1 and 2 pass and the
                // one for 3 stops the run, as does any later one.
                if (isRunning && cancelAt >= 0 && current >= cancelAt)
                    *isRunning = false;
            },
            Qt::DirectConnection);
    // Operations go to the business logic as the GUI controller routes
    // them (the controller tests' relay); a multiple selection from a
    // dictionary, which opens no form here, answers the chosen ids through
    // the caller's refresh method.
    relay = new GuiRelay();
    // As a child of the recorder, the relay is deleted along with it.
    relay->setParent(this);
    connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [this](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString operation, ObjectPropertyList properties,
                   ObjectOperationResult &result) {
                const auto multiple = propertyOf<ObjectQVariantProperty>(properties, "isMultipleSelect");
                // Only a GET that asks for a multiple selection is answered here; for the rest the
                // result is left untouched.
                if (operation != QLatin1String("GET") || !multiple || !multiple->value.toBool())
                    return;
                const auto receiver = propertyOf<ObjectQObjectProperty>(properties, "refreshReceiver");
                const auto method = propertyOf<ObjectQVariantProperty>(properties, "refreshMethod");
                // With no chosen ids the receiver is not called, yet the operation still succeeds
                // below, like a selection form closed without a choice.
                if (receiver && receiver->object && method && !chosenIds.isEmpty())
                    systemUtils->execMethod(receiver->object.data(), method->value.toString(),
                                            Q_ARG(QList<DBSerial>, chosenIds));
                result.result = QStringLiteral("SUCCESS");
            },
            Qt::DirectConnection);
}

// Keeps the order in which the messages of this type arrived.
QStringList Recorder::texts(int type) const
{
    QStringList result;
    for (const Message &message : messages) {
        if (message.type == type)
            result << message.text;
    }
    return result;
}

bool start(zvtest::TestDatabase &db, QString *error)
{
    if (!zvbizlogictest::startUp(db, error, zvbizlogictest::adminId))
        return false;
    if (zvformtest::initGuiFormGlobals(0x00ff0000)) {
        // The order matters: the helpers are connected first, and then every connection from
        // systemUtils to guiHelper is cut. The other way round, real dialogs would open and wait
        // for a user.
        guiHelper->connectHelpersSignals(QVariantMap());
        // Message boxes, questions and file dialogs go to the recorder.
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        theRecorder = new Recorder();
        // The dialogs are components of the platform storage, read from
        // its files.
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
    }
    return theRecorder != nullptr;
}

Recorder *recorder()
{
    return theRecorder;
}

LinesForm openOrderLines(DBSerial orderId, bool itemsBuffer, const QString &lineProperties)
{
    LinesForm result;
    // The arg() with two strings fills %1 and %2 in one pass, so a percent sign followed by a
    // digit inside lineProperties is left as it is.
    const OrderForm order = openOrderForm(
        orderId, QStringLiteral("<property name=\"useItemsBuffer\"><bool>%1</bool></property>%2")
                     .arg(itemsBuffer ? QStringLiteral("true") : QStringLiteral("false"), lineProperties));
    result.form = order.form;
    result.order = order.order;
    result.lines = order.lines;
    // The early returns hand back what has been built so far, so a caller can still pass the
    // result to release().
    if (!result.lines)
        return result;
    // The table of the lines, a form of its own over the order form's data
    // source (released with it).
    result.tableForm = zvformtest::buildForm(QStringLiteral("<widget class=\"baseTable\" name=\"Таблица\"/>"));
    result.table = qobject_cast<BaseTable *>(result.tableForm);
    if (!result.table)
        return result;
    result.table->getWidget()->resize(760, 200);
    // The table is attached before the refresh, so it is already listening when the records
    // arrive.
    result.table->setDataSource(result.lines);
    result.lines->refresh();
    return result;
}

DictionaryTable openDictionary(const QString &alias, const QString &sourceProperties)
{
    return openTable(zvbizlogictest::dictionary(alias), sourceProperties);
}

DictionaryTable openTable(const ObjectHelper::ObjectInfo &object, const QString &sourceProperties)
{
    DictionaryTable result;
    result.form = zvformtest::buildForm(QStringLiteral("<widget class=\"baseTable\" name=\"Таблица\">"
                                                       "<dataSource class=\"baseDataSource\" name=\"Записи\">%1"
                                                       "</dataSource></widget>")
                                            .arg(sourceProperties));
    result.table = qobject_cast<BaseTable *>(result.form);
    // qobject_cast accepts a null form, but the search among its child objects does not, hence the
    // condition.
    result.source =
        result.form ? qobject_cast<BaseDataSource *>(result.form->findObjectInChildObjects(QStringLiteral("Записи")))
                    : nullptr;
    if (!result.table || !result.source)
        return result;
    // The source has to know its object before refresh() asks for the records.
    result.source->setObjectInfo(object);
    result.form->refreshObject();
    result.table->setDataSource(result.source);
    result.source->refresh();
    return result;
}

void release(ObjectWidget *form)
{
    if (form && objectGuiHelper)
        objectGuiHelper->deleteObject(form);
}

void release(const LinesForm &opened)
{
    // The table goes first, since it shows a data source that is deleted with the order form.
    // Either form may be null after a partial opening.
    release(opened.tableForm);
    release(opened.form);
}

bool prepare(zvtest::TestDatabase &db, const char *fixtureSql, QString *error)
{
    // The fixture runs only when start() has succeeded, because && stops at the first failure.
    return start(db, error) && db.runSql(QString::fromUtf8(fixtureSql), error);
}

void clear()
{
    // Back to the defaults: answer 1 and no cancelling. fileName and chosenIds keep their values,
    // so a test that depends on them sets them itself.
    if (!theRecorder)
        return;
    theRecorder->messages.clear();
    theRecorder->questions.clear();
    theRecorder->proposed.clear();
    theRecorder->answer = 1;
    theRecorder->cancelAt = -1;
}

QString python(const QString &script, const QStringList &arguments, QString *error)
{
    // The system's interpreter, which has the Debian packages (openpyxl).
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    QProcess process;
    // After -c the arguments reach the script as sys.argv[1] and onwards.
    process.start(interpreter, QStringList{QStringLiteral("-c"), script} + arguments);
    // waitForFinished() also returns false when the interpreter did not start or ran longer than a
    // minute; these cases and a non-zero exit code alike give an empty string, with the error
    // output in *error if the caller wants it.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace zvpastetest
