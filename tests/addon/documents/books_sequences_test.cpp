// Short user sequences through the books' harness after which the ledger goes on holding what
// the register holds and no asset ends below zero. Transfers: the entry and the line items move
// the same values, a cancelled transfer leaves neither asset with values or depreciation it no
// longer has, and a receiving asset retired later takes its received depreciation with it. The
// year change: the new year starts with the ordinary and the unplanned depreciation the ledger
// holds, a document of the old year cancelled after it leaves both years whole, an asset made
// in the old year is bought in the new one, and a repeated change leaves the books whole. The
// import's undo leaves an asset whose depreciation a run posted. An asset whose acquisition was
// cancelled is deleted with its stored plan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reliability/books_company.h"
#include "reliability/books_driver.h"

namespace {

using books::Action;

// An asset of the machines class acquired in January 2024, the year's last run and the change
// into 2025, then on 21 January 2025 the whole asset goes to a new one of the office class: the
// plan of 2025 has depreciated it further by then, but the transfer moves the values of the
// year's start.
const std::vector<books::Step> kTransferInTheNewYear = {
    {Action::kNewAsset, {0, 0, 0, 0}},
    {Action::kAcquisition, {0, 4000, 6, 10}},
    {Action::kYearChange, {0, 0, 0, 0}},
    {Action::kTransfer, {0, 1, 0, 20}},
};

class BooksSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work_);
    books::MakeTemplateCompany(Path("template.db"));
  }
  void TearDown() override { std::filesystem::remove_all(work_); }

  std::string Path(const char* name) const { return (work_ / name).string(); }

  // The steps on a fresh company: each outcome, and whether the books stayed whole.
  std::vector<std::string> Replay(const std::vector<books::Step>& steps,
                                  const std::string& templatePath = "") {
    std::vector<std::string> outcomes;
    const std::optional<books::Failure> failure = books::Replay(
        templatePath.empty() ? Path("template.db") : templatePath, Path("company.db"), steps,
        [&](std::size_t, const std::string& outcome) { outcomes.push_back(outcome); });
    EXPECT_FALSE(failure) << books::Describe(failure->violations);
    return outcomes;
  }

  // The run on a fresh template company of each calendar: months, quarters, thirteen periods.
  void InEachCalendar(const std::function<void(const std::string& calendar,
                                               const std::string& templatePath)>& run,
                      const std::string& country = "DE") {
    for (const std::string& calendar : {country, country + "+quarters", country + "+13"}) {
      const std::string templatePath = Path((calendar + ".db").c_str());
      books::MakeTemplateCompany(templatePath, calendar);
      run(calendar, templatePath);
    }
  }

  const std::filesystem::path work_ =
      std::filesystem::temp_directory_path() / ("books_sequences_" + std::to_string(::getpid()));
};

TEST_F(BooksSequenceTest, ATransferInTheYearMovesTheValuesOfTheYearStartInEntryAndRegister) {
  const std::vector<std::string> outcomes = Replay(kTransferInTheNewYear);
  ASSERT_EQ(outcomes.size(), kTransferInTheNewYear.size());
  EXPECT_EQ(outcomes[2].rfind("changed 2024 into 2025", 0), 0u) << outcomes[2];
  EXPECT_EQ(outcomes[3].rfind("posted ", 0), 0u) << outcomes[3];
}

// The cancellation takes the second document, the transfer: the receiving asset, left without
// values, is planned again and keeps no depreciation.
TEST_F(BooksSequenceTest, ACancelledTransferLeavesTheReceivingAssetWithoutDepreciation) {
  std::vector<books::Step> steps = kTransferInTheNewYear;
  steps.push_back({Action::kCancellation, {1, 0, 0, 0}});
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[4].rfind("cancelled ", 0), 0u) << outcomes[4];
}

