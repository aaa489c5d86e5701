// The script API of dates, strings, JSON, encodings, RSA and number
// formatting.
#include "scripthelper.h"
#include "scripthelper_p.h"

#include "log.h"
#include "systemutils.h"

#include <QRegularExpression>
#include <QScriptEngine>
#include <QTextCodec>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

using zvscript::facade;

namespace {

const QString dateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");
const QString invalidDateText = QStringLiteral("Invalid Date");

QString formatted(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(dateTimeFormat) : invalidDateText;
}

} // namespace

// ---- dates -------------------------------------------------------------------------------

QDateTime ScriptHelper::scriptValueToDateTime(const QScriptValue &value)
{
    QDateTime result;
    if (value.isDate())
        result = value.toDateTime();
    if (!result.isValid())
        result = QDateTime::fromString(value.toString(), dateTimeFormat);
    return result;
}

QDateTime ScriptHelper::convertToDateTime(QScriptValue value)
{
    return scriptValueToDateTime(value);
}

namespace {

// Whether a date-time format names the time zone ("t" outside quotes).
bool formatNamesZone(const QString &format)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('t'))
            return true;
    }
    return false;
}

} // namespace

QDateTime ScriptHelper::readDateTimeText(const QString &text, const QString &formatIn, const QString &formatOut)
{
    if (!formatNamesZone(formatIn) && !formatNamesZone(formatOut))
        return QDateTime::fromString(text + QStringLiteral(" UTC"), formatIn + QStringLiteral(" t"));
    QDateTime dateTime = QDateTime::fromString(text, formatIn);
    // A date alone is read as a date: the local midnight of a day a clock
    // change skips does not exist, the day's first time does.
    const bool dateOnly = !formatIn.contains(QRegularExpression(QStringLiteral("[hHmsz]")));
    if (!dateTime.isValid() && dateOnly) {
        const QDate day = QDate::fromString(text, formatIn);
        if (day.isValid())
            dateTime = day.startOfDay();
    }
    return dateTime;
}

QString ScriptHelper::convertDateTimeStringToFormat(QScriptValue date, QScriptValue formatIn, QScriptValue formatOut)
{
    const QDateTime dateTime = readDateTimeText(date.toString(), formatIn.toString(), formatOut.toString());
    return dateTime.isValid() ? dateTime.toString(formatOut.toString()) : invalidDateText;
}

QString ScriptHelper::addDays(QScriptValue date, QScriptValue count)
{
    const QDateTime dateTime = scriptValueToDateTime(date);
    return dateTime.isValid() ? formatted(dateTime.addDays(count.toInt32())) : invalidDateText;
}

QString ScriptHelper::addMonths(QScriptValue date, QScriptValue count)
{
    const QDateTime dateTime = scriptValueToDateTime(date);
    return dateTime.isValid() ? formatted(dateTime.addMonths(count.toInt32())) : invalidDateText;
}

QString ScriptHelper::addYears(QScriptValue date, QScriptValue count)
{
    const QDateTime dateTime = scriptValueToDateTime(date);
    return dateTime.isValid() ? formatted(dateTime.addYears(count.toInt32())) : invalidDateText;
}

QDateTime ScriptHelper::addSecs(QScriptValue date, QScriptValue count)
{
    const QDateTime dateTime = scriptValueToDateTime(date);
    return dateTime.isValid() ? dateTime.addSecs(count.toInt32()) : QDateTime();
}

QDateTime ScriptHelper::addMSecs(QScriptValue date, QScriptValue count)
{
    const QDateTime dateTime = scriptValueToDateTime(date);
    return dateTime.isValid() ? dateTime.addMSecs(count.toInt32()) : QDateTime();
}

QString ScriptHelper::getCurrentDate(QString format)
{
    return QDate::currentDate().toString(format.isEmpty() ? QStringLiteral("yyyy.MM.dd") : format);
}

QString ScriptHelper::getCurrentDateTime(QString format)
{
    return QDateTime::currentDateTime().toString(format.isEmpty() ? dateTimeFormat : format);
}

