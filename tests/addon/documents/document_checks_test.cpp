// What every kind of asset document checks alike before it posts or cancels, run over all five:
// the same asset on two lines, the posting date, the host period, the texts' sizes, a stored
// posting that cannot be loaded again, and a cancellation in a closed year or after a
// depreciation run posted on the document's asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/documents/acquisition.h"
#include "addon/documents/credit_memo.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/documents/retirement_fixture.h"
#include "addon/documents/transfer.h"
#include "common/statement_trigger.h"
#include "host/data/sql_quote.h"

namespace {

const CNQDateTime kDocumentDate(2024, 6, 15);

// Another user deletes the asset's rows on a connection of its own, as the asset form deletes
// them (the form would refuse an asset with postings: the documents must not count on it).
void DeleteAsAnotherUser(const std::string& path, const std::string& asset) {
  std::string sql = "BEGIN IMMEDIATE;";
  for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN"}) {
    sql += std::string(" DELETE FROM \"") + table +
           "\" WHERE U_AsstNum = " + host::data::QuoteSqlText(asset) + ";";
  }
  QELtvbsCOM::ICompany::Open(path, "other")->Execute(sql + " COMMIT;");
}

class DocumentChecksTest : public retirement_test::RetirementTest {
 public:
  void SetUp() override {
    RetirementTest::SetUp();
    other_ = NewAsset("AC1", "Drill");
    target_ = NewAsset("AC1", "Receiving");
  }

  // One kind of document: a new one dated 15 June 2024 with its header complete and no line
  // entered, and how a line of an asset is entered (the code's result; a line whose code was
  // taken is completed and followed by an empty one).
  struct Kind {
    const char* name;
    long duplicate;  // the kind's message for an asset on two lines
    std::function<std::unique_ptr<CKXDocument>(DocumentChecksTest&)> make;
    std::function<void(DocumentChecksTest&, CKXDocument&)> complete;
  };

  template <class Document>
  std::unique_ptr<Document> Dated(std::unique_ptr<Document> document) {
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(kDocumentDate.GetOleDate()), S_OK) << Log();
    return document;
  }

  static std::vector<Kind> Kinds() {
    using T = DocumentChecksTest;
    return {
        {"acquisition", 18558,
         [](T& t) -> std::unique_ptr<CKXDocument> {
           auto d = t.Dated(std::make_unique<CKXAcquisition>(t.application_, t.company_));
           d->LoadVendor("V1000");
           return d;
         },
         [](T&, CKXDocument& d) {
           d.GetLines()->SetPrice(1000, true);
           d.GetLines()->SetQuantity(1);
         }},
        {"credit memo", 18757,
         [](T& t) -> std::unique_ptr<CKXDocument> {
           t.services_->engine = true;  // the asset's values come from its year values
           auto d = t.Dated(std::make_unique<CKXCreditMemo>(t.application_, t.company_));
           d->LoadVendor("V1000");
           return d;
         },
         [](T&, CKXDocument& d) { d.GetLines()->SetPrice(100, true); }},
        {"retirement", 18958,
         [](T& t) -> std::unique_ptr<CKXDocument> {
           auto d = t.Dated(t.NewDocument());
           d->SetDocType("SC");
           return d;
         },
         [](T&, CKXDocument&) {}},
        {"transfer", 21702,
         [](T& t) -> std::unique_ptr<CKXDocument> {
           return t.Dated(std::make_unique<CKXTransferPostings>(t.application_, t.company_));
         },
         [](T& t, CKXDocument& d) {
           static_cast<CKXTransferPostings&>(d).TransferLines().SetCodeO(t.target_);
         }},
        {"manual depreciation", 22103,
         [](T& t) -> std::unique_ptr<CKXDocument> {
           auto d = t.Dated(std::make_unique<CKXManDepreciation>(t.application_, t.company_));
           d->SetDocType("PL");
           return d;
         },
         [](T&, CKXDocument& d) {
           auto& lines = static_cast<CKXManDepreciation&>(d).ManLines();
           lines.SetDprArea("*");
           lines.SetPrice(100, false);
         }},
    };
  }

  // Enters the asset on the document's last line: the code's result.
  HRESULT Enter(const Kind& kind, CKXDocument& document, const std::string& asset) {
    CKXDocument_Lines& lines = *document.GetLines();
    lines.SelectLine(lines.GetLineCount() - 1);
    const HRESULT result = lines.SetCode(asset);
    if (result != S_OK) return result;
    kind.complete(*this, document);
    lines.Add();
    return result;
  }

  std::unique_ptr<CKXDocument> Valid(const Kind& kind) {
    services_->engine = false;
    auto document = kind.make(*this);
    EXPECT_EQ(Enter(kind, *document, asset_), S_OK) << Log() << ErrorText();
    return document;
  }

  // Sets everything a case may have changed back.
  void Reset() {
    services_->errors.clear();
    Exec("UPDATE OFPR SET PeriodStat = 'N'");
    Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 1");
    Exec("UPDATE \"@KX_OFPR\" SET U_Open = 'Y'");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // A transfer on the document date of `source` to the receiving asset, its line filled.
  std::unique_ptr<CKXTransferPostings> TransferTo(const std::string& source) {
    auto transfer = std::make_unique<CKXTransferPostings>(application_, company_);
    transfer->SetServices(services_);
    EXPECT_EQ(transfer->SetDocumentDate(kDocumentDate.GetOleDate()), S_OK) << Log();
    CKXTransferPostings_Lines& lines = transfer->TransferLines();
    EXPECT_EQ(lines.SetCode(source), S_OK) << Log() << ErrorText();
    EXPECT_EQ(lines.SetCodeO(target_), S_OK) << Log() << ErrorText();
    return transfer;
  }

  long long StoredRows() {
    return Count(
        "SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM \"@KX_ODOC2\") + "
        "(SELECT COUNT(*) FROM \"@KX_ODOC3\") + (SELECT COUNT(*) FROM OJDT)");
  }

  // The host periods of 2024: 12 months, 4 quarters, or 13 periods of four weeks (the last to
  // 31 December).
  void UseCalendar(int periods) {
    Exec("DELETE FROM OFPR WHERE Category = '2024'");
    Exec("UPDATE OACP SET PeriodNum = " + std::to_string(periods) + " WHERE PeriodCat = '2024'");
    period_ends_.clear();
    CNQDateTime from(2024, 1, 1);
    for (int n = 1; n <= periods; ++n) {
      CNQDateTime next = from;
      if (periods == 13) {
        next.AddDays(28);
      } else {
        next.AddMonths(12 / periods);
      }
      CNQDateTime to = next;
      to.AddDays(-1);
      if (n == periods) to = CNQDateTime(2024, 12, 31);
      const std::string code = "'2024-" + std::to_string(n) + "'";
      const std::string dates = "'" + from.GetDateAsBSTR() + "', '" + to.GetDateAsBSTR() + "'";
      Exec("INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate, "
           "F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) VALUES (" +
           std::to_string(800 + n) + ", " + code + ", " + code + ", '2024', " +
           std::to_string(n) + ", " + dates + ", " + dates + ", " + dates + ", 'N')");
      period_ends_.push_back(to.GetDateAsBSTR());
      from = next;
    }
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  // The last day of the period of 2024 (UseCalendar), as stored.
  std::string PeriodEnd(int period) const { return period_ends_.at(period - 1); }

  std::string other_;
  std::string target_;
  std::vector<std::string> period_ends_;
};

// An asset number typed with a trailing blank finds the asset; it is stored as the asset's own
// number, so the asset is refused on a second line, and Validate refuses two lines of one asset
// however they came about.
TEST_F(DocumentChecksTest, SameAssetTwiceIsRefusedOnEveryDocument) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = Valid(kind);
    CKXDocument_Lines& lines = *document->GetLines();
    EXPECT_EQ(Enter(kind, *document, asset_ + " "), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{kind.duplicate});
    EXPECT_TRUE(lines.GetLines()[1]->GetCode().empty());

    auto typed = kind.make(*this);
    ASSERT_EQ(Enter(kind, *typed, asset_ + " "), S_OK) << Log();
    EXPECT_EQ(typed->GetLines()->GetLines()[0]->GetCode(), asset_);

    services_->errors.clear();
    ASSERT_EQ(Enter(kind, *document, other_), S_OK) << Log();
    lines.GetLines()[1]->SetCode(asset_);
    EXPECT_EQ(document->Validate(), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{kind.duplicate}) << ErrorText();
  }
}

