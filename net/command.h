#pragma once

#include "zvnet_global.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

// One named, typed node of a command's argument tree. Copying copies the
// whole tree.
class ZVNET_EXPORT Argument
{
public:
    enum ArgumentType { Text = 1, Variant = 2, Raw = 4, File = 8 };

    Argument();
    Argument(const QString &name, const QString &value, int type = Text);
    Argument(const Argument &other) = default;
    Argument &operator=(const Argument &other) = default;
    virtual ~Argument() = default;

    Argument &AddArgument(const Argument &child);
    Argument &AddArgument(const QString &name, const QString &value, int type = Text);
    Argument &AddFileArgument(const QString &name, const QString &path);
    Argument &AddRawArgument(const QString &name, const QByteArray &bytes);
    Argument &AddRawArgument(const QString &name, const char *data, int length);
    Argument &AddVariantArgument(const QString &name, const QVariant &v);
    Argument &SetArgument(const QString &name, const QString &value, int type = Text);
    QList<Argument> &SetArgs(const QList<Argument> &list);

    Argument &GetArgument(const QString &name);
    Argument GetArgument(const QString &name) const;
    bool ExistsArgument(const QString &name) const;
    QList<Argument> GetArgs(const QString &name = QString(), int type = 0) const;
    QList<Argument *> GetArgsPointers(const QString &name = QString(), int type = 0);
    QList<Argument> GetArgsRecursive(const QString &name = QString(), int type = 0) const;
    QList<Argument *> GetArgsPointersRecursive(const QString &name = QString(), int type = 0);
    int GetArgsSize() const;
    // The arguments of the tree at every level.
    int GetArgsCountRecursive() const;

    QString toString() const { return value; }
    QString getFilePath() const { return value; }
    operator QString() const { return value; }
    void setFilePath(const QString &path) { value = path; }
    int type() const { return argType; }
    // The same under its former name.
    int getType() const { return argType; }
    QString getName() const { return name; }
    const QList<Argument> &children() const { return args; }

    // The bytes of a raw or variant value as the sender put them, Base64 of
    // the standard alphabet (Base64Text); a value that is not whole Base64
    // is no bytes (empty here, false from rawBytes): decoded leniently, a
    // stray letter or another alphabet gave other bytes.
    QByteArray toRaw() const;
    bool rawBytes(QByteArray *bytes) const;
    bool toRaw(char *&buffer, int &length) const;
    QVariant toVariant() const;

    void removeFile();
    void removeAllFiles();
    static void removeFiles(const QList<Argument *> &list);

protected:
    static bool matches(const Argument &a, const QString &name, int type);

    QString name;
    QString value;
    int argType = Text;
    QByteArray data;
    QList<Argument> args;

    friend class Command;
};

// One message of the command protocol: a five-text header over an argument
// tree, with an optional kept copy of the received line so that a relay can
// pass the arguments on without parsing them.
class ZVNET_EXPORT Command : public Argument
{
public:
    // Arguments nested deeper than this are refused by the parsers.
    static constexpr int MaxArgumentDepth = 100;
    // Elements in one command's arguments (every level, every element)
    // beyond which the parsers refuse it: each costs a few hundred bytes
    // once read, many times the few bytes it takes on the wire.
    static constexpr int MaxArguments = 100000;
    // The longest line a server or client reads by default (bytes, the line
    // feed not counted); a longer line closes the connection.
    static constexpr qint64 DefaultMaxLineLength = qint64(256) * 1024 * 1024;

    Command();
    Command(const QString &sender, const QString &receiver, const QString &index, const QString &cmdType,
            const QString &cmd);
    Command(const Command &other) = default;
    Command &operator=(const Command &other) = default;

    bool operator==(const Command &other) const;
    bool operator!=(const Command &other) const { return !(*this == other); }

    QString Sender() const { return sender; }
    QString Receiver() const { return receiver; }
    QString Index() const { return index; }
    QString CmdType() const { return cmdType; }
    QString Cmd() const { return cmd; }
    QByteArray CmdData() const { return data; }
    int CmdDataOffset() const;

    void SetSender(const QString &v) { sender = v; }
    void SetReceiver(const QString &v) { receiver = v; }
    void SetIndex(const QString &v) { index = v; }
    void SetCmdType(const QString &v) { cmdType = v; }
    void SetCmd(const QString &v) { cmd = v; }
    void SetCmdData(const QByteArray &v) { data = v; }
    void SetCmdDataOffset(int offset) { name = QString::number(offset); }
    void ClearCmdData();

    // The registered name of the server connection that delivered the
    // command; set by the server, never written on the wire. Empty for
    // commands that did not come through a server.
    QString Origin() const { return origin; }
    void SetOrigin(const QString &v) { origin = v; }

    QString MakeXml(bool newline = false) const;
    void MakeXmlToData(QByteArray &out, bool newline = false) const;
    bool ParseHeaderFromData(const QByteArray &data, bool keep = false);
    bool ParseBodyFromData(const QByteArray &data, bool clear = false);
    bool ParseHeader(const QString &text, bool keep = false);
    bool ParseBody(const QString &text, bool clear = false);
    bool ParseXmlFromData(const QByteArray &data);
    bool ParseXml(const QString &text);
    static Command fromXml(const QString &text);

    QString MakeJson(bool newline = false) const;
    void MakeJsonToData(QByteArray &out, bool newline = false) const;
    bool ParseJsonFromData(const QByteArray &data);
    bool ParseJson(const QString &text);
    static Command fromJson(const QString &text);

    QStringList Receivers(const QString &separator) const;
    int ReceiverSeek(const QString &name) const;
    static bool ReceiversCompare(QString a, QString b, bool oneSided);

    // The text of a command line for the log: simplified, the values of
    // secret parameters masked (zvnet::maskSecrets), and cut after 256
    // bytes, or 64 KiB when whole command texts are asked for.
    static QString logText(const QByteArray &line);

private:
    QString sender;
    QString receiver;
    QString index;
    QString cmdType;
    QString cmd;
    QString origin;
};

// A first-in-first-out list of commands; one lock serves all queues.
class ZVNET_EXPORT CommandQueue
{
public:
    void PutCommand(const Command &cmd);
    // An empty command when the queue is empty.
    Command GetCommand();
    int QueueSize();

    QList<Command> commands;
    static QMutex queue_mutex;
};

Q_DECLARE_METATYPE(Argument)
Q_DECLARE_METATYPE(Command)

namespace zvnet {
// Registers "Command" and "Command::Argument" for queued signals.
ZVNET_EXPORT void registerCommandTypes();
}