// After the transfer of the new year, the change of the year before repeated through its job
// (the form's OK after it refused the new year, which has no next one): in a calendar of months,
// of quarters and of thirteen periods the change goes through again and the books stay whole.
TEST_F(BooksSequenceTest, ARepeatedYearChangeAfterATransferOfTheNewYearLeavesTheBooksWhole) {
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    SCOPED_TRACE(calendar);
    std::vector<books::Step> steps = kTransferInTheNewYear;
    steps.push_back({Action::kRepeatedYearChange, {0, 0, 0, 0}});
    const std::vector<std::string> outcomes = Replay(steps, templatePath);
    ASSERT_EQ(outcomes.size(), steps.size());
    EXPECT_EQ(outcomes[3].rfind("posted ", 0), 0u) << outcomes[3];
    EXPECT_EQ(outcomes[4].rfind("changed 2024 again through the job", 0), 0u) << outcomes[4];
  });
}

// Once a cancellation took an asset's acquisition away, the user can delete it: its stored plan
// goes with it. The asset bought and cancelled, and the receiving asset of a cancelled transfer.
TEST_F(BooksSequenceTest, AnAssetWhoseAcquisitionWasCancelledIsDeletedWithItsPlan) {
  const std::vector<books::Step> cancelledPurchase = {
      {Action::kNewAsset, {0, 0, 0, 0}},
      {Action::kAcquisition, {0, 4000, 6, 10}},
      {Action::kCancellation, {0, 0, 0, 0}},
  };
  std::vector<books::Step> cancelledTransfer = kTransferInTheNewYear;
  cancelledTransfer.push_back({Action::kCancellation, {1, 0, 0, 0}});
  for (std::vector<books::Step> steps : {cancelledPurchase, cancelledTransfer}) {
    steps.push_back({Action::kAssetDelete, {0, 1, 0, 0}});
    const std::vector<std::string> outcomes = Replay(steps);
    ASSERT_EQ(outcomes.size(), steps.size());
    EXPECT_EQ(outcomes[steps.size() - 2].rfind("cancelled ", 0), 0u) << outcomes[steps.size() - 2];
    EXPECT_EQ(outcomes.back().rfind("deleted ", 0), 0u) << outcomes.back();
  }
}

