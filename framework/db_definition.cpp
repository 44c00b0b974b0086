/*
 * Turns the bytes of a database-definition document into a DbDefDocument, or throws a _com_error
 * carrying NQ_E_DBCREATE_FAILED. ParseDbDefinition first has the bytes brought to UTF-8 and cut
 * down to start at the XML declaration, then gives that text to Parser, which walks the pugixml
 * tree from the root down and checks names, types, sizes, defaults and literals as it fills the
 * structures. The count of cut lines travels with the text, so that messages name lines of the
 * document as it was delivered. Checking stops at the first fault, and no partly filled document
 * is returned.
 */
#include "framework/db_definition.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <pugixml.hpp>
#include <set>

#include "platform/com_error.h"
#include "platform/hresult.h"

namespace {

// Being noreturn, it may end a function that has a result, as in EncodingWithoutBom, without a
// return after it.
[[noreturn]] void Fail(const std::string& what) {
  throw _com_error(NQ_E_DBCREATE_FAILED, "Database definition: " + what);
}

// ---------------------------------------------------------------------------------------------
// Encodings

enum class Encoding { kUtf8, kLatin1, kUtf16Le, kUtf16Be };

// The code point is not checked here: callers must pass neither a surrogate nor a value above
// U+10FFFF. Example: U+00E9 takes the second branch, 0xC0 | 3 and 0x80 | 0x29, giving the bytes C3
// A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  // An ISO-8859-1 byte is its own code point. The loop variable must be unsigned: a negative char
  // would widen to a huge code point.
  for (unsigned char c : in) AppendUtf8(out, c);
  return out;
}

// Length of the UTF-8 sequence starting at in[pos], or 0 when it is not well-formed
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view in, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t cp = 0;
  // Leads C0 and C1 could only start overlong two-byte forms, so the range begins at C2; leads
  // above F4 would exceed U+10FFFF. Those and stray continuation bytes end in the return of 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
  } else {
    return 0;
  }
  // Keeps the loop below from reading past the end when the text stops in the middle of a
  // sequence.
  if (pos + length > in.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // Example: E0 80 AF decodes to 0x2F, which needs no three bytes, so it is overlong; ED A0 80
  // decodes to 0xD800, a surrogate. Both give 0.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

void CheckUtf8(std::string_view in) {
  for (std::size_t pos = 0; pos < in.size();) {
    const std::size_t length = Utf8SequenceLength(in, pos);
    // The position counts from the start of the text passed in, so after a UTF-8 byte-order mark
    // it is three less than the position in the resource.
    if (length == 0) Fail(fmt::format("invalid UTF-8 at byte {}", pos));
    pos += length;
  }
}

// A copy made in text mode puts a CR byte before every LF byte of UTF-16 text. Such text has
// at least one LF byte and a CR byte before each; plain UTF-16 line ends never look like that.
bool HasCrBeforeEveryLf(std::string_view in) {
  bool any = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\n') continue;
    if (i == 0 || in[i - 1] != '\r') return false;
    any = true;
  }
  // Text without any LF byte gives false and is left as it is.
  return any;
}

// Removes only the CR directly before an LF byte. Example in little-endian order: a line end 0D 00
// 0A 00 that was copied as 0D 00 0D 0A 00 becomes 0D 00 0A 00 again; the first CR stays because a
// 00 follows it.
std::string DropCrBeforeLf(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out += in[i];
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view raw, bool big_endian) {
  // The repair has to come before anything looks at pairs of bytes, since each extra CR shifts all
  // units behind it by one byte.
  const std::string repaired = HasCrBeforeEveryLf(raw) ? DropCrBeforeLf(raw) : std::string(raw);
  std::string_view in = repaired;
  // The loop steps by two and unit reads two bytes, so an even size is what keeps the last read
  // inside the text.
  if (in.size() % 2 != 0) Fail("UTF-16 text with an odd number of bytes");
  const auto unit = [&](std::size_t i) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    const auto b1 = static_cast<unsigned char>(in[i + 1]);
    return static_cast<char32_t>(big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0));
  };
  std::string out;
  out.reserve(in.size() / 2 + in.size() / 8);
  for (std::size_t i = 0; i < in.size(); i += 2) {
    char32_t cp = unit(i);
    // The size condition makes sure a complete second unit follows; a high surrogate at the very
    // end falls through to the check for unpaired ones.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < in.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: the units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
        // step of i skips the second unit, which is already used.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is at least 0x10000 by now, so a value still in the surrogate range had no
    // partner. The byte position counts after the byte-order mark and after the repair of line
    // ends.
    if (cp >= 0xD800 && cp <= 0xDFFF) Fail(fmt::format("unpaired UTF-16 surrogate at byte {}", i));
    AppendUtf8(out, cp);
  }
  return out;
}

