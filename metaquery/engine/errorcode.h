#pragma once

#include "token.h"

#include <QString>
#include <QVector>

// The result of every engine operation that can fail: a code indexing the
// message table, a detail text and a position in the meta-query text.
class ZVMETAQUERY_EXPORT ErrorCode
{
public:
    ErrorCode(qint32 code = 0, const QString &text = QString(), quint64 position = 0);
    ErrorCode(qint32 code, const TokenList &tokens);
    ErrorCode(qint32 code, const Token &token);
    ErrorCode(const ErrorCode &other);
    ErrorCode &operator=(const ErrorCode &other);
    ~ErrorCode();

    bool failed() const { return code > 0; }
    // The message a user sees: the table text, one blank and the detail.
    QString message() const;

    qint32 code = 0;
    QString text;
    quint64 position = 0;
};

// The 42 messages of the translator, indexed by error code.
ZVMETAQUERY_EXPORT const QVector<QString> &errorMessages();
