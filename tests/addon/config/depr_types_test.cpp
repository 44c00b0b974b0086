/*
 * Checks how depreciation types move between their table rows, the record and the business object.
 * The first tests need no database and pin the code tables, the defaults and the small
 * calculations of the record. The others share a company fixture: they put rows in place, position
 * the object with Goto or the record menu calls, copy its record out with GetData, change it, hand
 * it back with SetData and then call Add, Update or Delete. Results are read back by plain SQL, so
 * a write is judged by what the tables hold and not by what the object reports.
 */
#include "addon/config/depr_types.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_type_cache.h"
#include "framework/languages.h"

namespace {

using config_test::ConfigCompanyTest;

const CKXLanguage kEnglish("EN");
const CKXLanguage kFrench("FR");
// Language and country together decide which text row a type shows. Germany stands for a company
// whose texts are joined by language alone, Britain for one that also needs the country to match.
const CKXCountry kGermany("DE");
const CKXCountry kBritain("GB");
const CKXCountry kNewZealand("NZ");

// ---- the record and its code tables

TEST(DeprTypeCodesTest, TextsAndCodesBothWays) {
  // The position gives the code: index 0 is code 1, so "SDB" at index 5 is 6 and "EL" at index 11
  // is 12. Inserting a text in the middle would shift the codes after it.
  const char* periods[] = {"PR",  "HY",  "FY",  "YR",  "6M",  "SDB",
                           "EDB", "FCP", "FNP", "LPP", "LCP", "EL"};
  for (int code = 1; code <= 12; ++code) {
    EXPECT_EQ(PeriodControlFromText(periods[code - 1]), code);
    EXPECT_EQ(PeriodControlToText(code), periods[code - 1]);
  }
  // An unknown text does not fail but reads as PR, and the comparison is case-sensitive, so "edb"
  // is as unknown as an empty text. The other direction has its own fallback, "00", for a number
  // outside 1 to 12.
  EXPECT_EQ(PeriodControlFromText(""), kxPeriodPR);
  EXPECT_EQ(PeriodControlFromText("edb"), kxPeriodPR);
  EXPECT_EQ(PeriodControlToText(13), "00");
  // Bases and divisors fall back to 0 instead of a valid code, and 0 is written as "000". A row
  // with an unknown base therefore comes back from a read and a write with "000" in that column.
  EXPECT_EQ(DeprBaseFromText("NBV"), 2);
  EXPECT_EQ(DeprBaseFromText("apc"), 0);
  EXPECT_EQ(DeprBaseToText(0), "000");
  EXPECT_EQ(DivisorFromText("TUL"), 1);
  EXPECT_EQ(DivisorFromText("XX"), 0);
  EXPECT_EQ(DivisorToText(4), "000");
  EXPECT_EQ(SpecialMethodFromText("2"), 2);
  EXPECT_EQ(SpecialMethodFromText("3"), 0);
  EXPECT_EQ(SpecialMethodToText(0), "0");
  EXPECT_EQ(DeprMethodToInt(8), 0);
}

TEST(DeprTypeRecordTest, ClearGivesTheDefaultsOfANewType) {
  CKXDeprTypesCntr type;
  // Two fields are set away from their defaults first, so that the checks show Clear resetting a
  // used record and not only a fresh one.
  type.SetDprTypID("X");
  type.SetsPercent(CNQCurrency(5));
  type.Clear();
  EXPECT_EQ(type.GetDprTypID(), "");
  EXPECT_EQ(type.GetValFrom(), CNQDateTime(1900, 1, 1));
  EXPECT_EQ(type.GetValTo(), CNQDateTime(9999, 12, 31));
  EXPECT_TRUE(type.GetRounding());
  EXPECT_TRUE(type.GetDprRtMon());
  EXPECT_TRUE(type.GetmaDecBa());
  EXPECT_FALSE(type.GetInclude());
  for (int code : {type.GetPerAcq1(), type.GetPerAcq2(), type.GetPerRet()}) EXPECT_EQ(code, 1);
  // 7 is EDB, the seventh text of the period table, while the period fields above default to 1,
  // which is PR.
  for (int code : {type.GetAcqPRTyp(), type.GetSubPRTyp(), type.GetRtPRTyp()}) EXPECT_EQ(code, 7);
  EXPECT_EQ(type.GetDpMethID(), 1);
  EXPECT_EQ(type.GetsBase(), kxBaseAPC);
  EXPECT_EQ(type.GetsDivisor(), kxDivisorRL);
  EXPECT_EQ(type.GetdBase(), kxBaseNBV);
  EXPECT_EQ(type.GetMBase(4), kxBaseAPC);
  EXPECT_EQ(type.GetspMeth(), 1);
  EXPECT_EQ(type.GetsPercent(), CNQCurrency(0));
}

TEST(DeprTypeRecordTest, LevelOfAYearCount) {
  CKXDeprTypesCntr type;
  type.Clear();
  // The year counts of the levels add up: level 0 covers years 0 to 5 and level 1 the next 10, up
  // to 5 + 10 = 15. Year 16 lies past the last level with years and gives -1, so a caller must be
  // ready for a negative index.
  type.SetMYear(0, 5);
  type.SetMYear(1, 10);
  type.SetMYear(7, 99);  // no such level: nothing changes
  for (int years = 0; years <= 16; ++years) {
    const int expected = years <= 5 ? 0 : years <= 15 ? 1 : -1;
    EXPECT_EQ(type.GetLevelForYear(years), expected) << years;
  }
}

TEST(DeprTypeRecordTest, ShortDescriptionIsThirtyCharacters) {
  CKXDeprTypesCntr type;
  type.SetDesc("Lineare Abschreibung über 40 Jahre, Gebäude");  // 43 characters, one of 2 bytes
  // The cut counts characters, not bytes. These 30 characters take 31 bytes because of the "ü";
  // cutting after 30 bytes would lose the final "J", and a cut inside a two-byte character would
  // leave broken text.
  EXPECT_EQ(type.GetDescShort(), "Lineare Abschreibung über 40 J");
  type.SetDesc("kurz");
  EXPECT_EQ(type.GetDescShort(), "kurz");
}

// ---- reading and writing rows

class DeprTypesTest : public ConfigCompanyTest {
 protected:
  // A stored type with codes and percentages as the table may hold them.
  void InsertRawType() {
    // Plain SQL goes round the checks and fallbacks of the business object, so the row can hold
    // what Add would refuse or never write: method 8, the base 'XYZ', the special method '3' and a
    // lower-case 'edb'. Columns left out, such as U_mBase02, stay null.
    Exec(
        "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DefName, U_DpMethID, U_DeprTo, "
        "U_Rounding, U_PerAcq1, U_PerAcq2, U_PerRet, U_Include, U_SalvPerc, U_DprRtMon, "
        "U_PerDpRev, U_AcqPRTyp, U_SubPRTyp, U_RtPRTyp, U_ValFrom, U_ValTo, U_sBase, "
        "U_sDivisor, U_sPercent, U_dBase, U_dPercent, U_dFactor, U_mBase01, U_mYear01, "
        "U_mPerc01, U_mYear02, U_mPerc02, U_maDecBa, U_spMeth, U_spConcP, U_spMaxPe, "
        "U_DeprTpID) VALUES ('R1', 'R1', 'RAW', 'Raw type', 8, 1.5, 'Y', '', 'HY', 'EL', 'N', "
        "10, 'N', 25, '', '', 'edb', '20240101', '20301231', 'XYZ', 'TUL', 12.5, 'NBV', 33.3333, "
        "2.5, 'PRC', 5, 10, 10, 7.25, 'Y', '3', 4, 50, 'P1')");
  }

