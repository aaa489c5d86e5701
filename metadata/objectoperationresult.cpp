/*
 * Carries an operation's outcome to a map and back under one set of keys, so that fromMap reads
 * what toMap wrote.
 */
#include "objectoperationresult.h"

namespace {
const QString keyResult = QStringLiteral("result");
const QString keyErrorMessage = QStringLiteral("errorMessage");
const QString keyDetailErrorMessage = QStringLiteral("detailErrorMessage");
const QString keyMessageType = QStringLiteral("messageType");
const QString keyAutoCloseTime = QStringLiteral("autoCloseTime");
const QString keyProperties = QStringLiteral("properties");
} // namespace

ObjectOperationResult::ObjectOperationResult(const QString &_result, const QString &_errorMessage,
                                             const QString &_detailErrorMessage, int _messageType,
                                             int _autoCloseTime, const QVariantMap &_properties)
    : result(_result),
      errorMessage(_errorMessage),
      detailErrorMessage(_detailErrorMessage),
      messageType(_messageType),
      autoCloseTime(_autoCloseTime),
      properties(_properties)
{
}

// Only the text and the properties come from the value: false gives "false", not "FAIL", and
// messageType stays 3.
ObjectOperationResult::ObjectOperationResult(const QVariant &value) : result(value.toString())
{
    // Keeps the value with its type, since toString gives an empty text for a map or a list.
    properties.insert(keyResult, value);
}

QVariantMap ObjectOperationResult::toMap() const
{
    QVariantMap map;
    map.insert(keyResult, result);
    map.insert(keyErrorMessage, errorMessage);
    map.insert(keyDetailErrorMessage, detailErrorMessage);
    map.insert(keyMessageType, messageType);
    map.insert(keyAutoCloseTime, autoCloseTime);
    // Nested as a map of its own, so a "result" entry inside it does not overwrite the result text
    // above.
    map.insert(keyProperties, properties);
    return map;
}

// Overwrites every field: a missing messageType becomes 0, not the default 3, and a missing result
// becomes empty, not "SUCCESS".
void ObjectOperationResult::fromMap(const QVariantMap &map)
{
    result = map.value(keyResult).toString();
    errorMessage = map.value(keyErrorMessage).toString();
    detailErrorMessage = map.value(keyDetailErrorMessage).toString();
    messageType = map.value(keyMessageType).toInt();
    autoCloseTime = map.value(keyAutoCloseTime).toInt();
    properties = map.value(keyProperties).toMap();
}