// An asset whose areas name a depreciation type that does not exist (stored so before the asset
// form refused it) has no plan: every document refuses it before anything is written, naming
// the type, the area and the asset, whether the line refuses it or the check before posting;
// the transfer's receiving asset as well.
TEST_F(DocumentChecksTest, AnAssetWhoseTypeDoesNotExistIsRefusedNamingIt) {
  const auto gone = [&](const std::string& asset, bool missing) {
    Exec(std::string("UPDATE \"@KX_OAMD2\" SET U_DprTypID = '") + (missing ? "GONE" : "LIN") +
         "' WHERE U_AsstNum = '" + asset + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
  };
  const auto refusal = [](const std::string& asset) {
    return "Depreciation type GONE of depreciation area 100 of asset " + asset +
           " does not exist; the asset can be posted only with an existing type";
  };
  const long long stored = StoredRows();
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = kind.make(*this);
    gone(asset_, true);
    if (Enter(kind, *document, asset_) == S_OK) {
      EXPECT_EQ(document->Validate(), 1);
    }
    ASSERT_EQ(ErrorIds(), std::vector<long>{21187}) << ErrorText();
    EXPECT_EQ(services_->errors[0].second, refusal(asset_));
    gone(asset_, false);
  }
  Reset();
  auto transfer = Kinds()[3].make(*this);
  ASSERT_EQ(Enter(Kinds()[3], *transfer, asset_), S_OK) << Log() << ErrorText();
  gone(target_, true);
  EXPECT_EQ(transfer->Validate(), 1);
  ASSERT_EQ(ErrorIds(), std::vector<long>{21187}) << ErrorText();
  EXPECT_EQ(services_->errors[0].second, refusal(target_));
  gone(target_, false);
  EXPECT_EQ(StoredRows(), stored);
}

// An asset another user deleted after the list showed it: its code is refused with the reason,
// and the line stays empty.
TEST_F(DocumentChecksTest, AnAssetDeletedSinceTheListShowedItIsRefusedWithTheReason) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = kind.make(*this);
    EXPECT_NE(Enter(kind, *document, "999999"), S_OK);
    EXPECT_EQ(ErrorIds(), std::vector<long>{21101}) << ErrorText();
    EXPECT_TRUE(document->GetLines()->GetLines()[0]->GetCode().empty());
  }
  // A transfer's receiving asset as well.
  Reset();
  CKXTransferPostings transfer(application_, company_);
  transfer.SetServices(services_);
  ASSERT_EQ(transfer.SetDocumentDate(kDocumentDate.GetOleDate()), S_OK) << Log();
  CKXTransferPostings_Lines& lines = transfer.TransferLines();
  ASSERT_EQ(lines.SetCode(asset_), S_OK) << Log() << ErrorText();
  EXPECT_NE(lines.SetCodeO("999999"), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21101}) << ErrorText();
  EXPECT_TRUE(lines.GetNewAsset().empty());
}

// Another user deletes the asset of a line (or the transfer's receiving asset) while the line
// takes it or the document is checked or posted: wherever the delete lands before the write
// begins, the document is refused with the asset's number and line, and stores nothing.
TEST_F(DocumentChecksTest, AnAssetDeletedWhileTheDocumentIsMadeRefusesIt) {
  for (const Kind& kind : Kinds()) {
    for (const bool receiving : {false, true}) {
      if (receiving && std::string(kind.name) != "transfer") continue;
      for (long at = 1;; ++at) {
        SCOPED_TRACE(std::string(kind.name) + (receiving ? ", receiving asset" : "") +
                     ", delete before read " + std::to_string(at));
        Reset();
        const std::string asset = NewAsset("AC1", "Vanishing");
        if (receiving) target_ = asset;
        auto document = kind.make(*this);
        const long long stored = StoredRows();
        HRESULT result = E_FAIL;
        std::string before;
        {
          const test_support::StatementTrigger meanwhile(
              company_->Connection(), at, test_support::TouchesAssetRows,
              [&] { DeleteAsAnotherUser(company_->Path(), asset); });
          try {
            result = Enter(kind, *document, receiving ? asset_ : asset);
            // A refused code ends the case as it ends the user's entry.
            if (!services_->errors.empty()) result = 1;
            if (result == S_OK) result = document->Validate();
            if (result == S_OK) result = document->Add();
          } catch (const _com_error& error) {
            result = E_FAIL;
            ADD_FAILURE() << "thrown " << error.Error() << " '" << error.Description()
                          << "' after the delete before " << meanwhile.Before();
          }
          before = meanwhile.Before();
        }
        if (before.empty()) {
          // The document was written before the other user could delete.
          EXPECT_EQ(result, S_OK) << ErrorText();
          break;
        }
        SCOPED_TRACE("deleted before " + before);
        EXPECT_NE(result, S_OK);
        EXPECT_EQ(ErrorIds(), std::vector<long>{21101}) << ErrorText();
        EXPECT_EQ(ErrorText(), "Fixed asset " + asset + " does not exist (line item 1)\n");
        EXPECT_EQ(StoredRows(), stored);
      }
    }
  }
}

