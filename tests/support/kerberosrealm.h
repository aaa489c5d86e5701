#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zvtest {

// A Kerberos realm "ZV.TEST" of the test's own: its database and KDC (on
// 127.0.0.1, a free port) in a temporary directory, the process environment
// (KRB5_CONFIG, KRB5_KDC_PROFILE, KRB5CCNAME) pointed at it, the user
// "user" with a ticket in the credential cache and the service principals
// given ("HTTP/app.zv.test"), whose keys stand in the key table
// keytabPath() for a test's acceptor. The KDC stops with the object.
class KerberosRealm
{
public:
    KerberosRealm() = default;
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm &) = delete;
    KerberosRealm &operator=(const KerberosRealm &) = delete;

    // Whether the KDC programs (kdb5_util, kadmin.local, krb5kdc, kinit) are
    // installed; a test skips without them.
    static bool available();
    // Makes the realm; false with the reason when a step failed.
    bool start(const QStringList &servicePrincipals, QString *error);
    QString directory() const { return dir.path(); }
    // The key table of the service principals (a server's side).
    QString keytabPath() const { return dir.filePath(QStringLiteral("services.keytab")); }

private:
    QTemporaryDir dir;
    QProcess kdc;
};

} // namespace zvtest
