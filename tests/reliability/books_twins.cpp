/*
 * Checks that depreciation splits by share: an asset of several pieces is bought beside two twins
 * that hold its kept and its moved pieces, and once the moved pieces leave, the rest must match
 * the kept twin. Split draws a scenario and drives it through the tools and jobs, stopping when a
 * step it depends on is refused. BuyTrio records the pairs; RetireMoved, TransferMoved and
 * MarkChangedAfterRetirement update them, so what a pair expects follows the posted documents.
 * Compare reads both sides through YearValues, by year and area, and turns differences beyond the
 * rounding tolerance into violations.
 */
#include "reliability/books_twins.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace books {

namespace {

// The twin steps' variants (the first draw).
enum class Variant { kConcessionOver, kOtherPool, kTransferThenRetirements, kWriteDownFirst };

// A copy of the driver's special type whose concession (one year) is over from the asset's
// second year, and one of another pool.
constexpr const char* kConcessionOverType = "SPX";
constexpr const char* kOtherPoolType = "SPK";

// The values of one asset's year in an area that twins compare.
struct Entry {
  // Decides how ComparePair judges a value. A parameter must be the same text; a start is compared
  // by share up to and including the split's year; a period is placed by its days before, on or
  // after the split; an end is compared at full value from the split's year on.
  enum class Kind { kParameter, kStart, kPeriod, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;      // a parameter's value
  CNQCurrency amount;    // an amount's
  long roundings = 1;    // the rounded amounts it adds up (a cent each, or a whole unit)
  CNQDateTime from, to;  // a period's days
};
using Values = std::map<std::string, Entry>;  // by label ("area 100 end pool S1")

// getline drops an empty last field, so it is added back: "S1||" gives S1 and two empty fields.
// Callers go by the number of fields, so a lost one would make them skip a value. An empty text
// has no fields.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  if (!text.empty() && text.back() == '|') fields.emplace_back();
  return fields;
}

// The price of a piece from a draw: 100.00 to 4999.99.
CNQCurrency PiecePrice(std::uint32_t draw) {
  // For the draw 1234507 the cents are 7 and the whole part is 100 + 12345 % 4900 = 2645, which
  // gives 2645.07. The ".0" keeps a single digit of cents from being read as tens.
  const std::uint32_t cents = draw % 100;
  return CNQCurrency(std::to_string(100 + draw / 100 % 4900) + (cents < 10 ? ".0" : ".") +
                     std::to_string(cents));
}

// Outcomes are plain text, and their first word (made, posted, changed) decides below whether a
// scenario goes on, so a new wording in the tools would change the control flow here.
bool Starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the rules do not split by share, where the driver keeps no twins (the exceptions):
// a type that depreciates down to an amount (each asset keeps that amount whole, not its share),
// and a low-value asset's class (its rules judge each asset's cost as a whole against a limit).
// The class's first type of that kind; empty when it has none.
std::string NotSplitByShare(DriverTools& tools, const std::string& itemCode) {
  // Looks at the type of each active area of the class and at the type it names in U_spAdDpr. The
  // left joins keep an area whose type names no other, so that the tests on the area itself still
  // count.
  const std::vector<std::string> found = tools.Column(
      "SELECT c.U_DprTypID FROM \"@KX_CCLSDPA\" c LEFT JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
      "c.U_DprTypID LEFT JOIN \"@KX_CDPT\" o ON o.U_DprTypID = t.U_spAdDpr WHERE c.U_ItemCode = "
      "?1 AND c.U_Active = 'Y' AND (c.U_DprTypID = 'LVA' OR c.U_UseLife = 1 OR "
      "ifnull(t.U_DeprTo, 0) <> 0 OR ifnull(o.U_DeprTo, 0) <> 0) ORDER BY 1 LIMIT 1",
      {itemCode});
  return found.empty() ? "" : found[0];
}

// The values of the asset's year in the area: its parameters, the year's start, each period's
// plan, and the year's end (the start, the year's line items, a transfer's to it reversed, and
// the plan), each special-depreciation pool on its own.
class YearValues {
 public:
  // The binds have one fixed order that the queries of this class share: ?1 is the asset, ?2 the
  // year, ?3 the area.
  YearValues(DriverTools& tools, const std::string& asset, int year, const std::string& area)
      : tools_(tools), binds_{asset, std::to_string(year), area}, prefix_("area " + area + " ") {}

  // ReadStart has to come before ReadEnd, which adds the year's movements to the end values
  // ReadStart has opened. The object serves one call, since the values are moved out.
  Values Read() {
    ReadParameters();
    const long before = Roundings("<");
    ReadStart(before);
    ReadPeriods();
    ReadEnd(Roundings("<="));
    return std::move(values_);
  }

 private:
  // Amounts put under one label add up, while the count of roundings is that of the last call. So
  // when ReadEnd puts a label that ReadStart opened with 0 roundings, its own count replaces the
  // 0; that count covers the earlier years too.
  void Put(const std::string& label, Entry::Kind kind, const CNQCurrency& amount, long roundings) {
    Entry& entry = values_[prefix_ + label];
    entry.kind = kind;
    entry.amount += amount;
    entry.roundings = roundings;
  }