  // The column text goes into the SELECT as it stands, so callers also pass expressions, such as
  // several columns joined with '/' or COUNT(*).
  std::string Stored(const std::string& column, const std::string& id = "RAW") {
    return Text("SELECT " + column + " FROM \"@KX_CDPT\" WHERE U_DprTypID = '" + id + "'");
  }

  // A type with its text rows.
  void AddType(const std::string& id, const std::string& lang, const std::string& country,
               const std::string& desc) {
    // Stores through the business object, so an empty description leaves the type without a text
    // row. The name "Name of T1" differs from the description on purpose: a test can tell whether
    // a text row or the fallback name was read. A failed ASSERT here ends only this helper, not
    // the calling test.
    CKXDeprTypes types(company_, CKXLanguage(lang), CKXCountry(country));
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID(id);
    type.SetDefName("Name of " + id);
    type.SetLang(lang);
    type.SetCountry(country);
    type.SetDesc(desc);
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();
  }

  // Writes the text row alone and does not check that the type exists, which lets a test leave a
  // text without its type. The key joins id, language and country, for example "T1FRDE".
  void AddText(const std::string& id, const std::string& lang, const std::string& country,
               const std::string& desc) {
    Exec(
        "INSERT INTO \"@KX_CDPT1\" (Code, Name, U_DprTypID, U_Lang, U_Country, U_Desc) VALUES "
        "('" +
        id + lang + country + "', 'x', '" + id + "', '" + lang + "', '" + country + "', '" + desc +
        "')");
  }

