#pragma once

#include <QByteArray>

// The numbers the parser works with in place of the grammar's names.

// The actions of the expression grammar (the names in expressiongrammar.inc).
enum ClauseAction : quint8 {
    CaNone, CaAddBuff, CaAddBuffValue, CaAddInExp, CaAddOperInExp, CaAddField, CaAddExpresion,
    CaAddStack, CaDelStack, CaAddFunc, CaAddParam, CaSetAlias, CaAddCAST, CaAddTypeExp, CaAddQuery,
    CaAddTable, CaSetAliasSource, CaAddCond, CaAddTypeJoin, CaCheckINAlias, CaCheckAlias,
    CaCheckBeginOper, CaCheckFirstNext, CaCheckDistinct, CaCheckOnly, CaCheckDo, CaCheckLoneStar,
    CaClearExp, CaError
};

// The actions of the statement grammar.
enum StatementAction : quint8 {
    SaNone, SaAddStack, SaDelStack, SaAddUnion, SaNewGroup, SaSetGroup, SaSetTypeUnionAll, SaAddBuff,
    SaWithRecursive, SaCheckOnConflict, SaAddQuery
};

// Expression states the parser's code names; the grammar numbers the
// others after these.
enum ExpressionState : int { EsBegin, EsComma, EsBeginFunc, EsFrom, EsBy, EsWith, EsKnownCount };

// Clause groups; a group the grammar does not know takes the "all" rows.
enum ClauseGroup : int {
    GrAll, GrObject, GrCond, GrFrom, GrOrder, GrGroup, GrFunc, GrFieldsInsert, GrConflict, GrOffset,
    GrWith, GrKnownCount
};

// States of the statement grammar.
enum StatementState : int { SsBegin, SsQuery, SsQueryInsert, SsQueryDelete, SsUnion, SsCount };

quint8 clauseActionOf(const QByteArray &name);
quint8 statementActionOf(const QByteArray &name);