// The source of a transfer line deleted by another user before the share of a partial transfer
// is computed: the share is refused with the asset's number and line, not failed without one.
TEST_F(DocumentChecksTest, ATransferShareOfAnAssetDeletedMeanwhileIsRefusedWithTheReason) {
  const std::string source = NewAsset("AC1", "Vanishing");
  const auto transfer = TransferTo(source);
  CKXTransferPostings_Lines& lines = transfer->TransferLines();
  DeleteAsAnotherUser(company_->Path(), source);
  EXPECT_NE(lines.CalculateSource(kDocumentDate, "2024"), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21101}) << ErrorText();
  EXPECT_EQ(ErrorText(), "Fixed asset " + source + " does not exist (line item 1)\n");
}

// A source without parameters of the transfer's year (another user retired it before the year
// was changed into, so the change did not carry it; or an asset not yet carried) is refused
// saying why, not failed without a text.
TEST_F(DocumentChecksTest, ATransferOfAnAssetWithoutParametersOfTheYearIsRefusedSayingWhy) {
  const struct {
    bool retired;
    long id;
    std::string text;
  } cases[] = {
      {true, 21104, "Fixed asset %s is inactive (line item 1)\n"},
      {false, 23705,
       "Asset %s has no evaluation parameters in year 2025; conduct a fiscal year change into "
       "year 2025 first\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    services_->errors.clear();
    const std::string source = NewAsset("AC1", "Not carried");
    if (c.retired) Exec("UPDATE \"@KX_OAMD\" SET U_StatusID = 4 WHERE U_AsstNum = '" + source + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
    const auto transfer = TransferTo(source);
    CKXTransferPostings_Lines& lines = transfer->TransferLines();
    EXPECT_EQ(lines.CalculateSource(kDocumentDate, "2025"), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{c.id}) << ErrorText();
    std::string text = c.text;
    text.replace(text.find("%s"), 2, source);
    EXPECT_EQ(ErrorText(), text);
  }
}

TEST_F(DocumentChecksTest, PostingDateAndTextsAreCheckedBeforeAnythingIsWritten) {
  using Edit = std::function<void(DocumentChecksTest&, CKXDocument&)>;
  struct Case {
    const char* what;
    Edit edit;
    long error;  // 0: passes
  };
  const auto remark = [](const std::string& text) {
    return [text](DocumentChecksTest&, CKXDocument& d) {
      d.GetLines()->SelectLine(0);
      d.GetLines()->SetRemark(text);
    };
  };
  std::string twoByte;
  for (int i = 0; i < 40; ++i) twoByte += "\xC3\xA9";
  const Case cases[] = {
      {"valid", [](DocumentChecksTest&, CKXDocument&) {}, 0},
      {"reference of 11 characters",
       [](DocumentChecksTest&, CKXDocument& d) { d.SetRef("INV-2024-01"); }, 0},
      {"remark of 40 two-byte characters", remark(twoByte), 0},
      {"posting date in no fiscal year",
       [](DocumentChecksTest&, CKXDocument& d) {
         EXPECT_NE(d.SetPostingDate(CNQDateTime(2030, 1, 2).GetOleDate()), S_OK);
       },
       21163},
      {"posting date cleared",
       [](DocumentChecksTest&, CKXDocument& d) { EXPECT_NE(d.SetPostingDate(0), S_OK); }, 21163},
      {"locked period",
       [](DocumentChecksTest& t, CKXDocument&) {
         t.Exec("UPDATE OFPR SET PeriodStat = 'Y' WHERE Code = '2024-06'");
       },
       21164},
      {"locked period without a journal entry",
       [](DocumentChecksTest& t, CKXDocument&) {
         t.Exec("UPDATE OFPR SET PeriodStat = 'Y' WHERE Code = '2024-06'");
         t.Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
         Persistence::CDBRecordCache::ClearAllCaches();
       },
       21164},
      {"reference of 13 characters",
       [](DocumentChecksTest&, CKXDocument& d) { d.SetRef("INV-2024-0001"); }, 21165},
      {"description of 101 characters",
       [](DocumentChecksTest&, CKXDocument& d) { d.SetPostDesc(std::string(101, 'd')); }, 21165},
      {"remark of 41 characters", remark(std::string(41, 'r')), 21166},
  };
  for (const Kind& kind : Kinds()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      Reset();
      auto document = Valid(kind);
      c.edit(*this, *document);
      const long long stored = Count("SELECT COUNT(*) FROM \"@KX_ODOC\"");
      EXPECT_EQ(document->Validate(), c.error == 0 ? S_OK : 1) << Log();
      EXPECT_EQ(ErrorIds(), c.error == 0 ? std::vector<long>{} : std::vector<long>{c.error})
          << ErrorText();
      EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), stored);
    }
  }
  // The messages name what is wrong.
  Reset();
  auto document = Valid(Kinds()[0]);
  document->SetRef("INV-2024-0001");
  document->Validate();
  EXPECT_EQ(ErrorText(), "Reference may have at most 11 characters\n");
  Exec("UPDATE OFPR SET PeriodStat = 'Y' WHERE Code = '2024-06'");
  services_->errors.clear();
  document->SetRef("");
  document->Validate();
  EXPECT_EQ(ErrorText(), "The posting period 2024-06 is locked\n");
}