// Position of the XML declaration after leading blanks and comments, or npos. Works on any
// ASCII-compatible text (UTF-8, ISO-8859-1).
std::size_t DeclarationStart(std::string_view text) {
  std::size_t pos = 0;
  for (;;) {
    pos = text.find_first_not_of(" \t\r\n", pos);
    if (pos == std::string_view::npos) return pos;
    if (text.substr(pos, 4) == "<!--") {
      const std::size_t end = text.find("-->", pos + 4);
      // A comment that is never closed hides whatever follows, so the text counts as having no
      // declaration.
      if (end == std::string_view::npos) return end;
      pos = end + 3;
      continue;
    }
    // The character after "<?xml" must be a blank or "?", otherwise a processing instruction such
    // as "<?xml-stylesheet" would pass for the declaration.
    const bool declaration = text.substr(pos, 5) == "<?xml" && pos + 5 < text.size() &&
                             std::string_view(" \t\r\n?").find(text[pos + 5]) != text.npos;
    return declaration ? pos : std::string_view::npos;
  }
}

// Gives the declared name in upper case, so that comparing it ignores case: encoding='iso-8859-1'
// yields ISO-8859-1. The result is empty when there is no declaration, no encoding in it, or its
// quotes do not match up.
std::string DeclaredEncoding(std::string_view text) {
  const std::size_t start = DeclarationStart(text);
  if (start == std::string_view::npos) return {};
  // Without a closing "?>" the length is still larger than what is left, and substr then takes the
  // rest of the text.
  const std::string_view declaration = text.substr(start, text.find("?>", start) - start);
  std::size_t pos = declaration.find("encoding");
  if (pos == std::string_view::npos) return {};
  pos = declaration.find_first_of("\"'", pos);
  if (pos == std::string_view::npos) return {};
  // The value ends at the same kind of quote that opened it; XML allows both kinds.
  const std::size_t end = declaration.find(declaration[pos], pos + 1);
  if (end == std::string_view::npos) return {};
  std::string name(declaration.substr(pos + 1, end - pos - 1));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

Encoding EncodingWithoutBom(std::string_view bytes) {
  // Text that starts with "<" shows its byte order by where the zero byte stands. This must be
  // tested before the declaration is read, because DeclarationStart cannot find anything in UTF-16
  // bytes.
  if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') return Encoding::kUtf16Le;
  if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') return Encoding::kUtf16Be;
  const std::string declared = DeclaredEncoding(bytes);
  // The ASCII names belong here because ASCII text is already valid UTF-8; the bytes still go
  // through CheckUtf8.
  static const std::set<std::string> kUtf8 = {"", "UTF-8", "UTF8", "US-ASCII", "ASCII"};
  static const std::set<std::string> kLatin1 = {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1",
                                                "LATIN-1"};
  if (kUtf8.count(declared)) return Encoding::kUtf8;
  if (kLatin1.count(declared)) return Encoding::kLatin1;
  // Reached only when the declaration could be read byte by byte, which real UTF-16 does not
  // allow, so the declaration contradicts the bytes.
  if (declared.rfind("UTF-16", 0) == 0) Fail("UTF-16 declared but the text has no byte-order mark");
  Fail(fmt::format("unsupported encoding \"{}\"", declared));
}

// Text as UTF-8 from the declaration on; `dropped_lines` counts the lines cut off before it.
struct Utf8Text {
  std::string text;
  int dropped_lines = 0;
};

// A byte-order mark decides alone: the declared encoding is looked at only when there is none.
// Each branch either validates the bytes or builds new UTF-8, so the later steps can rely on
// well-formed text.
Utf8Text DecodeToUtf8(std::string_view bytes) {
  const auto starts_with = [&](std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
  };
  std::string text;
  if (starts_with("\xEF\xBB\xBF")) {
    text = std::string(bytes.substr(3));
    CheckUtf8(text);
  } else if (starts_with("\xFF\xFE")) {
    text = Utf16ToUtf8(bytes.substr(2), false);
  } else if (starts_with("\xFE\xFF")) {
    text = Utf16ToUtf8(bytes.substr(2), true);
  } else {
    switch (EncodingWithoutBom(bytes)) {
      case Encoding::kUtf16Le:
        text = Utf16ToUtf8(bytes, false);
        break;
      case Encoding::kUtf16Be:
        text = Utf16ToUtf8(bytes, true);
        break;
      case Encoding::kLatin1:
        text = Latin1ToUtf8(bytes);
        break;
      case Encoding::kUtf8:
        text = std::string(bytes);
        CheckUtf8(text);
        break;
    }
  }
  // pugixml hands out names and values as zero-terminated strings, so a NUL inside one would
  // silently cut it short.
  if (text.find('\0') != std::string::npos) Fail("NUL character in the text");
  Utf8Text result;
  const std::size_t start = DeclarationStart(text);
  // XML allows a declaration only at the very start, so blanks and comments before it are cut off.
  // Text without a declaration stays whole.
  if (start != std::string::npos && start > 0) {
    // The lines must be counted before the erase. Example: two line ends before the declaration
    // give 2, and LineAt reports the first remaining line as 1 + 2 + 0 = 3.
    result.dropped_lines = static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
    text.erase(0, start);
  }
  result.text = std::move(text);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Literals and values

std::optional<_variant_t> DecodeNumber(std::string_view text) {
  std::size_t pos = text.substr(0, 1) == "-" ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return pos > from;
  };
  if (!digits()) return std::nullopt;
  const bool fraction = pos < text.size() && text[pos] == '.';
  if (fraction) {
    ++pos;
    if (!digits()) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const char* end = text.data() + text.size();
  // A whole number is VT_I4 only if it fits 32 bits, and callers use that type as their test for
  // an integer. Example: "2147483647" stays an integer, while "2147483648" overflows here and goes
  // on to become a double.
  if (!fraction) {
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc() && ptr == end) return _variant_t(value);
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Digits too many for a double's range end here as no number.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return _variant_t(value);
}

// A value in single quotes becomes text, anything else must be a number. Example: 'it''s' gives
// it's, '' gives an empty text, and abc without quotes gives nothing.
std::optional<_variant_t> TryDecodeLiteral(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') {
    return DecodeNumber(literal);
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] == '\'') {
      // An inner quote counts only as the first of a doubled pair, and the closing quote may not
      // serve as the second. Example: in 'a'' the quote at index 2 has only the closing one behind
      // it, so the literal is refused.
      if (i + 2 >= literal.size() || literal[i + 1] != '\'') return std::nullopt;
      ++i;
    }
    text += literal[i];
  }
  return _variant_t(std::move(text));
}