  // Takes the first row alone. Without a row the result is empty, which callers notice by its
  // size.
  std::vector<std::string> Row(const std::string& sql) {
    const std::vector<std::string> rows = tools_.Column(sql, binds_);
    return rows.empty() ? std::vector<std::string>{} : Fields(rows[0]);
  }

  void ReadParameters() {
    const std::vector<std::string> row =
        Row("SELECT ifnull(U_DprTypID, '') || '|' || ifnull(U_UseLife, '') || '|' || "
            "ifnull(U_RemLife, '') || '|' || ifnull(U_DprDate, '') FROM \"@KX_OAMD2\" WHERE "
            "U_AsstNum = ?1 AND U_FisYear = ?2 AND U_DprArID = ?3");
    // In the order of the selected columns. ComparePair recognises the useful life and the
    // depreciation start by how these labels end.
    static const char* const kNames[] = {"type", "useful life", "remaining life",
                                         "depreciation start"};
    for (std::size_t i = 0; i < row.size() && i < 4; ++i) {
      Entry& entry = values_[prefix_ + kNames[i]];
      entry.kind = Entry::Kind::kParameter;
      entry.text = row[i];
    }
  }

  // The rounded amounts before the year (`<`) or up to its end (`<=`): each period's plan and
  // each line item.
  long Roundings(const std::string& comparison) {
    // Years are compared as numbers and not as text. Periods planned at zero do not count, and the
    // 1 added keeps the result above zero. With 12 planned periods and 3 line items it is 16,
    // which allows 0.16 where amounts are rounded to cents.
    const std::string year = "CAST(U_FisYear AS INTEGER) " + comparison + " CAST(?2 AS INTEGER)";
    const std::vector<std::string> count = tools_.Column(
        "SELECT (SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_DprArID = ?3 AND " +
            year +
            " AND (U_OrDpPlan <> 0 OR U_SpDpPlan <> 0)) + (SELECT COUNT(*) FROM "
            "\"@KX_ODOC3\" WHERE (U_Account = ?1 OR U_TrnfAsst = ?1) AND U_DprArID = ?3 AND " +
            year + ") + 1",
        binds_);
    return count.empty() ? 1 : std::stol(count[0]);
  }

  void ReadStart(long roundings) {
    const std::vector<std::string> row =
        Row("SELECT printf('%.2f|%.4f|%.2f|%.2f|', ifnull(U_APC, 0), ifnull(U_Qty, 0), "
            "ifnull(U_OrDpAcc, 0), ifnull(U_UnDpAcc, 0)) || ifnull(U_SpDpKey1, '') || '|' || "
            "printf('%.2f', ifnull(U_SpDpAcc1, 0)) || '|' || ifnull(U_SpDpKey2, '') || '|' || "
            "printf('%.2f', ifnull(U_SpDpAcc2, 0)) || '|' || ifnull(U_SpDpKey3, '') || '|' || "
            "printf('%.2f', ifnull(U_SpDpAcc3, 0)) FROM \"@KX_OAMD3\" WHERE U_AsstNum = ?1 AND "
            "U_FisYear = ?2 AND U_DprArID = ?3");
    // A full row has ten fields: four amounts, then a key and an amount for each of three pools.
    // Without a row for the year there are none, and the start stays unset.
    if (row.size() < 10) return;
    static const char* const kNames[] = {"APC", "quantity", "ordinary", "unplanned"};
    for (std::size_t i = 0; i < 4; ++i) {
      Put(std::string("start ") + kNames[i], Entry::Kind::kStart, CNQCurrency(row[i]), roundings);
      // The end opens with the amount of the start, and ReadEnd adds the year's items and plan to
      // it.
      Put(std::string("end ") + kNames[i], Entry::Kind::kEnd, CNQCurrency(row[i]), 0);
    }
    for (std::size_t slot = 4; slot + 1 < row.size(); slot += 2) {
      const CNQCurrency amount(row[slot + 1]);
      // A pool without an amount makes no entry. Pools are labelled by key and not by slot, so
      // twins that hold the same pool in different slots still compare.
      if (amount.IsZero()) continue;
      Put("start pool " + row[slot], Entry::Kind::kStart, amount, roundings);
      Put("end pool " + row[slot], Entry::Kind::kEnd, amount, 0);
    }
  }

