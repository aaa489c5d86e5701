/*
 * Runs an update check as an exchange of commands over a NetEngine, driven by the engine's signals
 * and one shared timer. checkForUpdates opens the connection, on_client_started asks for the
 * offered version, and on_client_processCommand takes the answers by stage: first the list, then,
 * once the question was accepted through sendLoadUpdateCommand, the blocks of the build. The
 * finished flag lets a check report its result once. updateFinished carries a null pointer both
 * for a failure and for no update, and hasError tells the two apart. UpdateClientSync wraps such a
 * check and accepts the offer by itself.
 */
#include "updateclientbase.h"

#include "command.h"
#include "netengine.h"
#include "updatecommands.h"
#include "updatesettings.h"
#include "zvconstants.h"

#include <QHostAddress>
#include <QTimer>
#include <QUuid>

using namespace zvupdate;

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

// The client name is a fresh UUID, so several clients of one server do not share a name. The
// engine is not made here but in checkForUpdates.
UpdateClientBase::UpdateClientBase(const QString &serverName, const QString &serverAddress, int serverPort,
                                   bool secure, QObject *parent)
    : QObject(parent), serverName(serverName), serverAddress(serverAddress), serverPort(serverPort), secure(secure),
      clientName(QUuid::createUuid().toString())
{
    // Registered by name so that the pointer can also travel through a queued signal connection.
    qRegisterMetaType<UpdateInfo *>("UpdateInfo*");
    waitTimer = new QTimer(this);
    // One timer serves the wait for the connection, for the list and for each block. Starting it
    // again replaces the wait that was running.
    waitTimer->setSingleShot(true);
    connect(waitTimer, &QTimer::timeout, this, &UpdateClientBase::on_waitTimeout);
}

// The engine's signals are cut before it is told to exit, otherwise its exited signal could call a
// slot of an object that is being destroyed.
UpdateClientBase::~UpdateClientBase()
{
    waitTimer->stop();
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        engine->exit();
        engine->destroy();
        delete engine;
    }
    delete transmitter;
}

// A higher version is offered in any case, a lower one only when the server sends "true" as
// throwDown, and an equal one not at all. With 1.3 installed, 1.4 passes, while 1.2 passes only
// with "true".
bool UpdateClientBase::isOffered(const QString &offered, const QString &current, const QString &throwDown)
{
    const int order = BuildVersion::compare(BuildVersion::fromString(offered), BuildVersion::fromString(current));
    return order > 0 || (throwDown == QLatin1String("true") && order != 0);
}

bool UpdateClientBase::isTrustedLink(const QString &serverAddress, bool secure)
{
    if (secure)
        return true;
    // The name is compared as text and not looked up. Any other host name fails the address
    // parsing below, even if it would resolve to this machine.
    if (serverAddress.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(serverAddress))
        return false;
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (v4)
        address = QHostAddress(ipv4);
    return address.isLoopback();
}

void UpdateClientBase::checkForUpdates(const QString &product, const QString &component, const QString &platform,
                                       const QString &architecture, const QString &version)
{
    errorFlag = false;
    errorText.clear();
    productName = product;
    componentName = component;
    platformName = platform;
    architectureName = architecture;
    currentVersion = version;
    // closeConnection leaves the engine pointer set, so a second call on the same object starts
    // nothing, even after the first check has ended. A new check needs a new object, as
    // UpdateClientSync makes.
    if (engine)
        return; // one check per object
    engine = new NetEngine(0);
    // The slots are connected before init, so that no signal of the starting engine is missed.
    connect(engine, &NetEngine::started, this, &UpdateClientBase::on_client_started);
    connect(engine, &NetEngine::exited, this, &UpdateClientBase::on_client_exited);
    connect(engine, &NetEngine::processCommand, this, &UpdateClientBase::on_client_processCommand);
    QVariantMap options;
    options.insert(ru(zv::netEngineClientName), clientName);
    options.insert(ru(zv::netEngineServerName), serverName);
    options.insert(ru(zv::netEngineServerAddress), serverAddress);
    options.insert(ru(zv::netEngineServerPort), serverPort);
    options.insert(ru(zv::netEngineUseSsl), secure);
    if (quickConnectTimeout > 0) {
        // One attempt; a refused connection ends the check after the short
        // pause the engine makes before it gives up, one that nobody accepts
        // when the time is up.
        options.insert(ru(zv::netEngineAttempts), 1);
        options.insert(ru(zv::netEngineAttemptTimeout), 100);
        // This limits the wait for the connection. sendCommand restarts the same timer once the
        // request for the list goes out.
        waitTimer->start(quickConnectTimeout);
    }
    engine->init(options);
}

