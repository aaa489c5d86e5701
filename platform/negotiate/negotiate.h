#pragma once

#include "zvnegotiate_global.h"

#include <QByteArray>
#include <QString>

// The Negotiate (Kerberos) step of HTTP requests: the credentials of the
// current logon and one security-context token for a service principal,
// over GSS-API with the SPNEGO mechanism. The status names are those that
// the network library logs by.
namespace negotiate {

enum Status {
    SEC_E_OK = 0,
    SEC_I_CONTINUE_NEEDED = 1,
    SEC_E_INSUFFICIENT_MEMORY = -1,
    SEC_E_INVALID_HANDLE = -2,
    SEC_E_UNSUPPORTED_FUNCTION = -3,
    SEC_E_TARGET_UNKNOWN = -4,
    SEC_E_INTERNAL_ERROR = -5,
    SEC_E_INVALID_TOKEN = -6,
    SEC_E_LOGON_DENIED = -7,
    SEC_E_NO_CREDENTIALS = -8,
    SEC_E_NO_AUTHENTICATING_AUTHORITY = -9,
    SEC_E_WRONG_PRINCIPAL = -10,
    // Any other failure of the security layer.
    SEC_E_OTHER = -100
};

// Whether the status is one of the ten named failures.
ZVNEGOTIATE_EXPORT bool isNamedFailure(Status status);
ZVNEGOTIATE_EXPORT QString statusName(Status status);

// One client-side exchange: credentials first, then one context call.
// Releases everything it obtained when destroyed.
class ZVNEGOTIATE_EXPORT Context
{
public:
    Context();
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // The credentials of the current logon (the default credential cache).
    Status acquireCredentials();
    // One context call for the service principal: "HTTP/host" or
    // "HTTP/host@REALM" (a Kerberos principal) or "HTTP@host" (a host-based
    // service). The token is empty unless the status is OK or CONTINUE.
    // A server token from a previous answer continues the exchange.
    Status initSecurityContext(const QByteArray &servicePrincipal, QByteArray *token,
                               const QByteArray &serverToken = QByteArray());

    // The security layer's own text of the last failure, for the log.
    QString lastError() const { return errorText; }

private:
    struct Private;
    Private *d;
    QString errorText;
};

} // namespace negotiate