// What a document's form refuses as it is typed, the document refuses too before anything is
// written, with the form's message: through its checks, and through Add without them. Amounts
// and quantities below zero or beyond the ledger's largest, a value on a whole retirement or
// transfer line, a document date in no fiscal year.
TEST_F(DocumentChecksTest, WhatTheFormsRefuseTheDocumentsRefuseBeforeWriting) {
  using T = DocumentChecksTest;
  using Edit = std::function<void(T&, CKXDocument&)>;
  struct Case {
    int kind;  // index into Kinds()
    const char* what;
    Edit edit;
    long error;
    const char* text;  // the message's start
  };
  const auto line = [](CKXDocument& d) -> CKXDocument_Lines& {
    d.GetLines()->SelectLine(0);
    return *d.GetLines();
  };
  const auto retirementLine = [line](CKXDocument& d) -> CKXRetirement_Lines& {
    return static_cast<CKXRetirement_Lines&>(line(d));
  };
  const auto transferLine = [line](CKXDocument& d) -> CKXTransferPostings_Lines& {
    return static_cast<CKXTransferPostings_Lines&>(line(d));
  };
  const Case cases[] = {
      {0, "negative price", [&](T&, CKXDocument& d) { line(d).SetPrice(-100, true); }, 21660,
       "Net Price: the amount may not be negative"},
      {0, "negative quantity", [&](T&, CKXDocument& d) { line(d).SetQuantity(-1); }, 21660,
       "Quantity: the amount may not be negative"},
      {0, "price beyond the ledger's largest",
       [&](T&, CKXDocument& d) { line(d).SetPrice(CNQCurrency("10000000000000.01"), true); },
       21641, "Net Price: the amount may be at most "},
      {1, "negative price", [&](T&, CKXDocument& d) { line(d).SetPrice(-100, true); }, 21660,
       "Net Price: the amount may not be negative"},
      {1, "negative quantity", [&](T&, CKXDocument& d) { line(d).SetQuantity(-1); }, 21660,
       "Quantity: the amount may not be negative"},
      {2, "negative price", [&](T&, CKXDocument& d) { line(d).SetPrice(-5, true); }, 21660,
       "Net Price: the amount may not be negative"},
      {2, "negative APC of a partial line",
       [&](T&, CKXDocument& d) {
         retirementLine(d).SetCurrentLinePartial(true);
         retirementLine(d).SetCurrentLineAPC(-10);
       },
       21660, "APC: the amount may not be negative"},
      {2, "negative quantity of a partial line",
       [&](T&, CKXDocument& d) {
         retirementLine(d).SetCurrentLinePartial(true);
         retirementLine(d).SetQuantity(-1);
       },
       21660, "Quantity: the amount may not be negative"},
      {2, "APC on a whole line",
       [&](T&, CKXDocument& d) { retirementLine(d).SetCurrentLineAPC(100); }, 18980,
       "This entry is not valid for a total retirement"},
      {3, "negative amount of a partial line",
       [&](T&, CKXDocument& d) {
         transferLine(d).SetPartial(true);
         transferLine(d).SetAmount(-5);
       },
       21660, "Amount: the amount may not be negative"},
      {3, "quantity on a whole line", [&](T&, CKXDocument& d) { transferLine(d).SetQuantity(2); },
       21707, "This entry is not valid for a total transfer"},
      {3, "amount on a whole line", [&](T&, CKXDocument& d) { transferLine(d).SetAmount(100); },
       21707, "This entry is not valid for a total transfer"},
      {4, "negative amount", [&](T&, CKXDocument& d) { line(d).SetPrice(-50, false); }, 21660,
       "Amount: the amount may not be negative"},
      {4, "amount beyond the ledger's largest",
       [&](T&, CKXDocument& d) { line(d).SetPrice(CNQCurrency("20000000000000"), false); },
       21641, "Amount: the amount may be at most "},
  };
  const long long stored = StoredRows();
  for (const Case& c : cases) {
    const Kind kind = Kinds()[static_cast<std::size_t>(c.kind)];
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what + (checked ? "" : ", Add alone"));
      Reset();
      auto document = Valid(kind);
      c.edit(*this, *document);
      EXPECT_NE(checked ? document->Validate() : document->Add(), S_OK) << Log();
      ASSERT_EQ(ErrorIds(), std::vector<long>{c.error}) << ErrorText();
      EXPECT_EQ(services_->errors[0].second.rfind(c.text, 0), 0u) << ErrorText();
      EXPECT_EQ(StoredRows(), stored);
    }
  }
  // A document date in no fiscal year, as the form says when it refuses the date.
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(std::string(kind.name) + ": document date in no fiscal year");
    Reset();
    auto document = Valid(kind);
    EXPECT_NE(document->SetDocumentDate(CNQDateTime(2030, 3, 15).GetOleDate()), S_OK);
    EXPECT_EQ(document->Validate(), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{21163}) << ErrorText();
    EXPECT_EQ(StoredRows(), stored);
  }
  // A quantity on an asset whose acquisitions carried none (18571); an asset acquired with a
  // quantity, or whose values came without an acquisition (the fixture's), takes one.
  for (const char* quantity : {"0", "2"}) {
    StoreItem({.doc = "A1", .area = 100, .asset = asset_, .type = 110,
               .date = depreciation_test::Day(2023, 1, 1), .period = 1, .apc = "12000",
               .qty = quantity});
    const long long withItem = StoredRows();
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string("acquisition, first acquired with quantity ") + quantity +
                   (checked ? "" : ", Add alone"));
      Reset();
      auto document = Valid(Kinds()[0]);
      if (*quantity == '2') {
        EXPECT_EQ(document->Validate(), S_OK) << ErrorText();
        continue;
      }
      EXPECT_NE(checked ? document->Validate() : document->Add(), S_OK) << Log();
      ASSERT_EQ(ErrorIds(), std::vector<long>{18571}) << ErrorText();
      EXPECT_EQ(services_->errors[0].second,
                "The original asset acquisition of asset " + asset_ +
                    " was without quantity, so subsequent postings with quantity are not "
                    "possible (document line 1)");
      EXPECT_EQ(StoredRows(), withItem);
    }
    Exec("DELETE FROM \"@KX_ODOC3\" WHERE U_DocNum = 'A1'");
  }
  // A transfer takes effect on its year's first day: dated later, it is refused as the form
  // refuses it once a run posted on a line's asset from that day (it would go under the run's
  // periods while its date says it came after them); dated on the first day it is taken.
  Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
       "U_FisYear, U_Period, U_KeyDate, U_PostDate, U_NumDocs, U_SumDepr) VALUES ('R', 'R', "
       "100000007, 100, 1, 'N', '2024', 1, '20240131', '20240131', 1, 200)");
  for (const bool receiving : {false, true}) {
    Exec("DELETE FROM \"@KX_ODRN3\"");
    Exec("INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, U_DprArID, "
         "U_Debit, U_Credit, U_DebiSpDp, U_CredSpDp) VALUES ('R', 'R', 100000007, 1, '" +
         (receiving ? target_ : asset_) + "', 100, 200, 200, 0, 0)");
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string("transfer after a run on the ") +
                   (receiving ? "receiving asset" : "source") + (checked ? "" : ", Add alone"));
      Reset();
      auto document = Valid(Kinds()[3]);
      EXPECT_NE(checked ? document->Validate() : document->Add(), S_OK) << Log();
      ASSERT_EQ(ErrorIds(), std::vector<long>{21712}) << ErrorText();
      EXPECT_EQ(services_->errors[0].second,
                "Enter the start date of the fiscal year (" +
                    CNQDateTime(2024, 1, 1).StringFromDate(company_) + ") as document date.");
      EXPECT_EQ(StoredRows(), stored);
    }
  }
  Reset();
  auto firstDay = Valid(Kinds()[3]);
  ASSERT_EQ(firstDay->SetDocumentDate(CNQDateTime(2024, 1, 1).GetOleDate()), S_OK) << Log();
  firstDay->Validate();
  const std::vector<long> ids = ErrorIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 21712), 0) << ErrorText();
  Exec("DELETE FROM \"@KX_ODRN3\"");
  Exec("DELETE FROM \"@KX_ODRN\"");
}