// Half of an asset with unplanned depreciation of 2024 goes on 6 January 2025 to a new asset,
// which is acquired further on 6 February and retired whole on 27 February: the plan of the
// slices after the acquisition counts the unplanned depreciation received, and the asset
// retires down to zero.
TEST_F(BooksSequenceTest, AReceivingAssetRetiresWithTheUnplannedDepreciationItReceived) {
  const std::vector<books::Step> steps = {
      {Action::kNewAsset, {0, 0, 0, 0}},
      {Action::kAcquisition, {0, 4000, 6, 10}},
      {Action::kManualDepreciation, {0, 1, 130, 5}},
      {Action::kYearChange, {0, 0, 0, 0}},
      {Action::kTransfer, {0, 1, 1, 5}},
      {Action::kRun, {21, 0, 1, 0}},  // nothing to run yet: the clock goes to 27 January
      {Action::kAcquisition, {1, 7000, 6, 10}},
      {Action::kRetirement, {1, 0, 0, 21}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  for (std::size_t i : {4, 6, 7}) {
    EXPECT_EQ(outcomes[i].rfind("posted ", 0), 0u) << i << ": " << outcomes[i];
  }
}

// A part of an asset with unplanned depreciation retired before the year change: the new year
// begins with the ordinary and the unplanned depreciation left, each on its own.
TEST_F(BooksSequenceTest, AYearChangeAfterAPartialRetirementKeepsUnplannedDepreciationApart) {
  const std::vector<books::Step> steps = {
      {Action::kNewAsset, {0, 0, 0, 0}},
      {Action::kAcquisition, {0, 4000, 6, 10}},
      {Action::kManualDepreciation, {0, 1, 130, 5}},  // unplanned
      {Action::kRetirement, {0, 0, 14, 5}},           // scrapping 15.33 of the cost
      {Action::kYearChange, {0, 0, 0, 0}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[3].rfind("posted ", 0), 0u) << outcomes[3];
  EXPECT_EQ(outcomes[4].rfind("changed 2024 into 2025", 0), 0u) << outcomes[4];
}

// A scrapping of 2024 cancelled after the change into 2025 (no run had posted): the register
// of 2024 and the values carried into 2025 get the asset back, and the accountant's reversal of
// the entry falls at the end of 2024, so that each year's ledger holds what its register does.
TEST_F(BooksSequenceTest, AScrappingOfTheChangedYearIsCancelledInItsOwnYear) {
  const std::vector<books::Step> steps = {
      {Action::kNewAsset, {0, 0, 0, 0}},     {Action::kAcquisition, {0, 4000, 6, 10}},
      {Action::kRetirement, {0, 0, 0, 30}},  {Action::kYearChange, {0, 0, 0, 0}},
      {Action::kCancellation, {1, 0, 0, 0}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[2].rfind("posted ", 0), 0u) << outcomes[2];
  EXPECT_EQ(outcomes[3].rfind("changed 2024 into 2025", 0), 0u) << outcomes[3];
  EXPECT_EQ(outcomes[4].rfind("cancelled ", 0), 0u) << outcomes[4];
}

// An asset made in 2024 and bought only after the change into 2025 (which carried the bought
// one alone): its first acquisition takes the new year's parameters from the old year's, as for
// any asset without postings.
TEST_F(BooksSequenceTest, AnAssetMadeInTheOldYearIsBoughtInTheNewOne) {
  const std::vector<books::Step> steps = {
      {Action::kNewAsset, {0, 0, 0, 0}},       {Action::kNewAsset, {0, 0, 0, 0}},
      {Action::kAcquisition, {0, 500, 5, 10}}, {Action::kYearChange, {0, 0, 0, 0}},
      {Action::kAcquisition, {1, 700, 5, 10}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[3].rfind("changed 2024 into 2025 (1 assets)", 0), 0u) << outcomes[3];
  EXPECT_EQ(outcomes[4].rfind("posted ", 0), 0u) << outcomes[4];
}

// An import of one asset, a run that posts its January depreciation, then the undo of the
// import: the undo stops at the asset (removing it left the posted depreciation in the ledger
// and the run's rows without their asset).
TEST_F(BooksSequenceTest, AnImportWhoseAssetARunDepreciatedIsNotUndone) {
  const std::vector<books::Step> steps = {
      {Action::kImport, {5, 0, 1, 7}},
      {Action::kRun, {20, 0, 0, 0}},
      {Action::kImportUndo, {0, 0, 0, 0}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[0].rfind("import 1: ", 0), 0u) << outcomes[0];
  EXPECT_EQ(outcomes[1].rfind("run ", 0), 0u) << outcomes[1];
  EXPECT_EQ(outcomes[2].rfind("refused: undo 1: ", 0), 0u) << outcomes[2];
}

// An asset with special depreciation (30 % of its cost in its first year, in the first period
// of its plan) bought on 19 January 2024 and retired, whole or in part, with and without a run
// before: on 10 February after a run, on 20 January without; whole also on the last and first
// days around the end of the first month (28/29 January end a period of thirteen, 31 January
// and 1 February one of months). In a calendar of months, of quarters and of thirteen periods
// the retirement and the plan after it take the same special depreciation, so that after the
// run the ledger holds what the register holds, and a retired asset's accounts hold nothing.
TEST_F(BooksSequenceTest, SpecialDepreciationRetiresWithTheAsset) {
  struct Case {
    const char* name;
    std::uint32_t runFirst;  // 9000: a run before the retirement, 9003: none
    std::uint32_t variant;   // 0 whole, 7 a piece, 14 an amount
    std::uint32_t days;      // 40: retired 20 January or 10 February; 22 x n + 18: day 18 + n
  };
  const Case cases[] = {
      {"whole after a run", 9000, 0, 40},      {"whole without a run", 9003, 0, 40},
      {"a piece after a run", 9000, 7, 40},    {"a piece without a run", 9003, 7, 40},
      {"an amount after a run", 9000, 14, 40}, {"whole on 28 January", 9003, 0, 216},
      {"whole on 29 January", 9003, 0, 238},   {"whole on 31 January", 9003, 0, 282},
      {"whole on 1 February", 9003, 0, 304},
  };
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const Case& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      const std::vector<books::Step> steps = {
          {Action::kSpecialThenRetirement, {21, c.runFirst, c.variant, c.days}}};
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_NE(outcomes[0].find("; posted "), std::string::npos) << outcomes[0];
      EXPECT_NE(outcomes[0].find("; run "), std::string::npos) << outcomes[0];
    }
  });
}

// The same asset with a manual special depreciation of 100.00 (pool S2, lowering the basis)
// beside its automatic one (pool S1), posted after the purchase, then retired whole, by a piece
// or by an amount, with and without a run before: each pool moves its own share, the slice that
// ends with a total retirement plans the asset down to what the retirement took (the manual
// special depreciation counted), and the retired asset's accounts hold nothing after the run.
TEST_F(BooksSequenceTest, AutomaticAndManualSpecialDepreciationRetireEachFromItsPool) {
  struct Case {
    const char* name;
    std::uint32_t runFirst;  // 9000: a run before the retirement, 9003: none
    std::uint32_t variant;   // 0 whole, 7 a piece, 14 an amount
    std::uint32_t days;      // 40: retired 20 January or 10 February; 22 x n + 18: day 18 + n
  };
  const Case cases[] = {
      {"whole without a run", 9003, 0, 40},    {"whole after a run", 9000, 0, 40},
      {"a piece without a run", 9003, 7, 40},  {"a piece after a run", 9000, 7, 40},
      {"an amount after a run", 9000, 14, 40}, {"whole on 31 January", 9003, 0, 282},
  };
  // 9536: a manual special depreciation of 100.00 (draw / 32 % 3 = 1, 1 + draw / 96 % 200).
  constexpr std::uint32_t kWithManual = 9536;
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const Case& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      const std::vector<books::Step> steps = {
          {Action::kSpecialThenRetirement, {kWithManual, c.runFirst, c.variant, c.days}}};
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_NE(outcomes[0].find("; manual special posted"), std::string::npos) << outcomes[0];
      EXPECT_NE(outcomes[0].find("; run "), std::string::npos) << outcomes[0];
    }
  });
}