  // A period's plan: the last period of a slice takes what the rounding of its other periods
  // left, so each may differ by a rounding unit for each period of the year.
  void ReadPeriods() {
    const std::vector<std::string> lines = tools_.Column(
        "SELECT U_Period || '|' || ifnull(U_DateFrom, '') || '|' || ifnull(U_DateTo, '') || "
        "'|' || printf('%.2f|%.2f', ifnull(U_OrDpPlan, 0), ifnull(U_SpDpPlan, 0)) FROM "
        "\"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_FisYear = ?2 AND U_DprArID = ?3 ORDER BY "
        "CAST(U_Period AS INTEGER)",
        binds_);
    // With 12 periods in the year each may differ by 12 units, so by 0.12 where amounts are
    // rounded to cents.
    const long roundings = static_cast<long>(lines.size());
    for (const std::string& line : lines) {
      const std::vector<std::string> row = Fields(line);
      if (row.size() < 5) continue;
      const std::string period = "period " + row[0];
      PutPeriod(period + " ordinary plan", row[3], row[1], row[2], roundings);
      PutPeriod(period + " special plan", row[4], row[1], row[2], roundings);
    }
  }

  void PutPeriod(const std::string& label, const std::string& amount, const std::string& from,
                 const std::string& to, long roundings) {
    // Assigns where Put adds, so it expects one row for each period. The days kept here let
    // ComparePair place the period before, on or after the split.
    Entry& entry = values_[prefix_ + label];
    entry.kind = Entry::Kind::kPeriod;
    entry.roundings = roundings;
    entry.amount = CNQCurrency(amount);
    entry.from = CNQDateTime(from);
    entry.to = CNQDateTime(to);
  }

  // The year's line items of the asset, and those of transfers to it with their sign reversed.
  static std::string Items() {
    // Cancelled items are left out of both halves. A transfer's item stands on the sender's
    // account, so the receiver reads it with the sign turned: -400.00 of cost there is 400.00
    // gained here. The query that embeds this text has to bind ?1 to ?3.
    const std::string standing =
        " AND i.U_FisYear = ?2 AND i.U_DprArID = ?3 AND ifnull(i.U_Canceled, 'N') <> 'Y'";
    return "SELECT 1 s, i.* FROM \"@KX_ODOC3\" i WHERE i.U_Account = ?1" + standing +
           " UNION ALL SELECT -1 s, i.* FROM \"@KX_ODOC3\" i WHERE i.U_TrnfAsst = ?1 AND "
           "i.U_TrnsID >= 300 AND i.U_TrnsID < 400" +
           standing;
  }

  // Completes the end values as start plus items plus plan. Ordinary depreciation of 300.00 at the
  // start, -60.00 from a retirement and 120.00 planned give 360.00.
  void ReadEnd(long roundings) {
    const std::vector<std::string> items =
        Row("SELECT printf('%.2f|%.4f|%.2f|%.2f', ifnull(SUM(s * U_APC), 0), ifnull(SUM(s * "
            "U_Qty), 0), ifnull(SUM(s * U_OrDp), 0), ifnull(SUM(s * U_UnDp), 0)) FROM (" +
            Items() + ")");
    const std::vector<std::string> plan =
        Row("SELECT printf('%.2f', ifnull(SUM(U_OrDpPlan), 0)) FROM \"@KX_ODPVN\" WHERE "
            "U_AsstNum = ?1 AND U_FisYear = ?2 AND U_DprArID = ?3");
    static const char* const kNames[] = {"APC", "quantity", "ordinary", "unplanned"};
    for (std::size_t i = 0; i < items.size() && i < 4; ++i) {
      Put(std::string("end ") + kNames[i], Entry::Kind::kEnd, CNQCurrency(items[i]), roundings);
    }
    if (!plan.empty()) Put("end ordinary", Entry::Kind::kEnd, CNQCurrency(plan[0]), roundings);
    // A line item's special depreciation without a key is of the pool of its asset's type.
    const std::string pool =
        "ifnull((SELECT t.U_DeprTpID FROM \"@KX_OAMD2\" p JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
        "p.U_DprTypID WHERE p.U_AsstNum = r.U_Account AND p.U_DprArID = r.U_DprArID AND "
        "p.U_FisYear = r.U_FisYear AND t.U_DpMethID = 6), '')";
    // The pool expression refers to r, the name the loop below gives to the items, so it works
    // only inside that query. It looks up the type of r.U_Account, which for a transfer's reversed
    // item is the sender.
    std::string special;
    // In the line items the columns of the first slot carry no number, and the others end in 2 and
    // 3.
    for (const char* slot : {"", "2", "3"}) {
      special += std::string(special.empty() ? "" : " UNION ALL ") +
                 "SELECT ifnull(nullif(r.U_SpDpKey" + slot + ", ''), " + pool +
                 ") k, r.s * ifnull(r.U_SpDp" + slot + ", 0) a FROM (" + Items() + ") r";
    }
    special +=
        " UNION ALL SELECT ifnull(U_SpDpKey, ''), U_SpDpPlan FROM \"@KX_ODPVN\" WHERE "
        "U_AsstNum = ?1 AND U_FisYear = ?2 AND U_DprArID = ?3";
    // Grouping by key brings the three slots and the plan together. A pool whose movements cancel
    // out is dropped here, and its end stays at the amount of its start.
    for (const std::string& line :
         tools_.Column("SELECT k || '|' || printf('%.2f', SUM(a)) FROM (" + special +
                           ") GROUP BY k HAVING round(SUM(a), 2) <> 0",
                       binds_)) {
      const std::vector<std::string> row = Fields(line);
      if (row.size() == 2)
        Put("end pool " + row[0], Entry::Kind::kEnd, CNQCurrency(row[1]), roundings);
    }
    // The book value at the end: the cost less every kind of depreciation.
    CNQCurrency bookValue;
    // Runs once the other end values are complete and finds them by their exact labels, so a
    // renamed label would silently drop out of the sum. Cost 1000.00 less ordinary 300.00,
    // unplanned 50.00 and a pool of 100.00 gives 550.00.
    for (const auto& [label, entry] : values_) {
      if (entry.kind != Entry::Kind::kEnd) continue;
      if (label == prefix_ + "end APC") bookValue += entry.amount;
      if (label == prefix_ + "end ordinary" || label == prefix_ + "end unplanned" ||
          label.rfind(prefix_ + "end pool ", 0) == 0) {
        bookValue -= entry.amount;
      }
    }
    Put("end book value", Entry::Kind::kEnd, bookValue, roundings);
  }

