/*
 * Builds the host's tables from short text specs. Each spec goes through ColumnDefinition, which
 * swaps the kind for the storage type and adds the checks that belong to it. CreateTableSql joins
 * the results into one statement, and CreateHostTables runs these and then adds the indexes. The
 * table list thus holds just names, kinds and constraints, and a change to how a kind is stored
 * reaches all its columns.
 */
#include "host/company/host_schema.h"

#include <sstream>
#include <string>
#include <vector>

#include "host/data/company.h"
#include "host/data/representation.h"
#include "host/data/sql_quote.h"

namespace host::company {
namespace {

struct TableDef {
  const char* name;
  // Table constraints must come last, as SQL wants them after the columns and the order is kept.
  std::vector<const char*> columns;  // "Name Kind [constraints]" or a table constraint
};

// Column kinds: Tn text of n characters, D date, TM time, R amount, I integer.
std::string ColumnType(const std::string& kind) {
  if (kind == "D") return data::kDateColumnType;
  // Tested before the T rule below, where std::stoi would throw on "M".
  if (kind == "TM") return data::kTimeColumnType;
  if (kind == "R") return data::kAmountColumnType;
  if (kind == "I") return data::kIntegerColumnType;
  if (kind.size() > 1 && kind[0] == 'T') return data::TextColumnType(std::stoi(kind.substr(1)));
  // An unknown kind goes into the SQL as it stands. SQLite accepts almost any type name, so a
  // mistyped kind may raise no error.
  return kind;
}

// A text of n characters refuses a longer value, as the host's own columns and user fields do.
std::string TextSizeCheck(const std::string& name, const std::string& kind) {
  if (kind.size() < 2 || kind[0] != 'T' || kind == "TM") return {};
  // T30 on a column limits its length to 30. SQLite counts characters of a text, not bytes, and a
  // null passes, since a check fails only on a false result.
  return " CHECK (length(" + data::QuoteSqlIdentifier(name) + ") <= " + kind.substr(1) + ")";
}

std::string ColumnDefinition(const std::string& spec) {
  // Recognised by its first words, so a column whose name starts with UNIQUE would be taken for a
  // constraint.
  if (spec.rfind("PRIMARY KEY", 0) == 0 || spec.rfind("UNIQUE", 0) == 0) return spec;
  std::istringstream in(spec);
  std::string name, kind, rest;
  in >> name >> kind;
  // Takes the remainder with its leading blank, which keeps it apart from the type: "Type T1
  // DEFAULT 'A'" splits into Type, T1 and " DEFAULT 'A'". Without constraints it stays empty.
  std::getline(in, rest);
  const std::string check = kind == "D" ? data::DateStorageCheck(name) : "";
  return name + " " + ColumnType(kind) + check + rest + TextSizeCheck(name, kind);
}

std::string CreateTableSql(const TableDef& table) {
  std::string sql = std::string("CREATE TABLE ") + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += ColumnDefinition(table.columns[i]);
  }
  return sql + ")";
}

// The seeding code names these columns in its SQL, so a spelling is binding: VatGourpSa in OITM is
// written the same way in SeedItems. Seeding also leans on the defaults, such as OnHand 0 and
// Frozen 'N', for columns it leaves out. Where a key has two columns, the pair must be unique:
// ORTT holds one rate per currency and day.
std::vector<TableDef> HostTables() {
  return {
      {"OACT",
       {"AcctCode T15 PRIMARY KEY",
        "AcctName T100",
        "FormatCode T210",
        "Postable T1 DEFAULT 'Y'",
        "ActType T1 DEFAULT 'N'",
        "FatherNum T15",
        "Levels I DEFAULT 1",
        "ActCurr T3 DEFAULT '##'",
        "OverCode T8",
        "Project T20",
        "Frozen T1 DEFAULT 'N'",
        "segment_0 T50",
        "segment_1 T50",
        "segment_2 T50",
        "segment_3 T50",
        "segment_4 T50",
        "segment_5 T50",
        "segment_6 T50",
        "segment_7 T50",
        "segment_8 T50",
        "segment_9 T50"}},
      {"OASG", {"AbsEntry I PRIMARY KEY", "Name T30", "Size I", "Type T1 DEFAULT 'A'"}},
      {"OACP",
       {"PeriodCat T10 PRIMARY KEY", "Descr T100", "SubType T1 DEFAULT 'M'", "PeriodNum I",
        "FinancYear D"}},
      {"OFPR",
       {"AbsEntry I PRIMARY KEY", "Code T20 UNIQUE", "Name T100", "Category T10", "SubNum I",
        "F_RefDate D", "T_RefDate D", "F_DueDate D", "T_DueDate D", "F_TaxDate D", "T_TaxDate D",
        "PeriodStat T1 DEFAULT 'N'"}},
      {"OCRN", {"CurrCode T3 PRIMARY KEY", "CurrName T100", "Decimals I DEFAULT 2"}},
      {"ORTT", {"RateDate D", "Currency T3", "Rate R", "PRIMARY KEY (Currency, RateDate)"}},
      {"OVTG",
       {"Code T8 PRIMARY KEY", "Name T100", "Category T1", "Account T15", "Rate R",
        "EquVatPr R DEFAULT 0", "Exempt T1 DEFAULT 'N'", "Inactive T1 DEFAULT 'N'"}},
      {"VTG1",
       {"Code T8", "EffecDate D", "Rate R", "EquVatPr R DEFAULT 0",
        "PRIMARY KEY (Code, EffecDate)"}},
      {"OSTT", {"AbsId I PRIMARY KEY", "Name T50"}},
      {"OSTA",
       {"Code T8", "Type I", "Name T100", "Rate R", "PurchAcct T15", "SalesAcct T15",
        "PRIMARY KEY (Code, Type)"}},
      {"OSTC",
       {"Code T8 PRIMARY KEY", "Name T100", "Rate R", "ValidForAR T1 DEFAULT 'Y'",
        "ValidForAP T1 DEFAULT 'Y'"}},
      {"STC1",
       {"STCCode T8", "Line_ID I", "STACode T8", "STAType I", "EfctivRate R",
        "PRIMARY KEY (STCCode, Line_ID)"}},
      {"OCRD",
       {"CardCode T15 PRIMARY KEY", "CardName T100", "CardType T1", "DebPayAcct T15",
        "Currency T3 DEFAULT '##'", "validFor T1 DEFAULT 'Y'", "frozenFor T1 DEFAULT 'N'"}},
      {"OPRJ",
       {"PrjCode T20 PRIMARY KEY", "PrjName T100", "Active T1 DEFAULT 'Y'", "ValidFrom D",
        "ValidTo D"}},
      {"OOCR",
       {"OcrCode T8 PRIMARY KEY", "OcrName T30", "DimCode I DEFAULT 1", "Active T1 DEFAULT 'Y'"}},
      {"OITB", {"ItmsGrpCod I PRIMARY KEY", "ItmsGrpNam T100"}},
      {"OITM",
       {"ItemCode T50 PRIMARY KEY", "ItemName T100", "FrgnName T100", "ItmsGrpCod I",
        "VatGroupPu T8", "VatGourpSa T8", "TaxCodeAR T8", "TaxCodeAP T8",
        "IndirctTax T1 DEFAULT 'N'", "TaxType T1 DEFAULT 'Y'", "InvntItem T1 DEFAULT 'Y'",
        "SellItem T1 DEFAULT 'Y'", "PrchseItem T1 DEFAULT 'Y'", "validFor T1 DEFAULT 'Y'",
        "CreateDate D", "UpdateDate D"}},
      {"OWHS", {"WhsCode T8 PRIMARY KEY", "WhsName T100"}},
      {"OITW",
       {"ItemCode T50", "WhsCode T8", "OnHand R DEFAULT 0", "PRIMARY KEY (ItemCode, WhsCode)"}},
      {"OJDT",
       {"TransId I PRIMARY KEY", "Number I UNIQUE", "RefDate D", "TaxDate D", "DueDate D",
        "Memo T254", "Ref1 T100", "Ref2 T100", "AutoTax T1 DEFAULT 'Y'", "TransType I DEFAULT 30",
        "LocTotal R", "FcTotal R", "SysTotal R", "CreateDate D", "CreateTime TM", "UserName T25"}},
      {"JDT1", {"TransId I",           "Line_ID I",
                "Account T15",         "ShortName T15",
                "Debit R DEFAULT 0",   "Credit R DEFAULT 0",
                "FCDebit R DEFAULT 0", "FCCredit R DEFAULT 0",
                "FCCurrency T3",       "SYSDeb R DEFAULT 0",
                "SYSCred R DEFAULT 0", "LineMemo T254",
                "Ref1 T100",           "Ref2 T100",
                "Project T20",         "OcrCode T8",
                "VatGroup T8",         "VatLine T1 DEFAULT 'N'",
                "BaseSum R DEFAULT 0", "RefDate D",
                "TaxDate D",           "PRIMARY KEY (TransId, Line_ID)"}},
  };
}

}  // namespace

void CreateHostTables(QELtvbsCOM::ICompany& company) {
  // There is no IF NOT EXISTS, so a second call on the same company fails at the first table. No
  // transaction is opened here; undoing the tables made before a failure is up to the caller.
  for (const TableDef& table : HostTables()) company.Execute(CreateTableSql(table));
  // Segments are joined without a separator, so two different splits that give the same text count
  // as duplicates.
  company.Execute("CREATE UNIQUE INDEX OACT_FormatCode ON OACT (FormatCode)");
  // The key of JDT1 starts with TransId and so does not help to find lines by account.
  company.Execute("CREATE INDEX JDT1_Account ON JDT1 (Account)");
  company.InvalidateSchema();
}

}  // namespace host::company