// A machine of the straight-line class bought for 10,003.10 (10,000.10 after a run), written
// down by 90 or 60 % of its cost (an unplanned or a manual ordinary depreciation), then its type
// changed to the special type (30 % of the cost in the first year) and a run: in a calendar of
// months, of quarters and of thirteen periods the year's special depreciation stops at the book
// value the write-down leaves, so that the run leaves the machine at zero or above.
TEST_F(BooksSequenceTest, ASpecialTypeAfterAWriteDownStopsAtTheBookValue) {
  struct Case {
    const char* name;
    std::uint32_t cost;       // 9903: no run before the write-down, 9900: a run
    std::uint32_t writeDown;  // 40 + n % 51 %, unplanned for n / 51 even, else manual ordinary
  };
  const Case cases[] = {
      {"unplanned 90 %", 9903, 50},
      {"manual ordinary 90 %", 9903, 101},
      {"unplanned 60 %", 9903, 20},
      {"unplanned 90 % after a run", 9900, 50},
  };
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const Case& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      const std::vector<books::Step> steps = {
          {Action::kSpecialTypeAfterWriteDown, {21, c.cost, c.writeDown, 10}}};
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_NE(outcomes[0].find("; changed "), std::string::npos) << outcomes[0];
      EXPECT_NE(outcomes[0].find("; run "), std::string::npos) << outcomes[0];
    }
  });
}

// The same asset, a piece or an amount of it retired (with the manual pool beside the automatic
// one, after a run or without; on 20 January or 10 February, on 31 January and on 1 February),
// then its type changed to the straight line from the year's start: the year plans no special
// depreciation any more, but what the retirement took of the pool stays planned by the time it
// took it, so that no pool ends below zero, and the year's last run and the change into 2025
// leave the books whole.
TEST_F(BooksSequenceTest, ATypeChangedAwayFromSpecialDepreciationKeepsWhatARetirementTook) {
  struct Case {
    const char* name;
    std::uint32_t pools;     // 21: the automatic pool, 9536: and a manual 100.00
    std::uint32_t runFirst;  // 9000: a run before the retirement, 9003: none
    std::uint32_t variant;   // 7 a piece, 14 an amount
    std::uint32_t days;      // 40: 20 January or 10 February; 22 x n + 18: day 18 + n
  };
  const Case cases[] = {
      {"a piece after a run", 21, 9000, 7, 40},
      {"an amount after a run", 21, 9000, 14, 40},
      {"a piece without a run", 21, 9003, 7, 40},
      {"a piece on 31 January", 21, 9003, 7, 282},
      {"a piece on 1 February", 21, 9003, 7, 304},
      {"both pools, a piece after a run", 9536, 9000, 7, 40},
  };
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const Case& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      const std::vector<books::Step> steps = {
          {Action::kSpecialThenRetirement, {c.pools, c.runFirst, c.variant, c.days}},
          {Action::kAssetChange, {0, 1, 0, 0}},
          {Action::kYearChange, {0, 0, 0, 0}},
      };
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), steps.size());
      EXPECT_NE(outcomes[1].find("type SPD to LIN"), std::string::npos) << outcomes[1];
    }
  });
}

