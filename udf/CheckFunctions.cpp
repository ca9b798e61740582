// Whether two values of one goods attribute agree under an attribute scheme.
#include "udf/AttributeScheme.h"
#include "udf/ShortString.h"

using namespace vel::udf;

namespace {

// An attribute outside the scheme always agrees; inside it the values must be equal.
int Agrees(const char *field, const int *scheme, bool equal)
{
    return !FieldInScheme(field, *scheme) || equal ? 1 : 0;
}

} // namespace

extern "C" {

int check_numeric(const char *field, const int *scheme, const double *value1, const double *value2)
{
    return Agrees(field, scheme, *value1 == *value2);
}

int check_integer(const char *field, const int *scheme, const int *value1, const int *value2)
{
    return Agrees(field, scheme, *value1 == *value2);
}

int check_string(const char *field, const int *scheme, const char *value1, const char *value2)
{
    return Agrees(field, scheme, Trimmed(ShortString(value1)) == Trimmed(ShortString(value2)));
}

int check_date(const char *field, const int *scheme, const ISC_TIMESTAMP *value1, const ISC_TIMESTAMP *value2)
{
    // Day numbers only: the time of day does not count.
    return Agrees(field, scheme, value1->timestamp_date == value2->timestamp_date);
}

int check_inscheme(const char *field, const int *scheme)
{
    return FieldInScheme(field, *scheme) ? 1 : 0;
}

} // extern "C"