QDateTime ScriptHelper::getCurrentDateTimePlusSecs(QScriptValue count)
{
    return QDateTime::currentDateTime().addSecs(count.toInt32());
}

QDateTime ScriptHelper::getCurrentDateTimePlusMSecs(QScriptValue count)
{
    return QDateTime::currentDateTime().addMSecs(count.toInt32());
}

int ScriptHelper::getDifferenceBetweenDates(QScriptValue dateTime1ScriptValue, QScriptValue dateTime2ScriptValue)
{
    const QDateTime first = scriptValueToDateTime(dateTime1ScriptValue);
    if (!first.isValid())
        return -1;
    const QDateTime second = scriptValueToDateTime(dateTime2ScriptValue);
    if (!second.isValid())
        return -1;
    return int(first.secsTo(second));
}

int ScriptHelper::getDifferenceWithCurrentDate(QScriptValue dateTimeScriptValue)
{
    const QDateTime dateTime = scriptValueToDateTime(dateTimeScriptValue);
    if (!dateTime.isValid())
        return -1;
    return int(dateTime.secsTo(QDateTime::currentDateTime()));
}

QVariant ScriptHelper::yearsBetween(QScriptValue left, QScriptValue right)
{
    const QDateTime first = scriptValueToDateTime(left);
    const QDateTime second = scriptValueToDateTime(right);
    if (!first.isValid() || !second.isValid())
        return invalidDateText;
    return qAbs(first.date().year() - second.date().year());
}

// ---- strings, hashing and identifiers -------------------------------------------------

QString ScriptHelper::toCamel(QScriptValue _value)
{
    return facade()->toCamel(_value.toString(), false);
}

QString ScriptHelper::removeAllSpaces(QScriptValue _value)
{
    return facade()->removeAllSpaces(_value.toString(), true, false, false, false);
}

QString ScriptHelper::getReplacedString(QString string, QString before, QString after)
{
    return string.replace(before, after, Qt::CaseSensitive);
}

QString ScriptHelper::getReplacedString(QString string, int startIndex, int length, QString after)
{
    return string.replace(startIndex, length, after);
}

QString ScriptHelper::getTrimmedString(QString string)
{
    return string.trimmed();
}

QString ScriptHelper::getSimplifiedString(QString string)
{
    return string.simplified();
}

bool ScriptHelper::contains(QStringList stringList, QString string)
{
    return stringList.contains(string, Qt::CaseSensitive);
}

QString ScriptHelper::getCryptographicHash(QScriptValue value, QScriptValue salt)
{
    return facade()->getCryptographicHash(value.toString(), salt.isUndefined() ? QString() : salt.toString());
}

QString ScriptHelper::generateUuid()
{
    return facade()->generateUuid();
}

int ScriptHelper::versionId(QString version, bool doNotCheckBuild)
{
    return facade()->versionId(version, doNotCheckBuild);
}

// ---- encodings ------------------------------------------------------------------------------

QString ScriptHelper::stringToBase64(QScriptValue string)
{
    if (!string.engine())
        return QString();
    return QString::fromLatin1(string.toString().toUtf8().toBase64());
}

QString ScriptHelper::stringFromBase64(QScriptValue stringBase64)
{
    if (!stringBase64.engine())
        return QString();
    return QString::fromUtf8(QByteArray::fromBase64(stringBase64.toString().toUtf8()));
}

QString ScriptHelper::toUnicode(QByteArray byteArray, QString encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1());
    return codec ? codec->toUnicode(byteArray) : QString::fromUtf8(byteArray);
}

QByteArray ScriptHelper::fromUnicode(QString string, QString encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1());
    return codec ? codec->fromUnicode(string) : string.toUtf8();
}

// ---- RSA ---------------------------------------------------------------------------------------
//
// Keys are PEM texts (or the paths of PEM files when keyIsFile is set).
// Encryption with the public key uses OAEP padding; "encryption" with the
// private key is the PKCS #1 v1.5 signature primitive, which the public key
// reverses. Plain text goes in as UTF-8 and comes out of decryption as
// UTF-8; cipher text is Base64. Longer data is cut into blocks that each fit
// the key. Any failure gives an empty string and an error line in the log:
// the data itself is never handed back as the result.