  long long TextRows(const std::string& id) {
    return std::stoll(Text("SELECT COUNT(*) FROM \"@KX_CDPT1\" WHERE U_DprTypID = '" + id + "'"));
  }
};

TEST_F(DeprTypesTest, StoredCodesAndPercentagesAsTheRecordHoldsThem) {
  InsertRawType();
  CKXDeprTypes types(company_, kEnglish, kGermany);
  ASSERT_EQ(types.Goto("RAW"), S_OK);
  CKXDeprTypesCntr type;
  // Reading divides the scaled percentages by 100, so a stored 33.3333 becomes 0.333333 and 7.25
  // becomes 0.0725. SalvPerc and PerDpRev are the exceptions and arrive as stored, which matters
  // as soon as the record is written back.
  types.GetData(type);
  EXPECT_EQ(type.GetDpMethID(), 0);                     // 8 is no method
  EXPECT_EQ(type.GetsPercent(), CNQCurrency("0.125"));  // 12.5 %
  EXPECT_EQ(type.GetdPercent(), CNQCurrency("0.333333"));
  EXPECT_EQ(type.GetSalvPerc(), CNQCurrency(10));  // as stored
  EXPECT_EQ(type.GetPerDpRev(), CNQCurrency(25));
  EXPECT_EQ(type.GetdFactor(), CNQCurrency("2.5"));  // never scaled
  EXPECT_EQ(type.GetMPerc(0), CNQCurrency("0.1"));
  EXPECT_EQ(type.GetMPerc(1), CNQCurrency("0.0725"));
  EXPECT_EQ(type.GetspMaxPe(), CNQCurrency("0.5"));
  EXPECT_EQ(type.GetPerAcq1(), kxPeriodPR);  // empty
  EXPECT_EQ(type.GetPerAcq2(), kxPeriodHY);
  EXPECT_EQ(type.GetPerRet(), kxPeriodEL);
  EXPECT_EQ(type.GetAcqPRTyp(), kxPeriodEDB);  // empty pro-rata types read EDB
  EXPECT_EQ(type.GetSubPRTyp(), kxPeriodEDB);
  EXPECT_EQ(type.GetRtPRTyp(), kxPeriodPR);  // "edb" is no code
  EXPECT_EQ(type.GetsBase(), 0);
  EXPECT_EQ(type.GetsDivisor(), kxDivisorTUL);
  EXPECT_EQ(type.GetMBase(0), kxBasePRC);
  EXPECT_EQ(type.GetMBase(1), 0);  // null
  EXPECT_EQ(type.GetMYear(0), 5);
  EXPECT_EQ(type.GetspMeth(), 0);  // "3"
  EXPECT_EQ(type.GetspConcP(), 4);
  EXPECT_EQ(type.GetValFrom(), CNQDateTime(2024, 1, 1));
  EXPECT_EQ(type.GetValTo(), CNQDateTime(2030, 12, 31));
  EXPECT_TRUE(type.GetRounding());
  EXPECT_FALSE(type.GetDprRtMon());
  EXPECT_EQ(type.GetDeprTpID(), "P1");
  EXPECT_EQ(type.GetDesc(), "Raw type");  // no text row: the stored name
  EXPECT_EQ(type.GetDefName(), "Raw type");

  // SalvPerc and PerDpRev are written times 100: written back as read, they would be 1,000 %
  // and 2,500 %, which the type refuses as its form does, storing nothing.
  EXPECT_LT(types.Update(), 0);
  EXPECT_EQ(types.GetLastErrorMessage(),
            "Invalid input; percentage must be a number from 0 to 100.");
  // The still empty U_AcqPRTyp shows that the refusal came before any column was written: a
  // successful update would have put EDB there.
  EXPECT_EQ(Stored("U_SalvPerc || '/' || U_PerDpRev || '/' || U_AcqPRTyp"), "10.0/25.0/");
  // Written back as fractions, the codes take their fallback texts and the percentages are
  // stored again.
  type.SetSalvPerc(CNQCurrency("0.1"));
  type.SetPerDpRev(CNQCurrency("0.25"));
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  // An update normalises the whole row, not just the fields that were changed: the two empty
  // pro-rata types become EDB, while 'edb' and the empty U_PerAcq1 become PR.
  EXPECT_EQ(Stored("U_AcqPRTyp || U_SubPRTyp || '/' || U_RtPRTyp || '/' || U_PerAcq1"),
            "EDBEDB/PR/PR");
  // The codes that read as 0 are stored as 0 in their own form: 'XYZ' and the null base of level 2
  // become "000", the special method '3' and the method 8 become 0.
  EXPECT_EQ(Stored("U_sBase || '/' || U_spMeth || '/' || U_DpMethID || '/' || U_mBase02"),
            "000/0/0/000");
  EXPECT_EQ(Stored("U_sPercent || '/' || U_dPercent || '/' || U_mPerc02 || '/' || U_spMaxPe"),
            "12.5/33.3333/7.25/50.0");
  EXPECT_EQ(Stored("U_SalvPerc || '/' || U_PerDpRev"), "10.0/25.0");
}

// Each percentage of a type from 0 to 100 %, as the type form takes it: a new type with one
// outside is refused before anything is written (a reversal of 3,300 % would make a retirement
// give back 33 times the year's depreciation).
TEST_F(DeprTypesTest, ATypeWithAPercentageOutsideZeroToAHundredIsRefused) {
  using Setter = void (*)(CKXDeprTypesCntr&, const CNQCurrency&);
  const struct {
    const char* name;
    Setter set;
    // A share of one and not a percentage: "1" is 100 %, "1.01" is 101 % and "33" is 3,300 %.
    const char* fraction;
    bool taken;
  } cases[] = {
      {"straight-line 100 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetsPercent(v); },
       "1", true},
      {"straight-line 101 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetsPercent(v); },
       "1.01", false},
      {"declining -1 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetdPercent(v); },
       "-0.01", false},
      {"special maximum 150 %",
       [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetspMaxPe(v); }, "1.5", false},
      {"salvage 0 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetSalvPerc(v); }, "0",
       true},
      {"salvage 3,300 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetSalvPerc(v); },
       "33", false},
      {"reversal 3,300 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetPerDpRev(v); },
       "33", false},
      {"fifth level 120 %", [](CKXDeprTypesCntr& t, const CNQCurrency& v) { t.SetMPerc(4, v); },
       "1.2", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own id, P1 to P8. With a shared id, the type stored by an accepted case
    // would make a later Add fail as a duplicate, with another message.
    const std::string id = "P" + std::to_string(++n);
    CKXDeprTypes types(company_, kEnglish, kGermany);
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID(id);
    type.SetDesc("Percent");
    c.set(type, CNQCurrency(c.fraction));
    // SetData accepts the record even with a percentage out of range; the check belongs to Add, so
    // a caller must look at the result of the write.
    ASSERT_EQ(types.SetData(type), S_OK);
    if (c.taken) {
      EXPECT_EQ(types.Add(), S_OK) << Log();
      continue;
    }
    EXPECT_LT(types.Add(), 0);
    EXPECT_EQ(types.GetLastErrorMessage(),
              "Invalid input; percentage must be a number from 0 to 100.");
    EXPECT_EQ(Stored("COUNT(*)", id), "0");
    EXPECT_EQ(TextRows(id), 0);
  }
}

TEST_F(DeprTypesTest, EveryWriterStoresAReadTypeUnchanged) {
  InsertRawType();
  // Replaces the unknown codes and fills the null level columns first. Left as they were, the
  // write would turn them into fallback texts, and the comparison with the stored row would fail
  // for that reason alone.
  Exec(
      "UPDATE \"@KX_CDPT\" SET U_sBase = 'APC', U_spMeth = '1', U_DpMethID = 3, U_AcqPRTyp = "
      "'FCP', U_SubPRTyp = 'FNP', U_RtPRTyp = 'LPP', U_PerAcq1 = 'PR', U_mBase02 = 'NBV', "
      "U_mBase03 = 'APC', U_mBase04 = 'APC', U_mBase05 = 'APC', U_mYear03 = 0, U_mYear04 = 0, "
      "U_mYear05 = 0, U_mPerc03 = 0, U_mPerc04 = 0, U_mPerc05 = 0, U_dAltDTyp = 'LIN10', "
      "U_spAdDpr = 'A', U_spAlDpr = 'B', U_Include = 'Y'");
  // Code, Name and U_DprTypID are left out because they identify the row and differ between RAW
  // and its copy. A new column of the table has to be added here, or a writer that loses it goes
  // unnoticed.
  const std::string columns =
      "U_DefName, U_DpMethID, U_DeprTo, U_Rounding, U_PerAcq1, U_PerAcq2, U_PerRet, U_Include, "
      "U_SalvPerc, U_DprRtMon, U_PerDpRev, U_AcqPRTyp, U_SubPRTyp, U_RtPRTyp, U_ValFrom, U_ValTo, "
      "U_sBase, U_sDivisor, U_sPercent, U_dBase, U_dPercent, U_dFactor, U_dAltDTyp, U_mBase01, "
      "U_mBase02, U_mBase03, U_mBase04, U_mBase05, U_mYear01, U_mYear02, U_mYear03, U_mYear04, "
      "U_mYear05, U_mPerc01, U_mPerc02, U_mPerc03, U_mPerc04, U_mPerc05, U_maDecBa, U_spMeth, "
      "U_spConcP, U_spMaxPe, U_spAdDpr, U_spAlDpr, U_DeprTpID";
  const auto row = [&](const std::string& id) {
    std::string concatenated;
    host::data::Statement statement(
        *company_, "SELECT " + columns + " FROM \"@KX_CDPT\" WHERE U_DprTypID = '" + id + "'");
    EXPECT_TRUE(statement.Step()) << id;
    for (int i = 0; i < statement.ColumnCount(); ++i) {
      concatenated += statement.ColumnValue(i).ToString() + "|";
    }
    return concatenated;
  };
  const std::string stored = row("RAW");

  CKXDeprTypes types(company_, kEnglish, kGermany);
  // The writers set the two percentages kept as read to fractions, as the type form does.
  const auto asFractions = [&] {
    // Works on the record the object holds at the time of the call, so a Goto must come first. A
    // stored 10 is read as 10, becomes 0.1 here and is multiplied back to 10 by the write.
    CKXDeprTypesCntr type;
    types.GetData(type);
    type.SetSalvPerc(type.GetSalvPerc() / CNQCurrency(100));
    type.SetPerDpRev(type.GetPerDpRev() / CNQCurrency(100));
    return type;
  };
  ASSERT_EQ(types.Goto("RAW"), S_OK);
  ASSERT_EQ(types.SetData(asFractions()), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  EXPECT_EQ(row("RAW"), stored);

  // Reads the row again so that both percentages are in their stored form before they are divided.
  // Dividing a fraction once more would turn 0.1 into 0.001.
  ASSERT_EQ(types.Goto("RAW"), S_OK);
  ASSERT_EQ(types.SetData(asFractions()), S_OK);
  // The copy loses its id and its description but keeps the name and the settings. It needs a new
  // id before Add, and with the description still empty no text row is written for it.
  ASSERT_EQ(types.CreateCopy(), S_OK);
  CKXDeprTypesCntr copy;
  types.GetData(copy);
  EXPECT_EQ(copy.GetDprTypID(), "");
  EXPECT_EQ(copy.GetDesc(), "");
  EXPECT_EQ(copy.GetDefName(), "Raw type");
  copy.SetDprTypID("COPY");
  ASSERT_EQ(types.SetData(copy), S_OK);
  ASSERT_EQ(types.Add(), S_OK) << Log();
  EXPECT_EQ(row("COPY"), stored);
  EXPECT_EQ(TextRows("COPY"), 0);
}

TEST_F(DeprTypesTest, AReadDescriptionIsWrittenBackAsTheName) {
  AddType("T1", "EN", "DE", "First type");
  AddText("T1", "FR", "DE", "Premier type");
  CKXDeprTypes types(company_, kFrench, kGermany);
  ASSERT_EQ(types.Goto("T1"), S_OK);
  EXPECT_EQ(types.GetDesc(), "Premier type");
  // Goto puts the joined text into the name as well as the description. The Update below, with no
  // SetData in between, therefore replaces the stored "Name of T1" with the French text.
  EXPECT_EQ(types.getCntr()->GetDefName(), "Premier type");
  ASSERT_EQ(types.Update(), S_OK) << Log();
  EXPECT_EQ(Stored("U_DefName", "T1"), "Premier type");
}

TEST_F(DeprTypesTest, TheJoinTakesTheCountryOnlyForFiveCountries) {
  AddType("T1", "EN", "US", "American text");
  AddType("T2", "EN", "US", "Only American");
  AddText("T1", "EN", "GB", "British text");
  {
    CKXDeprTypes types(company_, kEnglish, kBritain);
    ASSERT_EQ(types.Goto("T1"), S_OK);
    EXPECT_EQ(types.GetDesc(), "British text");
    ASSERT_EQ(types.Goto("T2"), S_OK);
    EXPECT_EQ(types.GetDesc(), "Name of T2");  // no (EN, GB) row
  }
  {
    // The same T2 that fell back to its name for Britain is found here: no (EN, DE) row exists
    // either, but the German company joins by language alone and takes the US text.
    CKXDeprTypes types(company_, kEnglish, kGermany);
    ASSERT_EQ(types.Goto("T2"), S_OK);
    EXPECT_EQ(types.GetDesc(), "Only American");
  }
}

TEST_F(DeprTypesTest, AJobsCacheGivesEachTypeAsFirstReadWithTheTextOfItsCountry) {
  AddType("T1", "EN", "US", "US text");
  AddText("T1", "EN", "NZ", "NZ text");
  AddText("T1", "EN", "GB", "GB text");
  // New Zealand and Britain have rows of their own. Germany has none and gets the first country in
  // alphabetical order: GB comes before NZ and US.
  for (const auto& [country, text] : {std::pair{kNewZealand, "NZ text"},
                                      std::pair{kBritain, "GB text"},
                                      std::pair{kGermany, "GB text"}}) {  // first by country
    CKXDeprTypeCache cache(company_, kEnglish, country);
    const CKXDeprTypesCntr* type = cache.Find("T1");
    ASSERT_NE(type, nullptr) << country.str();
    EXPECT_EQ(type->GetDesc(), text);
    EXPECT_EQ(cache.Find("NONE"), nullptr);
    EXPECT_FALSE(cache.Exists(""));
  }
  CKXDeprTypeCache job(company_, kEnglish, kGermany);
  // Makes the cache read the type before the table changes. The same cache then keeps giving
  // method 1, the default AddType stored, while a cache created after the change gives 3.
  ASSERT_NE(job.Find("T1"), nullptr);
  Exec("UPDATE \"@KX_CDPT\" SET U_DpMethID = 3 WHERE U_DprTypID = 'T1'");
  EXPECT_EQ(job.Find("T1")->GetDpMethID(), 1) << "the job's view, read once";
  // The temporary cache lives until the end of the whole statement, so the pointer from Find is
  // still valid when the method is read. Keeping that pointer beyond the statement would leave it
  // dangling.
  EXPECT_EQ(CKXDeprTypeCache(company_, kEnglish, kGermany).Find("T1")->GetDpMethID(), 3);
}

TEST_F(DeprTypesTest, ANewZealandCompanyListsEachTypeOnce) {
  AddType("T1", "EN", "US", "US text");
  AddText("T1", "EN", "AU", "AU text");
  AddType("T2", "EN", "US", "US two");
  AddText("T2", "EN", "AU", "AU two");
  AddText("T2", "EN", "NZ", "NZ two");
  AddType("T3", "EN", "US", "US three");
  // The three types have 2, 3 and 1 English texts, so a join by language alone would list 6 rows.
  // One row per type is wanted: the company's own country if there is one (T2), else the first by
  // country, AU before US for T1.
  CKXDeprTypes types(company_, kEnglish, kNewZealand);
  std::string listed;
  for (HRESULT moved = types.First(); moved == S_OK; moved = types.Next()) {
    listed += types.GetDprTypID() + "=" + types.GetDesc() + ";";
  }
  EXPECT_EQ(listed, "T1=AU text;T2=NZ two;T3=US three;");
  EXPECT_EQ(types.getPCol()->GetRecordCount(), 3);
  ASSERT_EQ(types.Goto("T1"), S_OK);
  EXPECT_EQ(types.GetDesc(), "AU text");
  ASSERT_EQ(types.Goto("T2"), S_OK);
  EXPECT_EQ(types.GetDesc(), "NZ two");
  // Moving from the end must pass over the surplus text rows too: one step back from T3 lands on
  // T2 with its NZ text, not on another row of a type already seen.
  types.Last();
  EXPECT_EQ(types.GetDprTypID(), "T3");
  types.Previous();
  EXPECT_EQ(types.GetDesc(), "NZ two");
}

TEST_F(DeprTypesTest, UpdateWritesTheTextRowOfItsLanguage) {
  AddType("T1", "EN", "US", "American");
  CKXDeprTypes types(company_, kEnglish, kGermany);
  ASSERT_EQ(types.Goto("T1"), S_OK);
  CKXDeprTypesCntr type;
  types.GetData(type);
  // No (EN, DE) row exists. Update looks for a row of the language first and changes the (EN, US)
  // one, keeping its country, so the count stays at 1 instead of a second English text appearing.
  type.SetCountry("DE");
  type.SetDesc("Changed");
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  EXPECT_EQ(types.getCntr()->GetCountry(), "US");  // the (EN, US) row was taken over
  EXPECT_EQ(Text("SELECT U_Country || '=' || U_Desc FROM \"@KX_CDPT1\" WHERE U_DprTypID = 'T1'"),
            "US=Changed");
  EXPECT_EQ(TextRows("T1"), 1);

  // French has no row in any country, so this time Update adds one under the given country. It
  // does so even for an empty description, where Add would write no text row.
  type.SetLang("FR");
  type.SetCountry("DE");
  type.SetDesc("");
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  EXPECT_EQ(TextRows("T1"), 2);
  // IFNULL and the brackets make an empty text visible whether it is stored as null or as an empty
  // string.
  EXPECT_EQ(Text("SELECT '[' || IFNULL(U_Desc, '') || ']' FROM \"@KX_CDPT1\" WHERE U_DprTypID = "
                 "'T1' AND U_Lang = 'FR' AND U_Country = 'DE'"),
            "[]");
}

TEST_F(DeprTypesTest, AddWithoutDescriptionAndAFailedAddStoreNoText) {
  AddType("T1", "EN", "DE", "");
  EXPECT_EQ(Stored("COUNT(*)", "T1"), "1");
  EXPECT_EQ(TextRows("T1"), 0);

  CKXDeprTypes types(company_, kEnglish, kGermany);
  CKXDeprTypesCntr type;
  type.Clear();
  // The id is taken already, so the Add must fail without leaving "Second" behind as a text of the
  // existing type, and without leaving a transaction open.
  type.SetDprTypID("T1");
  type.SetLang("EN");
  type.SetCountry("DE");
  type.SetDesc("Second");
  ASSERT_EQ(types.SetData(type), S_OK);
  EXPECT_LT(types.Add(), 0);
  EXPECT_EQ(TextRows("T1"), 0);
  EXPECT_EQ(types.GetLastErrorMessage(), "Depreciation type 'T1' exists already");
  EXPECT_FALSE(types.IsInTransaction());
  // A German user reads the reason in German; the log keeps it in English.
  nq::SetUserLanguage(nq::kLanguageGerman);
  EXPECT_LT(types.Add(), 0);
  // The message was worded while Add ran, so it stays German after the switch back. The language
  // is set outside the object and would otherwise still apply to what follows.
  nq::SetUserLanguage(nq::kLanguageEnglish);
  EXPECT_EQ(types.GetLastErrorMessage(), "Die Abschreibungsart 'T1' existiert bereits");
  EXPECT_NE(Log().find("Depreciation type 'T1' exists already"), std::string::npos) << Log();
  // Eight characters, two more than a type id may have. The length is refused with its own message
  // and no row is written.
  type.SetDprTypID("T1234567");
  ASSERT_EQ(types.SetData(type), S_OK);
  EXPECT_LT(types.Add(), 0);
  EXPECT_EQ(types.GetLastErrorMessage(), "The code 'T1234567' is longer than 6 characters");
  EXPECT_EQ(Stored("COUNT(*)", "T1234567"), "0");
}

TEST_F(DeprTypesTest, ATextRowThatCannotBeWrittenTakesTheTypeBack) {
  AddText("T9", "EN", "DE", "Left over");  // a text row without its type
  CKXDeprTypes types(company_, kEnglish, kGermany);
  CKXDeprTypesCntr type;
  type.Clear();
  type.SetDprTypID("T9");
  type.SetLang("EN");
  type.SetCountry("DE");
  type.SetDesc("New text");
  ASSERT_EQ(types.SetData(type), S_OK);
  // Add does not take over an existing text row as Update does. The row left over for (EN, DE)
  // makes the text fail, and the type row is undone with it, so a type is stored with its text or
  // not at all.
  EXPECT_LT(types.Add(), 0);
  EXPECT_EQ(Stored("COUNT(*)", "T9"), "0");
  EXPECT_EQ(Text("SELECT U_Desc FROM \"@KX_CDPT1\" WHERE U_DprTypID = 'T9'"), "Left over");
  EXPECT_EQ(types.getCntr()->GetDesc(), "New text");  // the caller's record stays
}

TEST_F(DeprTypesTest, DeleteRemovesEveryTextUnlessTheTypeIsInUse) {
  AddType("T1", "EN", "DE", "Text");
  AddText("T1", "FR", "FR", "Texte");
  AddType("T2", "EN", "DE", "Other");
  CKXDeprTypes types(company_, kEnglish, kGermany);
  ASSERT_EQ(types.Goto("T1"), S_OK);
  EXPECT_FALSE(types.hasAssigntmentClasses());
  EXPECT_FALSE(types.hasAssignmentAssets());

  // The row is inactive ('N') and still blocks the deletion: a class counts as a use by naming the
  // type, whatever its active flag says.
  Exec(
      "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_DprTypID) "
      "VALUES ('C1', 'C1', 'CLASS1', 100, 'N', 'T1')");
  EXPECT_TRUE(types.hasAssigntmentClasses());
  EXPECT_EQ(types.Delete(), E_FAIL);
  EXPECT_EQ(TextRows("T1"), 2);
  EXPECT_EQ(Stored("COUNT(*)", "T1"), "1");
  // With the class row gone, the next refusal can come only from the asset row, so each of the two
  // checks is shown to block on its own.
  Exec("DELETE FROM \"@KX_CCLSDPA\"");

  Exec(
      "INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_DprTypID) "
      "VALUES ('P1', 'P1', '100001', '2024', 100, 'T1')");
  EXPECT_TRUE(types.hasAssignmentAssets());
  EXPECT_EQ(types.Delete(), E_FAIL);
  EXPECT_EQ(TextRows("T1"), 2);
  Exec("DELETE FROM \"@KX_OAMD2\"");

  ASSERT_EQ(types.Delete(), S_OK) << Log();
  EXPECT_EQ(TextRows("T1"), 0);
  EXPECT_EQ(Stored("COUNT(*)", "T1"), "0");
  // The texts are deleted for every language and country of T1, but only for that id: T2 keeps its
  // row.
  EXPECT_EQ(TextRows("T2"), 1);
  EXPECT_FALSE(types.Exists("T1"));
  EXPECT_TRUE(types.Exists("T2"));
}

TEST_F(DeprTypesTest, AnEmptyTypeIdCountsEveryClassRowAsUse) {
  // No Goto follows, so the object holds an empty id. The check then has no type to filter by and
  // counts a class row of LIN10 as a use; callers need to load a type before they rely on the
  // answer.
  CKXDeprTypes types(company_, kEnglish, kGermany);
  EXPECT_FALSE(types.hasAssigntmentClasses());
  Exec(
      "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_DprTypID) "
      "VALUES ('C1', 'C1', 'CLASS1', 100, 'N', 'LIN10')");
  EXPECT_TRUE(types.hasAssigntmentClasses());
}

TEST_F(DeprTypesTest, GotoAnUnknownTypeFailsWithTheDefaults) {
  AddType("T1", "EN", "DE", "Text");
  CKXDeprTypes types(company_, kEnglish, kGermany);
  // T1 is loaded first so that the failed Goto has something to replace. Afterwards the record
  // holds the defaults and an empty id, not T1, so code that goes on after a failure does not work
  // on the previous type.
  ASSERT_EQ(types.Goto("T1"), S_OK);
  EXPECT_EQ(types.Goto("NONE"), E_FAIL);
  EXPECT_EQ(types.GetDprTypID(), "");
  EXPECT_EQ(types.GetAcqPRTyp(), kxPeriodEDB);
  EXPECT_EQ(types.GetDpMethID(), 1);
}

}  // namespace