// The machine written down by 90 %, its type changed to the special type and carried into 2025
// at a book value of zero: an amount of it retired on 21 January (or nothing), more pieces bought
// on 4 and 11 February, then the whole machine retired in the next period (4 March, with
// quarters 15 April). In a calendar of months, of quarters and of thirteen periods the special
// type plans the pool of the purchases in its own time, and the whole retirement leaves the
// books whole (beside the replays of the Danish and Dutch companies where a slice before the
// purchases took the pool and the retirement took 0.51 and 1.00 special as ordinary).
TEST_F(BooksSequenceTest, ASpecialTypeAtABookValueOfZeroPlansItsPurchasesWhereTheyAre) {
  const books::Step nothingToRun{Action::kRun, {21, 0, 1, 0}};  // the clock moves on 3 weeks
  const struct {
    const char* name;
    std::uint32_t partial;  // 14: an amount retired; 0: none
  } cases[] = {{"an amount retired in January", 14}, {"nothing retired before", 0}};
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const auto& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      std::vector<books::Step> steps = {
          {Action::kSpecialTypeAfterWriteDown, {21, 9903, 50, 10}},
          {Action::kYearChange, {0, 0, 0, 0}},
          c.partial != 0 ? books::Step{Action::kRetirement, {0, 0, c.partial, 20}}
                         : books::Step{Action::kRun, {20, 0, 1, 0}},
          {Action::kAcquisition, {0, 4000, 6, 14}},
          {Action::kAcquisition, {0, 5000, 6, 7}},
      };
      if (calendar == "DE+quarters") steps.insert(steps.end(), 2, nothingToRun);
      steps.push_back({Action::kRetirement, {0, 0, 0, 21}});
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), steps.size());
      for (std::size_t i = 2; i < steps.size(); ++i) {
        const bool posts = steps[i].action != Action::kRun;
        EXPECT_EQ(outcomes[i].rfind(posts ? "posted " : "nothing to do", 0), 0u)
            << i << ": " << outcomes[i];
      }
    }
  });
}

// A machine with special depreciation, a piece (or an amount) of it retired in 2024, carried
// into 2025 and its life shortened to a year (60 to 24, then 12 months), so that its book value
// is at zero, then after the runs of two periods the rest retired whole: in a calendar of months,
// of quarters and of thirteen periods, with the automatic pool alone and beside a manual one, the
// retirement's slice plans no special depreciation where the book value leaves nothing to plan,
// and the books stay whole (beside the Hungarian replay, where the cap on the smaller basis
// planned -0.01 there).
TEST_F(BooksSequenceTest, AWholeRetirementAtABookValueOfZeroPlansNoSpecialDepreciation) {
  const books::Step nothingOrARun{Action::kRun, {21, 0, 1, 0}};  // up to the period before
  const struct {
    const char* name;
    std::uint32_t pools;    // 21: the automatic pool, 9536: and a manual 100.00
    std::uint32_t variant;  // 7 a piece, 14 an amount
  } cases[] = {{"a piece retired before", 21, 7},
               {"an amount retired before", 21, 14},
               {"both pools, a piece retired before", 9536, 7}};
  InEachCalendar([&](const std::string& calendar, const std::string& templatePath) {
    for (const auto& c : cases) {
      SCOPED_TRACE(calendar + ": " + c.name);
      const std::vector<books::Step> steps = {
          {Action::kSpecialThenRetirement, {c.pools, 9000, c.variant, 40}},
          {Action::kYearChange, {0, 0, 0, 0}},
          {Action::kAssetChange, {0, 0, 4, 0}},
          {Action::kAssetChange, {0, 0, 0, 0}},
          nothingOrARun,
          nothingOrARun,
          nothingOrARun,
          {Action::kRetirement, {0, 0, 0, 21}},
      };
      const std::vector<std::string> outcomes = Replay(steps, templatePath);
      ASSERT_EQ(outcomes.size(), steps.size());
      EXPECT_NE(outcomes[3].find(" life 24 to 12"), std::string::npos) << outcomes[3];
      EXPECT_EQ(outcomes.back().rfind("posted ", 0), 0u) << outcomes.back();
    }
  });
}