// Counts code points by leaving out continuation bytes, so an accented letter of two bytes counts
// once. The text must be valid UTF-8 for this to hold.
std::size_t Utf8Length(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool IsIdentifier(std::string_view name) {
  // The parameter is unsigned char because isalnum is undefined for negative values. An empty name
  // is refused; a leading digit is allowed.
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The reverse of DbDefFieldTypeName, with exact case. A new type has to be added to kAll too, or
// documents using it are refused as having an unknown type.
std::optional<DbDefFieldType> FieldTypeFromName(std::string_view name) {
  static constexpr DbDefFieldType kAll[] = {
      DbDefFieldType::kId,    DbDefFieldType::kInt,  DbDefFieldType::kChar, DbDefFieldType::kNumc,
      DbDefFieldType::kDate,  DbDefFieldType::kTime, DbDefFieldType::kCurr, DbDefFieldType::kPerc,
      DbDefFieldType::kFloat, DbDefFieldType::kFlag};
  for (DbDefFieldType type : kAll) {
    if (name == DbDefFieldTypeName(type)) return type;
  }
  return std::nullopt;
}

bool HasSize(DbDefFieldType type) {
  return type == DbDefFieldType::kChar || type == DbDefFieldType::kNumc;
}

// Why a default does not suit its field, or empty when it does.
std::string DefaultFault(const DbDefField& field, std::string_view value) {
  const std::optional<_variant_t> number = DecodeNumber(value);
  switch (field.type) {
    case DbDefFieldType::kId:
    case DbDefFieldType::kInt:
    case DbDefFieldType::kNumc:
      // The type test refuses fractions and also whole numbers beyond 32 bits: "1.0" and
      // "3000000000" both decode as doubles.
      return number && number->vt() == VT_I4 ? "" : "not an integer";
    case DbDefFieldType::kCurr:
    case DbDefFieldType::kPerc:
    case DbDefFieldType::kFloat:
      return number ? "" : "not a number";
    case DbDefFieldType::kFlag:
      return value == "Y" || value == "N" ? "" : "not Y or N";
    case DbDefFieldType::kChar:
      return Utf8Length(value) <= static_cast<std::size_t>(field.size) ? ""
                                                                       : "longer than the field";
    case DbDefFieldType::kDate:
    case DbDefFieldType::kTime:
      // DATE and TIME defaults are taken as written, without a check of their form.
      return "";
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Document structure

class Parser {
 public:
  explicit Parser(Utf8Text text) : text_(std::move(text)) {}

  DbDefDocument Parse() {
    pugi::xml_document xml;
    // load_buffer works on its own copy, so text_ stays unchanged for LineAt. The encoding is
    // given explicitly because the declaration may still name the one the bytes had before
    // decoding; it also keeps pugixml's offsets equal to byte offsets in text_.
    const pugi::xml_parse_result result = xml.load_buffer(text_.text.data(), text_.text.size(),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      Fail(fmt::format("line {}: {}", LineAt(result.offset), result.description()));
    }
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "database") {
      FailAt(root, "the document element must be \"database\"");
    }
    // An empty list of allowed names means that the element may carry no attribute at all.
    CheckAttributes(root, {});
    DbDefDocument document;
    // The lists may come in any order and more than once; each adds to the tables collected so
    // far.
    for (const pugi::xml_node list : Elements(root)) {
      const std::string_view name = list.name();
      if (name == "usertables") {
        CheckAttributes(list, {});
        for (const pugi::xml_node table : Elements(list, "usertable")) {
          document.user_tables.push_back(UserTable(table));
        }
      } else if (name == "tables") {
        CheckAttributes(list, {});
        for (const pugi::xml_node table : Elements(list, "table")) {
          document.host_tables.push_back(HostTable(table));
        }
      } else {
        FailUnexpected(list);
      }
    }
    return document;
  }

 private:
  // Turns a byte offset in the cut text into a line of the delivered document, starting at 1.
  // Clamping keeps the count inside the text whatever offset the parser reports.
  int LineAt(std::ptrdiff_t offset) const {
    const auto end =
        text_.text.begin() +
        std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text_.text.size()));
    return 1 + text_.dropped_lines + static_cast<int>(std::count(text_.text.begin(), end, '\n'));
  }

  [[noreturn]] void FailAt(const pugi::xml_node node, const std::string& what) const {
    // A null node or one without a known offset has no line, so the message goes out without it.
    if (!node || node.offset_debug() < 0) Fail(what);
    Fail(fmt::format("line {}: {}", LineAt(node.offset_debug()), what));
  }

  [[noreturn]] void FailUnexpected(const pugi::xml_node node) const {
    FailAt(node,
           fmt::format("unexpected element \"{}\" in \"{}\"", node.name(), node.parent().name()));
  }

  // The child elements; text between them is a fault. With `expected`, every child must
  // have that name.
  std::vector<pugi::xml_node> Elements(const pugi::xml_node node,
                                       const char* expected = nullptr) const {
    std::vector<pugi::xml_node> elements;
    for (const pugi::xml_node child : node.children()) {
      // With parse_default, pugixml drops text made only of blanks, so indentation between
      // elements does not get here.
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        FailAt(node, fmt::format("unexpected text in \"{}\"", node.name()));
      }
      if (child.type() != pugi::node_element) continue;
      if (expected && std::string_view(child.name()) != expected) FailUnexpected(child);
      elements.push_back(child);
    }
    return elements;
  }

  void CheckAttributes(const pugi::xml_node node,
                       std::initializer_list<std::string_view> allowed) const {
    std::set<std::string_view> seen;
    for (const pugi::xml_attribute attribute : node.attributes()) {
      const std::string_view name = attribute.name();
      // Refusing unknown names means a misspelt optional attribute fails the document rather than
      // being silently ignored.
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
        FailAt(node, fmt::format("unexpected attribute \"{}\" in \"{}\"", name, node.name()));
      }
      // Looking up an attribute by name gives the first match, so without this check a second
      // value would be lost unnoticed.
      if (!seen.insert(name).second)
        FailAt(node, fmt::format("attribute \"{}\" given twice", name));
    }
  }

  std::string Required(const pugi::xml_node node, const char* name) const {
    const pugi::xml_attribute attribute = node.attribute(name);
    // For a pugixml attribute, empty() means that it is absent. One that is present with an empty
    // value passes here, and Identifier, Flag or Size then refuse it.
    if (attribute.empty()) {
      FailAt(node, fmt::format("\"{}\" lacks the attribute \"{}\"", node.name(), name));
    }
    return attribute.value();
  }

  std::string Identifier(const pugi::xml_node node, const char* name) const {
    std::string value = Required(node, name);
    if (!IsIdentifier(value)) {
      FailAt(node, fmt::format("{} \"{}\" of \"{}\" is not a name of letters, digits and \"_\"",
                               name, value, node.name()));
    }
    return value;
  }

  bool Flag(const pugi::xml_node node, const char* name, bool required) const {
    const pugi::xml_attribute attribute = node.attribute(name);
    // An optional flag that is left out is false; once written, it must be exactly "0" or "1", so
    // "true" is a fault.
    if (attribute.empty() && !required) return false;
    const std::string value = Required(node, name);
    if (value != "0" && value != "1") FailAt(node, fmt::format("{} must be \"0\" or \"1\"", name));
    return value == "1";
  }

  DbDefUserTable UserTable(const pugi::xml_node node) const {
    CheckAttributes(node, {"TableName", "TableDescription"});
    DbDefUserTable table;
    table.name = Identifier(node, "TableName");
    table.description = node.attribute("TableDescription").value();
    // The parts may come in any order and be repeated. Names in keys and rows are not compared
    // with the table's fields at this point.
    for (const pugi::xml_node part : Elements(node)) {
      const std::string_view name = part.name();
      CheckAttributes(part, {});
      if (name == "userfields") {
        Fields(part, table.fields);
      } else if (name == "userkeys") {
        for (const pugi::xml_node key : Elements(part, "userkey"))
          table.keys.push_back(Key(key, table));
      } else if (name == "data") {
        for (const pugi::xml_node row : Elements(part, "row")) table.rows.push_back(Row(row));
      } else {
        FailUnexpected(part);
      }
    }
    return table;
  }

  DbDefHostTable HostTable(const pugi::xml_node node) const {
    CheckAttributes(node, {"TableName", "TableDescription"});
    DbDefHostTable table;
    table.name = Identifier(node, "TableName");
    table.description = node.attribute("TableDescription").value();
    // A host table takes user fields only; a "userkeys" or "data" element in it is a fault.
    for (const pugi::xml_node part : Elements(node, "userfields")) {
      CheckAttributes(part, {});
      Fields(part, table.fields);
    }
    return table;
  }

  void Fields(const pugi::xml_node list, std::vector<DbDefField>& fields) const {
    for (const pugi::xml_node node : Elements(list, "userfield")) {
      DbDefField field = Field(node);
      // The list may already hold fields from an earlier "userfields" of the same table, so a name
      // is unique across all of them. Case counts in the comparison.
      const bool known = std::any_of(fields.begin(), fields.end(), [&](const DbDefField& other) {
        return other.name == field.name;
      });
      if (known) FailAt(node, fmt::format("field \"{}\" defined twice", field.name));
      fields.push_back(std::move(field));
    }
  }

  DbDefField Field(const pugi::xml_node node) const {
    CheckAttributes(node, {"Name", "Description", "Type", "Size", "DefaultValue", "Mandatory"});
    // A field must have no child elements; Elements itself already refuses text inside it.
    if (!Elements(node).empty()) FailUnexpected(Elements(node).front());
    DbDefField field;
    field.name = Identifier(node, "Name");
    field.description = node.attribute("Description").value();
    const std::string type = Required(node, "Type");
    const std::optional<DbDefFieldType> known = FieldTypeFromName(type);
    if (!known)
      FailAt(node, fmt::format("field \"{}\" has the unknown type \"{}\"", field.name, type));
    field.type = *known;
    // Must stay ahead of the default, because DefaultFault measures a CHAR default against
    // field.size.
    field.size = Size(node, field);
    // An absent attribute leaves the field without a default, while an empty one is a value: it
    // suits a CHAR field and is refused for a number or a FLAG.
    if (const pugi::xml_attribute value = node.attribute("DefaultValue"); !value.empty()) {
      field.default_value = value.value();
      const std::string fault = DefaultFault(field, *field.default_value);
      if (!fault.empty()) {
        FailAt(node, fmt::format("default \"{}\" of field \"{}\" is {}", value.value(), field.name,
                                 fault));
      }
    }
    field.mandatory = Flag(node, "Mandatory", false);
    // Rows may leave fields out and then take the default, so a mandatory field has to bring one.
    if (field.mandatory && !field.default_value) {
      FailAt(node, fmt::format("mandatory field \"{}\" has no default", field.name));
    }
    return field;
  }

  // Returns 0 for types that have no size; for CHAR and NUMC the size is required and at least 1.
  int Size(const pugi::xml_node node, const DbDefField& field) const {
    const pugi::xml_attribute attribute = node.attribute("Size");
    if (!HasSize(field.type)) {
      if (!attribute.empty()) {
        FailAt(node, fmt::format("field \"{}\": a size belongs to CHAR and NUMC only", field.name));
      }
      return 0;
    }
    const std::string text = Required(node, "Size");
    const std::optional<_variant_t> size = DecodeNumber(text);
    // The type is tested before ToLong, so "10.5" or a number beyond 32 bits is refused and never
    // converted.
    if (!size || size->vt() != VT_I4 || size->ToLong() < 1) {
      FailAt(node, fmt::format("field \"{}\" has the size \"{}\"", field.name, text));
    }
    return size->ToLong();
  }

  // The table is passed for the keys read so far, among which this one must not be yet. Elements
  // keep the order of the document.
  DbDefKey Key(const pugi::xml_node node, const DbDefUserTable& table) const {
    CheckAttributes(node, {"Name", "Unique", "IgnoreCase"});
    DbDefKey key;
    key.name = Identifier(node, "Name");
    key.unique = Flag(node, "Unique", true);
    key.ignore_case = Flag(node, "IgnoreCase", false);
    for (const pugi::xml_node element : Elements(node, "element")) {
      CheckAttributes(element, {"Name"});
      std::string name = Identifier(element, "Name");
      if (std::find(key.elements.begin(), key.elements.end(), name) != key.elements.end()) {
        FailAt(element, fmt::format("key \"{}\" names \"{}\" twice", key.name, name));
      }
      key.elements.push_back(std::move(name));
    }
    if (key.elements.empty()) FailAt(node, fmt::format("key \"{}\" has no element", key.name));
    const bool known = std::any_of(table.keys.begin(), table.keys.end(),
                                   [&](const DbDefKey& other) { return other.name == key.name; });
    if (known) FailAt(node, fmt::format("key \"{}\" defined twice", key.name));
    return key;
  }

  DbDefRow Row(const pugi::xml_node node) const {
    if (!Elements(node).empty()) FailUnexpected(Elements(node).front());
    DbDefRow row;
    // The attribute names of a row are field names and so cannot be checked against a fixed list;
    // this loop does the checks for form and for repeats that CheckAttributes does elsewhere.
    for (const pugi::xml_attribute attribute : node.attributes()) {
      DbDefValue value;
      value.field = attribute.name();
      value.literal = attribute.value();
      if (!IsIdentifier(value.field)) {
        FailAt(node, fmt::format("row value \"{}\" is not named by a field", value.field));
      }
      const bool twice = std::any_of(row.begin(), row.end(), [&](const DbDefValue& other) {
        return other.field == value.field;
      });
      if (twice) FailAt(node, fmt::format("attribute \"{}\" given twice", value.field));
      // XML quotes and SQL quotes are separate layers: Code="'01'" gives the text 01, Code="1"
      // gives the integer 1, and Code="x" fails. The literal is kept as written beside the decoded
      // value.
      std::optional<_variant_t> decoded = TryDecodeLiteral(value.literal);
      if (!decoded) {
        FailAt(node, fmt::format("value of \"{}\" is not an SQL literal: {}", value.field,
                                 value.literal));
      }
      value.value = std::move(*decoded);
      row.push_back(std::move(value));
    }
    return row;
  }

  Utf8Text text_;
};

}  // namespace

