#pragma once

// Every token kind the tokenizer makes and the parser names, and the token
// classes of the grammar, as small numbers: the parser looks its tables up
// and compares kinds by number, not by name. The names are the kind texts
// of Token::kind (tokenKindName gives them back).
#define MQ_TOKEN_KINDS(X)                                                                          \
    X(SELECT_KW) X(FROM_KW) X(WHERE_KW) X(ORDER_KW) X(GROUP_KW) X(BY_KW) X(AS_KW) X(INSERT_KW)     \
    X(INTO_KW) X(VALUES_KW) X(RETURNING_KW) X(UPDATE_KW) X(SET_KW) X(DELETE_KW) X(CASE_KW)         \
    X(WHEN_KW) X(THEN_KW) X(ELSE_KW) X(END_KW) X(OR_KW) X(AND_KW) X(NOT_KW) X(IS_KW) X(LIKE_KW)    \
    X(ILIKE_KW) X(INNER_KW) X(LEFT_KW) X(RIGHT_KW) X(FULL_KW) X(CROSS_KW) X(JOIN_KW) X(ON_KW)      \
    X(UNION_KW) X(INTERSECT) X(EXCEPT) X(ALL_KW) X(DISTINCT_KW) X(CONST_TRUE) X(CONST_FALSE)       \
    X(CONST_NULL) X(CURRENT_DATE_KW) X(CURRENT_TIMESTAMP_KW) X(ASC_KW) X(DESC_KW) X(NULLS_KW)      \
    X(FIRST_KW) X(LAST_KW) X(LIMIT_KW) X(OFFSET_KW) X(FETCH_KW) X(ROW_KW) X(WITH_KW)               \
    X(RECURSIVE_KW) X(DO_KW) X(TO_KW) X(NATIVE_KW) X(RSWL_PN) X(RSWL_EQU_PN) X(LSWL_PN)            \
    X(LSWL_EQU_PN) X(NEGATIVE_PN) X(NEGATIVE_EQU_PN) X(MINUS_PN) X(MINUS_RSWL_PN)                  \
    X(MINUS_RSWL_RSWL_PN) X(COLON_PN) X(COLON2_PN) X(HPLANE_PN) X(HPLANE2_PN) X(AT2_PN)            \
    X(AT_RSWL_PN) X(LATTICE_PN) X(BKTL_PN) X(BKTR_PN) X(STAR_PN) X(PLUS_PN) X(COMMA_PN)            \
    X(POINT_PN) X(DIVISION_PN) X(EQU_OP) X(VAR) X(VALUE) X(IDS) X(DIGITAL) X(END_SYS) X(ERROR_SYS) \
    X(QUERY_KW) X(SELECT_BKL_SYS) X(CONFLICT_KW) X(BEGIN_SYS) X(OPERATION) X(COMPARE)              \
    X(TYPEJOIN_SYS)

namespace TokenKind {
enum Id : int {
#define MQ_KIND_ENUM(name) name,
    MQ_TOKEN_KINDS(MQ_KIND_ENUM)
#undef MQ_KIND_ENUM
        Count
};
} // namespace TokenKind
