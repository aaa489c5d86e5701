/*
 * Runs the client side of a SPNEGO exchange over GSS-API and folds the library's major and minor
 * codes into one Status. A caller acquires credentials, then asks for a token, and calls again
 * with the server's answer while the result is SEC_I_CONTINUE_NEEDED. The GSS handles live in
 * Private and carry over from call to call until the destructor releases them. Failure text comes
 * from gssText, and fromGss maps the codes to a status.
 */
#include "negotiate.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5.h>

#include <cerrno>

namespace negotiate {

namespace {

// The length counts the six bytes only, not the literal's terminating zero. The cast is there
// because the GSS-API structure takes a non-const pointer.
gss_OID_desc spnegoOid = {6, const_cast<char *>("\x2b\x06\x01\x05\x05\x02")};

// One code can carry several messages. gss_display_status hands out one per call and keeps context
// non-zero while more remain, so messages A and B come back as "A; B". The type tells whether code
// is a major or a mechanism code.
QString gssText(OM_uint32 code, int type)
{
    QString text;
    OM_uint32 minor = 0;
    OM_uint32 context = 0;
    do {
        gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
        if (GSS_ERROR(gss_display_status(&minor, code, type, GSS_C_NO_OID, &context, &buffer)))
            break;
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLocal8Bit(static_cast<const char *>(buffer.value), int(buffer.length));
        // The library allocates the buffer afresh for each message, so it is released inside the
        // loop.
        gss_release_buffer(&minor, &buffer);
    } while (context != 0);
    return text;
}

// The GSS-API glue hands out its own numbers for mechanism codes, so a
// failure that the numbers do not tell apart is recognised by the
// mechanism's message.
Status fromMechanismText(const QString &text)
{
    if (text.contains(QLatin1String("not found in Kerberos database")))
        return SEC_E_TARGET_UNKNOWN;
    if (text.contains(QLatin1String("No Kerberos credentials")) ||
        text.contains(QLatin1String("No credentials cache found")) ||
        text.contains(QLatin1String("Ticket expired")))
        return SEC_E_NO_CREDENTIALS;
    if (text.contains(QLatin1String("Cannot contact any KDC")) || text.contains(QLatin1String("Cannot find KDC")))
        return SEC_E_NO_AUTHENTICATING_AUTHORITY;
    if (text.contains(QLatin1String("Wrong principal")))
        return SEC_E_WRONG_PRINCIPAL;
    return SEC_E_INTERNAL_ERROR;
}

// Goes from the general to the particular: success and continuation first, then the routine error
// in the major code, and the minor code only when the routine error has no case of its own, as
// with GSS_S_FAILURE.
Status fromGss(OM_uint32 major, OM_uint32 minor)
{
    if (major == GSS_S_COMPLETE)
        return SEC_E_OK;
    if (major == GSS_S_CONTINUE_NEEDED)
        return SEC_I_CONTINUE_NEEDED;
    switch (GSS_ROUTINE_ERROR(major)) {
    case GSS_S_NO_CRED:
    case GSS_S_CREDENTIALS_EXPIRED:
        return SEC_E_NO_CREDENTIALS;
    case GSS_S_BAD_NAME:
    case GSS_S_BAD_NAMETYPE:
        return SEC_E_TARGET_UNKNOWN;
    case GSS_S_DEFECTIVE_TOKEN:
    case GSS_S_BAD_SIG:
        return SEC_E_INVALID_TOKEN;
    case GSS_S_BAD_MECH:
        return SEC_E_UNSUPPORTED_FUNCTION;
    case GSS_S_NO_CONTEXT:
        return SEC_E_INVALID_HANDLE;
    case GSS_S_DEFECTIVE_CREDENTIAL:
        return SEC_E_LOGON_DENIED;
    default:
        break;
    }
    // Kerberos codes are negative, while GSS-API carries them unsigned. The cast brings the sign
    // back so that the case labels match: 2529638919 becomes -1765328377, which is
    // KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN.
    switch (krb5_error_code(minor)) {
    case KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN:
        return SEC_E_TARGET_UNKNOWN;
    case KRB5_FCC_NOFILE:
    case KRB5_CC_NOTFOUND:
    case KRB5_CC_NOSUPP:
    case KRB5KRB_AP_ERR_TKT_EXPIRED:
        return SEC_E_NO_CREDENTIALS;
    case KRB5_KDC_UNREACH:
    case KRB5_REALM_UNKNOWN:
    case KRB5_REALM_CANT_RESOLVE:
        return SEC_E_NO_AUTHENTICATING_AUTHORITY;
    case KRB5KRB_AP_WRONG_PRINC:
        return SEC_E_WRONG_PRINCIPAL;
    case KRB5KDC_ERR_PREAUTH_FAILED:
    case KRB5KDC_ERR_CLIENT_REVOKED:
        return SEC_E_LOGON_DENIED;
    case ENOMEM:
        return SEC_E_INSUFFICIENT_MEMORY;
    default:
        return fromMechanismText(gssText(minor, GSS_C_MECH_CODE));
    }
}

} // namespace

// The handles start as the GSS "none" constants. The destructor and initSecurityContext test
// against these, so a handle that was not obtained must keep that value.
struct Context::Private
{
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_name_t target = GSS_C_NO_NAME;
};

// The failures are negative, so the range reads backwards, from -1 down to -10. SEC_E_OK (0),
// SEC_I_CONTINUE_NEEDED (1) and SEC_E_OTHER (-100) fall outside; a new named failure has to extend
// the range without a gap.
bool isNamedFailure(Status status)
{
    return status <= SEC_E_INSUFFICIENT_MEMORY && status >= SEC_E_WRONG_PRINCIPAL;
}

QString statusName(Status status)
{
    switch (status) {
    case SEC_E_OK: return QStringLiteral("SEC_E_OK");
    case SEC_I_CONTINUE_NEEDED: return QStringLiteral("SEC_I_CONTINUE_NEEDED");
    case SEC_E_INSUFFICIENT_MEMORY: return QStringLiteral("SEC_E_INSUFFICIENT_MEMORY");
    case SEC_E_INVALID_HANDLE: return QStringLiteral("SEC_E_INVALID_HANDLE");
    case SEC_E_UNSUPPORTED_FUNCTION: return QStringLiteral("SEC_E_UNSUPPORTED_FUNCTION");
    case SEC_E_TARGET_UNKNOWN: return QStringLiteral("SEC_E_TARGET_UNKNOWN");
    case SEC_E_INTERNAL_ERROR: return QStringLiteral("SEC_E_INTERNAL_ERROR");
    case SEC_E_INVALID_TOKEN: return QStringLiteral("SEC_E_INVALID_TOKEN");
    case SEC_E_LOGON_DENIED: return QStringLiteral("SEC_E_LOGON_DENIED");
    case SEC_E_NO_CREDENTIALS: return QStringLiteral("SEC_E_NO_CREDENTIALS");
    case SEC_E_NO_AUTHENTICATING_AUTHORITY: return QStringLiteral("SEC_E_NO_AUTHENTICATING_AUTHORITY");
    case SEC_E_WRONG_PRINCIPAL: return QStringLiteral("SEC_E_WRONG_PRINCIPAL");
    case SEC_E_OTHER: break;
    }
    return QStringLiteral("SEC_E_OTHER");
}

Context::Context() : d(new Private)
{
}

Context::~Context()
{
    OM_uint32 minor = 0;
    if (d->context != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&minor, &d->context, GSS_C_NO_BUFFER);
    if (d->credentials != GSS_C_NO_CREDENTIAL)
        gss_release_cred(&minor, &d->credentials);
    if (d->target != GSS_C_NO_NAME)
        gss_release_name(&minor, &d->target);
    delete d;
}

Status Context::acquireCredentials()
{
    OM_uint32 minor = 0;
    gss_OID_set_desc mechs = {1, &spnegoOid};
    const OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE,
                                             &d->credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        errorText = gssText(major, GSS_C_GSS_CODE) + QStringLiteral(": ") + gssText(minor, GSS_C_MECH_CODE);
        // Without credentials of its own, a later gss_init_sec_context call falls back to the
        // default ones.
        d->credentials = GSS_C_NO_CREDENTIAL;
    }
    return fromGss(major, minor);
}

