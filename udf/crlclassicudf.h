#pragma once
// Exports of the database-function library, in the order of its export table.
// Every argument arrives by reference; INTEGER and DOUBLE PRECISION results are
// returned by value, texts and timestamps as pointers (see crlclassicudf.sql).
#include <ibase.h>

// Declared CSTRING lengths: results never exceed what the declarations promise.
#define CRLUDF_SHORT_TEXT 255   // texts taken as short strings, and their results
#define CRLUDF_LONG_TEXT 4096   // whole-text arguments and results

// X(ordinal, result, name, parameters): one line per export. Callers that cannot see
// the prototypes (`truncate` clashes with <unistd.h>) build their own types from it.
#define CRLUDF_EXPORTS(X) \
    X(1, int, check_numeric, (const char *field, const int *scheme, const double *value1, const double *value2)) \
    X(2, int, check_integer, (const char *field, const int *scheme, const int *value1, const int *value2)) \
    X(3, int, check_string, (const char *field, const int *scheme, const char *value1, const char *value2)) \
    X(4, int, check_date, (const char *field, const int *scheme, const ISC_TIMESTAMP *value1, const ISC_TIMESTAMP *value2)) \
    X(5, int, check_inscheme, (const char *field, const int *scheme)) \
    X(6, double, roundfloat, (const double *x, const double *n)) \
    X(7, double, doubleabs, (const double *x)) \
    X(8, int, integerabs, (const int *x)) \
    X(9, int, truncate, (const double *x)) \
    X(10, double, doubleplus, (const double *x)) \
    X(11, double, doublesqr, (const double *x)) \
    X(12, double, doublesqrt, (const double *x)) \
    X(13, int, day, (const ISC_TIMESTAMP *d)) \
    X(14, int, month, (const ISC_TIMESTAMP *d)) \
    X(15, int, year, (const ISC_TIMESTAMP *d)) \
    X(16, int, isleapyear, (const int *year)) \
    X(17, ISC_TIMESTAMP *, addmonth, (const ISC_TIMESTAMP *d, const int *n)) \
    X(18, ISC_TIMESTAMP *, addyear, (const ISC_TIMESTAMP *d, const int *n)) \
    X(19, int, ageindays, (const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)) \
    X(20, int, ageinmonths, (const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)) \
    X(21, int, ageinweeks, (const ISC_TIMESTAMP *a, const ISC_TIMESTAMP *b)) \
    X(22, int, dayofmonth, (const ISC_TIMESTAMP *d)) \
    X(23, int, dayofweek, (const ISC_TIMESTAMP *d)) \
    X(24, int, dayofyear, (const ISC_TIMESTAMP *d)) \
    X(25, int, quarter, (const ISC_TIMESTAMP *d)) \
    X(26, int, weekofyear, (const ISC_TIMESTAMP *d)) \
    X(27, char *, rupper, (char *s)) \
    X(28, char *, rlower, (char *s)) \
    X(29, char *, character, (const int *code)) \
    X(30, char *, crlf, (void)) \
    X(31, char *, findnthword, (const char *s, const int *n)) \
    X(32, char *, findword, (const char *s, int *position)) \
    X(33, char *, alltrim, (const char *s)) \
    X(34, int, stringlength, (const char *s)) \
    X(35, int, substr, (const char *needle, const char *text)) \
    X(36, char *, copysubstr, (const char *s, const int *from, const int *count)) \
    X(37, char *, replacestr_it, (const char *s, const char *oldText, const char *newText)) \
    X(38, char *, blobaspchar, (BLOBCALLBACK b))

#ifndef CRLUDF_NO_PROTOTYPES
#ifdef __cplusplus
extern "C" {
#endif
#define CRLUDF_PROTOTYPE(ordinal, result, name, params) result name params;
CRLUDF_EXPORTS(CRLUDF_PROTOTYPE)
#undef CRLUDF_PROTOTYPE
#ifdef __cplusplus
}
#endif
#endif
