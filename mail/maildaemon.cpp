#include "maildaemon.h"
#include "filewriter.h"
#include "peeraddress.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "exchangedata.h"
#include "objectproperty.h"
#include "log.h"
#include "mailutils.h"
#include "netengine.h"
#include "querybindvalue.h"
#include "systemutils.h"
#include "netserver.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "zvconstants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QHostInfo>

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QVariant option(const char *name)
{
    return objectHelper ? objectHelper->getOptionValue(ru(name), QVariant()) : QVariant();
}

const char *const typeMessage = "MSG";

// Who gets the daemon's answer to a command its server received: the
// connection it came on (the name the server stamped), not the sender the
// peer wrote, so that no peer has answers heaped on another (which would
// then be dropped for not reading them); the named sender only for a
// command without that stamp.
QString answerReceiver(const Command &cmd)
{
    return cmd.Origin().isEmpty() ? cmd.Sender() : cmd.Origin();
}



// The nine journal fields of a message and their arguments in "cOM", in
// the order of the command.
const char *const messageFields[][2] = {
    {"УУИДСообщения", "pUuid"},           {"НаименованиеСообщения", "pMN"},
    {"НаименованиеТаблицыДокумента", "pMTN"}, {"ДанныеСообщения", "pMD"},
    {"Атрибуты", "pMA"},                  {"Отправитель", "pS"},
    {"СетевойAдресОтправителя", "pSA"},   {"Получатель", "pR"},
    {"СетевойAдресПолучателя", "pRA"}};
} // namespace

namespace {
ObjectPropertyList procedureProperties(const QString &uuid, const QString &name, const QString &table,
                                       const QVariantMap &map)
{
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(ru("УУИДСообщения"), uuid, true)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(ru("НаименованиеСообщения"), name, true)));
    properties.append(
        ObjectPropertyPointer(new ObjectQVariantProperty(ru("НаименованиеТаблицыДокумента"), table, true)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(ru("Атрибуты"), map, true)));
    return properties;
}

// A copy of the file in the temporary directory that the network engine may
// remove once it is sent; empty when the file can't be read.
QString sendableCopy(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    // A name of this account's own in the temporary directory, then the
    // checked copy over it: a copy the disk takes only in part is none.
    QTemporaryFile reserved(QDir::temp().filePath(QStringLiteral("zvmail-XXXXXX.dat")));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return QString();
    const QString name = reserved.fileName();
    reserved.close();
    if (!FileWriter::copyFile(path, name, FileWriter::Private)) {
        QFile::remove(name);
        return QString();
    }
    return name;
}

QVariant procedureResult(const char *alias, const ObjectPropertyList &properties, bool withResult)
{
    if (!objectHelper || !businessLogicHelper)
        return QVariant();
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QString::fromLatin1(alias), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    const ObjectHelper::ObjectInfo parent(QStringLiteral("procedures"));
    if (withResult)
        return BaseBusinessLogic::executeOperationWithResult(procedure, parent, QStringLiteral("GET"), properties);
    BaseBusinessLogic::executeOperation(procedure, parent, QStringLiteral("GET"), properties);
    return QVariant();
}
} // namespace

MailDaemon::MailDaemon(QObject *parent) : QObject(parent)
{
    zvnet::registerCommandTypes();
}

MailDaemon::~MailDaemon()
{
    // Nothing of the daemon outlives it: the timer and every engine go.
    delete mailOutboxCheckTimer;
    for (NetEngine *engine : qAsConst(mailClients)) {
        disconnect(engine, nullptr, this, nullptr);
        engine->shutdown(2000);
        delete engine;
    }
    mailClients.clear();
    if (mailServer) {
        disconnect(mailServer, nullptr, this, nullptr);
        mailServer->shutdown();
        delete mailServer;
    }
}