Status Context::initSecurityContext(const QByteArray &servicePrincipal, QByteArray *token,
                                    const QByteArray &serverToken)
{
    if (token)
        token->clear();
    OM_uint32 minor = 0;
    // The name is imported on the first call and kept, so a call that continues the exchange does
    // not look at servicePrincipal again.
    if (d->target == GSS_C_NO_NAME) {
        QByteArray name = servicePrincipal;
        // The slash alone decides: "HTTP/host@REALM" has one and stays a Kerberos principal in
        // spite of its "@", while "HTTP@host" has none and becomes a host-based service.
        gss_OID type = const_cast<gss_OID>(GSS_KRB5_NT_PRINCIPAL_NAME);
        if (!name.contains('/'))
            type = GSS_C_NT_HOSTBASED_SERVICE;
        gss_buffer_desc nameBuffer = {size_t(name.size()), name.data()};
        const OM_uint32 major = gss_import_name(&minor, &nameBuffer, type, &d->target);
        if (GSS_ERROR(major)) {
            errorText = gssText(major, GSS_C_GSS_CODE);
            d->target = GSS_C_NO_NAME;
            return SEC_E_TARGET_UNKNOWN;
        }
    }
    gss_buffer_desc input = {size_t(serverToken.size()), const_cast<char *>(serverToken.constData())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    // On the first call the context handle is empty and the library fills it in; later calls pass
    // the same handle on. An empty server token is given as no buffer at all, which is how GSS-API
    // expects an exchange to start.
    const OM_uint32 major = gss_init_sec_context(&minor, d->credentials, &d->context, d->target, &spnegoOid,
                                                 GSS_C_MUTUAL_FLAG | GSS_C_SEQUENCE_FLAG, GSS_C_INDEFINITE,
                                                 GSS_C_NO_CHANNEL_BINDINGS,
                                                 serverToken.isEmpty() ? GSS_C_NO_BUFFER : &input, nullptr,
                                                 &output, nullptr, nullptr);
    if (GSS_ERROR(major))
        errorText = gssText(major, GSS_C_GSS_CODE) + QStringLiteral(": ") + gssText(minor, GSS_C_MECH_CODE);
    else if (token && output.length > 0)
        *token = QByteArray(static_cast<const char *>(output.value), int(output.length));
    // The release writes a minor code too. A variable of its own keeps the one that fromGss still
    // has to read.
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &output);
    return fromGss(major, minor);
}

} // namespace negotiate
