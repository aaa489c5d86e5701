/*
 * Builds a throwaway Kerberos realm by writing its two configuration files, pointing the process
 * environment at them and running the MIT command line tools one after the other. The order
 * matters: the tools find the realm through the environment, the principals need the database, and
 * the KDC is started once both exist. start() ends by fetching a ticket, which also proves that
 * the KDC answers. The first step that fails ends it with a reason.
 */
#include "kerberosrealm.h"

#include "freeport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace zvtest {

namespace {

QString tool(const QString &name)
{
    // Given a list of directories, findExecutable() searches these instead of PATH, so the sbin
    // tools are found for an ordinary user too. The result is empty when there is none.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    // Gives the program an end of file on its standard input, so that one which prompts fails
    // instead of waiting for more.
    p.closeWriteChannel();
    // A program still running after 30 seconds counts as failed, and is killed when p goes out of
    // scope.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

KerberosRealm::~KerberosRealm()
{
    // Runs before the members are destroyed, so the KDC is gone before its database directory is
    // removed.
    if (kdc.state() != QProcess::NotRunning) {
        kdc.kill();
        kdc.waitForFinished(10000);
    }
}

bool KerberosRealm::available()
{
    for (const char *name : {"kdb5_util", "kadmin.local", "krb5kdc", "kinit"})
        if (tool(QLatin1String(name)).isEmpty())
            return false;
    return true;
}

bool KerberosRealm::start(const QStringList &servicePrincipals, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!available())
        return fail(QStringLiteral("the Kerberos KDC programs are not installed"));
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary directory"));
    // Both files get this one port, so the client library and the KDC agree on it. As freePort()
    // probes TCP, the client is told to prefer TCP as well (udp_preference_limit = 1).
    const quint16 port = freePort();
    const QString d = dir.path();
    if (!writeFile(d + QStringLiteral("/krb5.conf"),
                   QStringLiteral("[libdefaults]\n default_realm = ZV.TEST\n dns_lookup_realm = false\n"
                                  " dns_lookup_kdc = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                                  " udp_preference_limit = 1\n[realms]\n ZV.TEST = {\n  kdc = 127.0.0.1:%1\n }\n")
                       .arg(port))
        || !writeFile(d + QStringLiteral("/kdc.conf"),
                      QStringLiteral("[kdcdefaults]\n kdc_listen = 127.0.0.1:%1\n kdc_tcp_listen = 127.0.0.1:%1\n"
                                     "[realms]\n ZV.TEST = {\n  database_name = %2/principal\n"
                                     "  key_stash_file = %2/stash\n  acl_file = %2/kadm5.acl\n }\n")
                          .arg(port)
                          .arg(d)))
        return fail(QStringLiteral("the realm's files cannot be written"));
    // The child processes started below inherit these, so they must be set before the first tool
    // runs. They hold for the whole process and stay set after the object is gone; a realm started
    // later replaces them.
    qputenv("KRB5_CONFIG", QFile::encodeName(d + QStringLiteral("/krb5.conf")));
    qputenv("KRB5_KDC_PROFILE", QFile::encodeName(d + QStringLiteral("/kdc.conf")));
    qputenv("KRB5CCNAME", QFile::encodeName(QStringLiteral("FILE:") + d + QStringLiteral("/cc")));
    // -s stashes the master key in a file, which lets krb5kdc start later without asking for the
    // password.
    if (!run(tool(QStringLiteral("kdb5_util")), {QStringLiteral("create"), QStringLiteral("-s"), QStringLiteral("-r"),
                                                 QStringLiteral("ZV.TEST"), QStringLiteral("-P"),
                                                 QStringLiteral("master-of-test-realm")}))
        return fail(QStringLiteral("kdb5_util create failed"));
    const QString kadmin = tool(QStringLiteral("kadmin.local"));
    if (!run(kadmin, {QStringLiteral("-q"), QStringLiteral("addprinc -pw user-of-test-realm user")}))
        return fail(QStringLiteral("the user principal cannot be made"));
    for (const QString &principal : servicePrincipals)
        if (!run(kadmin, {QStringLiteral("-q"), QStringLiteral("addprinc -randkey %1").arg(principal)}))
            return fail(QStringLiteral("the principal %1 cannot be made").arg(principal));
    // -norandkey exports the key that addprinc made; without it ktadd would give the principal a
    // new one.
    for (const QString &principal : servicePrincipals)
        if (!run(kadmin, {QStringLiteral("-q"),
                          QStringLiteral("ktadd -norandkey -k %1 %2").arg(keytabPath(), principal)}))
            return fail(QStringLiteral("the key of %1 cannot be written").arg(principal));
    // -n keeps krb5kdc in the foreground. Otherwise it would detach, and kdc would lose track of
    // the process that the loop below checks and the destructor kills.
    kdc.start(tool(QStringLiteral("krb5kdc")), {QStringLiteral("-n")});
    if (!kdc.waitForStarted(10000))
        return fail(QStringLiteral("krb5kdc does not start"));
    // The ticket comes once the KDC listens.
    const QString kinit = tool(QStringLiteral("kinit"));
    QDeadlineTimer deadline(20000);
    // waitForStarted() tells only that the process runs, not that it listens, hence the retries.
    // The deadline is looked at after a failed try, so kinit runs at least once; a KDC that has
    // exited ends the loop without waiting out the 20 seconds.
    while (!run(kinit, {QStringLiteral("user")}, "user-of-test-realm\n")) {
        if (deadline.hasExpired() || kdc.state() == QProcess::NotRunning)
            return fail(QStringLiteral("no ticket from the test realm's KDC"));
        QThread::msleep(100);
    }
    return true;
}

} // namespace zvtest