// These are the exact spellings a document must use, since FieldTypeFromName compares against
// them. The switch has no default label, so a compiler can warn about a type that was left out.
const char* DbDefFieldTypeName(DbDefFieldType type) {
  switch (type) {
    case DbDefFieldType::kId:
      return "ID";
    case DbDefFieldType::kInt:
      return "INT";
    case DbDefFieldType::kChar:
      return "CHAR";
    case DbDefFieldType::kNumc:
      return "NUMC";
    case DbDefFieldType::kDate:
      return "DATE";
    case DbDefFieldType::kTime:
      return "TIME";
    case DbDefFieldType::kCurr:
      return "CURR";
    case DbDefFieldType::kPerc:
      return "PERC";
    case DbDefFieldType::kFloat:
      return "FLOAT";
    case DbDefFieldType::kFlag:
      return "FLAG";
  }
  return "";
}

// Compares with exact case and returns null when nothing matches. The pointer refers into
// user_tables and is valid only while the document lives and that vector is not changed.
const DbDefUserTable* DbDefDocument::FindUserTable(std::string_view name) const {
  const auto found = std::find_if(user_tables.begin(), user_tables.end(),
                                  [&](const DbDefUserTable& table) { return table.name == name; });
  return found == user_tables.end() ? nullptr : &*found;
}

DbDefDocument ParseDbDefinition(std::string_view bytes) {
  if (bytes.empty()) Fail("the document is empty");
  return Parser(DecodeToUtf8(bytes)).Parse();
}

// Runs the same decoding as ParseDbDefinition but does not parse, so faults in the XML go
// unnoticed. The declaration is kept as written and may still name the former encoding although
// the result is UTF-8.
std::string DbDefinitionToUtf8(std::string_view bytes) { return DecodeToUtf8(bytes).text; }

// Uses the same rules as the values of data rows, but throws for a bad literal, and without a line
// because there is no document at hand.
_variant_t DecodeDbDefLiteral(std::string_view literal) {
  std::optional<_variant_t> value = TryDecodeLiteral(literal);
  if (!value) Fail(fmt::format("not an SQL literal: {}", literal));
  return std::move(*value);
}
