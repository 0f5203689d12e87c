// Values of a PostgreSQL result (text format) as the data-access service
// reports them: the column's type decides the kind, so an int4 column reads as
// a 32-bit integer and a timestamp as a date, as the SQLite provider reports
// columns by their declaration.
#pragma once
#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "platform/dataaccess/value.h"

namespace zentu::dataaccess::postgres {

ColumnType columnTypeOf(Oid type);

// The value of one field given as text by the server.
Value valueOf(Oid type, std::string_view text);

// The text form of a value sent as a parameter; the server reads it by the
// column's type. Numbers are written with a decimal point whatever the locale.
std::string parameterText(const Value& value);

}  // namespace zentu::dataaccess::postgres
