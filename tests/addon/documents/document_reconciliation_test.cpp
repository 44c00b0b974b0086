// The ledger and the register after a year of asset documents: every asset account and
// accumulated-depreciation account holds, to the cent, what the register holds for the assets
// mapped to it, and no asset ends below zero.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "addon/documents/acquisition.h"
#include "addon/documents/asset_document_fixture.h"
#include "addon/documents/credit_memo.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/documents/retirement.h"
#include "addon/documents/transfer.h"
#include "reliability/ledger_register.h"

namespace {

using asset_document_test::AssetDocumentTest;

// Runs one company through a chain of asset documents and compares ledger and register after each
// link. SetUp prepares accounts, four opening assets and the checker; the steps then create, post
// and cancel documents through the fixture's helpers. Asset codes and document numbers pass from
// step to step in members, and all steps share one ledger, so their order matters: the drill must
// be bought before it is credited, depreciated and sold. Cancellations, their reversals and the
// checker all use this date.
const CNQDateTime kYearEnd(2024, 12, 31);

// The transfer and manual depreciation company with the accounts a purchase and a sale need,
// depreciation on accumulated-depreciation accounts, and four assets that start 2024 with
// values of 2023 that the ledger's opening entry holds too.
class DocumentReconciliationTest : public AssetDocumentTest {
 public:
  void SetUp() override {
    AssetDocumentTest::SetUp();
    Exec(
        "UPDATE \"@KX_CDTN\" SET U_AcClrAcq = '2307', U_AcRevRe = '8820', U_AcSaRevN = '8837', "
        "U_AcReExpN = '6895', U_AcReRevN = '4855', U_AcReNBVe = '2310', U_AcReNBVr = '2315'");
    Exec("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N', U_RetMeth = 1 WHERE U_DprArID = 100");
    // The two updates go straight to the tables, so cached records are dropped before the assets
    // and documents read the determination and area again.
    Persistence::CDBRecordCache::ClearAllCaches();
    // The last argument is the number of units, which later steps split: 1 of 3 for the lathe, 4
    // of 10 for the press, 1 of 7 for the mill. The third is the APC.
    lathe_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 400, 3);
    press_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 5000, 1000, 10);
    mill_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 700, 100, 7);
    crane_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 2000, 500, 1);
    // Comes after the four assets, since the opening entry has to hold their 2023 values; opened
    // earlier, the first comparison would already differ.
    check_ = std::make_unique<books::LedgerRegister>(company_, "2024", kYearEnd);
    ASSERT_TRUE(check_->OpenLedger("0800")) << company_->LastErrorText();
  }

  template <class Document>
  std::unique_ptr<Document> New(const CNQDateTime& date) {
    auto document = std::make_unique<Document>(application_, company_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK) << Log();
    return document;
  }

  // Validates and posts; the document's number.
  std::string Post(CKXDocument& document) {
    // Both checks are non-fatal: Add runs even after a failed Validate, and the caller gets a
    // number in either case, so look at the first failure reported.
    EXPECT_EQ(document.Validate(), S_OK) << Log() << Errors();
    EXPECT_EQ(document.Add(), S_OK) << Log() << Errors();
    return document.GetDocNum();
  }

  // Gives the messages collected since the test loop last cleared them, one per line, or an empty
  // string when there are none.
  std::string Errors() const {
    std::string text;
    for (const auto& [id, message] : services_->errors) text += message + "\n";
    return text;
  }

  // Cancels the stored document and, as the accountant does in the host, reverses its entry.
  template <class Document>
  void Cancel(const std::string& docNum) {
    auto document = New<Document>(kYearEnd);
    ASSERT_EQ(document->GetByKey(docNum), S_OK) << Log();
    // Read before Cancel, so the reversal targets the entry the stored document named, whatever
    // Cancel changes in the object. An empty number means there is no entry to reverse.
    const std::string transId = document->GetGLDocNum();
    ASSERT_EQ(document->Cancel(true), S_OK) << Log() << Errors();
    if (!transId.empty()) {
      ASSERT_TRUE(books::ReverseEntry(company_, transId, kYearEnd)) << company_->LastErrorText();
    }
  }

  // A retirement of the type with the asset at the price on its only line.
  std::unique_ptr<CKXRetirement> Retirement(const CNQDateTime& date, const std::string& type,
                                            const std::string& asset, const CNQCurrency& price,
                                            const std::string& currency = "EUR") {
    // The document is returned unposted so that the caller can still make its line partial and set
    // a quantity or an APC. Only type BP gets a customer and a tax code.
    auto document = New<CKXRetirement>(date);
    document->SetDocType(type);
    if (type == "BP") document->CheckCardCode("C1000");
    CKXRetirement_Lines& lines = document->RetirementLines();
    EXPECT_EQ(lines.SetCode(asset), S_OK) << Log();
    lines.SetPrice(price, true);
    if (type == "BP") lines.SetTax("A2");
    document->SetLinesCurrency(currency);
    return document;
  }

  std::string lathe_, press_, mill_, crane_;
  // Empty until the transfer and purchase steps create these assets.
  std::string desk_, shelf_, drill_, saw_;
  std::string pressSale_, sawDepreciation_;
  std::unique_ptr<books::LedgerRegister> check_;
};

