#include "log.h"
#include "systemutils_p.h"
#include "zvconstants.h"

#include <QDir>
#include <QEventLoop>
#include <QMetaMethod>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

namespace {

// UTF-8 when the bytes survive a round trip through it, else the local 8-bit encoding.
QString decodeOutput(const QByteArray &bytes, bool preferUtf8)
{
    if (preferUtf8) {
        const QString text = QString::fromUtf8(bytes);
        if (text.toUtf8() == bytes)
            return text;
    }
    return QString::fromLocal8Bit(bytes);
}

int runChild(SystemUtils *su, const QString &program, const QStringList &arguments, QString &outputString,
             QString &errorString, const QVariantMap &properties, bool canCancel)
{
    if (!SystemUtils::isGuiThread())
        return 0;

    QString ownedDialog;
    bool ownsDialog = false;
    if (!su->checkWaitDialog()) {
        ownedDialog = su->showWaitDialog(canCancel, false);
        ownsDialog = true;
    }
    auto releaseDialog = [&] {
        if (ownsDialog)
            su->hideWaitDialog(ownedDialog, true);
    };

    // The password travels in the child's environment only.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (properties.contains(QLatin1String(zv::processConnectionPassword)))
        environment.insert(QStringLiteral("PGPASSWORD"),
                           properties.value(QLatin1String(zv::processConnectionPassword)).toString());
    if (properties.contains(QLatin1String(zv::processConnectionClientEncoding)))
        environment.insert(QStringLiteral("PGCLIENTENCODING"),
                           properties.value(QLatin1String(zv::processConnectionClientEncoding)).toString());
    if (properties.contains(QLatin1String(zv::processHome)))
        environment.insert(QStringLiteral("HOME"), properties.value(QLatin1String(zv::processHome)).toString());

    QProcess process;
    process.setProcessEnvironment(environment);
    if (properties.contains(QLatin1String(zv::processWorkingDirectory)))
        process.setWorkingDirectory(properties.value(QLatin1String(zv::processWorkingDirectory)).toString());
    // Nothing is ever written to the child: a client program that asks for a
    // password on its input (psql without a terminal) finds it ended and
    // fails, instead of waiting on it for ever.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!program.isEmpty())
        process.start(program, arguments, QIODevice::ReadWrite);
    if (program.isEmpty() || !process.waitForStarted(30000)) {
        outputString = QStringLiteral("Не удалось выполнить процесс");
        releaseDialog();
        return -1;
    }

    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (!su->checkWaitDialog())
            continue;
        if (!su->refreshWaitDialog(-1, true)) {
            process.terminate();
            if (process.state() != QProcess::NotRunning && !process.waitForFinished(100))
                process.kill();
            process.waitForFinished(1000);
            outputString = QStringLiteral("Процесс прерван");
            releaseDialog();
            return -1;
        }
    }

    const bool preferUtf8 = properties.contains(QLatin1String(zv::processConnectionClientEncoding));
    outputString = decodeOutput(process.readAllStandardOutput(), preferUtf8);
    errorString = decodeOutput(process.readAllStandardError(), preferUtf8);
    releaseDialog();
    return process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode();
}

} // namespace

int SystemUtils::execProcess(QString cmd, QString &outputString, QString &errorString, QVariantMap properties,
                             bool canCancel)
{
    QStringList parts = QProcess::splitCommand(cmd);
    const QString program = parts.isEmpty() ? QString() : parts.takeFirst();
    return runChild(this, program, parts, outputString, errorString, properties, canCancel);
}

int SystemUtils::execProcess(QString program, QStringList arguments, QString &outputString, QString &errorString,
                             QVariantMap properties, bool canCancel)
{
    return runChild(this, program, arguments, outputString, errorString, properties, canCancel);
}

QMap<qint64, QString> SystemUtils::getChildProcesses()
{
    return zvos::childProcesses();
}

void SystemUtils::waitForChildProcessesFinished(int msecs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (getChildProcesses().isEmpty())
            loop.quit();
    });
    QTimer::singleShot(msecs, &loop, [&loop] {
        ZV_LOG(Log::Messages) << "SystemUtils::Can't wait for child processes finishing, some processes remaining";
        loop.quit();
    });
    poll.start();
    loop.exec();
}

bool SystemUtils::runPythonScript(QString name, QStringList args, QString interpretatorPath, QString workingDir)
{
    const QString script = getJsScriptPath(name, QLatin1String(zv::pythonScriptsDirName), QLatin1String(zv::pyExtension));
    if (script.isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "SystemUtils::runPythonScript: не найден скрипт" << name;
        return false;
    }
    // Debian names the interpreter "python3"; the setting keeps its old default.
    QString interpreter = interpretatorPath;
    if (interpreter.isEmpty() ||
        (interpreter == QLatin1String("python") && QStandardPaths::findExecutable(interpreter).isEmpty()))
        interpreter = QStringLiteral("python3");
    return QProcess::startDetached(interpreter, QStringList{script} + args,
                                   workingDir.isEmpty() ? QDir::currentPath() : workingDir);
}

bool SystemUtils::execMethod(QObject *object, QString method, QList<QGenericArgument> args,
                             QGenericReturnArgument returnValue)
{
    if (!object || method.isEmpty())
        return false;
    QByteArray signature = method.toLatin1();
    bool isSignal = false;
    if (signature.startsWith('1')) {
        signature.remove(0, 1);
    } else if (signature.startsWith('2')) {
        signature.remove(0, 1);
        isSignal = true;
    }
    const QMetaObject *meta = object->metaObject();
    const int index = isSignal ? meta->indexOfSignal(signature.constData()) : meta->indexOfSlot(signature.constData());
    if (index < 0)
        return false;
    const QGenericArgument first = args.isEmpty() ? QGenericArgument() : args.first();
    return meta->method(index).invoke(object, Qt::DirectConnection, returnValue, first);
}

bool SystemUtils::execMethod(QObject *object, QString method, QGenericArgument arg)
{
    return execMethod(object, method, QList<QGenericArgument>{arg}, QGenericReturnArgument());
}

bool SystemUtils::execMethod(QObject *object, QString method, QGenericArgument arg, QGenericReturnArgument returnValue)
{
    return execMethod(object, method, QList<QGenericArgument>{arg}, returnValue);
}

bool SystemUtils::execMethod(QObject *object, QString method, QGenericReturnArgument returnValue)
{
    return execMethod(object, method, QList<QGenericArgument>(), returnValue);
}

QString SystemUtils::getEnv(QString envName)
{
    return qEnvironmentVariable(envName.toLocal8Bit().constData());
}

void SystemUtils::mSleep(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

void SystemUtils::startTimeCalculating()
{
    stopwatchStart = QTime::currentTime();
}

qint64 SystemUtils::elapsedTime()
{
    if (stopwatchStart.isNull())
        return 0;
    qint64 elapsed = stopwatchStart.msecsTo(QTime::currentTime());
    // Midnight lies between start and now.
    if (elapsed < 0)
        elapsed += 24 * 60 * 60 * 1000;
    return elapsed;
}