// A read the database fails (here a table it cannot find) while a line takes its asset, while
// the document is checked or posted, or while a stored document is loaded: no exception leaves
// the document, the call fails with the database's reason shown, and nothing is stored.
TEST_F(DocumentChecksTest, AFailedReadIsTheDocumentsFailureWithTheReason) {
  struct Step {
    const char* name;
    const char* table;
    std::function<HRESULT(DocumentChecksTest&, const Kind&, CKXDocument&)> call;
    bool posted = false;  // the document is posted before the table goes
    const char* only = nullptr;  // the one kind of document the step is for
  };
  const auto calculateSource = [](DocumentChecksTest&, const Kind&, CKXDocument& d) {
    CKXTransferPostings_Lines& lines = static_cast<CKXTransferPostings&>(d).TransferLines();
    lines.SelectLine(0);
    return lines.CalculateSource(kDocumentDate, "2024");
  };
  const std::vector<Step> steps = {
      {"line", "OITM",
       [](DocumentChecksTest& t, const Kind& kind, CKXDocument& document) {
         return t.Enter(kind, document, t.other_);
       }},
      {"checks", "OACT", [](DocumentChecksTest&, const Kind&, CKXDocument& d) { return d.Validate(); }},
      {"posting", "OACT", [](DocumentChecksTest&, const Kind&, CKXDocument& d) { return d.Add(); }},
      {"loading", "@KX_ODOC2",
       [](DocumentChecksTest&, const Kind&, CKXDocument& d) { return d.GetByKey(d.GetDocNum()); },
       true},
      // Never a document loaded in part, whose lines lack their asset.
      {"loading the lines' assets", "@KX_OAMD",
       [](DocumentChecksTest&, const Kind&, CKXDocument& d) { return d.GetByKey(d.GetDocNum()); },
       true},
      // A partial line's share needs the source's values.
      {"the source's values of a transfer line", "OFPR", calculateSource, false, "transfer"},
      // A failed read of the year values is no asset without values (an APC of 0).
      {"the source's year values of a transfer line", "@KX_OAMD3", calculateSource, false,
       "transfer"},
  };
  for (const Kind& kind : Kinds()) {
    for (const Step& step : steps) {
      if (step.only && std::string(step.only) != kind.name) continue;
      SCOPED_TRACE(std::string(kind.name) + ": " + step.name);
      Renew();
      auto document = Valid(kind);
      if (step.posted) {
        ASSERT_EQ(document->Add(), S_OK) << ErrorText();
      }
      const long long stored = StoredRows();
      const std::string table = step.table;
      Exec("ALTER TABLE \"" + table + "\" RENAME TO \"" + table + "_gone\"");
      Persistence::CDBRecordCache::ClearAllCaches();
      HRESULT result = S_OK;
      EXPECT_NO_THROW(result = step.call(*this, kind, *document));
      Exec("ALTER TABLE \"" + table + "_gone\" RENAME TO \"" + table + "\"");
      Persistence::CDBRecordCache::ClearAllCaches();
      EXPECT_NE(result, S_OK);
      EXPECT_NE(ErrorText().find("no such table"), std::string::npos) << ErrorText();
      EXPECT_EQ(StoredRows(), stored);
    }
  }
}

// A write the database refuses (here a reference the checks would have refused): nothing
// stays, and the log tells the database's reason, not only its code.
TEST_F(DocumentChecksTest, ARefusedWriteLogsTheDatabasesReason) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = Valid(kind);
    document->SetRef("INV-2024-0001");
    const long long stored = StoredRows();
    const std::size_t logged = Log().size();
    EXPECT_NE(document->Add(), S_OK);
    EXPECT_EQ(ErrorIds().size(), 1u) << ErrorText();
    EXPECT_EQ(StoredRows(), stored);
    EXPECT_NE(Log().substr(logged).find("CHECK constraint failed: length(\"U_Ref\") <= 11"),
              std::string::npos);
  }
}

// Once a document has its number, a failure of a later step names the document (21151) in
// every kind, with or without a journal entry: a recalculation that fails, and a commit the
// database refuses after the steps (the transaction ended under them). Nothing stays.
TEST_F(DocumentChecksTest, AFailureAfterTheNumberNamesTheDocument) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    HRESULT result;  // S_OK: any failure
  };
  const Case cases[] = {
      {"recalculation fails",
       [this] {
         services_->depr_result = E_UNEXPECTED;
         // Past the checks the credit memo's values need no engine.
         services_->on_recalculate = [this] { services_->engine = false; };
       },
       E_UNEXPECTED},
      {"commit refused",
       [this] {
         services_->on_recalculate = [this] {
           if (company_->InTransaction()) {
             company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
           }
         };
       },
       S_OK},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"1", "2"}) {
      for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(std::string(kind.name) + ": " + c.what + ", system mode " + mode);
        Reset();
        Exec(std::string("UPDATE \"@KX_SMOD\" SET U_SysMode = ") + mode);
        auto document = Valid(kind);
        const long long stored = StoredRows();
        c.arrange();
        const HRESULT result = document->Add();
        services_->depr_result = S_OK;
        services_->on_recalculate = nullptr;
        if (c.result != S_OK) {
          EXPECT_EQ(result, c.result) << Log();
        } else {
          EXPECT_TRUE(FAILED(result)) << Log();
        }
        ASSERT_EQ(ErrorIds(), std::vector<long>{21151}) << ErrorText();
        EXPECT_EQ(services_->errors[0].second,
                  "Error while posting asset document: '" + document->GetDocNum() + "'");
        EXPECT_EQ(StoredRows(), stored);
      }
    }
  }
}