  DriverTools& tools_;
  std::vector<std::string> binds_;
  std::string prefix_;
  Values values_;
};

}  // namespace

DriverTwins::DriverTwins(DriverTools& tools, DriverJobs& jobs) : tools_(tools), jobs_(jobs) {}

// held_ gains the trio in BuyTrio and the receiver in TransferMoved, and loses the moved twin when
// RetireMoved ends its pair.
bool DriverTwins::Holds(const std::string& asset) const { return held_.count(asset) > 0; }

// Makes all three assets, then buys at one price a piece: 5 pieces at 200.10 with 2 moved cost
// 1000.50, 600.30 and 400.20. A failure on the way leaves asset_ empty, which Split tests, and
// records no pair, so an incomplete trio is not compared.
std::string DriverTwins::BuyTrio(const std::string& itemCode, long pieces, long moved,
                                 const CNQCurrency& price, const CNQDateTime& date) {
  asset_.clear();
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    const std::string outcome = tools_.MakeAssetOf(itemCode);
    if (!Starts(outcome, "made ")) return outcome;
    // Skips the five characters of "made "; the rest is the asset's number.
    made.push_back(outcome.substr(5));
  }
  const long kept = pieces - moved;
  std::string outcome = "twins of " + made[0] + " (" + std::to_string(pieces) + " pieces of " +
                        itemCode + " at " + price.ToBSTR() + "): " + made[1] + " keeps " +
                        std::to_string(kept) + ", " + made[2] + " moves " + std::to_string(moved);
  const long counts[3] = {pieces, kept, moved};
  for (int i = 0; i < 3; ++i) {
    const std::string bought = tools_.Buy(made[i], counts[i], price * CNQCurrency(counts[i]), date);
    outcome += "; " + bought;
    if (!Starts(bought, "posted")) return outcome;
  }
  asset_ = made[0];
  kept_ = made[1];
  moved_ = made[2];
  pieces_ = pieces;
  movedPieces_ = moved;
  // With 5 pieces and 2 moved, the kept twin is recorded as 3 of 5 and the moved twin as 2 of 5.
  // Both are compared from the year of the purchase on.
  for (const auto& [twin, share] : {std::pair{kept_, kept}, std::pair{moved_, moved}}) {
    Pair pair;
    pair.asset = asset_;
    pair.twin = twin;
    pair.share = share;
    pair.of = pieces;
    pair.fromYear = tools_.Year();
    pairs_.push_back(pair);
  }
  held_.insert(made.begin(), made.end());
  return outcome;
}

// Counts the pieces as they were bought, so it has to be called before RetireMoved or
// TransferMoved takes some away. Each amount is the same sum per piece times the count, which
// keeps the twins in proportion.
std::string DriverTwins::WriteDownTrio(const std::string& type, const CNQCurrency& perPiece,
                                       const CNQDateTime& date) {
  const long counts[3] = {pieces_, pieces_ - movedPieces_, movedPieces_};
  const std::string assets[3] = {asset_, kept_, moved_};
  std::string outcome = type + " " + perPiece.ToBSTR() + " a piece";
  for (int i = 0; i < 3; ++i) {
    const std::string written =
        tools_.WriteDown(assets[i], type, perPiece * CNQCurrency(counts[i]), date);
    outcome += "; " + written;
    // This text begins with the type and not with "posted", which tells Split that not all three
    // were written down.
    if (!Starts(written, "posted")) return outcome;
  }
  return "posted " + outcome;
}

