// The host's own tables of a company and their columns, stored as host/data/representation.h
// fixes (dates 'YYYYMMDD' in DATE TEXT columns, amounts REAL, texts COLLATE RTRIM).
//
//   OACT  chart of accounts: AcctCode (key), AcctName, FormatCode (segments joined without
//         separator), Postable 'Y'/'N', ActType 'E'/'I'/'N', FatherNum, Levels, ActCurr,
//         OverCode (default distribution rule), Project (default project), Frozen,
//         segment_0 .. segment_9
//   OASG  account segments (one row per segment; empty unless the chart is segmented)
//   OACP  period categories (host fiscal years): PeriodCat, Descr, SubType 'M', PeriodNum,
//         FinancYear
//   OFPR  posting periods: AbsEntry, Code, Name, Category, SubNum, F_/T_RefDate,
//         F_/T_DueDate, F_/T_TaxDate, PeriodStat ('N' unlocked, 'S' unlocked except sales,
//         'C' closing, 'Y' locked)
//   OCRN  currencies; ORTT exchange rates (RateDate, Currency, Rate = local-currency units
//         for one unit of the currency)
//   OVTG  VAT groups (Code, Name, Category 'I'/'O', Account, Rate, EquVatPr, Exempt 'Y'/'N',
//         Inactive); VTG1 their dated rates (Code, EffecDate, Rate, EquVatPr)
//   OSTT  sales-tax authority types; OSTA authorities (Code, Type, Name, Rate, PurchAcct
//         input tax, SalesAcct output tax); OSTC sales-tax codes (Code, Name, Rate,
//         ValidForAR, ValidForAP); STC1 their lines (STCCode, Line_ID, STACode, STAType,
//         EfctivRate)
//   OCRD  business partners (CardCode, CardName, CardType 'S'/'C', DebPayAcct control
//         account, Currency ('##' = any), frozenFor)
//   OPRJ  projects; OOCR distribution rules
//   OITB  item groups; OITM items; OWHS warehouses; OITW an item's warehouse lines
//   OJDT  journal entries; JDT1 their lines (see host/data/journal_entry.h)
#pragma once

#include "host/data/fwd.h"

namespace host::company {

// Creates every host table above (the company file already holds OADM).
void CreateHostTables(QELtvbsCOM::ICompany& company);

}  // namespace host::company