// The header is stored without a posting date (as an older version could store it): the
// posting still succeeds once committed, and the stored document loads.
TEST_F(DocumentChecksTest, AStoredPostingStandsWhenItCannotBeLoadedAgain) {
  Exec(
      "CREATE TRIGGER NoPostingDate AFTER INSERT ON \"@KX_ODOC\" BEGIN UPDATE \"@KX_ODOC\" SET "
      "U_GLPostDt = NULL WHERE Code = NEW.Code; END");
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = Valid(kind);
    ASSERT_EQ(document->Validate(), S_OK) << Log() << ErrorText();
    const long long stored = Count("SELECT COUNT(*) FROM \"@KX_ODOC\"");
    EXPECT_EQ(document->Add(), S_OK) << Log() << ErrorText();
    EXPECT_TRUE(services_->errors.empty()) << ErrorText();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), stored + 1);

    auto loaded = kind.make(*this);
    ASSERT_EQ(loaded->GetByKey(document->GetDocNum()), S_OK) << Log();
    EXPECT_EQ(loaded->GetDocumentDate(), kDocumentDate.GetOleDate());
    EXPECT_EQ(loaded->GetPostingDate(), 0);
    // Cancel the document again so that the asset takes the next kind.
    ASSERT_EQ(loaded->Cancel(true), S_OK) << Log() << ErrorText();
  }
}

// A refused cancellation leaves the document as stored: in a closed year (cancelling is
// posting), and where the database refuses the write (the log then tells the database's reason).
TEST_F(DocumentChecksTest, ARefusedCancellationLeavesTheDocumentAsStored) {
  struct Case {
    const char* what;
    const char* refuse;  // the SQL that makes the cancellation fail
    const char* undo;
    long error;
    const char* logged;
  };
  const Case cases[] = {
      {"closed year", "UPDATE \"@KX_OFPR\" SET U_Open = 'N'",
       "UPDATE \"@KX_OFPR\" SET U_Open = 'Y'", 21118, ""},
      {"refused write",
       "CREATE TRIGGER KeepLines BEFORE UPDATE ON \"@KX_ODOC2\" BEGIN SELECT RAISE(ABORT, "
       "'lines are kept'); END",
       "DROP TRIGGER KeepLines", 21151, "lines are kept"},
  };
  const std::string cancelled = "SELECT COUNT(*) FROM \"@KX_ODOC\" WHERE U_Canceled = 'Y'";
  for (const Case& c : cases) {
    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      Reset();
      auto document = Valid(kind);
      ASSERT_EQ(document->Add(), S_OK) << Log() << ErrorText();
      const long long before = Count(cancelled);
      Exec(c.refuse);
      Persistence::CDBRecordCache::ClearAllCaches();
      const std::size_t logged = Log().size();
      EXPECT_NE(document->Cancel(true), S_OK);
      EXPECT_EQ(ErrorIds(), std::vector<long>{c.error}) << ErrorText();
      EXPECT_FALSE(document->IsCanceled());
      EXPECT_EQ(Count(cancelled), before);
      EXPECT_NE(Log().substr(logged).find(c.logged), std::string::npos);
      // Without the refusal it is cancelled, so that the asset takes the next kind.
      Exec(c.undo);
      Persistence::CDBRecordCache::ClearAllCaches();
      services_->errors.clear();
      ASSERT_EQ(document->Cancel(true), S_OK) << Log() << ErrorText();
      EXPECT_EQ(Count(cancelled), before + 1);
    }
  }
}

// A depreciation run that posted depreciation of a document's asset for the period of the
// document date or a later one holds the document: its cancellation is refused with the message
// naming the run, the asset and the last day it posted, and nothing is stored. A run up to an
// earlier period (posted in it), a run that posted nothing of the asset and a cancelled run hold
// nothing; for a transfer the receiving asset counts as well.
TEST_F(DocumentChecksTest, ACancellationIsRefusedAfterARunPostedOnTheAssetFromItsDate) {
  struct Case {
    const char* what;
    const char* keyDate;
    const char* canceled;  // the run's U_Canceled
    bool onReceiving;      // the run posted on the transfer's receiving asset (else the asset)
    bool otherAsset;       // the run posted on another asset only
    bool refused;
  };
  const Case cases[] = {
      {"run up to the document's period", "20240630", "N", false, false, true},
      {"run up to the year's end", "20241231", "N", false, false, true},
      {"run up to the period before", "20240531", "N", false, false, false},
      {"run of another asset", "20241231", "N", false, true, false},
      {"cancelled run", "20241231", "Y", false, false, false},
      {"run on the receiving asset", "20240630", "N", true, false, true},
  };
  constexpr long kRun = 100000007;
  const std::string cancelled = "SELECT COUNT(*) FROM \"@KX_ODOC\" WHERE U_Canceled = 'Y'";
  for (const Case& c : cases) {
    for (const Kind& kind : Kinds()) {
      const bool transfer = std::string(kind.name) == "transfer";
      if (c.onReceiving && !transfer) continue;
      SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
      Reset();
      auto document = Valid(kind);
      ASSERT_EQ(document->Add(), S_OK) << Log() << ErrorText();
      const std::string posted = c.otherAsset ? other_ : c.onReceiving ? target_ : asset_;
      Exec(std::string("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, "
                       "U_Canceled, U_FisYear, U_Period, U_KeyDate, U_PostDate, U_NumDocs, "
                       "U_SumDepr) VALUES ('R', 'R', ") +
           std::to_string(kRun) + ", 100, 1, '" + c.canceled + "', '2024', " +
           std::to_string(std::stoi(std::string(c.keyDate).substr(4, 2))) + ", '" + c.keyDate +
           "', '" + c.keyDate + "', 1, 200)");
      Exec("INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, U_DprArID, "
           "U_Debit, U_Credit, U_DebiSpDp, U_CredSpDp) VALUES ('R', 'R', " +
           std::to_string(kRun) + ", 1, '" + posted + "', 100, 200, 200, 0, 0)");
      Persistence::CDBRecordCache::ClearAllCaches();
      const long long before = Count(cancelled);
      if (c.refused) {
        EXPECT_NE(document->Cancel(true), S_OK);
        EXPECT_EQ(ErrorIds(), std::vector<long>{21181}) << ErrorText();
        EXPECT_NE(ErrorText().find("Document " + document->GetDocNum() + " cannot be cancelled: "
                                   "depreciation run 100000007 has posted depreciation of asset " +
                                   posted + " up to "),
                  std::string::npos)
            << ErrorText();
        EXPECT_FALSE(document->IsCanceled());
        EXPECT_EQ(Count(cancelled), before);
      }
      // Without the run it is cancelled, so that the asset takes the next kind.
      if (c.refused) Exec("DELETE FROM \"@KX_ODRN3\"");
      Persistence::CDBRecordCache::ClearAllCaches();
      services_->errors.clear();
      EXPECT_EQ(document->Cancel(true), S_OK) << Log() << ErrorText();
      EXPECT_EQ(Count(cancelled), before + 1);
      Exec("DELETE FROM \"@KX_ODRN\"");
      Exec("DELETE FROM \"@KX_ODRN3\"");
    }
  }
}

