/*
 * Turns constant account tables into the list of accounts a new company is seeded with, and names
 * which of those accounts play each posting role. Both entry points choose between the German and
 * the generic data by the same country test, so a caller that passes one country to both gets
 * roles whose codes exist in its chart. The tables and the role codes are linked only by their
 * text: whoever renames or removes an account here must change the roles too.
 */
#include "host/company/chart_of_accounts.h"

namespace host::company {
namespace {

// Plain pointers and a char keep the tables constexpr; the strings of AccountSeed are made only
// when a chart is built. The type uses the letters of AccountSeed: 'E' expense, 'I' revenue, 'N'
// other.
struct Row {
  const char* code;
  const char* name;
  char type;
};

// German chart: the accounts of the SKR03 and SKR04 default account determinations and the
// host's own SKR03 accounts. Some numbers are named by both frames; one account serves both.
constexpr Row kGermanAccounts[] = {
    // SKR03 fixed assets and the accounts of determinations 1001..1008
    {"0027", "EDV-Software", 'N'},
    {"0065", "Unbebaute Grundstücke", 'N'},
    {"0090", "Geschäftsbauten", 'N'},
    {"0210", "Maschinen", 'N'},
    {"0320", "Pkw", 'N'},
    {"0400", "Betriebsausstattung / Maschinen (SKR04)", 'N'},
    {"0410", "Geschäftsausstattung", 'N'},
    {"0480", "Geringwertige Wirtschaftsgüter", 'N'},
    {"0800", "Gezeichnetes Kapital", 'N'},
    {"1000", "Kasse", 'N'},
    {"1200", "Bank", 'N'},
    {"1360", "Geldtransit", 'N'},
    {"1400", "Forderungen aus Lieferungen und Leistungen", 'N'},
    {"1571", "Abziehbare Vorsteuer 7 %", 'N'},
    {"1576", "Abziehbare Vorsteuer 19 %", 'N'},
    {"1590", "Verrechnungskonto Skonto", 'N'},
    {"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", 'N'},
    {"1771", "Umsatzsteuer 7 %", 'N'},
    {"1776", "Umsatzsteuer 19 %", 'N'},
    {"2180", "Wertberichtigung immaterielle Vermögensgegenstände", 'N'},
    {"2182", "Wertberichtigung außerplanmäßig immaterielle Vermögensgegenstände", 'N'},
    {"2183", "Wertberichtigung Sachanlagen", 'N'},
    {"2184", "Wertberichtigung außerplanmäßig Sachanlagen", 'N'},
    {"2185", "Wertberichtigung Sonderabschreibungen", 'N'},
    {"2186", "Wertberichtigung geringwertige Wirtschaftsgüter", 'N'},
    {"2307", "Verrechnungskonto Anlagenzugang", 'N'},
    {"2310", "Anlagenabgänge Sachanlagen (Restbuchwert bei Buchverlust)", 'E'},
    {"2315", "Anlagenabgänge Sachanlagen (Restbuchwert bei Buchgewinn)", 'I'},
    {"4260", "Instandhaltung betrieblicher Räume", 'E'},
    {"4822", "Abschreibungen auf immaterielle Vermögensgegenstände", 'E'},
    {"4826", "Außerplanmäßige Abschreibungen auf immaterielle Vermögensgegenstände", 'E'},
    {"4830", "Abschreibungen auf Sachanlagen", 'E'},
    {"4840", "Außerplanmäßige Abschreibungen auf Sachanlagen", 'E'},
    {"4930", "Bürobedarf", 'E'},
    {"8400", "Erlöse 19 % USt", 'I'},
    {"8820", "Erlöse aus Anlagenverkäufen", 'I'},
    {"8837", "Erlöse aus Verkäufen immaterieller Vermögensgegenstände", 'I'},
    // SKR04 accounts of determinations 2001..2008 (4850, 4855 also serve SKR03)
    {"0135", "EDV-Software (SKR04)", 'N'},
    {"0215", "Unbebaute Grundstücke (SKR04)", 'N'},
    {"0240", "Geschäftsbauten (SKR04)", 'N'},
    {"0520", "Pkw (SKR04)", 'N'},
    {"0650", "Büroeinrichtung (SKR04)", 'N'},
    {"0670", "Geringwertige Wirtschaftsgüter (SKR04)", 'N'},
    {"4845", "Erlöse aus Anlagenverkäufen (SKR04)", 'I'},
    {"4850", "Erlöse aus Anlagenverkäufen immaterieller VG (SKR04) / Sonderabschreibungen", 'I'},
    {"4855", "Anlagenabgänge Restbuchwert bei Buchgewinn (SKR04) / Sofortabschreibung GWG", 'I'},
    {"4856", "Anlagenabgänge immaterielle VG Restbuchwert bei Buchgewinn (SKR04)", 'I'},
    {"4900", "Verrechnungskonto Anlagenzugang (SKR04)", 'N'},
    {"6200", "Abschreibungen auf immaterielle Vermögensgegenstände (SKR04)", 'E'},
    {"6220", "Abschreibungen auf Sachanlagen (SKR04)", 'E'},
    {"6240", "Sonderabschreibungen (SKR04)", 'E'},
    {"6260", "Sofortabschreibung geringwertiger Wirtschaftsgüter (SKR04)", 'E'},
    {"6895", "Anlagenabgänge Sachanlagen Restbuchwert bei Buchverlust (SKR04)", 'E'},
    {"6896", "Anlagenabgänge immaterielle VG Restbuchwert bei Buchverlust (SKR04)", 'E'},
    {"7380", "Wertberichtigung immaterielle Vermögensgegenstände (SKR04)", 'N'},
    {"7382", "Wertberichtigung außerplanmäßig immaterielle VG (SKR04)", 'N'},
    {"7383", "Wertberichtigung Sachanlagen (SKR04)", 'N'},
    {"7385", "Wertberichtigung Grundstücke (SKR04)", 'N'},
    {"7386", "Wertberichtigung außerplanmäßig Sachanlagen (SKR04)", 'N'},
    {"7387", "Wertberichtigung Sonderabschreibungen (SKR04)", 'N'},
};

// One title for each first digit found in the German accounts. No account there starts with 3, 5
// or 9, so those titles are absent; an account with a new first digit needs its title added here.
constexpr Row kGermanTitles[] = {
    {"T0", "Anlage- und Kapitalkonten", 'N'},
    {"T1", "Finanz- und Privatkonten", 'N'},
    {"T2", "Abgrenzungskonten", 'N'},
    {"T4", "Betriebliche Aufwendungen", 'N'},
    {"T6", "Aufwendungen (SKR04)", 'N'},
    {"T7", "Wertberichtigungen (SKR04)", 'N'},
    {"T8", "Erlöskonten", 'N'},
};

// The codes overlap with the German ones but mean other things: 1200 is receivables here and the
// bank there, 1400 is acquisition clearing here and receivables there. Code that posts should
// therefore take its accounts from RolesOfCountry and not from fixed numbers.
constexpr Row kGenericAccounts[] = {
    {"1000", "Cash", 'N'},
    {"1010", "Bank", 'N'},
    {"1100", "Intangible assets", 'N'},
    {"1110", "Land", 'N'},
    {"1120", "Buildings", 'N'},
    {"1130", "Machinery and equipment", 'N'},
    {"1140", "Vehicles", 'N'},
    {"1150", "Furniture and fixtures", 'N'},
    {"1160", "Office equipment", 'N'},
    {"1170", "Low-value assets", 'N'},
    {"1180", "Assets under construction", 'N'},
    {"1190", "Accumulated ordinary depreciation", 'N'},
    {"1191", "Accumulated unplanned depreciation", 'N'},
    {"1192", "Accumulated special depreciation", 'N'},
    {"1200", "Accounts receivable", 'N'},
    {"1300", "Input tax", 'N'},
    {"1301", "Input tax GST", 'N'},
    {"1302", "Input tax HST", 'N'},
    {"1303", "Input tax PST", 'N'},
    {"1304", "Input tax QST", 'N'},
    {"1400", "Asset acquisition clearing", 'N'},
    {"1410", "Cash discount clearing", 'N'},
    {"1420", "Asset retirement clearing", 'N'},
    {"2000", "Accounts payable", 'N'},
    {"2100", "Output tax", 'N'},
    {"2101", "Output tax GST", 'N'},
    {"2102", "Output tax HST", 'N'},
    {"2103", "Output tax PST", 'N'},
    {"2104", "Output tax QST", 'N'},
    {"3000", "Share capital", 'N'},
    {"4000", "Sales revenue", 'I'},
    {"4100", "Revenue from asset sales", 'I'},
    {"4110", "Gain on asset retirement", 'I'},
    {"4120", "Asset sales revenue, net method", 'I'},
    {"4130", "Net book value of retired assets (gain)", 'I'},
    {"6000", "Ordinary depreciation", 'E'},
    {"6010", "Unplanned depreciation", 'E'},
    {"6020", "Special depreciation", 'E'},
    {"6100", "Loss on asset retirement", 'E'},
    {"6110", "Net book value of retired assets (loss)", 'E'},
    {"6200", "Repairs and maintenance", 'E'},
    {"6300", "Office expenses", 'E'},
};

// Covers the first digits 1, 2, 3, 4 and 6, the only ones the generic accounts use.
constexpr Row kGenericTitles[] = {
    {"T1", "Assets", 'N'},  {"T2", "Liabilities", 'N'}, {"T3", "Equity", 'N'},
    {"T4", "Revenue", 'N'}, {"T6", "Expenses", 'N'},
};

// Joins a title table and an account table into one chart. The array sizes are deduced from the
// arguments, so a table can grow without a count to maintain. Codes are not checked for
// duplicates; each table has to keep its own unique.
template <std::size_t N, std::size_t M>
std::vector<AccountSeed> Build(const Row (&titles)[N], const Row (&accounts)[M]) {
  std::vector<AccountSeed> chart;
  // Titles go in first, so a father stands before the accounts that name it. They are not postable
  // and have no father, and their type is set to 'N' here whatever the table says.
  for (const Row& title : titles) chart.push_back({title.code, title.name, 'N', false, ""});
  for (const Row& row : accounts) {
    // The father is "T" plus the first digit of the code: "1576" goes under "T1", "8400" under
    // "T8". This needs a code that isn't empty. The std::string is required, since adding a char
    // to the bare literal would move a pointer instead of joining text.
    chart.push_back({row.code, row.name, row.type, true, std::string("T") + row.code[0]});
  }
  return chart;
}

// Exact and case-sensitive: "de" counts as not German and gets the generic chart, so callers must
// pass the code in upper case.
bool IsGerman(const std::string& country) { return country == "DE"; }

}  // namespace

// Every country but "DE" gets the generic chart, an unknown or empty code included; there is no
// error result.
std::vector<AccountSeed> ChartOfAccounts(const std::string& country) {
  return IsGerman(country) ? Build(kGermanTitles, kGermanAccounts)
                           : Build(kGenericTitles, kGenericAccounts);
}

// Fills every role for either chart, so callers need no test for an empty account. Each code must
// be a postable account of the chart built for the same country, never a title.
AccountRoles RolesOfCountry(const std::string& country) {
  AccountRoles roles;
  if (IsGerman(country)) {
    roles.bank = "1200";
    roles.receivables = "1400";
    roles.payables = "1600";
    roles.input_tax = "1576";
    roles.output_tax = "1776";
    roles.acquisition_clearing = "2307";
    roles.discount_clearing = "1590";
    roles.retirement_clearing = "1360";
    roles.asset_revenue = "8820";
    // Expense and revenue must keep matching types in the table: 4930 is 'E' and 8400 is 'I'.
    roles.expense = "4930";
    roles.revenue = "8400";
    // The German chart has no accounts per sales-tax authority, so all four input roles share the
    // input tax account 1576, and the output roles below share 1776.
    roles.gst_input = roles.hst_input = roles.pst_input = roles.qst_input = "1576";
    roles.gst_output = roles.hst_output = roles.pst_output = roles.qst_output = "1776";
    return roles;
  }
  roles.bank = "1010";
  roles.receivables = "1200";
  roles.payables = "2000";
  roles.input_tax = "1300";
  roles.output_tax = "2100";
  roles.acquisition_clearing = "1400";
  roles.discount_clearing = "1410";
  roles.retirement_clearing = "1420";
  roles.asset_revenue = "4100";
  roles.expense = "6200";
  roles.revenue = "4000";
  // Here each authority type has its own pair, input 130x and output 210x with the same last
  // digit: HST uses 1302 and 2102. The general tax accounts 1300 and 2100 stay separate from them.
  roles.gst_input = "1301";
  roles.hst_input = "1302";
  roles.pst_input = "1303";
  roles.qst_input = "1304";
  roles.gst_output = "2101";
  roles.hst_output = "2102";
  roles.pst_output = "2103";
  roles.qst_output = "2104";
  return roles;
}

}  // namespace host::company