bool MailDaemon::init()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Init";
    if (mailServer)
        return true;
    lastError.clear();
    mailServer = new NetEngine(1);
    connect(mailServer, SIGNAL(started()), this, SLOT(afterMailServerStarted()));
    connect(mailServer, SIGNAL(processCommand(Command)), this, SLOT(processCommand(Command)));
    connect(mailServer, SIGNAL(processEvent(Command)), this, SLOT(processEvent(Command)));
    connect(mailServer, SIGNAL(exited()), this, SLOT(afterMailServerExited()));
    QVariantMap map;
    map.insert(ru(zv::netEngineServerName), option("ИмяСервераПочтовогоДемона").toString());
    map.insert(ru(zv::netEngineServerPort), optionPort());
    secureServer = option("ИспользоватьSSL").toBool();
    if (secureServer)
        map.insert(ru(zv::netEngineUseSsl), true);
    map.insert(ru(zv::netEngineCertificate), option("СертификатSSL").toString());
    map.insert(ru(zv::netEnginePrivateKey), option("ЗакрытыйКлючRSA").toString());
    if (!listenAddress.isEmpty())
        map.insert(ru(zv::netEngineListenAddress), listenAddress);
    // A port another program holds: no daemon, told as such, so that its
    // host does not run on deaf.
    if (!mailServer->init(map)) {
        lastError = QStringLiteral("Почтовый демон не запущен: не удалось открыть порт %1")
                        .arg(map.value(ru(zv::netEngineServerPort)).toString());
        ZV_LOG(Log::ErrorMessages) << "MailDaemon::Not started, port not opened:" << map.value(ru(zv::netEngineServerPort));
        disconnect(mailServer, nullptr, this, nullptr);
        mailServer->shutdown();
        delete mailServer;
        mailServer = nullptr;
        return false;
    }

    if (!mailOutboxCheckTimer) {
        mailOutboxCheckTimer = new QTimer;
        connect(mailOutboxCheckTimer, SIGNAL(timeout()), this, SLOT(mailOutboxCheckTimerTimeout()));
    }
    // 1000 ms when empty; below 1 or no number, with a log line.
    mailOutboxCheckTimer->start(
        zvoptionvalues::wholeNumberOption(ru("ПериодПроверки"), option("ПериодПроверки"), 1000, "MailDaemon"));
    return true;
}

bool MailDaemon::destroy()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Destroy";
    // After destroy no tick loads the outbox and no client engine goes on
    // connecting while the host shuts down.
    if (mailOutboxCheckTimer)
        mailOutboxCheckTimer->stop();
    for (NetEngine *engine : qAsConst(mailClients))
        engine->exit();
    if (mailServer) {
        // The server's connections end before the engine goes, so that no
        // connection thread reaches a deleted server.
        disconnect(mailServer, nullptr, this, nullptr);
        mailServer->shutdown();
        delete mailServer;
        mailServer = nullptr;
    }
    return true;
}

QString MailDaemon::getMailServerName() const
{
    return mailServer ? mailServer->selfName() : QString();
}

quint16 MailDaemon::listeningPort() const
{
    if (!mailServer || !mailServer->getNetServer() || !mailServer->getNetServer()->isRunning())
        return 0;
    return mailServer->getNetServer()->serverPort();
}

int MailDaemon::outboxTimerInterval() const
{
    return mailOutboxCheckTimer ? mailOutboxCheckTimer->interval() : 0;
}

bool MailDaemon::isOutboxTimerActive() const
{
    return mailOutboxCheckTimer && mailOutboxCheckTimer->isActive();
}

bool MailDaemon::sendCommandFromMailServer(const Command &cmd)
{
    return mailServer && mailServer->sendCommand(cmd);
}

QString MailDaemon::makeMessageKey(const QString &uuid, const QString &name, const QString &table)
{
    // One pass: a "%" inside a value is not substituted again.
    return QStringLiteral("%1#%2#%3").arg(uuid, name, table);
}

QString MailDaemon::findMailClientMessageKey(NetEngine *engine) const
{
    for (auto it = mailClients.constBegin(); it != mailClients.constEnd(); ++it)
        if (it.value() == engine)
            return it.key();
    return QString();
}

Command MailDaemon::makeOutgoingMessageCmd(NetEngine *engine, const ObjectDataUnit::DataItem &record,
                                           const QString &token)
{
    return makeOutgoingMessageCmd(engine, record, token, nullptr, nullptr);
}