// A new asset's acquisition in the second period of a calendar of months, of quarters or of
// thirteen periods (on its first day, inside it, on its last day), and a run that posted on the
// asset: the cancellation is refused when the run posted the plan of a period ending on or after
// the day the plan counts the purchase from, as its type's period control puts it (the
// period's first day, the month's, the year's, or the next period's, which leaves the document
// date). A run posts its key period's plan and, when later, its posting period's. Refused marks
// per calendar (months, quarters, thirteen) the days in order, "y" refused.
TEST_F(DocumentChecksTest, ACancellationIsRefusedAfterARunThatPostedThePlanOfThePurchase) {
  struct Calendar {
    const char* name;
    int periods;
    CNQDateTime days[3];  // the second period's first day, a day inside it, its last day
  };
  const Calendar calendars[] = {
      {"months", 12, {{2024, 2, 1}, {2024, 2, 10}, {2024, 2, 29}}},
      {"quarters", 4, {{2024, 4, 1}, {2024, 5, 10}, {2024, 6, 30}}},
      {"thirteen periods", 13, {{2024, 1, 29}, {2024, 2, 5}, {2024, 2, 25}}},
  };
  struct Case {
    const char* rule;  // the type's acquisition period control
    int keyPeriod;     // the run's key date ends this period
    int postPeriod;    // the run's posting period
    const char* refused;
  };
  const Case cases[] = {
      {"FCP", 1, 1, "--- --- ---"},  // the run posted before the purchase's period
      {"FCP", 1, 2, "yyy yyy yyy"},  // keyed before it, posted in it
      {"FCP", 2, 2, "yyy yyy yyy"},
      {"FCP", 3, 3, "yyy yyy yyy"},
      // The month's first day: 1 January for 29 January, in the first of thirteen periods.
      {"EDB", 1, 1, "--- --- y--"},
      {"EDB", 2, 2, "yyy yyy yyy"},
      {"FY", 1, 1, "yyy yyy yyy"},
      {"FNP", 1, 1, "--- --- ---"},
      {"FNP", 2, 2, "yyy yyy yyy"},
  };
  constexpr long kRun = 100000007;
  Exec("UPDATE \"@KX_SMOD\" SET U_DeprCalc = 'MB'");
  for (const Calendar& calendar : calendars) {
    UseCalendar(calendar.periods);
    for (const Case& c : cases) {
      for (int day = 0; day < 3; ++day) {
        const CNQDateTime& date = calendar.days[day];
        SCOPED_TRACE(std::string(calendar.name) + ": " + c.rule + ", run to period " +
                     std::to_string(c.keyPeriod) + " posted in " + std::to_string(c.postPeriod) +
                     ", bought " + date.GetDateAsBSTR_ISO8601());
        Reset();
        // FY stands on its own; the others are pro rata's types.
        const bool year = std::string(c.rule) == "FY";
        Exec(std::string("UPDATE \"@KX_CDPT\" SET U_PerAcq1 = '") + (year ? "FY" : "PR") +
             "', U_AcqPRTyp = '" + (year ? "EDB" : c.rule) + "' WHERE U_DprTypID = 'LIN'");
        Persistence::CDBRecordCache::ClearAllCaches();
        const std::string asset = config_test::AddAsset(company_, "AC1", "New", "2024");
        auto document = std::make_unique<CKXAcquisition>(application_, company_);
        document->SetServices(services_);
        ASSERT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK) << Log();
        document->LoadVendor("V1000");
        ASSERT_EQ(Enter(Kinds()[0], *document, asset), S_OK) << Log() << ErrorText();
        ASSERT_EQ(document->Add(), S_OK) << Log() << ErrorText();
        const std::string keyDate = PeriodEnd(c.keyPeriod);
        const std::string postDate = PeriodEnd(c.postPeriod);
        Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
             "U_FisYear, U_Period, U_KeyDate, U_PostDate, U_NumDocs, U_SumDepr) VALUES ('R', "
             "'R', " +
             std::to_string(kRun) + ", 100, 1, 'N', '2024', " + std::to_string(c.postPeriod) +
             ", '" + keyDate + "', '" + postDate + "', 1, 50)");
        Exec("INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, "
             "U_DprArID, U_Debit, U_Credit, U_DebiSpDp, U_CredSpDp) VALUES ('R', 'R', " +
             std::to_string(kRun) + ", 1, '" + asset + "', 100, 50, 50, 0, 0)");
        Persistence::CDBRecordCache::ClearAllCaches();
        const bool refused = c.refused[(&calendar - calendars) * 4 + day] == 'y';
        if (refused) {
          EXPECT_NE(document->Cancel(true), S_OK);
          EXPECT_EQ(ErrorIds(), std::vector<long>{21181}) << ErrorText();
          EXPECT_FALSE(document->IsCanceled());
        } else {
          EXPECT_EQ(document->Cancel(true), S_OK) << Log() << ErrorText();
        }
        Exec("DELETE FROM \"@KX_ODRN\"");
        Exec("DELETE FROM \"@KX_ODRN3\"");
      }
    }
  }
}

