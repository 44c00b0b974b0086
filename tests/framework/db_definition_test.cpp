/*
 * Checks how ParseDbDefinition turns the bytes of a definition document into tables, fields, keys
 * and rows. The add-on's base and German documents are parsed once each and shared by the tests
 * that compare them with expected schema and data. Small documents built in the code cover the
 * encodings, the error reasons with their line numbers, and the decoding of single SQL literals.
 * The German document carries rows only, so its values are checked against the schema of the base.
 * Bad input is expected to surface as a _com_error whose description gives the reason.
 */
#include "framework/db_definition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/test_files.h"
#include "platform/com_error.h"
#include "platform/hresult.h"

namespace {

using namespace std::string_literals;

// A missing file is recorded as a test failure that names the path, but the function still
// returns, with an empty string that the parser then rejects.
std::string ReadDocument(const std::string& file) {
  const std::string path =
      (test_support::SourceFolder() / "addon" / "resources" / "db" / file).string();
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Parsed on first use and kept until the program ends, so references into it stay valid across
// tests. If parsing throws, the static stays uninitialised and the next call tries again.
const DbDefDocument& Base() {
  static const DbDefDocument document = ParseDbDefinition(ReadDocument("19501_base.xml"));
  return document;
}

// Shared in the same way as Base(). Its tables have no fields or keys, so look those up in Base()
// under the same table name.
const DbDefDocument& German() {
  static const DbDefDocument document = ParseDbDefinition(ReadDocument("19502_de.xml"));
  return document;
}

// Throws when the table is missing, so callers can bind a reference without a null check;
// GoogleTest reports the exception as a failure of that test. The reference points into the
// document passed in.
const DbDefUserTable& Table(const DbDefDocument& document, const std::string& name) {
  const DbDefUserTable* table = document.FindUserTable(name);
  if (!table) throw std::runtime_error("no table " + name);
  return *table;
}

// Returns a pointer into the vector, or null if no name matches exactly, including case. Callers
// assert on it before they read the field.
const DbDefField* FindField(const std::vector<DbDefField>& fields, const std::string& name) {
  for (const DbDefField& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Throws if the row does not carry the field, which keeps an absent value apart from one given as
// an empty text.
const _variant_t& Value(const DbDefRow& row, const std::string& field) {
  for (const DbDefValue& value : row) {
    if (value.field == field) return value.value;
  }
  throw std::runtime_error("no value " + field);
}

// Code points of UTF-8 text (the tests use the Basic Multilingual Plane only).
std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass for
    // ASCII in the next line.
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The first byte gives the length of the sequence. Four-byte sequences are not handled, and
    // the text must be well formed, because the following bytes are read without a check.
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    // Each following byte adds six bits. For C3 BC the first byte leaves 0x03, and (0x03 << 6) |
    // 0x3C gives 0xFC, the letter ü.
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out += cp;
    i += length;
  }
  return out;
}

// Latin-1 has the same numbers as the first 256 code points, so one cast per character is enough.
// Characters above U+00FF would be cut off, so the input must not contain them.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (char32_t cp : CodePoints(utf8)) out += static_cast<char>(cp);
  return out;
}

// Writes one 16-bit unit per code point, which is complete only within the Basic Multilingual
// Plane, since no surrogate pairs are formed.
std::string ToUtf16(const std::string& utf8, bool big_endian, bool bom) {
  std::string out;
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  // The mark goes through the same byte order as the text, so it comes out as FF FE for little
  // endian and FE FF for big endian.
  if (bom) put(0xFEFF);
  for (char32_t cp : CodePoints(utf8)) put(cp);
  return out;
}

// A text-mode copy: a CR byte before every LF byte.
std::string WithCrBeforeEveryLf(const std::string& bytes) {
  // Works on bytes, not characters. In UTF-16 LE a line end 0D 00 0A 00 becomes 0D 00 0D 0A 00, so
  // everything after it is shifted by one byte until the parser undoes this.
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Returns S_OK and leaves the description untouched if the document parses. Exceptions other than
// _com_error pass through to the test.
HRESULT ErrorOf(const std::string& bytes, std::string* description) {
  try {
    ParseDbDefinition(bytes);
  } catch (const _com_error& error) {
    *description = error.Description();
    return error.Error();
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The base document

TEST(DbDefinitionBaseDocument, HasEveryTableInOrderWithItsFieldsAndRows) {
  // Table name with its number of fields and rows, in document order. A deliberate change to the
  // base document has to be repeated here.
  struct Expected {
    const char* name;
    std::size_t fields;
    std::size_t rows;
  };
  const Expected expected[] = {
      {"KX_STYP", 2, 2},    {"KX_STYP1", 4, 0},  {"KX_SMOD", 4, 1},   {"KX_SSTA", 2, 4},
      {"KX_SSTA1", 5, 0},   {"KX_STRN", 2, 21},  {"KX_STRN1", 4, 0},  {"KX_SDPM", 2, 7},
      {"KX_SDPM1", 4, 0},   {"KX_CNUM", 9, 6},   {"KX_CDPA", 8, 3},   {"KX_CDPA1", 4, 3},
      {"KX_CCLSDPA", 6, 0}, {"KX_CPOL", 1, 0},   {"KX_CPOL1", 4, 0},  {"KX_CDPT", 46, 0},
      {"KX_CDPT1", 4, 33},  {"KX_CDTN", 20, 0},  {"KX_CUDF1", 4, 0},  {"KX_CMDIM", 7, 0},
      {"KX_MDIM2", 4, 0},   {"KX_MDIM3", 3, 0},  {"KX_OFPR", 7, 0},   {"KX_OAMD", 26, 0},
      {"KX_OAMD2", 9, 0},   {"KX_OAMD3", 16, 0}, {"KX_ODOC", 16, 0},  {"KX_ODOC2", 24, 0},
      {"KX_ODOC3", 29, 0},  {"KX_ODPV", 15, 0},  {"KX_ODPVN", 10, 0}, {"KX_ODRN", 15, 0},
      {"KX_ODRN2", 12, 0},  {"KX_ODRN3", 12, 0}, {"KX_OPRJ", 5, 0},   {"KX_OOCR", 5, 0},
  };
  const DbDefDocument& document = Base();
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(document.user_tables.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const DbDefUserTable& table = document.user_tables[i];
    SCOPED_TRACE(table.name);
    EXPECT_EQ(table.name, expected[i].name);
    EXPECT_FALSE(table.description.empty());
    EXPECT_EQ(table.fields.size(), expected[i].fields);
    EXPECT_EQ(table.rows.size(), expected[i].rows);
  }
  // Host tables are kept in a list of their own, apart from the add-on's user tables.
  ASSERT_EQ(document.host_tables.size(), 2u);
  EXPECT_EQ(document.host_tables[0].name, "OITM");
  EXPECT_EQ(document.host_tables[0].fields.size(), 5u);
  EXPECT_EQ(document.host_tables[1].name, "OJDT");
  EXPECT_EQ(document.host_tables[1].fields.size(), 2u);
}

TEST(DbDefinitionBaseDocument, KeysAreTheTablesPrimaryKeysOverTheirOwnFields) {
  for (const DbDefUserTable& table : Base().user_tables) {
    SCOPED_TRACE(table.name);
    // The one table of the base without a key. Its single row is therefore protected from doubling
    // by the rule for keyless tables, not by a key.
    if (table.name == "KX_SMOD") {
      EXPECT_TRUE(table.keys.empty());
      continue;
    }
    ASSERT_FALSE(table.keys.empty());
    EXPECT_EQ(table.keys[0].name, table.name + "_PK");
    EXPECT_TRUE(table.keys[0].unique);
    // A key element that names no field of its own table could not be turned into an index column.
    for (const DbDefKey& key : table.keys) {
      for (const std::string& element : key.elements) {
        EXPECT_NE(FindField(table.fields, element), nullptr) << key.name << " " << element;
      }
    }
  }
  // The table with a second key: the primary key comes first and is unique, while FisYear only
  // groups rows and may repeat.
  const DbDefUserTable& planned = Table(Base(), "KX_ODPVN");
  ASSERT_EQ(planned.keys.size(), 2u);
  EXPECT_EQ(planned.keys[0].elements, (std::vector<std::string>{"AsstNum", "DprArID", "RefFrom"}));
  EXPECT_EQ(planned.keys[1].name, "FisYear");
  EXPECT_FALSE(planned.keys[1].unique);
  EXPECT_EQ(planned.keys[1].elements, (std::vector<std::string>{"AsstNum", "FisYear"}));
}

TEST(DbDefinitionBaseDocument, FieldsCarryTypesSizesDefaultsAndMandatoryFlags) {
  // Size is 0 for types that take none; in this selection only CHAR and NUMC fields have one.
  struct Expected {
    const char* table;
    const char* field;
    DbDefFieldType type;
    int size;
    const char* default_value;  // null: none
    bool mandatory;
  };
  const Expected expected[] = {
      {"KX_SMOD", "DeprCalc", DbDefFieldType::kChar, 2, "MB", true},
      {"KX_SMOD", "ThresVal", DbDefFieldType::kInt, 0, "200", true},
      {"KX_SMOD", "SysInit", DbDefFieldType::kInt, 0, nullptr, false},
      {"KX_CDPT", "Include", DbDefFieldType::kFlag, 0, "N", true},
      {"KX_CDPT", "mYear05", DbDefFieldType::kNumc, 2, nullptr, false},
      {"KX_CDPT", "dFactor", DbDefFieldType::kFloat, 0, nullptr, false},
      {"KX_CDPT", "SalvPerc", DbDefFieldType::kPerc, 0, nullptr, false},
      {"KX_OAMD", "ToBeDeact", DbDefFieldType::kFlag, 0, "N", false},
      {"KX_OAMD", "CreaTime", DbDefFieldType::kTime, 0, nullptr, false},
      {"KX_OAMD", "CapDate", DbDefFieldType::kDate, 0, nullptr, false},
      {"KX_ODPV", "OrDpArd", DbDefFieldType::kCurr, 0, "0", false},
      {"KX_ODOC", "Code", DbDefFieldType::kChar, 15, nullptr, false},
      {"KX_OPRJ", "AsstNum", DbDefFieldType::kChar, 25, nullptr, false},
      {"KX_ODRN", "RunID", DbDefFieldType::kId, 0, nullptr, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.table) + "." + e.field);
    const DbDefField* field = FindField(Table(Base(), e.table).fields, e.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->type, e.type);
    EXPECT_EQ(field->size, e.size);
    // "No default" and a default are told apart by has_value, so a null in the table above demands
    // that the attribute is absent, not that it is empty.
    EXPECT_EQ(field->default_value.has_value(), e.default_value != nullptr);
    if (e.default_value) {
      EXPECT_EQ(*field->default_value, e.default_value);
    }
    EXPECT_EQ(field->mandatory, e.mandatory);
  }
  const std::vector<DbDefField>& items = Base().host_tables[0].fields;
  ASSERT_NE(FindField(items, "KX_TypID"), nullptr);
  EXPECT_EQ(FindField(items, "KX_TypID")->type, DbDefFieldType::kId);
  EXPECT_EQ(*FindField(items, "KX_TypID")->default_value, "1");
  // The two spaces are part of the text in the document: descriptions are taken over as written,
  // without collapsing blanks.
  EXPECT_EQ(FindField(items, "KX_LVA")->description, "KX: Limit to for  LVA");
  EXPECT_EQ(FindField(Base().host_tables[1].fields, "KX_REF")->size, 20);
}

TEST(DbDefinitionBaseDocument, BaseRowsHoldTheirValues) {
  // Unquoted literals become integers and quoted ones texts, so 200 must compare equal to a number
  // and 'MB' to a string.
  const DbDefRow& mode = Table(Base(), "KX_SMOD").rows.at(0);
  EXPECT_EQ(Value(mode, "SysInit"), _variant_t(0));
  EXPECT_EQ(Value(mode, "SysMode"), _variant_t(1));
  EXPECT_EQ(Value(mode, "DeprCalc"), _variant_t("MB"));
  EXPECT_EQ(Value(mode, "ThresVal"), _variant_t(200));

  const DbDefUserTable& ranges = Table(Base(), "KX_CNUM");
  EXPECT_EQ(Value(ranges.rows[0], "Prefix"), _variant_t(""));
  // All nine fields of the table are present, so the empty Prefix is a value of its own and not an
  // omitted field.
  EXPECT_EQ(ranges.rows[0].size(), 9u);
  EXPECT_EQ(Value(ranges.rows[3], "Prefix"), _variant_t("A-"));
  EXPECT_EQ(Value(ranges.rows[3], "Suffix"), _variant_t("T"));
  EXPECT_EQ(Value(ranges.rows[5], "Last"), _variant_t(199999999));

  const DbDefUserTable& types = Table(Base(), "KX_STRN");
  EXPECT_EQ(Value(types.rows[0], "TrnsID"), _variant_t("110"));
  // The quotes make 110 a text. The value holds the decoded form, while literal keeps the spelling
  // of the document with its quotes.
  EXPECT_EQ(types.rows[0][0].literal, "'110'");
  EXPECT_EQ(Value(types.rows[20], "TrnsName"),
            _variant_t("Scrapped(deactivate after useful life)"));
  EXPECT_EQ(Value(Table(Base(), "KX_CDPT1").rows[1], "Desc"),
            _variant_t("Immediate Writeoff  (GWG)"));
}

// ---------------------------------------------------------------------------------------------
// The German document and both together

TEST(DbDefinitionGermanDocument, HoldsOnlyGermanDataRows) {
  struct Expected {
    const char* name;
    std::size_t rows;
  };
  const Expected expected[] = {{"KX_STYP1", 3}, {"KX_SSTA1", 4},  {"KX_STRN1", 18}, {"KX_SDPM1", 7},
                               {"KX_CDPA1", 3}, {"KX_CDPT1", 10}, {"KX_CDTN", 16}};
  const DbDefDocument& document = German();
  ASSERT_EQ(document.user_tables.size(), std::size(expected));
  EXPECT_TRUE(document.host_tables.empty());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const DbDefUserTable& table = document.user_tables[i];
    SCOPED_TRACE(table.name);
    EXPECT_EQ(table.name, expected[i].name);
    EXPECT_TRUE(table.fields.empty());
    EXPECT_TRUE(table.keys.empty());
    EXPECT_EQ(table.rows.size(), expected[i].rows);
    // Language and country are not looked up for this table, because Value throws for a field that
    // the row does not carry.
    if (table.name == "KX_CDTN") continue;
    for (const DbDefRow& row : table.rows) {
      EXPECT_EQ(Value(row, "Lang"), _variant_t("DE"));
      EXPECT_EQ(Value(row, "Country"), _variant_t("DE"));
    }
  }
  EXPECT_EQ(Value(Table(document, "KX_CDPT1").rows[7], "Desc"),
            _variant_t("Geb\xC3\xA4ude 25 Jahre, 10,0%/5,0%/2,5%"));
  // The text is split after \x9F because a hex escape takes in every hex digit that follows, and
  // the "e" of the next word would become part of it.
  EXPECT_EQ(Value(Table(document, "KX_STRN1").rows[12 - 1], "Desc"),
            _variant_t("Manuelle au\xC3\x9F"
                       "erplanm\xC3\xA4\xC3\x9Fige Abschreibung"));
  const DbDefRow& first = Table(document, "KX_CDTN").rows[0];
  EXPECT_EQ(first.size(), 20u);
  // The same row mixes both kinds of literal: 1001 is unquoted and becomes an integer, while the
  // account 0027 is quoted and keeps its leading zeros.
  EXPECT_EQ(Value(first, "AcctDetn"), _variant_t(1001));
  EXPECT_EQ(Value(first, "AcBalanc"), _variant_t("0027"));
  EXPECT_EQ(Value(first, "AcSaRevN"), _variant_t(""));
  EXPECT_EQ(Value(Table(document, "KX_CDTN").rows[15], "Desc"), _variant_t("SKR04 - GWG"));
}

// Every value names a field of the base schema and suits it: texts in text fields within
// their size (in characters), numbers in numeric fields, flags "Y" or "N".
TEST(DbDefinitionDocuments, EveryRowValueFitsItsFieldInTheBaseSchema) {
  for (const DbDefDocument* document : {&Base(), &German()}) {
    for (const DbDefUserTable& table : document->user_tables) {
      // The schema comes from the base for both documents. Table throws here if the German
      // document names a table that the base does not define.
      const DbDefUserTable& schema = Table(Base(), table.name);
      for (const DbDefRow& row : table.rows) {
        for (const DbDefValue& value : row) {
          SCOPED_TRACE(table.name + "." + value.field + " = " + value.literal);
          const DbDefField* field = FindField(schema.fields, value.field);
          // Stops the test at an unknown field name, since the switch reads through the pointer.
          ASSERT_NE(field, nullptr);
          switch (field->type) {
            case DbDefFieldType::kChar:
              ASSERT_EQ(value.value.vt(), VT_BSTR);
              // Sizes count characters, not bytes: "Gebäude" has 7 characters but 8 bytes in
              // UTF-8, so comparing byte lengths would reject texts that fit.
              EXPECT_LE(CodePoints(value.value.ToString()).size(),
                        static_cast<std::size_t>(field->size));
              break;
            case DbDefFieldType::kFlag:
              EXPECT_TRUE(value.value == _variant_t("Y") || value.value == _variant_t("N"));
              break;
            case DbDefFieldType::kId:
            case DbDefFieldType::kInt:
              EXPECT_EQ(value.value.vt(), VT_I4);
              break;
            // The remaining types accept whole and fractional numbers, which decode to different
            // variant types, so the check only rules out text.
            default:
              EXPECT_NE(value.value.vt(), VT_BSTR);
          }
        }
      }
    }
  }
}

// Installs both documents twice the way the installer does, as far as rows go: a row whose
// unique key values exist is skipped, a keyless table takes rows only while empty.
TEST(DbDefinitionDocuments, BaseThenGermanGiveTheRowCountsOfANewGermanCompany) {
  // Holds the key values of each installed row per table and lives across both passes, so the
  // second pass meets the rows of the first.
  std::map<std::string, std::vector<std::vector<_variant_t>>> installed;
  const auto install = [&](const DbDefDocument& document) {
    for (const DbDefUserTable& table : document.user_tables) {
      const DbDefUserTable& schema = Table(Base(), table.name);
      auto& rows = installed[table.name];
      if (schema.keys.empty()) {
        // Without a key there is nothing to compare, so empty entries stand in for the rows and
        // only their number counts.
        if (rows.empty()) rows.resize(table.rows.size());
        continue;
      }
      for (const DbDefRow& row : table.rows) {
        std::vector<_variant_t> key;
        // Only the first key decides, which is the unique primary key. Every row has to give a
        // value for each of its elements, or Value throws.
        for (const std::string& element : schema.keys[0].elements)
          key.push_back(Value(row, element));
        if (std::find(rows.begin(), rows.end(), key) == rows.end()) rows.push_back(key);
      }
    }
  };
  // The second pass must end with the same counts as the first; any growth would mean that a row
  // was not recognised by its key.
  for (int pass = 0; pass < 2; ++pass) {
    install(Base());
    install(German());
    SCOPED_TRACE(pass);
    // Where both documents fill a table the counts add up, as no key occurs in both: KX_CDPT1 has
    // 33 + 10 = 43 rows and KX_CDPA1 has 3 + 3 = 6.
    const std::map<std::string, std::size_t> expected = {
        {"KX_STYP", 2},  {"KX_SMOD", 1},   {"KX_SSTA", 4},   {"KX_STRN", 21}, {"KX_SDPM", 7},
        {"KX_CNUM", 6},  {"KX_CDPA", 3},   {"KX_CDPT1", 43}, {"KX_CDTN", 16}, {"KX_STYP1", 3},
        {"KX_SSTA1", 4}, {"KX_STRN1", 18}, {"KX_SDPM1", 7},  {"KX_CDPA1", 6}};
    for (const auto& [name, count] : expected) EXPECT_EQ(installed[name].size(), count) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Encodings

TEST(DbDefinitionEncodings, EveryEncodingGivesTheSameUtf8Text) {
  // Builds one document that differs only in the encoding it declares. It has characters outside
  // ASCII in an attribute and in a row, doubled quotes and a negative fraction, so a wrong
  // decoding shows up in the values.
  const auto source = [](const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?>\r\n<database>\r\n <usertables>\r\n  <usertable TableName=\"KX_T\" "
           "TableDescription=\"Grundst\xC3\xBC"
           "cke\">\r\n   <data><row Desc=\"'Geb\xC3\xA4ude "
           "''alt'''\" Nr=\"-2.5\"/></data>\r\n  </usertable>\r\n </usertables>\r\n</database>\r\n";
  };
  // Standard XML wants its declaration at the very start, but the parser has to accept comments
  // ahead of it. The Ä in the first one must be decoded before the declared encoding has been
  // read.
  const std::string comments =
      "<!-- \xC3\x84nderungen:\r\n  erste Fassung -->\r\n<!-- zweite -->\r\n";
  const std::string utf16 = ToUtf16(source("UTF-16"), false, true);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Without a byte-order mark the UTF-16 text can be recognised only by the pattern of its bytes.
  // The last case repeats the marked little-endian text with its additional CR bytes.
  const Case cases[] = {
      {"ISO-8859-1", ToLatin1(source("ISO-8859-1"))},
      {"ISO-8859-1 after comments", ToLatin1(comments + source("ISO-8859-1"))},
      {"UTF-8", source("UTF-8")},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + source("UTF-8")},
      {"UTF-16 LE with BOM", utf16},
      {"UTF-16 BE with BOM", ToUtf16(source("UTF-16"), true, true)},
      {"UTF-16 LE without BOM", ToUtf16(source("UTF-16"), false, false)},
      {"UTF-16 LE after comments", ToUtf16(comments + source("UTF-16"), false, true)},
      {"UTF-16 LE with a CR byte before every LF byte", WithCrBeforeEveryLf(utf16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DbDefDocument document = ParseDbDefinition(c.bytes);
    ASSERT_EQ(document.user_tables.size(), 1u);
    const DbDefUserTable& table = document.user_tables[0];
    EXPECT_EQ(table.description,
              "Grundst\xC3\xBC"
              "cke");
    ASSERT_EQ(table.rows.size(), 1u);
    // In ''alt''' the last three quotes are one doubled quote and the closing one, so the value
    // ends in a single quote.
    EXPECT_EQ(Value(table.rows[0], "Desc"), _variant_t("Geb\xC3\xA4ude 'alt'"));
    EXPECT_EQ(Value(table.rows[0], "Nr"), _variant_t(-2.5));
    // rfind with position 0 tests the start of the string only. It demands that a byte-order mark
    // and leading comments are gone from the converted text.
    EXPECT_EQ(DbDefinitionToUtf8(c.bytes).rfind("<?xml version=\"1.0\"", 0), 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST(DbDefinitionFaults, MalformedDocumentsThrowDbCreateFailedWithTheReason) {
  // Puts the content inside one valid table, so that the content is the only thing that can be
  // refused.
  const auto doc = [](const std::string& table_content) {
    return "<database><usertables><usertable TableName=\"KX_T\">" + table_content +
           "</usertable></usertables></database>";
  };
  const auto field = [&](const std::string& attributes) {
    return doc("<userfields><userfield Name=\"F\" " + attributes + "/></userfields>");
  };
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // Each reason is only a part of the expected description, so the wording around it may change.
  // The last two inputs need the s suffix because they contain zero bytes: the first is a mark
  // plus five bytes, which is odd, and the second has the unit D800 followed by "<" instead of its
  // second half.
  const Case cases[] = {
      {"", "empty"},
      {"<database><usertables></database>", "line 1"},
      {"<schema/>", "document element must be \"database\""},
      {"<database>loose text</database>", "unexpected text"},
      {doc("<userfeld/>"), "unexpected element \"userfeld\""},
      {"<database><usertables><usertable TableName=\"KX_T; DROP TABLE "
       "OITM\"/></usertables></database>",
       "not a name"},
      {"<database><usertables><usertable/></usertables></database>",
       "lacks the attribute \"TableName\""},
      {field("Type=\"CHAR\""), "lacks the attribute \"Size\""},
      {field("Type=\"CHAR\" Size=\"0\""), "size \"0\""},
      {field("Type=\"TEXT\""), "unknown type \"TEXT\""},
      {field("Type=\"DATE\" Size=\"8\""), "CHAR and NUMC only"},
      {field("Type=\"INT\" Mandatory=\"1\""), "has no default"},
      {field("Type=\"INT\" DefaultValue=\"abc\""), "not an integer"},
      {field("Type=\"FLAG\" DefaultValue=\"J\""), "not Y or N"},
      {field("Type=\"CHAR\" Size=\"2\" DefaultValue=\"MBX\""), "longer than the field"},
      {field("Type=\"INT\" Mandatory=\"yes\" DefaultValue=\"1\""), "must be \"0\" or \"1\""},
      {field("Type=\"INT\" Colour=\"red\""), "unexpected attribute \"Colour\""},
      {doc("<userfields><userfield Name=\"F\" Type=\"INT\"/><userfield Name=\"F\" Type=\"ID\"/>"
           "</userfields>"),
       "field \"F\" defined twice"},
      {doc("<userkeys><userkey Name=\"K\" Unique=\"1\"/></userkeys>"), "no element"},
      {doc("<userkeys><userkey Name=\"K\"><element Name=\"F\"/></userkey></userkeys>"),
       "lacks the attribute \"Unique\""},
      {doc("<userkeys><userkey Name=\"K\" Unique=\"0\" IgnoreCase=\"yes\"><element Name=\"F\"/>"
           "</userkey></userkeys>"),
       "must be \"0\" or \"1\""},
      {doc("<data><row Nr=\"1\" Nr=\"2\"/></data>"), "given twice"},
      {doc("<data><row Desc=\"Book\"/></data>"), "not an SQL literal: Book"},
      {doc("<data><row Desc=\"'a'; DELETE FROM OITM; --'\"/></data>"), "not an SQL literal"},
      {doc("<data><row Nr=\"1; DELETE FROM OITM\"/></data>"), "not an SQL literal"},
      {"<?xml version=\"1.0\"?><database><usertables><usertable TableName=\"KX_\xE4\"/>"
       "</usertables></database>",
       "invalid UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><database/>", "unsupported encoding"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><database/>", "no byte-order mark"},
      {"\xFF\xFE<\0d\0b"s, "odd number of bytes"},
      {"\xFF\xFE\x00\xD8<\0"s, "unpaired UTF-16 surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A fresh string per case, so a document that is wrongly accepted cannot match the reason of
    // the case before it.
    std::string description;
    EXPECT_EQ(ErrorOf(c.bytes, &description), NQ_E_DBCREATE_FAILED);
    EXPECT_NE(description.find(c.reason), std::string::npos) << description;
  }
}

TEST(DbDefinitionFaults, TheReasonNamesTheLineOfTheSourceText) {
  // The row with the bad literal is on the fifth line: declaration, database, usertables,
  // usertable, then data.
  const std::string body =
      "<?xml version=\"1.0\"?>\r\n<database>\r\n<usertables>\r\n<usertable TableName=\"KX_T\">\r\n"
      "<data><row Desc=\"x\"/></data>\r\n</usertable></usertables></database>\r\n";
  std::string description;
  ErrorOf(body, &description);
  EXPECT_NE(description.find("line 5:"), std::string::npos) << description;
  ErrorOf(ToUtf16("<!-- one\r\ntwo -->\r\n" + body, false, true), &description);
  EXPECT_NE(description.find("line 7:"), std::string::npos) << description;
}

TEST(DbDefinitionLiterals, TextsAndNumbersDecodeAnythingElseIsRefused) {
  // Quoted digits stay text, so '0027' keeps its zeros. 2147483647 is the largest 32-bit integer;
  // one more no longer fits and becomes a double.
  const std::pair<const char*, _variant_t> good[] = {
      {"'Book depreciation'", _variant_t("Book depreciation")},
      {"''", _variant_t("")},
      {"'it''s'", _variant_t("it's")},
      {"''''", _variant_t("'")},
      {"'0027'", _variant_t("0027")},
      {"100", _variant_t(100)},
      {"-1", _variant_t(-1)},
      {"2147483647", _variant_t(2147483647)},
      {"2147483648", _variant_t(2147483648.0)},
      {"0.0125", _variant_t(0.0125)},
  };
  for (const auto& [literal, value] : good)
    EXPECT_EQ(DecodeDbDefLiteral(literal), value) << literal;
  // In "'''" the last two quotes form one doubled quote, so the text is not closed, and in "'a'b'"
  // it closes too early. Numbers need digits on both sides of the point and take no plus sign,
  // exponent, blank or hex form.
  for (const char* bad :
       {"", "'", "'''", "'a'b'", "abc", "1e5", "1.", ".5", "+1", " 1", "N'x'", "0x10"}) {
    EXPECT_THROW(DecodeDbDefLiteral(bad), _com_error) << bad;
  }
}

}  // namespace