Command MailDaemon::makeOutgoingMessageCmd(NetEngine *engine, const ObjectDataUnit::DataItem &record,
                                           const QString &token, QStringList *unreadable, QStringList *copies)
{
    Command cmd(engine ? engine->getNetClientName() : QString(), engine ? engine->getNetServerName() : QString(),
                token.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : token,
                QString::fromLatin1(typeMessage), QStringLiteral("cOM"));
    QVariantMap fields;
    for (const auto &f : messageFields) {
        const QString value = record.getDataField(ru(f[0])).getValue().toString();
        cmd.AddArgument(QString::fromLatin1(f[1]), value);
        fields.insert(ru(f[0]), value);
    }
    // The project's "PrepareOutgoingMessage" may add files and attributes.
    const QVariantMap result =
        procedureResult("PrepareOutgoingMessage",
                        procedureProperties(fields.value(ru("УУИДСообщения")).toString(),
                                            fields.value(ru("НаименованиеСообщения")).toString(),
                                            fields.value(ru("НаименованиеТаблицыДокумента")).toString(), fields),
                        true)
            .toMap();
    const QVariantList files = result.value(ru("Файлы")).toList();
    if (!files.isEmpty()) {
        Argument &list = cmd.AddArgument(QStringLiteral("pF"), QString());
        for (int i = 0; i < files.size(); ++i) {
            const QVariantMap file = files.at(i).toMap();
            const QString fileName =
                file.contains(ru("Имя")) ? file.value(ru("Имя")).toString() : ru("Файл%1").arg(i);
            // The engine consumes what it sends (the sent file is removed,
            // on failure too): it gets a copy, so the project's file stays
            // for a later attempt.
            const QString path = file.value(ru("Путь")).toString();
            const QString copy = sendableCopy(path);
            if (copy.isEmpty()) {
                // The file stays in the message with the path given: a
                // message is never delivered without one of its files.
                ZV_LOG(Log::NetError) << "MailDaemon::Error, can't read message file" << fileName << "with path"
                                      << path;
                if (unreadable)
                    unreadable->append(fileName);
                list.AddFileArgument(fileName, path);
                continue;
            }
            if (copies)
                copies->append(copy);
            list.AddFileArgument(fileName, copy);
        }
    }
    if (result.contains(ru("ДополнительныеАтрибуты")) && systemUtils)
        cmd.AddArgument(QStringLiteral("pMAA"),
                        systemUtils->variantMapToJson(result.value(ru("ДополнительныеАтрибуты")).toMap(), true));
    return cmd;
}

Command MailDaemon::makeOutgoingConfirmationCmd(const Command &message)
{
    Command cmd(message.Receiver(), message.Sender(), message.Index(), QString::fromLatin1(typeMessage),
                QStringLiteral("cOC"));
    for (const char *name : {"pUuid", "pMN", "pMTN", "pMA"})
        cmd.AddArgument(QString::fromLatin1(name), message.GetArgument(QString::fromLatin1(name)).toString());
    return cmd;
}

void MailDaemon::afterMailServerStarted()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Server started";
}

void MailDaemon::afterMailServerExited()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Server exited";
}

void MailDaemon::afterMailClientStarted()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Client started";
    auto *engine = qobject_cast<NetEngine *>(sender());
    const QString key = findMailClientMessageKey(engine);
    if (key.isEmpty())
        return;
    ZV_LOG(Log::Messages) << "MailDaemon::Client send outgoing message" << key;
    if (!outgoingMessages.contains(key))
        return;
    // Each sending gets a token of its own that only the recipient sees.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList unreadable;
    QStringList copies;
    const Command message = makeOutgoingMessageCmd(engine, outgoingMessages.value(key), token, &unreadable, &copies);
    if (!unreadable.isEmpty()) {
        // Not sent, as the engine could not send it: the message stays in
        // transit and ends by its deadline, undelivered, with the project's
        // "ProcessDeliveryTimeExceed". The engine is never handed a path
        // of the project's own (it removes what it sends), only copies.
        ZV_LOG(Log::NetError) << "MailDaemon::Error, message" << key << "not sent: can't read its files" << unreadable;
        for (const QString &copy : qAsConst(copies))
            QFile::remove(copy);
        return;
    }
    deliveryTokens.insert(key, token);
    engine->sendCommand(message);
}

void MailDaemon::afterMailClientExited()
{
    ZV_LOG(Log::Messages) << "MailDaemon::Client exited";
    auto *engine = qobject_cast<NetEngine *>(sender());
    const QString key = findMailClientMessageKey(engine);
    if (key.isEmpty())
        return;
    mailClients.remove(key);
    deliveryTokens.remove(key);
    disconnect(engine, nullptr, this, nullptr);
    // Deleted now, inside the delivery of its own exited(): nothing of the
    // engine runs after that emission, and the events still posted to it go
    // with it.
    engine->destroy();
    delete engine;
}