// One draw serves all assets in the list, so twins get the same type and the same choice of life.
// A draw of 9 divides by 3 and passes 3 on for the life; a draw of 10 changes the type alone.
std::string DriverTwins::ChangeType(const std::vector<std::string>& assets, long area,
                                    const std::string& type, std::uint32_t life) {
  std::string outcome;
  for (const std::string& asset : assets) {
    std::string changed = jobs_.ChangeAssetType(asset, area, type);
    // The life too, by the draw: from the year's start in every area.
    if (Starts(changed, "changed") && life % 3 == 0) {
      changed += "; " + jobs_.ChangeAssetLife(asset, life / 3);
    }
    outcome += (outcome.empty() ? "" : "; ") + changed;
    if (!Starts(changed, "changed")) return outcome;
  }
  return outcome;
}

// Moves a drawn date behind the last standing run of the year. After a run to 31 March, 10 March
// becomes 1 April, while 5 May stays; without a run the date is returned as it came.
CNQDateTime DriverTwins::AfterTheRuns(const CNQDateTime& date) {
  const std::vector<std::string> keyDate = tools_.Column(
      "SELECT ifnull(MAX(U_KeyDate), '') FROM \"@KX_ODRN\" WHERE U_FisYear = ?1 AND "
      "ifnull(U_Canceled, 'N') <> 'Y'",
      {std::to_string(tools_.Year())});
  if (keyDate.empty() || keyDate[0].empty()) return date;
  // An OLE date counts in days, so adding 1 gives the next day.
  const CNQDateTime after(CNQDateTime(keyDate[0]).DateOnly().GetOleDate() + 1);
  return date < after ? after : date;
}

// The pairs change only after the retirement is posted; a refusal leaves them as they were. From
// then on the asset has just the kept pieces, so its kept twin is compared at full value and no
// longer by share.
std::string DriverTwins::RetireMoved(const CNQDateTime& typed) {
  const CNQDateTime date = AfterTheRuns(typed);
  const std::string retired = tools_.RetirePieces(asset_, movedPieces_, date);
  if (!Starts(retired, "posted")) return retired;
  // The retired pieces' twin is no one's twin any more.
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [&](const Pair& pair) { return pair.twin == moved_; }),
               pairs_.end());
  held_.erase(moved_);
  for (Pair& pair : pairs_) {
    if (pair.asset == asset_ && pair.twin == kept_) {
      pair.splitYear = tools_.Year();
      pair.splitDate = date;
    }
  }
  return retired;
}

// The receiver takes the asset's place beside the moved twin, and the asset stays beside the kept
// one. The receiver is made first, so a refused transfer leaves an asset that is in no pair and
// not held. Its comparison starts in this year, as it has no earlier ones.
std::string DriverTwins::TransferMoved(const std::string& itemCode) {
  const std::string made = tools_.MakeAssetOf(itemCode);
  if (!Starts(made, "made ")) return made;
  const std::string receiver = made.substr(5);
  const CNQDateTime date(tools_.Year(), 1, 1);
  const std::string moved = tools_.TransferPieces(asset_, receiver, movedPieces_, date);
  if (!Starts(moved, "posted")) return moved;
  held_.insert(receiver);
  for (Pair& pair : pairs_) {
    if (pair.asset != asset_) continue;
    if (pair.twin == moved_) {
      pair.asset = receiver;
      pair.received = true;
      pair.fromYear = tools_.Year();
    }
    // Both pairs split on the same day. The transferred mark lets ComparePair compare the period
    // that begins on that day, which it leaves out after a retirement.
    pair.splitYear = tools_.Year();
    pair.splitDate = date;
    pair.transferred = true;
  }
  receiver_ = receiver;
  return moved + " to " + receiver;
}

// Ends the exact comparison of the kept pair in this year. ComparePair still checks the year's
// parameters and start, but replaces its periods and end by a lower bound for each pool, and goes
// no further. It has to follow a RetireMoved of the same year.
void DriverTwins::MarkChangedAfterRetirement() {
  for (Pair& pair : pairs_) {
    if (pair.asset == asset_ && pair.twin == kept_) pair.boundYear = tools_.Year();
  }
}