// Takes seconds and keeps milliseconds: 300 gives 300000, the default. A wait already running
// keeps its old limit, the next start uses the new one.
void UpdateClientBase::setWaitTimeout(int seconds)
{
    waitTimeout = seconds * 1000;
}

// Negative values become 0, and 0 means no quick limit. It must be called before checkForUpdates,
// which reads the connection limit when it sets up the engine.
void UpdateClientBase::setQuickLimits(int connectMs, int answerMs)
{
    quickConnectTimeout = qMax(0, connectMs);
    quickAnswerTimeout = qMax(0, answerMs);
}

// Cuts the signals first, so that this deliberate exit does not come back through on_client_exited
// as a connection error. The engine is only told to exit, not deleted, since this also runs inside
// slots the engine has called. The destructor deletes it.
void UpdateClientBase::closeConnection()
{
    waitTimer->stop();
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        engine->exit();
    }
}

// A command that was sent starts the general wait, and a failed send leaves the timer as it was.
bool UpdateClientBase::sendCommand(const Command &cmd)
{
    if (!engine || !engine->sendCommand(cmd))
        return false;
    waitTimer->start(waitTimeout);
    return true;
}

void UpdateClientBase::setError(const QString &text)
{
    errorFlag = true;
    errorText = text;
}

// Ends the check with an error, but only the first time: after a result, later failures such as
// the engine's exit change nothing. The error and the flag are set before the signal, so a slot
// can read getErrorText and a nested call returns at once.
void UpdateClientBase::fail(const QString &text)
{
    if (finished)
        return;
    setError(text);
    finished = true;
    emit updateFinished(nullptr);
}

void UpdateClientBase::on_client_started()
{
    emit updateProgress(ru("Проверка наличия обновлений..."), true);
    Command cmd(clientName, serverName, QString(), QString(), QString::fromLatin1(cmdGetListUpdates));
    cmd.AddArgument(QString::fromLatin1(argProductName), productName);
    cmd.AddArgument(QString::fromLatin1(argComponentName), componentName);
    cmd.AddArgument(QString::fromLatin1(argPlatformName), platformName);
    cmd.AddArgument(QString::fromLatin1(argArchitectureName), architectureName);
    if (!sendCommand(cmd)) {
        emit updateProgress(QString(), false);
        closeConnection();
        fail(ru("Ошибка отправки запроса на сервер обновлений"));
        return;
    }
    // Replaces the general wait that sendCommand has just started with the shorter one for the
    // list.
    if (quickAnswerTimeout > 0)
        waitTimer->start(quickAnswerTimeout);
}

// Reached when the engine ends on its own, since closeConnection cuts this signal. After a
// finished check only the progress text is cleared, as fail then does nothing.
void UpdateClientBase::on_client_exited()
{
    waitTimer->stop();
    emit updateProgress(QString(), false);
    fail(ru("Ошибка соединения с сервером обновлений"));
}

void UpdateClientBase::on_waitTimeout()
{
    closeConnection();
    emit updateProgress(QString(), false);
    fail(ru("Нет ответа от сервера"));
}