void MailDaemon::processEvent(const Command &cmd)
{
    ZV_LOG(Log::NetCommands) << "MailDaemon::Process event" << cmd.Cmd();
}

void MailDaemon::answerStatus(const Command &cmd)
{
    Command answer(cmd.Receiver(), answerReceiver(cmd), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                   cmd.Cmd());
    answer.AddArgument(QStringLiteral("pDS"), busy ? QStringLiteral("sDB") : QStringLiteral("sDF"));
    sendCommandFromMailServer(answer);
}

bool MailDaemon::exchangeRequestAllowed(const Command &cmd) const
{
    // The project names the peers in "КлиентыЗапросаДанныхОбмена", comma
    // separated, each as "name:digest" with the SHA-256 (hex) of the secret
    // that peer was given; with the option empty no peer gets the data. The
    // name is the one the connection registered under (stamped by the
    // server, not the sender field), the secret comes as "pK", and it is
    // taken only over TLS or from a loopback address, where it does not
    // cross a network in clear.
    const QString peer = cmd.Origin();
    if (peer.isEmpty() || peer != cmd.Sender() || !mailServer) {
        ZV_LOG(Log::NetError) << "MailDaemon::Error, exchange data request without a registered connection";
        return false;
    }
    if (!secureServer) {
        if (!zvnet::isLoopbackPeer(mailServer->getPeerAddressOnNetClientName(peer))) {
            ZV_LOG(Log::NetError) << "MailDaemon::Error, exchange data request from" << peer
                                  << "refused: not over TLS and not from this machine";
            return false;
        }
    }
    const QStringList allowed =
        objectHelper ? objectHelper->getOptionValue(ru("КлиентыЗапросаДанныхОбмена"), QVariant())
                           .toString()
                           .split(QLatin1Char(','), Qt::SkipEmptyParts)
                     : QStringList();
    const QByteArray offered =
        QCryptographicHash::hash(cmd.GetArgument(QStringLiteral("pK")).toString().toUtf8(), QCryptographicHash::Sha256)
            .toHex();
    const bool withSecret = !cmd.GetArgument(QStringLiteral("pK")).toString().isEmpty();
    for (const QString &entry : allowed) {
        const int colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || entry.left(colon).trimmed() != peer)
            continue;
        const QByteArray expected = entry.mid(colon + 1).trimmed().toLatin1().toLower();
        if (!withSecret || expected.size() != offered.size())
            break;
        // Compared in full whatever differs first.
        unsigned char diff = 0;
        for (int i = 0; i < expected.size(); ++i)
            diff |= static_cast<unsigned char>(expected.at(i) ^ offered.at(i));
        if (diff == 0)
            return true;
        break;
    }
    ZV_LOG(Log::NetError) << "MailDaemon::Error, peer" << peer << "may not ask for exchange data";
    return false;
}