// The draws decide the course: d[0] the scenario and its variation, d[1] the pieces and runs, d[2]
// the price and the order of steps, d[3] dates and lives. Dividing by a modulus already used takes
// a fresh part of the same draw. The returned text joins the outcomes of the steps done, up to a
// refusal that ends the scenario.
std::string DriverTwins::Split(const std::uint32_t* d) {
  // The order of the enum gives each scenario its number, so inserting a value would change what a
  // recorded step does. A d[0] of 3 gives kWriteDownFirst on a straight-line class, as 3 / 4 % 2
  // is 0; a d[0] of 7 gives it on a special one.
  const auto variant = static_cast<Variant>(d[0] % 4);
  const bool straight = variant == Variant::kWriteDownFirst && d[0] / 4 % 2 == 0;
  const std::string itemCode =
      straight ? tools_.StraightLineClass()
               : tools_.SpecialClass(variant == Variant::kTransferThenRetirements);
  if (itemCode.empty()) return "nothing to do: no class for twins";
  const std::string whole = NotSplitByShare(tools_, itemCode);
  if (!whole.empty()) {
    return "nothing to do: class " + itemCode + " has type " + whole +
           ", whose rules do not split by share";
  }
  // The host a year ahead, before and after, so that the twins meet year changes.
  tools_.OpenNextHostYear();
  // Gives 3 to 8 pieces and moves at least one but not all, so both twins get a share. For d[1] =
  // 20 there are 3 + 2 = 5 pieces, of which 1 + 3 % 4 = 4 move and 1 is kept.
  const long pieces = 3 + static_cast<long>(d[1] % 6);
  const long moved = 1 + static_cast<long>(d[1] / 6 % static_cast<std::uint32_t>(pieces - 1));
  const CNQCurrency price = PiecePrice(d[2]);
  std::string outcome = BuyTrio(itemCode, pieces, moved, price, tools_.Date(d[3]));
  if (asset_.empty()) return outcome;
  const long area = tools_.LedgerArea();
  // Returns what it was given, so that a step can be recorded and tested in one expression.
  const auto add = [&](const std::string& part) {
    outcome += "; " + part;
    return part;
  };
  switch (variant) {
    case Variant::kConcessionOver: {
      // A refused run is recorded and does not end the scenario. The year change has to succeed,
      // because the type set below is meant for an asset in its second year or later.
      add(tools_.RunToDate(tools_.Date(0), d[1]));
      if (!Starts(add(tools_.ChangeYear(d)), "changed")) return outcome;
      if (!Starts(add(RetireMoved(tools_.Date(d[3] / 22))), "posted")) return outcome;
      // In the retirement's year (the exception) or in the next.
      const bool sameYear = d[2] / 100 % 3 != 0;
      // Two of three remainders stay in the retirement's year. With the year change in between no
      // bound is needed, as the asset and its twin then begin the year with the same pieces.
      if (!sameYear && !Starts(add(tools_.ChangeYear(d)), "changed")) return outcome;
      const std::string type = tools_.SpecialTypeLike(kConcessionOverType, "S1", 1);
      if (type.empty()) return outcome + "; refused: no type " + kConcessionOverType;
      // The moved twin is left out, since its pair ended with the retirement.
      if (!Starts(add(ChangeType({asset_, kept_}, area, type, d[3] / 7)), "changed"))
        return outcome;
      if (sameYear) MarkChangedAfterRetirement();
      break;
    }
    case Variant::kOtherPool: {
      if (d[1] / 48 % 2 == 0) add(tools_.RunToDate(tools_.Date(0), d[1]));
      const std::string type = tools_.SpecialTypeLike(kOtherPoolType, "S3", 2);
      if (type.empty()) return outcome + "; refused: no type " + kOtherPoolType;
      // Before the retirement (twins throughout) or after it (the exception).
      const bool changeFirst = d[2] / 100 % 3 == 0;
      // All three change together while the asset still has all its pieces, so the shares hold and
      // no bound has to be marked.
      if (changeFirst &&
          !Starts(add(ChangeType({asset_, kept_, moved_}, area, type, d[3] / 7)), "changed"))
        return outcome;
      if (!Starts(add(RetireMoved(tools_.Date(d[3] / 22))), "posted")) return outcome;
      if (changeFirst) break;
      if (!Starts(add(ChangeType({asset_, kept_}, area, type, d[3] / 7)), "changed"))
        return outcome;
      MarkChangedAfterRetirement();
      break;
    }
    case Variant::kTransferThenRetirements: {
      // TransferMoved dates the transfer on 1 January of the current year, so the year has to
      // change first for that day to come after the purchase.
      if (!Starts(add(tools_.ChangeYear(d)), "changed")) return outcome;
      if (!Starts(add(TransferMoved(itemCode)), "posted")) return outcome;
      if (d[2] / 100 % 2 == 0) {
        add(tools_.RunToDate(tools_.Date(0), d[1]));
        add("again: " + tools_.RepeatYearChange());
      }
      // A piece of the source and of its twin, of the receiver and of its twin, or both.
      const CNQDateTime date = AfterTheRuns(tools_.Date(d[3] / 22));
      // 0 retires on the source's side, 1 on the receiver's and 2 on both. The loop skips a side
      // when this equals 1 - side, so with 0 it skips side 1, and 2 matches neither.
      const std::uint32_t which = d[0] / 4 % 3;
      const std::pair<std::string, std::string> sides[2] = {{asset_, kept_}, {receiver_, moved_}};
      const long counts[2] = {pieces - moved, moved};
      for (int side = 0; side < 2; ++side) {
        // A side with a single piece is skipped as well, since retiring one would take all it has.
        if (counts[side] < 2 || which == static_cast<std::uint32_t>(1 - side)) continue;
        // The twin follows only when the asset's own retirement was posted, so a refusal leaves
        // the two alike.
        if (!Starts(add(tools_.RetirePieces(sides[side].first, 1, date)), "posted")) break;
        add(tools_.RetirePieces(sides[side].second, 1, date));
      }
      break;
    }
    case Variant::kWriteDownFirst: {
      if (d[1] / 48 % 2 == 0) add(tools_.RunToDate(tools_.Date(0), d[1]));
      // Writes down 20 to 60 percent of the price. With a price of 250.00 and d[3] = 45 it is 20 +
      // 45 % 41 = 24 percent, so 60.00 a piece.
      const CNQCurrency perPiece = CNQCurrency::MulDiv(
          price, CNQCurrency(static_cast<long>(20 + d[3] % 41)), CNQCurrency(100), 2);
      const std::string type = d[3] / 61 % 2 == 0 ? "UP" : "PL";
      // Comes before the retirement, because WriteDownTrio still counts all the pieces bought.
      if (!Starts(add(WriteDownTrio(type, perPiece, AfterTheRuns(tools_.Date(d[3] / 22)))),
                  "posted"))
        return outcome;
      // On some draws a straight-line trio then takes the type that the special class has in the
      // ledger's area. All three change before the retirement, so they stay in proportion.
      if (straight && d[2] / 100 % 2 == 0) {
        const std::string special = tools_.SpecialClass(false);
        const std::vector<std::string> specialType = tools_.Column(
            "SELECT U_DprTypID FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = ?1 AND U_DprArID = ?2",
            {special, std::to_string(area)});
        if (specialType.empty()) return outcome + "; refused: no special type";
        if (!Starts(add(ChangeType({asset_, kept_, moved_}, area, specialType[0], d[3] / 7)),
                    "changed"))
          return outcome;
      }
      if (!Starts(add(RetireMoved(tools_.Date(d[3] / 484))), "posted")) return outcome;
      break;
    }
  }
  // The divisors 22, 484 and 10648 are powers of 22, so the dates of one scenario come from
  // different parts of d[3]. The outcome of this last run is recorded and not tested.
  add(tools_.RunToDate(tools_.Date(d[3] / 10648), d[1]));
  tools_.OpenNextHostYear();
  return outcome;
}

