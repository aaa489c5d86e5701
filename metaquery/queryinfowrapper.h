#pragma once

#include "zvmetaquery_global.h"

#include "errorcode.h"
#include "objecthelper.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

struct QueryInfo;
struct QueryExpression;

// A parsed meta query handed to callers and scripts: holds one node of the
// engine's query model and answers about it, or changes it, in Qt types.
// Copies share the node; Translator::copyQuery makes an independent copy.
class ZVMETAQUERY_EXPORT QueryInfoWrapper : public QObject
{
    Q_OBJECT

public:
    struct ZVMETAQUERY_EXPORT QuerySource
    {
        QString type;
        QString name;
    };

    struct ZVMETAQUERY_EXPORT ElementExpression
    {
        QString type;
        QString value;
    };

    QueryInfoWrapper();
    explicit QueryInfoWrapper(const std::shared_ptr<QueryInfo> &query);
    // A new empty root node of the given statement kind ("SELECT_KW", ...).
    explicit QueryInfoWrapper(const QString &queryKind);
    QueryInfoWrapper(const QueryInfoWrapper &other);
    QueryInfoWrapper &operator=(const QueryInfoWrapper &other);
    ~QueryInfoWrapper() override;

    std::shared_ptr<QueryInfo> queryInfo() const { return query; }
    // Drops the wrapper's reference to its query.
    void delPtr();

public slots:
    QString getTextMetaQuery();
    ErrorCode addField(QString textField);
    ErrorCode delField(QString aliasField);
    ErrorCode delField(int numField);
    ErrorCode addWhere(QString textWhere);
    ErrorCode addSource(QString textSource);
    ErrorCode delSource(QString aliasSource);
    ErrorCode delSource(int numSource);
    ErrorCode addLinkCondition(QString sourceAlias, QString joinType, QString joinCondition);
    void clearSelect();
    void clearOrder();
    void clearGroup();
    void clearWhere();
    QList<QueryInfoWrapper::QuerySource> getSources();
    QList<QString> getSelectAliases();
    QList<QList<QueryInfoWrapper::ElementExpression>> getElementsSelect();
    QList<QList<QueryInfoWrapper::ElementExpression>> getElementsOrder();
    QString getAliasFieldQuery(QString _nameField);
    QString getStringUnitsField(QString _nameField);
    QString getSubQueryOnName(QString _nameQuery);
    ObjectHelper::ObjectInfo getObjectInfoForField(QString nameField);
    void setTextMetaQuery(QString metaQueryText);
    QVariantList getSelectExpressions();
    QString addSelectExpression(QVariantMap expression);
    QString addSelectExpressions(QVariantList expressions);
    void removeSelectExpressions();
    QVariantList getFromExpressions();
    QString addFromExpression(QVariantMap expression);
    QVariantMap getWhereExpression();
    QString addWhereExpressionElement(QString expressionElementText);

private:
    QString getSelectExpressionType(const QueryExpression &expression) const;
    QString getFromExpressionAlias(const QueryExpression &expression) const;
    // The WHERE elements in reverse Polish order: operands as they come,
    // the logical operators AND, OR and NOT (NOT binding tightest, then
    // AND) after their operands. Each map has "type" and "value" (the
    // element's kind and text) and, for an operand, "step": the number of
    // logical operators met before it, which tells the operands of one
    // comparison from those of the next. False in valid, and an empty list,
    // when the parentheses do not pair up.
    static QVariantList convertWhereExpressionElementsToRPN(const QueryExpression &where, bool &valid);

    std::shared_ptr<QueryInfo> query;
};

Q_DECLARE_METATYPE(ErrorCode)
Q_DECLARE_METATYPE(QueryInfoWrapper::QuerySource)
Q_DECLARE_METATYPE(QueryInfoWrapper::ElementExpression)
Q_DECLARE_METATYPE(QueryInfoWrapper *)