TEST_F(DocumentReconciliationTest, LedgerHoldsWhatTheRegisterHoldsAfterEveryDocument) {
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  // The lambdas capture by reference and read the members only when run, so a step can use a code
  // or document number that does not exist yet while this list is built.
  const std::vector<Step> steps = {
      {"a seventh of the mill and the whole crane move to office assets",
       [&] {
         desk_ = NewAsset("AC2", "Desk");
         shelf_ = NewAsset("AC2", "Shelf");
         const CNQDateTime date(2024, 3, 15);
         auto document = New<CKXTransferPostings>(date);
         CKXTransferPostings_Lines& lines = document->TransferLines();
         lines.SetCode(mill_);
         lines.SetCodeO(desk_);
         // One of seven units takes 100 of the mill's 700 APC to the desk and leaves 600. The
         // crane's line stays whole, so all its 2000 goes to the shelf.
         MakePartialTransfer(lines, date, 1);
         lines.Add();
         lines.SetCode(crane_);
         lines.SetCodeO(shelf_);
         lines.Add();
         Post(*document);
       }},
      {"a drill of five units and a saw bought from a vendor",
       [&] {
         drill_ = NewAsset("AC1", "Drill");
         saw_ = NewAsset("AC2", "Saw");
         auto document = New<CKXAcquisition>(CNQDateTime(2024, 3, 15));
         document->LoadVendor("V1000");
         CKXDocument_Lines& lines = *document->GetLines();
         for (const auto& [asset, net, quantity] :
              {std::tuple(drill_, CNQCurrency(5000), 5), std::tuple(saw_, CNQCurrency(2000), 1)}) {
           EXPECT_EQ(lines.SetCode(asset), S_OK) << Log();
           lines.SetPrice(net, true);
           lines.SetQuantity(quantity);
           lines.Add();
         }
         Post(*document);
       }},
      {"a credit memo of one drill unit",
       [&] {
         // Returns one of the five drill units bought; the later sale has no partial line and
         // takes what is left.
         auto document = New<CKXCreditMemo>(CNQDateTime(2024, 3, 20));
         document->LoadVendor("V1000");
         CKXDocument_Lines& lines = *document->GetLines();
         EXPECT_EQ(lines.SetCode(drill_), S_OK) << Log();
         lines.SetPrice(CNQCurrency("833.33"), true);
         lines.SetQuantity(1);
         lines.Add();
         Post(*document);
       }},
      {"ordinary depreciation of the drill, unplanned of the saw",
       [&] {
         for (const auto& [type, asset, amount] : {std::tuple("PL", drill_, CNQCurrency("333.33")),
                                                   std::tuple("UP", saw_, CNQCurrency(100))}) {
           auto document = New<CKXManDepreciation>(CNQDateTime(2024, 5, 20));
           document->SetDocType(type);
           CKXManDepreciation_Lines& lines = document->ManLines();
           lines.SetCode(asset);
           lines.SetDprArea("*");
           lines.SetPrice(amount, false);
           lines.Add();
           const std::string docNum = Post(*document);
           // Only the saw's document is cancelled later, so only its number is kept; the drill's
           // depreciation stands until the sale.
           if (asset == saw_) sawDepreciation_ = docNum;
         }
       }},
      {"a third of the lathe scrapped",
       [&] {
         // A third of 1000 is no whole number of cents, so the later scrapping of the rest must
         // also clear the rounding remainder.
         auto document = Retirement(CNQDateTime(2024, 6, 14), "SC", lathe_, 0);
         document->RetirementLines().SetCurrentLinePartial(true);
         document->RetirementLines().SetQuantity(1);
         Post(*document);
       }},
      {"four press units sold in dollars",
       [&] {
         // Four of ten units are 2000 of the press's 5000 APC; the next step cancels the sale and
         // must bring them back.
         auto document = Retirement(CNQDateTime(2024, 6, 14), "BP", press_, 1500, "USD");
         document->RetirementLines().SetCurrentLinePartial(true);
         document->RetirementLines().SetQuantity(4);
         pressSale_ = Post(*document);
       }},
      {"the press sale cancelled", [&] { Cancel<CKXRetirement>(pressSale_); }},
      {"the saw's unplanned depreciation cancelled",
       [&] { Cancel<CKXManDepreciation>(sawDepreciation_); }},
      {"the drill sold in dollars",
       [&] { Post(*Retirement(CNQDateTime(2024, 7, 10), "BP", drill_, 3000, "USD")); }},
      {"the rest of the lathe scrapped",
       [&] { Post(*Retirement(CNQDateTime(2024, 7, 10), "SC", lathe_, 0)); }},
      {"a third of the desk's APC sold without customer",
       [&] {
         // Partial by APC instead of quantity: 33.33 of the desk's 100 leaves 66.67, so the desk
         // is not among the emptied assets below.
         auto document = Retirement(CNQDateTime(2024, 8, 12), "NC", desk_, 40);
         document->RetirementLines().SetCurrentLinePartial(true);
         document->RetirementLines().SetCurrentLineAPC(CNQCurrency("33.33"));
         Post(*document);
       }},
      {"the shelf scrapped", [&] { Post(*Retirement(CNQDateTime(2024, 8, 12), "SC", shelf_, 0)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    services_->errors.clear();
    step.run();
    // Makes the comparison read what the step stored, not records cached while it ran.
    Persistence::CDBRecordCache::ClearAllCaches();
    // Comparing with an empty list prints the offending entries on failure. The loop goes on after
    // a failure, and as the ledger accumulates, one wrong step can show up again in later ones.
    EXPECT_EQ(check_->Differences(), std::vector<std::string>{});
    EXPECT_EQ(check_->NegativeAssets(), std::vector<std::string>{});
    EXPECT_EQ(check_->Problems(), std::vector<std::string>{});
  }
  // These four have left completely by scrapping, transfer or sale, so even a leftover cent of APC
  // fails. Mill, press, saw and desk still hold value.
  for (const std::string& gone : {lathe_, crane_, drill_, shelf_}) {
    EXPECT_EQ(check_->Values(gone, 100).apc, CNQCurrency()) << gone;
  }
}

}  // namespace
