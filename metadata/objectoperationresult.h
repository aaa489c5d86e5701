#pragma once

#include "zvmetadata_global.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The outcome of an operation on an object: the result text ("SUCCESS",
// "FAIL" or the text of a returned value), what to tell the user and in
// which kind of message box (QMessageBox icon numbers), and further values.
struct ZVMETADATA_EXPORT ObjectOperationResult
{
    ObjectOperationResult(const QString &_result = QStringLiteral("SUCCESS"),
                          const QString &_errorMessage = QString(),
                          const QString &_detailErrorMessage = QString(), int _messageType = 3,
                          int _autoCloseTime = 0, const QVariantMap &_properties = QVariantMap());
    explicit ObjectOperationResult(const QVariant &value);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QString result;
    QString errorMessage;
    QString detailErrorMessage;
    int messageType = 3;
    int autoCloseTime = 0;
    QVariantMap properties;
};

Q_DECLARE_METATYPE(ObjectOperationResult)