// Covers the pairs of earlier trios too, as BuyTrio adds to pairs_ without clearing it.
std::vector<Violation> DriverTwins::Compare() {
  std::vector<Violation> violations;
  for (const Pair& pair : pairs_) {
    for (Violation& violation : ComparePair(pair)) violations.push_back(std::move(violation));
  }
  return violations;
}

std::vector<Violation> DriverTwins::ComparePair(const Pair& pair) {
  std::vector<std::string> found;
  // A boundYear of 0 means no bound, and the years run up to the current one; otherwise the
  // comparison stops with the bound's year.
  const int last = pair.boundYear > 0 ? std::min(pair.boundYear, tools_.Year()) : tools_.Year();
  for (int year = pair.fromYear; year <= last; ++year) {
    const std::string fisYear = std::to_string(year);
    const bool split = pair.splitYear > 0 && year >= pair.splitYear;
    // Takes the areas of either asset, so an area that one side lacks is compared too and shows up
    // as differing values.
    for (const std::string& area : tools_.Column(
             "SELECT DISTINCT U_DprArID FROM \"@KX_OAMD2\" WHERE (U_AsstNum = ?1 OR U_AsstNum = "
             "?2) AND U_FisYear = ?3 ORDER BY 1",
             {pair.asset, pair.twin, fisYear})) {
      // Whole-unit rounding in the type of either asset, or in the type it names in U_spAdDpr,
      // widens the unit for both. A count of 16 roundings then allows 16.00 in place of 0.16.
      const bool whole =
          !tools_
               .Column(
                   "SELECT 1 FROM \"@KX_OAMD2\" p JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
                   "p.U_DprTypID LEFT "
                   "JOIN \"@KX_CDPT\" o ON o.U_DprTypID = t.U_spAdDpr WHERE (p.U_AsstNum = ?1 OR "
                   "p.U_AsstNum = ?2) AND p.U_FisYear = ?3 AND p.U_DprArID = ?4 AND (t.U_Rounding "
                   "= 'Y' "
                   "OR o.U_Rounding = 'Y')",
                   {pair.asset, pair.twin, fisYear, area})
               .empty();
      const CNQCurrency unit(whole ? "1.00" : "0.01");
      const Values a = YearValues(tools_, pair.asset, year, area).Read();
      const Values b = YearValues(tools_, pair.twin, year, area).Read();
      // Labels of both sides, so that a value one side lacks is compared as a zero amount or an
      // empty text.
      std::set<std::string> labels;
      for (const auto& [label, entry] : a) labels.insert(label);
      for (const auto& [label, entry] : b) labels.insert(label);
      const bool bound = year == pair.boundYear;
      for (const std::string& label : labels) {
        const auto inA = a.find(label);
        const auto inB = b.find(label);
        const Entry none;
        const Entry& ea = inA == a.end() ? none : inA->second;
        const Entry& eb = inB == b.end() ? none : inB->second;
        // A missing entry has only the default kind, so the kind is taken from the side that has
        // the value.
        const Entry::Kind kind = inA == a.end() ? eb.kind : ea.kind;
        // Before the split the twin holds its share; in the split's year its start (and the
        // periods before it) still do, the period of the split mixes both, and from then on
        // they are equal.
        bool scaled = !split;
        if (split && year == pair.splitYear) {
          if (kind == Entry::Kind::kStart) {
            // The receiver was made in the split's year and held nothing at its start, while the
            // moved twin did, so the two starts are not comparable.
            if (pair.received) continue;
            scaled = true;
          }
          if (kind == Entry::Kind::kPeriod) {
            const CNQDateTime& from = inA == a.end() ? eb.from : ea.from;
            const CNQDateTime& to = inA == a.end() ? eb.to : ea.to;
            // With a retirement on 15 March and monthly periods, February is compared by share,
            // March is left out and April is compared at full value. A retirement on 1 April
            // leaves April out as well, while a transfer on 1 January has January compared at full
            // value.
            const CNQDateTime day = pair.splitDate.DateOnly();
            if (to.DateOnly() < day) {
              if (pair.received) continue;
              scaled = true;
            } else if (from.DateOnly() < day || (!pair.transferred && !(day < from.DateOnly()))) {
              continue;
            }
          }
        }
        // The exception's year: its start as before, then the bound alone.
        if (bound && (kind == Entry::Kind::kPeriod || kind == Entry::Kind::kEnd)) continue;
        if (kind == Entry::Kind::kParameter) {
          // A receiving asset depreciates from the transfer over the life the source had left:
          // its remaining life and type are the twin's.
          if (pair.received && (EndsWith(label, " useful life") || EndsWith(label, " start")))
            continue;
          if (ea.text != eb.text) {
            found.push_back(fisYear + " " + label + " " + ea.text + ", twin " + eb.text);
          }
          continue;
        }
        // An asset's 1000.00 for 5 pieces makes 400.00 for a twin with 2 of them; once the pieces
        // are apart, the asset's amount itself is expected.
        const CNQCurrency expected =
            scaled
                ? CNQCurrency::MulDiv(ea.amount, CNQCurrency(pair.share), CNQCurrency(pair.of), 4)
                : ea.amount;
        // The side with more roundings sets the tolerance: counts of 14 and 12 at a cent allow
        // 0.14. The 1 in the list allows at least one unit where a count is 0.
        const CNQCurrency tolerance =
            unit * CNQCurrency(std::max({ea.roundings, eb.roundings, 1L}));
        const CNQCurrency difference = eb.amount - expected;
        if (difference > tolerance || -difference > tolerance) {
          found.push_back(fisYear + " " + label + " " + ea.amount.ToBSTR() + ", twin " +
                          eb.amount.ToBSTR() +
                          (scaled ? " (its share " + expected.ToBSTR() + ")" : "") + " beyond " +
                          tolerance.ToBSTR());
        }
      }
      if (!bound) continue;
      // The bound: no pool gives back more than the kept pieces held of the year, so each
      // ends the year at least at what the kept twin held at its start.
      for (const auto& [label, start] : b) {
        const std::string prefix = "area " + area + " start pool ";
        if (label.rfind(prefix, 0) != 0) continue;
        const std::string key = label.substr(prefix.size());
        const auto end = a.find("area " + area + " end pool " + key);
        // A pool the asset no longer has counts as 0.00 held, so a twin that started with an
        // amount in it is reported.
        const CNQCurrency held = end == a.end() ? CNQCurrency() : end->second.amount;
        const CNQCurrency tolerance =
            unit * CNQCurrency(std::max(end == a.end() ? 1L : end->second.roundings, 1L));
        // One-sided: ending higher is no violation. If the kept twin started at 300.00, an end of
        // 299.95 with 10 roundings of a cent passes, and an end of 180.00 is reported.
        if (held + tolerance < start.amount) {
          found.push_back(fisYear + " area " + area + " pool " + key +
                          " gave back more than the kept pieces held: it ends at " + held.ToBSTR() +
                          " where the kept twin started at " + start.amount.ToBSTR() +
                          " (a change of the year after its retirement)");
        }
      }
    }
  }
  if (found.empty()) return {};
  std::string rows =
      pair.asset + " beside twin " + pair.twin + " (" +
      (pair.received ? std::string("received at the split")
                     : std::to_string(pair.share) + " of " + std::to_string(pair.of) + " pieces") +
      (pair.splitYear > 0 ? ", apart from " + pair.splitDate.GetDateAsBSTR_ISO8601() : "") + "):";
  // Spells out at most eight differences, so 11 of them end in "and 3 more".
  const std::size_t shown = std::min<std::size_t>(found.size(), 8);
  for (std::size_t i = 0; i < shown; ++i) rows += (i == 0 ? " " : "; ") + found[i];
  if (found.size() > shown) rows += "; and " + std::to_string(found.size() - shown) + " more";
  // All differences of a pair make one violation, so a broken pair is reported once and not for
  // each value.
  return {{"twins", rows}};
}

}  // namespace books
