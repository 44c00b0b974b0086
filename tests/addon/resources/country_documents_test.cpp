// The add-on's country data and release documents: each parses, and the country data carry
// the rows every country needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/test_files.h"
#include "framework/db_definition.h"

namespace {

std::string ReadDocument(const std::string& name) {
  std::ifstream in(test_support::SourceFolder() / "addon" / "resources" / "db" / name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TextOf(const DbDefValue& value) { return DecodeDbDefLiteral(value.literal).ToString(); }

// Characters of a UTF-8 text.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

struct CountryDocument {
  const char* file;
  const char* country;
  std::size_t accountRows;  // KX_CDTN
  const char* typeIds;      // KX_CDPT1, in document order
};

TEST(CountryDocuments, EachHoldsTheTextRowsAndAccountDeterminations) {
  const char* const kGerman = "0000 LVA LINH LINP DG30 DG20 D20 GD25 GD40 GD50";
  const char* const kBelgian = "0000 LINH LINP DG20 DG30 D20 GD25 GD40 GD50";
  const char* const kCanadian = "0000 LVA LINH LINP DG30 DG20 D20";
  const char* const kAsian = "0000 LINP D20 D30";
  const CountryDocument documents[] = {
      {"19502_de.xml", "DE", 16, kGerman},
      {"19503_ch.xml", "CH", 1, kGerman},
      {"19504_at.xml", "AT", 1, kGerman},
      {"19505_es.xml", "ES", 1,
       "0000 LVA LIN02 LIN05 LIN10 LIN12 LIN15 LIN16 LIN20 LIN25 LIN33 LINP D20 D30"},
      {"19506_pt.xml", "PT", 1, "0000 LVA LVAF LINF LINP D20"},
      {"19507_gb.xml", "GB", 1, "0000 LINP D20 D30"},
      {"19508_fi.xml", "FI", 1, kGerman},
      {"19509_be_nl.xml", "BE", 1, kBelgian},
      {"19510_nl.xml", "NL", 1, "0000 LVA LINH LINP DG30 DG20 D20 GD25 GD40 GD50 LINF"},
      {"19511_be_fr.xml", "BE", 1, kBelgian},
      {"19512_se.xml", "SE", 1, kGerman},
      {"19513_ca_fr.xml", "CA", 1, kCanadian},
      {"19514_ca_en.xml", "CA", 1, kCanadian},
      {"19515_fr.xml", "FR", 0, "0000 LINP D50 D40 D375 D333"},
      {"19516_dk.xml", "DK", 0, "0000 LVA LINP D20"},
      {"19517_kr.xml", "KR", 1, kAsian},
      {"19518_cn_zh.xml", "CN", 1, kAsian},
      {"19519_sg_zh.xml", "SG", 1, kAsian},
      {"19520_sg_en.xml", "SG", 1, kAsian},
      {"19521_au.xml", "AU", 1, "0000 LVA LINP D20 D30"},
      {"19522_no.xml", "NO", 1, "0000 LVA LINH LINP D30 D20HY D20PR GD25 GD40 GD50"},
      {"19523_hu.xml", "HU", 1,
       "0000 LVA LINH LINP GD25 LINHU LIN03 LIN05 LIN14 LIN16 LIN20 LIN33 LIN50 LIN100"},
      {"19524_za.xml", "ZA", 1, "0000 LVA LINP D20 D30"},
      {"19528_cn_zhtw.xml", "CN", 1, kAsian},
  };
  for (const CountryDocument& expected : documents) {
    SCOPED_TRACE(expected.file);
    const DbDefDocument document = ParseDbDefinition(ReadDocument(expected.file));
    struct Count {
      const char* table;
      std::size_t rows;
    };
    for (const Count& count : {Count{"KX_STYP1", 3}, Count{"KX_SSTA1", 4}, Count{"KX_STRN1", 18},
                               Count{"KX_SDPM1", 7}, Count{"KX_CDPA1", 3}}) {
      const DbDefUserTable* table = document.FindUserTable(count.table);
      ASSERT_NE(table, nullptr) << count.table;
      EXPECT_EQ(table->rows.size(), count.rows) << count.table;
    }
    const DbDefUserTable* accounts = document.FindUserTable("KX_CDTN");
    EXPECT_EQ(accounts ? accounts->rows.size() : 0, expected.accountRows);
    const DbDefUserTable* types = document.FindUserTable("KX_CDPT1");
    ASSERT_NE(types, nullptr);
    std::string ids;
    for (const DbDefRow& row : types->rows) {
      for (const DbDefValue& value : row) {
        if (value.field == "DprTypID") ids += (ids.empty() ? "" : " ") + TextOf(value);
      }
    }
    EXPECT_EQ(ids, expected.typeIds);
  }
}

// Every text of a country or release document fits its field as the base schema sizes it
// (a longer text would be refused when the document is installed).
TEST(CountryDocuments, EveryTextFitsItsField) {
  const DbDefDocument base = ParseDbDefinition(ReadDocument("19501_base.xml"));
  for (const auto& entry : std::filesystem::directory_iterator(test_support::SourceFolder() /
                                                               "addon" / "resources" / "db")) {
    const std::string file = entry.path().filename().string();
    if (file == "19501_base.xml" || entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(file);
    const DbDefDocument document = ParseDbDefinition(ReadDocument(file));
    for (const DbDefUserTable& table : document.user_tables) {
      const DbDefUserTable* schema = base.FindUserTable(table.name);
      ASSERT_NE(schema, nullptr) << table.name;
      for (const DbDefRow& row : table.rows) {
        for (const DbDefValue& value : row) {
          for (const DbDefField& field : schema->fields) {
            if (field.name != value.field || field.size == 0) continue;
            EXPECT_LE(Characters(TextOf(value)), static_cast<std::size_t>(field.size))
                << table.name << "." << value.field << " " << value.literal;
          }
        }
      }
    }
  }
}

// Indexes of lookups whose cost would grow with the register, in the base for new companies and
// in a release delta for stored ones: the imported assets by number (the history sheet), the
// assets by inventory number (the import's duplicate check), the assets by a number pattern
// (the forms' searches, a LIKE that compares ignoring case), a type's documents in the order
// the document forms page through them, an asset's document lines (its documents tab, the
// delete check) and an asset's rows of the depreciation runs (every posting asks which runs
// reached the asset).
TEST(ReleaseDocuments, LookupsThatWouldGrowWithTheRegisterAreKeyed) {
  struct Case {
    const char* table;
    const char* key;
    std::vector<std::string> elements;
    bool ignoreCase;
  };
  const Case lookups[] = {{"KX_MDIM2", "AsstNum", {"AsstNum"}, false},
                          {"KX_OAMD", "InvNum", {"InvNum"}, false},
                          {"KX_OAMD", "AsstNumSearch", {"AsstNum"}, true},
                          {"KX_ODOC", "TrnsDocNum", {"TrnsID", "DocNum"}, false},
                          {"KX_ODOC2", "Account", {"Account"}, false},
                          {"KX_ODOC2", "AcctRevn", {"AcctRevn"}, false},
                          {"KX_ODRN3", "AsstNum", {"AsstNum"}, false}};
  for (const Case& lookup : lookups) {
    for (const char* file : {"19501_base.xml", "19530_delta_8_00_01_indexes.xml"}) {
      const DbDefDocument document = ParseDbDefinition(ReadDocument(file));
      const DbDefUserTable* table = document.FindUserTable(lookup.table);
      ASSERT_NE(table, nullptr) << file << " " << lookup.table;
      bool keyed = false;
      for (const DbDefKey& key : table->keys)
        keyed = keyed || (key.name == lookup.key && !key.unique &&
                          key.ignore_case == lookup.ignoreCase && key.elements == lookup.elements);
      EXPECT_TRUE(keyed) << file << " " << lookup.table << "." << lookup.key;
    }
  }
}

TEST(ReleaseDocuments, Parse) {
  for (const char* file :
       {"19526_delta_2007.xml", "19527_delta_2007_depr_calc.xml", "19529_delta_2007_fp1.xml"}) {
    const DbDefDocument document = ParseDbDefinition(ReadDocument(file));
    EXPECT_NE(document.FindUserTable("KX_STRN1"), nullptr) << file;
  }
}

// The two older deltas are single-byte text with comment lines before the declaration; the
// fields they add to stored tables carry the defaults that the stored rows then take.
TEST(ReleaseDocuments, OlderDeltasParseWithTheirTablesFieldsAndDefaults) {
  struct Expected {
    const char* file;
    const char* table;
    const char* field;  // nullptr: the table's fields are not looked at
    const char* defaultValue;
    std::size_t rows;
  };
  const Expected cases[] = {
      {"19500_delta_67.xml", "KX_CMDIM", "ImpID", nullptr, 0},
      {"19500_delta_67.xml", "KX_CPOL1", "Lang", nullptr, 0},
      {"19500_delta_67.xml", "KX_ODPVN", "SpDpPlan", nullptr, 0},
      {"19500_delta_67.xml", "KX_CDPT", "spAdDpr", "LINP", 0},
      {"19500_delta_67.xml", "KX_CDPA", "DefName", "N/A", 0},
      {"19500_delta_67.xml", "KX_SDPM1", "Country", " ", 4},
      {"19500_delta_67.xml", "KX_STRN1", "Country", " ", 2},
      {"19500_delta_67.xml", "KX_SDPM", nullptr, nullptr, 2},
      {"19525_delta_68sp1.xml", "KX_OPRJ", "PrjCode", nullptr, 0},
      {"19525_delta_68sp1.xml", "KX_CDPT", "RtPRTyp", "EDB", 0},
      {"19525_delta_68sp1.xml", "KX_ODPV", "OrDpArd", "0", 0},
      {"19525_delta_68sp1.xml", "KX_SMOD", "DeprCalc", "MB", 0},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(std::string(expected.file) + " " + expected.table);
    const std::string bytes = ReadDocument(expected.file);
    ASSERT_EQ(bytes.rfind("<!--", 0), 0u);
    EXPECT_NE(bytes.find("encoding=\"ISO-8859-1\"?>\r\n"), std::string::npos);
    const DbDefDocument document = ParseDbDefinition(bytes);
    const DbDefUserTable* table = document.FindUserTable(expected.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows.size(), expected.rows);
    if (!expected.field) continue;
    const DbDefField* field = nullptr;
    for (const DbDefField& candidate : table->fields)
      if (candidate.name == expected.field) field = &candidate;
    ASSERT_NE(field, nullptr) << expected.field;
    if (expected.defaultValue) {
      EXPECT_EQ(field->default_value.value_or("(none)"), expected.defaultValue);
    }
  }
  const DbDefDocument delta67 = ParseDbDefinition(ReadDocument("19500_delta_67.xml"));
  const DbDefUserTable* pools = delta67.FindUserTable("KX_CPOL1");
  ASSERT_NE(pools, nullptr);
  for (const DbDefField& field : pools->fields) {
    if (field.name == "Lang") {
      EXPECT_EQ(field.size, 2);
    }
  }
}

}  // namespace