void MailDaemon::answerExchangeData(const Command &cmd)
{
    const QString abbreviation = cmd.GetArgument(QStringLiteral("pMN")).toString();
    const bool compress = cmd.GetArgument(QStringLiteral("pNC")).toString() != QLatin1String("true");
    const bool base64 = cmd.GetArgument(QStringLiteral("pNB")).toString() != QLatin1String("true");
    Command answer(cmd.Receiver(), answerReceiver(cmd), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                   cmd.Cmd());

    if (!exchangeRequestAllowed(cmd)) {
        answer.AddArgument(QStringLiteral("pMD"), QStringLiteral("Error. MailDaemon refused the request."));
        sendCommandFromMailServer(answer);
        return;
    }

    const ObjectHelper::ObjectInfo protocols =
        objectHelper ? objectHelper->getObjectByAlias(ru("ПротоколыОбмена"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                      ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")))
                     : ObjectHelper::ObjectInfo();
    ObjectDataUnit *unit =
        objectDataHelper && protocols.objectId
            ? objectDataHelper->getContentDataUnit(protocols, ObjectHelper::ObjectInfo(),
                                                   ObjectHelper::ObjectInfo(QStringLiteral("forExchangeDataRequest")))
            : nullptr;
    if (!unit)
        return;
    if (!unit->isRefreshed())
        unit->refresh(true);
    // The abbreviation is a bound value.
    unit->refresh({ru("ПротоколыОбмена.Аббревиатура = :abbreviation")},
                  {QueryBindValue(QStringLiteral("abbreviation"), abbreviation)}, QStringList(), QStringList(),
                  QStringList(), true);
    if (unit->getDataItemsCount() == 0 || !objectExchangeData) {
        ZV_LOG(Log::NetError) << "MailDaemon::Error, didn't find the exchange protocol";
        answer.AddArgument(QStringLiteral("pMD"), QStringLiteral("Error. MailDaemon didn't find the exchange protocol."));
        sendCommandFromMailServer(answer);
        return;
    }
    const qulonglong protocolId = unit->getObjectFieldValue(ru("Код"), 0).toULongLong();
    QString data;
    const int result = objectExchangeData->uploadDataOnProtocolToString(
        protocolId, QVariantMap{{QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), true}}}},
        data);
    if (result != 0) {
        // A failed export is answered with an error text, never with the
        // part that was written before it failed.
        ZV_LOG(Log::NetError) << "MailDaemon::Error, uploadDataOnProtocolToString didn't upload to string:" << result;
        answer.AddArgument(QStringLiteral("pMD"),
                           QStringLiteral("Error. MailDaemon didn't upload the exchange data: %1.").arg(result));
        sendCommandFromMailServer(answer);
        return;
    }
    if (compress && !base64) {
        // Compressed bytes read as UTF-8 text lose what is no UTF-8, and
        // the peer could not restore the data: such a request is refused.
        ZV_LOG(Log::NetError) << "MailDaemon::Error, compressed exchange data asked for without Base64";
        answer.AddArgument(QStringLiteral("pMD"),
                           QStringLiteral("Error. MailDaemon can't send compressed exchange data without Base64."));
        sendCommandFromMailServer(answer);
        return;
    }
    QByteArray bytes = data.toUtf8();
    if (compress)
        bytes = qCompress(bytes);
    if (base64)
        bytes = bytes.toBase64();
    answer.AddArgument(QStringLiteral("pMD"), QString::fromUtf8(bytes));
    sendCommandFromMailServer(answer);
}

void MailDaemon::processCommand(const Command &cmd)
{
    ZV_LOG(Log::NetCommands) << "MailDaemon::Process command" << cmd.Cmd();
    const QString name = cmd.Cmd();
    if (mailServer && cmd.Receiver() == mailServer->selfName()) {
        if (name == QLatin1String("cCDS")) {
            answerStatus(cmd);
            return;
        }
        if (name == QLatin1String("cOM")) {
            receiveMessage(cmd);
            return;
        }
        if (name == QLatin1String("cDC")) {
            answerExchangeData(cmd);
            return;
        }
        emit needProcessCommand(cmd);
        return;
    }
    emit needProcessCommand(cmd);
}

void MailDaemon::processClientCommand(const Command &cmd)
{
    ZV_LOG(Log::NetCommands) << "MailDaemon::Process client command" << cmd.Cmd();
    if (cmd.Cmd() == QLatin1String("cOC")) {
        receiveConfirmation(cmd, qobject_cast<NetEngine *>(sender()));
        return;
    }
    emit needProcessCommand(cmd);
}

void MailDaemon::mailOutboxCheckTimerTimeout()
{
    if (dbUtils && dbUtils->isReconnecting(DBUtils::defaultConnectionName))
        return;
    ZV_LOG(Log::Messages) << "MailDaemon::Check outbox";
    if (!mailUtils)
        return;
    startDeliveries();
    checkDeadlines();
}


QVariant MailDaemon::runProcedure(const char *alias, const QString &uuid, const QString &name, const QString &table,
                                  const QVariantMap &map)
{
    const bool withResult = qstrcmp(alias, "ProcessIncomingMessage") == 0;
    return procedureResult(alias, procedureProperties(uuid, name, table, map), withResult);
}