// A transfer of the asset on 15 June to a new asset, which holds no values but the transfer's,
// or to one that holds values of its own, and a run keyed to January and posted in it: the plan
// counts the received values from the year's first day, so that the run posted them on the new
// asset and the cancellation is refused; not on the sender nor on the receiver with values of its
// own, on which the run may have posted before the transfer.
TEST_F(DocumentChecksTest, ATransferIsRefusedAfterARunThatPostedTheValuesItGaveANewAsset) {
  struct Case {
    const char* what;
    bool newReceiver;
    bool onReceiver;  // the run posted on the receiving asset (else on the sender)
    bool refused;
  };
  const Case cases[] = {
      {"run on the new receiving asset", true, true, true},
      {"run on the sender", true, false, false},
      {"run on a receiving asset with values", false, true, false},
  };
  constexpr long kRun = 100000007;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    const std::string receiver =
        c.newReceiver ? config_test::AddAsset(company_, "AC1", "New", "2024") : target_;
    auto transfer = TransferTo(asset_);
    ASSERT_EQ(transfer->TransferLines().SetCodeO(receiver), S_OK) << Log() << ErrorText();
    ASSERT_EQ(transfer->Add(), S_OK) << Log() << ErrorText();
    Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
         "U_FisYear, U_Period, U_KeyDate, U_PostDate, U_NumDocs, U_SumDepr) VALUES ('R', 'R', " +
         std::to_string(kRun) + ", 100, 1, 'N', '2024', 1, '20240131', '20240131', 1, 50)");
    Exec("INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, U_DprArID, "
         "U_Debit, U_Credit, U_DebiSpDp, U_CredSpDp) VALUES ('R', 'R', " +
         std::to_string(kRun) + ", 1, '" + (c.onReceiver ? receiver : asset_) +
         "', 100, 50, 50, 0, 0)");
    Persistence::CDBRecordCache::ClearAllCaches();
    if (c.refused) {
      EXPECT_NE(transfer->Cancel(true), S_OK);
      EXPECT_EQ(ErrorIds(), std::vector<long>{21181}) << ErrorText();
      EXPECT_FALSE(transfer->IsCanceled());
    } else {
      EXPECT_EQ(transfer->Cancel(true), S_OK) << Log() << ErrorText();
    }
  }
}

// Reinstating brings back the document's rows, not what its cancellation did to the asset: a
// document whose cancellation made the retired asset active again (a total retirement, a whole
// transfer) stays cancelled; the others are reinstated.
TEST_F(DocumentChecksTest, ReinstatingIsRefusedWhereTheCancellationChangedTheAsset) {
  const std::vector<std::string> refused = {"retirement", "transfer"};
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // A fresh company: the documents of the kinds before would be later postings of the asset.
    Renew();
    auto document = Valid(kind);
    ASSERT_EQ(document->Add(), S_OK) << Log() << ErrorText();
    ASSERT_EQ(document->Cancel(true), S_OK) << Log() << ErrorText();
    const std::string master = Text(
        "SELECT U_StatusID || '|' || ifnull(U_RetDate, '') FROM "
        "\"@KX_OAMD\" WHERE U_AsstNum = '" +
        asset_ + "'");
    services_->errors.clear();
    if (std::find(refused.begin(), refused.end(), kind.name) == refused.end()) {
      EXPECT_EQ(document->Cancel(false), S_OK) << Log() << ErrorText();
      EXPECT_FALSE(document->IsCanceled());
      continue;
    }
    EXPECT_EQ(document->Cancel(false), E_FAIL);
    EXPECT_EQ(ErrorText(), "Document " + document->GetDocNum() +
                               " cannot be reinstated: its cancellation changed the master data "
                               "of asset " +
                               asset_ + "\n");
    EXPECT_TRUE(document->IsCanceled());
    EXPECT_EQ(Text("SELECT U_StatusID || '|' || ifnull(U_RetDate, '') FROM \"@KX_OAMD\" WHERE "
                   "U_AsstNum = '" +
                   asset_ + "'"),
              master);
  }
}

}  // namespace

// The posting date follows the document date, also a corrected one, until a posting date is
// typed; an emptied posting date follows the document date again. A typed posting date in
// another fiscal year than the document date is refused and leaves the posting date as it was;
// one that becomes so by a later document date is refused by the checks before posting.
TEST_F(DocumentChecksTest, PostingDateFollowsTheDocumentDateUntilTypedAndKeepsItsYear) {
  const auto date = [](int month, int day, int year = 2024) {
    return CNQDateTime(year, month, day).GetOleDate();
  };
  AddFiscalYear(2025);
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Reset();
    auto document = Valid(kind);
    ASSERT_EQ(document->SetDocumentDate(date(7, 20)), S_OK);
    EXPECT_EQ(document->GetPostingDate(), date(7, 20));

    EXPECT_EQ(document->SetTypedPostingDate(date(7, 10)), S_OK) << ErrorText();
    ASSERT_EQ(document->SetDocumentDate(date(8, 1)), S_OK);
    EXPECT_EQ(document->GetPostingDate(), date(7, 10));

    EXPECT_EQ(document->SetTypedPostingDate(date(1, 10, 2025)), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{21642}) << ErrorText();
    EXPECT_EQ(document->GetPostingDate(), date(7, 10));

    services_->errors.clear();
    EXPECT_EQ(document->SetTypedPostingDate(0), S_OK);
    EXPECT_EQ(document->GetPostingDate(), date(8, 1));
    ASSERT_EQ(document->SetDocumentDate(date(6, 15)), S_OK);
    EXPECT_EQ(document->GetPostingDate(), date(6, 15));

    // Typed first, then the document date moves into another year.
    EXPECT_EQ(document->SetTypedPostingDate(date(12, 20)), S_OK);
    ASSERT_EQ(document->SetDocumentDate(date(1, 5, 2025)), S_OK);
    services_->errors.clear();
    EXPECT_EQ(document->ValidateBeforePosting(), 1);
    EXPECT_EQ(ErrorIds(), std::vector<long>{21642}) << ErrorText();
  }
}