void UpdateClientBase::on_client_processCommand(const Command &_cmd)
{
    if (finished)
        return;
    const QString name = _cmd.Cmd();
    if (name == QLatin1String(cmdGetListUpdates)) {
        // A second list answer is dropped here, so the offered version and digest stay those the
        // question was asked about.
        if (stage != Stage::Asking)
            return;
        waitTimer->stop();
        emit updateProgress(QString(), false);
        if (_cmd.GetArgument(QString::fromLatin1(argResultCode)).toString() != QLatin1String(resultSuccess)) {
            closeConnection();
            fail(ru("Ошибка получения информации о доступных обновлениях"));
            return;
        }
        offeredVersion = _cmd.GetArgument(QString::fromLatin1(argVersion)).toString();
        offeredDigest = _cmd.GetArgument(QString::fromLatin1(argFileDigest)).toString();
        const QString throwDown = _cmd.GetArgument(QString::fromLatin1(argThrowDown)).toString();
        if (!isOffered(offeredVersion, currentVersion, throwDown)) {
            closeConnection();
            // No update is a normal end: finished is set without an error, and the receiver gets a
            // null pointer while hasError stays false.
            finished = true;
            emit updateFinished(nullptr);
            return;
        }
        if (!isTrustedLink(serverAddress, secure)) {
            // Over a plain link to another machine anyone on the way could
            // hand over a build and its digest alike.
            closeConnection();
            fail(ru("Обновление по незащищенному соединению не загружается"));
            return;
        }
        // The stage changes before the signal, because a directly connected slot may call
        // sendLoadUpdateCommand within the emit, as UpdateClientSync does, and that call is
        // ignored in any stage but Deciding.
        stage = Stage::Deciding;
        emit questionMessage(ru("Для продукта %1 %2 доступна версия %3.").arg(productName, componentName,
                                                                              offeredVersion) +
                                 QLatin1Char('\n') + ru("Загрузить обновление?"),
                             ru("Доступна новая версия"), ru("Загрузить"), ru("Отмена"), 1);
        return;
    }
    if (stage != Stage::Downloading)
        return;
    if (name == QLatin1String(cmdGetUpdate)) {
        // The server refused the download: end the check at once rather
        // than wait for the time-out.
        closeConnection();
        emit updateProgress(QString(), false);
        fail(ru("Ошибка загрузки обновления"));
        return;
    }
    if (name == QLatin1String(cmdGetUpdateRsp)) {
        // The wait stops while the block is processed, so the time spent on it does not count
        // against the server.
        waitTimer->stop();
        if (!transmitter) {
            // Received into a fresh private directory, and kept only when
            // its bytes are those the server vouched for with the offer.
            transmitter = new NetEngineFileTransmitter();
            transmitter->setExpectedDigest(offeredDigest);
        }
        if (!transmitter->processBlock(_cmd)) {
            closeConnection();
            emit updateProgress(QString(), false);
            fail(ru("Ошибка загрузки обновления"));
            return;
        }
        if (!transmitter->isOperationFinished()) {
            transmitter->sendConfirm(_cmd, engine);
            // The next block is awaited with the same limit.
            waitTimer->start(waitTimeout);
            return;
        }
        emit updateProgress(QString(), false);
        // The copy is made before the transmitter is deleted and goes out with the signal. This
        // object keeps no pointer to it and does not free it, so the receiver takes it over.
        auto *copy = new UpdateInfo(*transmitter->getInfo());
        transmitter->sendConfirm(_cmd, engine);
        delete transmitter;
        transmitter = nullptr;
        finished = true;
        emit updateFinished(copy);
    }
}

// Accepts the offer. A call before the question, a repeated one or one after the end is ignored,
// so the download is requested at most once.
void UpdateClientBase::sendLoadUpdateCommand()
{
    if (finished || stage != Stage::Deciding)
        return;
    stage = Stage::Downloading;
    emit updateProgress(ru("Загрузка обновления..."), true);
    Command cmd(clientName, serverName, QString(), QString(), QString::fromLatin1(cmdGetUpdate));
    cmd.AddArgument(QString::fromLatin1(argProductName), productName);
    cmd.AddArgument(QString::fromLatin1(argComponentName), componentName);
    cmd.AddArgument(QString::fromLatin1(argPlatformName), platformName);
    cmd.AddArgument(QString::fromLatin1(argArchitectureName), architectureName);
    // Asks for the version named in the question, not simply for the latest one.
    cmd.AddArgument(QString::fromLatin1(argVersion), offeredVersion);
    delete transmitter;
    transmitter = nullptr;
    if (!sendCommand(cmd)) {
        emit updateProgress(QString(), false);
        closeConnection();
        fail(ru("Ошибка отправки запроса на сервер обновлений"));
    }
}

// ---- UpdateClientSync ------------------------------------------------------------

UpdateClientSync::UpdateClientSync(const QString &serverName, const QString &serverAddress, int serverPort,
                                   bool secure, QObject *parent)
    : QObject(parent), serverName(serverName), serverAddress(serverAddress), serverPort(serverPort), secure(secure)
{
}

// The client is made without a parent, so it has to be deleted here.
UpdateClientSync::~UpdateClientSync()
{
    delete client;
}

void UpdateClientSync::checkForUpdates(const QString &product, const QString &component, const QString &platform,
                                       const QString &architecture, const QString &currentVersion)
{
    // A base client makes one check only, so each call takes a new one. The old one is
    // disconnected, so that its late result is not taken for the new check's, and deleted later,
    // because this call may come from one of its own signals.
    if (client) {
        client->disconnect(this);
        client->deleteLater();
    }
    client = new UpdateClientBase(serverName, serverAddress, serverPort, secure, nullptr);
    connect(client, &UpdateClientBase::updateFinished, this, &UpdateClientSync::updateFinished);
    connect(client, &UpdateClientBase::questionMessage, this, &UpdateClientSync::onQuestionMessage);
    client->checkForUpdates(product, component, platform, architecture, currentVersion);
}

// Answers the question at once: code 1, the one the base client sends, starts the download. Any
// other code drops the client, after which getClient returns null.
void UpdateClientSync::onQuestionMessage(QString, QString, QString, QString, int _code)
{
    if (!client)
        return;
    if (_code == 1) {
        client->sendLoadUpdateCommand();
        return;
    }
    client->disconnect(this);
    client->deleteLater();
    client = nullptr;
}