QVariantList MailDaemon::receivedFiles(const Command &cmd)
{
    QVariantList files;
    if (!cmd.ExistsArgument(QStringLiteral("pF")))
        return files;
    // The engine received the peer's files into the transfer directory of
    // the connection's registered name; a path the peer wrote itself names
    // any file of this machine and is never handed on.
    const QString peer = cmd.Origin();
    const QString dir = peer.isEmpty() || peer != cmd.Sender() ? QString() : NetEngine::transferDirectory(peer);
    const Argument listed = cmd.GetArgument(QStringLiteral("pF"));  // held: the loop walks its children
    for (const Argument &file : listed.children()) {
        const QString path = file.toString();
        const QFileInfo info(path);
        const bool inside = !dir.isEmpty() && info.isAbsolute() && QDir::cleanPath(path) == path &&
                            QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(dir) &&
                            info.fileName().startsWith(QLatin1String("netEngineFile-")) && !info.isSymLink() &&
                            info.isFile();
        if (!inside) {
            ZV_LOG(Log::NetError) << "MailDaemon::Error, message file" << file.getName()
                                  << "is not a file the peer transferred, dropped";
            continue;
        }
        ZV_LOG(Log::Net) << "MailDaemon::Received message file" << file.getName() << "with path" << path;
        files.append(QVariantMap{{ru("Имя"), file.getName()}, {ru("Путь"), path}});
    }
    return files;
}

void MailDaemon::receiveMessage(const Command &cmd)
{
    const QString uuid = cmd.GetArgument(QStringLiteral("pUuid")).toString();
    const QString name = cmd.GetArgument(QStringLiteral("pMN")).toString();
    const QString table = cmd.GetArgument(QStringLiteral("pMTN")).toString();
    const QString key = makeMessageKey(uuid, name, table);
    ZV_LOG(Log::Net) << "MailDaemon::Server received incoming message" << key;
    QVariantMap message;
    for (const auto &f : messageFields)
        message.insert(ru(f[0]), cmd.GetArgument(QString::fromLatin1(f[1])).toString());
    const QVariantList files = receivedFiles(cmd);
    if (!files.isEmpty())
        message.insert(ru("Файлы"), files);
    if (cmd.ExistsArgument(QStringLiteral("pMAA")) && systemUtils)
        message.insert(ru("ДополнительныеАтрибуты"),
                       systemUtils->variantMapFromJson(cmd.GetArgument(QStringLiteral("pMAA")).toString()));
    const QVariantMap attributes =
        systemUtils ? systemUtils->variantMapFromJson(cmd.GetArgument(QStringLiteral("pMA")).toString()) : QVariantMap();

    const bool known = mailUtils->haveMessageInMailInbox(message);
    const bool take = !known || attributes.value(ru("ПризнакОбновления")).toBool();
    QVariantMap answerAttributes;
    if (take) {
        if (!mailUtils->putMessageToMailInbox(message)) {
            // Not stored: no confirmation, so the sender keeps the message
            // in transit until its deadline instead of taking it as
            // delivered.
            ZV_LOG(Log::NetError) << "MailDaemon::Error, can't put incoming message" << key << "to inbox";
            return;
        }
        const QVariant result = runProcedure("ProcessIncomingMessage", uuid, name, table, message);
        answerAttributes = result.toMap().value(ru("ДополнительныеАтрибуты")).toMap();
    } else {
        ZV_LOG(Log::NetError) << "MailDaemon::Error, incoming message" << key << "already in inbox";
    }
    const QVariantMap completion{{ru("УУИДСообщения"), uuid},
                                 {ru("НаименованиеСообщения"), name},
                                 {ru("НаименованиеТаблицыДокумента"), table},
                                 {ru("ПризнакПолучения"), true},
                                 {ru("ПризнакЗавершенияОбработки"), true},
                                 {ru("ВремяЗавершенияОбработки"), QDateTime::currentDateTime()}};
    if (!mailUtils->setMailInboxMessageAttributes(completion)) {
        ZV_LOG(Log::NetError) << "MailDaemon::Error, can't set message" << key << "attributes";
        return;
    }
    Command confirmation = makeOutgoingConfirmationCmd(cmd);
    confirmation.SetReceiver(answerReceiver(cmd));
    if (!answerAttributes.isEmpty() && systemUtils)
        confirmation.AddArgument(QStringLiteral("pMAA"), systemUtils->variantMapToJson(answerAttributes, true));
    sendCommandFromMailServer(confirmation);
}

