/*
 * Adds amounts as 128-bit integers in millionths, so binary rounding does not build up from row to
 * row, and offers the sum, total and average to SQL as aggregate and window functions. Rows enter
 * through Step and leave a moving window through Inverse, both changing one Accumulator in
 * SQLite's aggregate context, which Result turns into the value. SQLite keeps functions per
 * connection, so each connection using them needs its own RegisterExactAggregates call.
 */
#include "host/data/exact_aggregates.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

#include "platform/decimal.h"

namespace host::data {
namespace {

using platform::decimal::Int128;

enum class Kind { Sum, Total, Avg };

// SQLite aligns aggregate contexts to 8 bytes only: the 128-bit sum is copied in and out.
struct Accumulator {
  unsigned char sum[sizeof(Int128)];
  std::int64_t count;
  bool mixed;  // a value that was no integer

  Int128 Sum() const {
    Int128 value = 0;
    std::memcpy(&value, sum, sizeof value);
    return value;
  }
  void SetSum(Int128 value) { std::memcpy(sum, &value, sizeof value); }
};

// The value in millionths; false (and the statement failed) when it is no amount in range.
bool ValueOf(sqlite3_context* context, sqlite3_value* value, Int128& millionths, bool& integer) {
  integer = false;
  switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER:
      integer = true;
      millionths = static_cast<Int128>(sqlite3_value_int64(value)) * platform::decimal::kScale;
      return true;
    case SQLITE_FLOAT:
      if (platform::decimal::MillionthsFromDouble(sqlite3_value_double(value), millionths))
        return true;
      sqlite3_result_error(context, "an amount out of range in an exact sum", -1);
      return false;
    default:  // a text that is no number counts as 0, as in SQLite's SUM
      millionths = 0;
      return true;
  }
}

// SQLite zeroes the context when it first allocates it, which is already the valid start: sum 0,
// count 0, not mixed.
Accumulator* State(sqlite3_context* context) {
  return static_cast<Accumulator*>(sqlite3_aggregate_context(context, sizeof(Accumulator)));
}

void Add(sqlite3_context* context, sqlite3_value* value, int sign) {
  // NULL is skipped before the state is allocated, so a group of only NULLs counts as empty in
  // Result.
  if (sqlite3_value_type(value) == SQLITE_NULL) return;
  Accumulator* state = State(context);
  if (state == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  Int128 millionths = 0;
  bool integer = false;
  if (!ValueOf(context, value, millionths, integer)) return;
  state->SetSum(state->Sum() + sign * millionths);
  state->count += sign;
  // Inverse does not clear this: once a non-integer was added, the sum stays a double even after
  // that value left the window.
  state->mixed = state->mixed || !integer;
}

void Step(sqlite3_context* context, int, sqlite3_value** values) { Add(context, values[0], 1); }
void Inverse(sqlite3_context* context, int, sqlite3_value** values) { Add(context, values[0], -1); }

void Result(sqlite3_context* context, Kind kind) {
  // Size 0 fetches the existing state without allocating, giving null when no value was added.
  auto* state = static_cast<Accumulator*>(sqlite3_aggregate_context(context, 0));
  const bool empty = state == nullptr || state->count == 0;
  if (empty) {
    if (kind == Kind::Total)
      sqlite3_result_double(context, 0.0);
    else
      sqlite3_result_null(context);
    return;
  }
  Int128 result = state->Sum();
  if (kind == Kind::Avg) result = platform::decimal::DivideRounded(result, state->count);
  const Int128 whole = result / platform::decimal::kScale;
  // 2 and 3 give 5000000 millionths, returned as integer 5; 2 and 0.5 give the double 2.5. A whole
  // sum beyond 64 bits also becomes a double.
  if (kind == Kind::Sum && !state->mixed && whole >= INT64_MIN && whole <= INT64_MAX) {
    sqlite3_result_int64(context, static_cast<std::int64_t>(whole));
    return;
  }
  sqlite3_result_double(context, platform::decimal::MillionthsToDouble(result));
}

template <Kind kind>
void Value(sqlite3_context* context) {
  Result(context, kind);
}

template <Kind kind>
bool Register(sqlite3* db, const char* name) {
  // Value serves as both the final and the running callback, since Result leaves the state
  // unchanged.
  return sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        Step, Value<kind>, Value<kind>, Inverse,
                                        nullptr) == SQLITE_OK;
}

}  // namespace

bool RegisterExactAggregates(sqlite3* db) {
  return Register<Kind::Sum>(db, kExactSum) && Register<Kind::Total>(db, kExactTotal) &&
         Register<Kind::Avg>(db, kExactAvg);
}

}  // namespace host::data