// A machine with special depreciation, one of its four pieces retired, carried into 2025 and
// then transferred whole to a new asset: the transfer is refused (21713) though no calculation
// of the line ran before its checks, and the books stay as they were.
TEST_F(BooksSequenceTest, AWholeTransferOfAnAssetWithSpecialDepreciationIsRefused) {
  const std::vector<books::Step> steps = {
      {Action::kSpecialThenRetirement, {21, 9003, 7, 40}},
      {Action::kYearChange, {0, 0, 0, 0}},
      {Action::kTransfer, {0, 1, 0, 20}},
  };
  const std::vector<std::string> outcomes = Replay(steps);
  ASSERT_EQ(outcomes.size(), steps.size());
  EXPECT_EQ(outcomes[2].rfind("refused: [21713] ", 0), 0u) << outcomes[2];
}

// A machine of three pieces and a bit carried into 2025 and partly transferred on 3 January; in
// February or March one piece and then one piece or an amount retired, and its life shortened so
// that the year's first period depreciates it whole; then its type changed to a special type from
// the year's start. The first period plans 20 % of the cost before the retirements, which took
// none of it: the later slice, at a book value of zero, gives back to ordinary depreciation what
// the pool holds beyond 40 % of the cost that is left. Retirements inside a period, on the last
// day of February, on the first day of March (and of the third of thirteen periods, 26
// February); with and without a run before the type change; then a run past the retirements
// (beside the New Zealand replay, where the pool stayed above its maximum).
TEST_F(BooksSequenceTest, APoolAboveItsMaximumAfterRetirementsGoesBackToOrdinaryAtABookValueOfZero) {
  const std::uint32_t dayOfTheRetirements = 3491333560u - 3491333560u % 22;
  const struct {
    const char* name;
    std::uint32_t day;  // the first retirement: 0 on 8 February, 18 on 26, 20 on 28, 21 on 1 March
    bool run;
  } cases[] = {{"two pieces inside a period", 0, false},
               {"a piece and an amount", 1, false},
               {"on 26 February", 18, false},
               {"on 28 February, after a run", 20, true},
               {"on 1 March", 21, false}};
  InEachCalendar(
      [&](const std::string& calendar, const std::string& templatePath) {
        for (const auto& c : cases) {
          SCOPED_TRACE(calendar + ": " + c.name);
          std::vector<books::Step> steps = {
              {Action::kSpecialElsewhereThenTransfer,
               {1220761441, 4027706694, 3386827838, 2526397766}},
              {Action::kSpecialThenRetirement, {2033324083, 3322196551, 1733268937, 807308795}},
              {Action::kRetirementsThenChange,
               {2212217724, 4189907289, 587281918, dayOfTheRetirements + c.day}},
              {Action::kAssetChange, {843366330, 3667089601, 969846453, 415347716}},
          };
          if (c.run) steps.insert(steps.begin() + 3, {Action::kRun, {0, 0, 0, 0}});
          const std::size_t change = steps.size() - 1;
          // Runs three weeks apart, into the next quarter.
          steps.insert(steps.end(), 6, {Action::kRun, {21, 0, 0, 0}});
          const std::vector<std::string> outcomes = Replay(steps, templatePath);
          ASSERT_EQ(outcomes.size(), steps.size());
          EXPECT_NE(outcomes[change].find("area 100 type LINP to SPD"), std::string::npos)
              << outcomes[change];
          EXPECT_TRUE(std::any_of(outcomes.begin() + change + 1, outcomes.end(),
                                  [](const std::string& o) { return o.rfind("run ", 0) == 0; }));
        }
      },
      "NZ");
}

}  // namespace