void MailDaemon::receiveConfirmation(const Command &cmd, NetEngine *link)
{
    const QString uuid = cmd.GetArgument(QStringLiteral("pUuid")).toString();
    const QString name = cmd.GetArgument(QStringLiteral("pMN")).toString();
    const QString table = cmd.GetArgument(QStringLiteral("pMTN")).toString();
    const QString key = makeMessageKey(uuid, name, table);
    ZV_LOG(Log::Net) << "MailDaemon::Client received confirmation" << key;
    // A confirmation counts only for a message still in transit, on the
    // link that delivered it, echoing the token its "cOM" carried: the
    // recipient's server relays other peers' commands to this link too,
    // and a message past its deadline is finished.
    const QString token = deliveryTokens.value(key);
    if (!link || !outgoingMessages.contains(key) || mailClients.value(key) != link || token.isEmpty() ||
        cmd.Index() != token) {
        ZV_LOG(Log::NetError) << "MailDaemon::Error, confirmation" << key << "not taken: not the answer of its delivery";
        return;
    }
    QVariantMap completion{{ru("УУИДСообщения"), uuid},
                           {ru("НаименованиеСообщения"), name},
                           {ru("НаименованиеТаблицыДокумента"), table},
                           {ru("ПризнакДоставки"), true},
                           {ru("ПризнакЗавершенияОбработки"), true},
                           {ru("ВремяЗавершенияОбработки"), QDateTime::currentDateTime()},
                           {ru("Атрибуты"), cmd.GetArgument(QStringLiteral("pMA")).toString()}};
    if (cmd.ExistsArgument(QStringLiteral("pMAA")) && systemUtils)
        completion.insert(ru("ДополнительныеАтрибуты"),
                          systemUtils->variantMapFromJson(cmd.GetArgument(QStringLiteral("pMAA")).toString()));
    if (!mailUtils->setMailOutboxMessageAttributes(completion))
        return;
    outgoingMessages.remove(key);
    deliveryTokens.remove(key);
    runProcedure("ProcessOutgoingConfirmation", uuid, name, table, completion);
    if (NetEngine *engine = mailClients.value(key))
        engine->exit();
}

void MailDaemon::checkDeadlines()
{
    const QMap<QString, ObjectDataUnit::DataItem> inTransit = outgoingMessages;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto it = inTransit.constBegin(); it != inTransit.constEnd(); ++it) {
        const ObjectDataUnit::DataItem &record = it.value();
        const QString uuid = record.getDataField(ru("УУИДСообщения")).getValue().toString();
        const QString name = record.getDataField(ru("НаименованиеСообщения")).getValue().toString();
        const QString table = record.getDataField(ru("НаименованиеТаблицыДокумента")).getValue().toString();
        const QDateTime deadline = record.getDataField(ru("КрайнийСрокЗавершенияОбработки")).getValue().toDateTime();
        const QString key = makeMessageKey(uuid, name, table);
        if (deadline.isValid() && !(deadline < now))
            continue;
        NetEngine *engine = mailClients.value(key);
        if (engine && engine->getLastActivityTime().isValid() && engine->getLastActivityTime().secsTo(now) < 120) {
            // The link is busy: the deadline moves on.
            mailUtils->setMailOutboxMessageAttributes({{ru("УУИДСообщения"), uuid},
                                                       {ru("НаименованиеСообщения"), name},
                                                       {ru("НаименованиеТаблицыДокумента"), table},
                                                       {ru("КрайнийСрокЗавершенияОбработки"), now.addSecs(120)}});
            continue;
        }
        const QVariantMap timedOut{{ru("УУИДСообщения"), uuid},
                                   {ru("НаименованиеСообщения"), name},
                                   {ru("НаименованиеТаблицыДокумента"), table},
                                   {ru("ПризнакЗавершенияОбработки"), true},
                                   {ru("ВремяЗавершенияОбработки"), now},
                                   {ru("Атрибуты"), record.getDataField(ru("Атрибуты")).getValue().toString()}};
        if (!mailUtils->setMailOutboxMessageAttributes(timedOut))
            continue; // tried again at the next tick
        outgoingMessages.remove(key);
        deliveryTokens.remove(key);
        runProcedure("ProcessDeliveryTimeExceed", uuid, name, table, timedOut);
        if (engine)
            engine->exit();
    }
}