namespace {

enum RsaOperation { EncryptPublic, EncryptPrivate, DecryptPublic, DecryptPrivate };

struct PkeyFree { void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); } };
struct BioFree { void operator()(BIO *bio) const { BIO_free(bio); } };

QString opensslError()
{
    const unsigned long code = ERR_get_error();
    char buffer[256] = {0};
    if (code)
        ERR_error_string_n(code, buffer, sizeof(buffer));
    ERR_clear_error();
    return QString::fromLatin1(buffer);
}

std::unique_ptr<EVP_PKEY, PkeyFree> readKey(const QByteArray &pem, bool isPrivate)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return nullptr;
    EVP_PKEY *key = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                              : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

// One block through the key; false on any error.
bool rsaBlock(EVP_PKEY *key, RsaOperation operation, const QByteArray &in, QByteArray &out)
{
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx)
        return false;
    int ok = 0;
    switch (operation) {
    case EncryptPublic:
    case DecryptPrivate:
        ok = operation == EncryptPublic ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
        ok = ok > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) > 0;
        break;
    case EncryptPrivate:
        ok = EVP_PKEY_sign_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0;
        break;
    case DecryptPublic:
        ok = EVP_PKEY_verify_recover_init(ctx.get()) > 0
            && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) > 0;
        break;
    }
    if (!ok)
        return false;

    const auto *input = reinterpret_cast<const unsigned char *>(in.constData());
    size_t length = 0;
    auto run = [&](unsigned char *buffer) {
        switch (operation) {
        case EncryptPublic:
            return EVP_PKEY_encrypt(ctx.get(), buffer, &length, input, size_t(in.size()));
        case DecryptPrivate:
            return EVP_PKEY_decrypt(ctx.get(), buffer, &length, input, size_t(in.size()));
        case EncryptPrivate:
            return EVP_PKEY_sign(ctx.get(), buffer, &length, input, size_t(in.size()));
        case DecryptPublic:
            return EVP_PKEY_verify_recover(ctx.get(), buffer, &length, input, size_t(in.size()));
        }
        return 0;
    };
    if (run(nullptr) <= 0)
        return false;
    out.resize(int(length));
    if (run(reinterpret_cast<unsigned char *>(out.data())) <= 0)
        return false;
    out.resize(int(length));
    return true;
}

} // namespace

QString ScriptHelper::rsaOperation(int operation, const QString &key, const QString &data, bool keyIsFile)
{
    // A key file is a file: below trustedLevel only a key given as text.
    if (keyIsFile && refusedBelowTrust("RSA with a key file"))
        return QString();
    const auto op = RsaOperation(operation);
    const QByteArray pem = keyIsFile ? facade()->readDataFromFile(key) : key.toUtf8();
    const bool privateKey = op == EncryptPrivate || op == DecryptPrivate;
    auto pkey = readKey(pem, privateKey);
    if (!pkey) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::RSA key cannot be read:" << opensslError();
        return QString();
    }

    const int keySize = EVP_PKEY_get_size(pkey.get());
    const bool encrypting = op == EncryptPublic || op == EncryptPrivate;
    // OAEP with SHA-1 takes 42 bytes of each block, PKCS #1 v1.5 takes 11.
    const int blockIn = encrypting ? keySize - (op == EncryptPublic ? 42 : 11) : keySize;
    const QByteArray input = encrypting ? data.toUtf8() : QByteArray::fromBase64(data.toLatin1());
    if (blockIn <= 0 || (!encrypting && input.size() % keySize != 0)) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::RSA data does not fit the key";
        return QString();
    }

    QByteArray output;
    int offset = 0;
    do {
        QByteArray block;
        if (!rsaBlock(pkey.get(), op, input.mid(offset, blockIn), block)) {
            ZV_LOG(Log::ErrorMessages) << "ScriptHelper::RSA operation failed:" << opensslError();
            return QString();
        }
        output += block;
        offset += blockIn;
    } while (offset < input.size());
    return encrypting ? QString::fromLatin1(output.toBase64()) : QString::fromUtf8(output);
}

