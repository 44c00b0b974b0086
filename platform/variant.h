// A small tagged value for host fields and field maps: empty, null, text, 32-bit integer,
// double or date. Dates are OLE date values (days since 30 Dec 1899, time as the fraction).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

enum VARTYPE : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
};

// Decimal integer text (optional sign and surrounding blanks) to its value; anything else is 0.
std::int32_t TextToLong(const std::string& text);

class _variant_t {
 public:
  _variant_t() = default;
  _variant_t(std::int32_t value) : vt_(VT_I4), value_(value) {}
  _variant_t(double value) : vt_(VT_R8), value_(value) {}
  _variant_t(std::string value) : vt_(VT_BSTR), value_(std::move(value)) {}
  _variant_t(const char* value) : vt_(VT_BSTR), value_(std::string(value)) {}

  static _variant_t Null();
  static _variant_t FromDate(double ole_date);

  VARTYPE vt() const { return vt_; }
  bool IsEmpty() const { return vt_ == VT_EMPTY; }
  bool IsNull() const { return vt_ == VT_NULL; }

  // Conversions as the host's type change does them. Text to integer uses TextToLong; empty
  // and null give 0, "" or a null date (0). Numbers print in their shortest exact form.
  std::int32_t ToLong() const;
  double ToDouble() const;
  std::string ToString() const;
  double ToDate() const;
  // The text of a VT_BSTR without a copy (valid while the variant lives unchanged), stored
  // with a NUL after it; empty for any other type.
  std::string_view TextView() const {
    const std::string* text = std::get_if<std::string>(&value_);
    return text ? std::string_view(*text) : std::string_view();
  }

  bool operator==(const _variant_t& other) const = default;

 private:
  VARTYPE vt_ = VT_EMPTY;
  std::variant<std::monostate, std::int32_t, double, std::string> value_;
};