QPair<QString, int> MailDaemon::recipientHostAndPort(const QString &address)
{
    QString host = address;
    int port = 0;
    const int colon = address.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = address.left(colon);
        const int next = address.indexOf(QLatin1Char(':'), colon + 1);
        bool ok = false;
        const QString given = address.mid(colon + 1, next < 0 ? -1 : next - colon - 1);
        // A number that is no port (99999) would reach the socket cut to
        // 16 bits: the option's port is taken, and the log says so.
        port = zvoptionvalues::port(given, 0, &ok);
        if (!ok && !given.isEmpty())
            ZV_LOG(Log::ErrorMessages) << "MailDaemon::Recipient address" << address
                                       << "names no port from 1 to 65535, the option's port taken";
    }
    if (port == 0)
        port = optionPort();
    return qMakePair(host, port);
}

int MailDaemon::optionPort()
{
    return zvoptionvalues::portOption(ru("ПортСервераПочтовогоДемона"), option("ПортСервераПочтовогоДемона"), 3100,
                                      "MailDaemon");
}

void MailDaemon::startDeliveries()
{
    QPointer<ObjectDataUnit> list = mailUtils->getMailOutboxDictObjectDataUnitForTimer();
    if (!list)
        return;
    list->refresh({ru("ЖурналИсходящихСообщений.ПризнакЗавершенияОбработки != TRUE")}, QueryBindValueList(),
                  QStringList(), QStringList(),
                  {ru("Код"), ru("УУИДСообщения"), ru("НаименованиеСообщения"), ru("НаименованиеТаблицыДокумента"),
                   ru("ВремяНачалаОбработки"), ru("КрайнийСрокЗавершенияОбработки"), ru("ПризнакДоставки"),
                   ru("ПризнакЗавершенияОбработки")},
                  true);
    for (int i = 0; list && i < list->getDataItemsCount(); ++i) {
        const quint64 id = list->getObjectFieldValue(ru("Код"), i).toULongLong();
        const QString key = makeMessageKey(list->getObjectFieldValue(ru("УУИДСообщения"), i).toString(),
                                           list->getObjectFieldValue(ru("НаименованиеСообщения"), i).toString(),
                                           list->getObjectFieldValue(ru("НаименованиеТаблицыДокумента"), i).toString());
        const QDateTime deadline = list->getObjectFieldValue(ru("КрайнийСрокЗавершенияОбработки"), i).toDateTime();
        if (outgoingMessages.contains(key) || list->getObjectFieldValue(ru("ПризнакДоставки"), i).toBool() ||
            list->getObjectFieldValue(ru("ПризнакЗавершенияОбработки"), i).toBool())
            continue;
        QPointer<ObjectDataUnit> record = mailUtils->getMailOutboxDictObjectDataUnit();
        if (!record)
            continue;
        record->refresh({ru("ЖурналИсходящихСообщений.Код = :messageId")},
                        {QueryBindValue(QStringLiteral("messageId"), QVariant::fromValue<quint64>(id))}, QStringList(),
                        QStringList(), QStringList(), true);
        const ObjectDataUnit::DataItem item = record->getObjectDataItem(0, 100);
        outgoingMessages.insert(key, item);
        // A deadline already passed (or none) gets no client: the deadline
        // handling ends the delivery.
        if (!deadline.isValid() || deadline < QDateTime::currentDateTime())
            continue;
        auto *engine = new NetEngine(0);
        mailClients.insert(key, engine);
        connect(engine, SIGNAL(started()), this, SLOT(afterMailClientStarted()));
        connect(engine, SIGNAL(processCommand(Command)), this, SLOT(processClientCommand(Command)));
        connect(engine, SIGNAL(processEvent(Command)), this, SLOT(processEvent(Command)));
        connect(engine, SIGNAL(exited()), this, SLOT(afterMailClientExited()));
        const QPair<QString, int> target =
            recipientHostAndPort(item.getDataField(ru("СетевойAдресПолучателя")).getValue().toString());
        QVariantMap map;
        map.insert(ru(zv::netEngineClientName), option("ИмяКлиентаПочтовогоДемона").toString());
        map.insert(ru(zv::netEngineServerName), option("ИмяСервераПочтовогоДемона").toString());
        map.insert(ru(zv::netEngineServerAddress), target.first);
        map.insert(ru(zv::netEngineServerPort), target.second);
        map.insert(ru(zv::netEngineAttempts), -1);
        if (option("ИспользоватьSSL").toBool())
            map.insert(ru(zv::netEngineUseSsl), true);
        engine->init(map);
    }
}

QStringList MailDaemon::messagesInTransit() const
{
    return outgoingMessages.keys();
}

QStringList MailDaemon::messagesWithClient() const
{
    return mailClients.keys();
}