QString ScriptHelper::encryptWithPublicRSA(QString key, QString data, bool keyIsFile)
{
    return rsaOperation(EncryptPublic, key, data, keyIsFile);
}

QString ScriptHelper::encryptWithPrivateRSA(QString key, QString data, bool keyIsFile)
{
    return rsaOperation(EncryptPrivate, key, data, keyIsFile);
}

QString ScriptHelper::decryptWithPublicRSA(QString key, QString data, bool keyIsFile)
{
    return rsaOperation(DecryptPublic, key, data, keyIsFile);
}

QString ScriptHelper::decryptWithPrivateRSA(QString key, QString data, bool keyIsFile)
{
    return rsaOperation(DecryptPrivate, key, data, keyIsFile);
}

// ---- JSON -------------------------------------------------------------------------------------

QScriptValue ScriptHelper::mapToJson(QScriptValue map, bool compactFormat)
{
    if (!map.engine())
        return QScriptValue();
    return QScriptValue(facade()->variantMapToJson(map.toVariant().toMap(), compactFormat));
}

QScriptValue ScriptHelper::mapFromJson(QScriptValue json)
{
    QScriptEngine *engine = json.engine();
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(facade()->variantMapFromJson(json.toString()));
}

QScriptValue ScriptHelper::listToJson(QScriptValue list, bool compactFormat)
{
    if (!list.engine())
        return QScriptValue();
    return QScriptValue(facade()->variantListToJson(list.toVariant().toList(), compactFormat));
}

QScriptValue ScriptHelper::listFromJson(QScriptValue json)
{
    QScriptEngine *engine = json.engine();
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(facade()->variantListFromJson(json.toString()));
}

// ---- number formatting ---------------------------------------------------------------------
//
// The value and the format reach numeral.js as arguments of calls, never as
// program text: a number typed into a field cannot become script source.

namespace {

QScriptValue numeralArgument(QScriptEngine *engine, const QVariant &value)
{
    switch (int(value.type())) {
    case QVariant::Invalid:
        return QScriptValue(engine, QScriptValue::UndefinedValue);
    case QVariant::Bool:
        return QScriptValue(engine, value.toBool());
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
    case QVariant::Double:
    case QMetaType::Float:
        return QScriptValue(engine, value.toDouble());
    default:
        break;
    }
    // Text that reads as a number is the number, as it would be when written
    // into the program; any other text is given to numeral.js to read.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QScriptValue(engine, QScriptValue::UndefinedValue);
    if (text == QLatin1String("null"))
        return QScriptValue(engine, QScriptValue::NullValue);
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return QScriptValue(engine, number);
    return QScriptValue(engine, text);
}

// numeral(argument)[method](methodArguments...) in the numeral engine; the
// text of the exception when anything throws.
QString callNumeral(QScriptEngine *engine, const QScriptValue &argument, const QString &method,
                    const QScriptValueList &methodArguments)
{
    QScriptValue numeral = engine->globalObject().property(QStringLiteral("numeral"));
    QScriptValue result;
    if (!numeral.isFunction()) {
        result = engine->evaluate(QStringLiteral("numeral"));
    } else {
        QScriptValue object = numeral.call(QScriptValue(), QScriptValueList{argument});
        if (engine->hasUncaughtException()) {
            result = object;
        } else {
            QScriptValue function = object.property(method);
            result = function.isFunction() ? function.call(object, methodArguments)
                                           : engine->evaluate(QStringLiteral("undefined()"));
        }
    }
    const QString text = result.toString();
    engine->clearExceptions();
    return text;
}

} // namespace

QString ScriptHelper::numeralFormat(QVariant value, QString format)
{
    QScriptEngine *engine = numeralScriptEngine();
    return callNumeral(engine, numeralArgument(engine, value), QStringLiteral("format"),
                       QScriptValueList{QScriptValue(engine, format)});
}

QString ScriptHelper::numeralUnformat(QString value)
{
    QScriptEngine *engine = numeralScriptEngine();
    return callNumeral(engine, QScriptValue(engine, value), QStringLiteral("value"), QScriptValueList());
}
