// The item, column and menu numbers of the asset master data form and the placeholder map of
// its XML (resource 700). An item's number is also the string id of its caption.
#pragma once

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "addon/config/depr_type_record.h"

namespace kx_fmd {

// Header and "General" items.
constexpr long kOk = 1;
constexpr long kRefresh = 807;
// Numbers from here on follow neither the order of the constants nor the layout of the form; they
// must agree with kXmlMap below, which gives the same number to the matching XML symbol.
constexpr long kAssetNumber = 713;
constexpr long kAssetSearch = 714;
constexpr long kDescription = 716;
constexpr long kShortDesc = 718;
constexpr long kAssetClassLink = 720;
constexpr long kAssetClass = 721;
constexpr long kStatus = 723;
constexpr long kCapDate = 725;
constexpr long kDeactivate = 837;
constexpr long kInventoryNum = 730;
constexpr long kSerialNum = 732;
constexpr long kVendorCode = 735;
constexpr long kVendorSearch = 736;
constexpr long kVendorName = 738;
constexpr long kUser01 = 743;
constexpr long kUser02 = 744;
constexpr long kUser03 = 745;
constexpr long kUser04 = 746;
constexpr long kDeprArea = 747;
constexpr long kFiscalYear = 750;
constexpr long kHistoricAPC = 754;
constexpr long kAcqValue = 752;
// This number lies far from its neighbours, yet the field is one of the eight in
// kGeneralValueFields, where it takes the net book value at the end of the year.
constexpr long kNetValue = 711;
constexpr long kOrdinaryDepr = 757;
constexpr long kUnplannedDepr = 758;
constexpr long kSpecialDepr = 760;
// Unlike most value fields this one can be opened for entry: FormPutAssetValuesAccumulated locks
// or unlocks it, and ValidateYearValues checks it against the net book value.
constexpr long kSalvageValue = 835;
constexpr long kQuantity = 811;
// The captions stand in the order of kUser01 to kUser04, so index 0 (739) belongs to field 743 and
// index 3 (742) to field 746.
constexpr std::array<long, 4> kUserLabels = {739, 740, 741, 742};

// Folders, in pane order 1 to 5.
constexpr long kFolderGeneral = 726;
// The position decides the pane, not the size of the number: index 2 holds 813, which is pane 3,
// and index 4 holds 833, which is pane 5. Reordering the list would change which pane a folder
// stands for.
constexpr std::array<long, 5> kFolders = {726, 727, 813, 728, 833};
// Named apart from the list because ValidateCostData clicks this folder when a row is refused, so
// that the user sees the matrix in question.
constexpr long kFolderCostAccounting = 833;

// Matrices and their columns.
constexpr long kMxParams = 762;
// The row check uses this text only as the area's name in messages and falls back to the id in
// kColAreaId when it is empty.
constexpr long kColArea = 702;
constexpr long kColStartDate = 764;
constexpr long kColPlannedLife = 765;
// The column has its own number, while the row check reads the remaining life from the source 766
// below; the two must not be swapped.
constexpr long kColRemainingLife = 705;
constexpr long kSourceRemainingLife = 766;
constexpr long kColDeprType = 767;
// May stay empty: the row check then takes the type of kColDeprType for the calculation as well.
constexpr long kColDeprTypeCalc = 768;
// The key of a parameter row. The stored parameters are looked up by it, and a row without it is
// refused at once.
constexpr long kColAreaId = 769;
// The map gives 772 to MEN_COPY_ITEM too, so this number alone does not lead back to a single
// symbol.
constexpr long kColParamsYear = 772;
// The grid has a fixed set of rows, one for each title in kValueRowTitles, and its cells are
// filled by row position.
constexpr long kMxValues = 763;
constexpr long kColValTitle = 770;
constexpr long kColValAPC = 771;
constexpr long kColValQty = 812;
constexpr long kColValDepr = 797;
constexpr long kColValNBV = 798;
// This matrix is emptied and rebuilt on each fill, with one row per posting period.
constexpr long kMxDeprs = 819;
constexpr long kColPeriod = 817;
constexpr long kColPlanDepr = 814;
constexpr long kColPostDepr = 815;
// Holds a text of two amounts joined by a slash, so it cannot be read back as one number.
constexpr long kColManDepr = 816;
constexpr long kMxDocuments = 790;
constexpr long kColDocRow = 791;
constexpr long kColDocNum = 792;
constexpr long kColDocDate = 793;
constexpr long kColDocPeriod = 794;
constexpr long kColDocType = 795;
constexpr long kColDocRemark = 796;
// The projects and the distribution rules are two matrices of the same shape, each with a from, a
// to and a code column; ValidateCostData checks both with the same code and picks the numbers by a
// flag.
constexpr long kMxProjects = 821;
constexpr long kColPrjFrom = 823;
constexpr long kColPrjTo = 824;
constexpr long kColPrjCode = 825;
constexpr long kMxDistrRules = 826;
constexpr long kColDistrFrom = 828;
constexpr long kColDistrTo = 829;
constexpr long kColDistrCode = 830;

// Host menus.
constexpr long kMenuFind = 1281;
// This menu and kMenuFind have no symbol in kXmlMap; the other menu constants here do.
constexpr long kMenuAdd = 1282;
constexpr long kMenuRemove = 1283;
constexpr long kMenuCancel = 1284;
constexpr long kMenuUndoCancel = 1285;
constexpr long kMenuCloseObject = 1286;
constexpr long kMenuDuplicate = 1287;
constexpr long kMenuNext = 1288;
constexpr long kMenuPrevious = 1289;
constexpr long kMenuFirst = 1290;
constexpr long kMenuLast = 1291;
constexpr long kMenuRowInsert = 1292;
constexpr long kMenuRowDelete = 1293;
constexpr long kMenuTabDuplicate = 1294;
constexpr long kMenuTabClose = 1299;

// Asset statuses and the retirement period control "EL".
constexpr long kStatusActive = 3;
constexpr long kStatusInactive = 4;
// Taken from the depreciation type record instead of being written out, so that the form and the
// configuration cannot drift apart.
constexpr int kRetireAtLifeEnd = kxPeriodEL;

// The header and "General" sources emptied by a clear, and the eight value fields.
constexpr std::array<long, 14> kHeaderSources = {713, 716, 718, 721, 723, 725, 730,
                                                 732, 735, 738, 743, 744, 745, 746};
// The order is tied to the slots of general_, which FillGeneralValues fills and
// FormPutAssetValuesAccumulated writes out by index: slot 1 goes to 754 and slot 7 to 835. A
// change here needs the same change there.
constexpr std::array<long, 8> kGeneralValueFields = {752, 754, 757, 758, 760, 711, 811, 835};

// The whole number of an item's text; `fallback` for an empty text, one that is no number or
// one beyond the range of an int.
inline long NumberOf(const std::string& text, long fallback) {
  if (text.empty()) return fallback;
  // strtol sets errno on overflow but does not clear it on success, so an error left by an earlier
  // call would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  // Leading blanks and a sign are accepted, and base 10 keeps leading zeros harmless: "010" gives
  // 10, not 8.
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be used up: "12" gives 12, while "12a", "12.5" and a lone blank stop
  // before the end and give the fallback. The int limits matter where long is wider than int, as
  // callers cast the result to int.
  if (errno != 0 || *end != '\0' || value > INT_MAX || value < INT_MIN) return fallback;
  return value;
}

// The form XML's symbols and their numbers.
constexpr std::pair<const char*, long> kXmlMap[] = {
    {"KX_FMD_TITLE", 701},
    {"KX_ITM_BT_OK", 1},
    {"KX_ITM_BT_CANCEL", 2},
    {"KX_FMD_BT_REFRESH", 807},
    {"KX_FMD_ST_FIXEDASSET", 712},
    {"KX_FMD_ET_FIXEDASSET", 713},
    {"KX_FMD_BT_FIXEDASSET", 714},
    {"KX_FMD_ST_DESCRIPTION", 715},
    {"KX_FMD_ET_DESCRIPTION", 716},
    {"KX_FMD_ST_SHORTDESC", 717},
    {"KX_FMD_ET_SHORTDESC", 718},
    {"KX_FMD_ST_ASSETCLASS", 719},
    {"KX_FMD_LB_ASSETCLASS", 720},
    {"KX_FMD_CO_ASSETCLASS", 721},
    {"KX_FMD_ST_STATUS", 722},
    {"KX_FMD_CO_STATUS", 723},
    {"KX_FMD_ST_CAPITALIZATION", 724},
    {"KX_FMD_ET_CAPITALIZATION", 725},
    {"KX_FMD_CH_DAUL", 837},
    {"KX_FMD_RC_FOLDER", 789},
    {"KX_FMD_FO_GENERAL", 726},
    {"KX_FMD_FO_VALUES", 727},
    {"KX_FMD_FO_DEPRS", 813},
    {"KX_FMD_FO_DOCUMENTS", 728},
    {"KX_FMD_FO_COSTACT", 833},
    {"KX_FMD_ST_INVENTORYNUM", 729},
    {"KX_FMD_ET_INVENTORYNUM", 730},
    {"KX_FMD_ST_SERIALNUM", 731},
    {"KX_FMD_ET_SERIALNUM", 732},
    {"KX_FMD_ST_VENDORCODE", 733},
    {"KX_FMD_LB_VENDORCODE", 734},
    {"KX_FMD_ET_VENDORCODE", 735},
    {"KX_FMD_BT_VENDORCODE", 736},
    {"KX_FMD_ST_VENDORNAME", 737},
    {"KX_FMD_ET_VENDORNAME", 738},
    {"KX_FMD_ST_USER01", 739},
    {"KX_FMD_ET_USER01", 743},
    {"KX_FMD_ST_USER02", 740},
    {"KX_FMD_ET_USER02", 744},
    {"KX_FMD_ST_USER03", 741},
    {"KX_FMD_ET_USER03", 745},
    {"KX_FMD_ST_USER04", 742},
    {"KX_FMD_ET_USER04", 746},
    {"KX_FMD_DEPRECIATIONAREA", 702},
    {"KX_FMD_CO_DEPRECIATION", 747},
    {"KX_FMD_ST_FISCALYEAR", 748},
    {"KX_FMD_ET_FISCALYEAR", 750},
    {"KX_FMD_ST_HISTORICAPC", 753},
    {"KX_FMD_ET_HISTORICAPC", 754},
    {"KX_FMD_ST_ACQVALUE", 751},
    {"KX_FMD_ET_ACQVALUE", 752},
    {"KX_FMD_NETBOOKVALUE", 703},
    {"KX_FMD_ET_NETVALUE", 711},
    {"KX_FMD_ORDINARYDEPR", 706},
    {"KX_FMD_ET_ORDINARYDEPR", 757},
    {"KX_FMD_UNPLANNEDDEPR", 707},
    {"KX_FMD_ET_UNPLANNEDDEPR", 758},
    {"KX_FMD_ST_SPECIALDEPR", 759},
    {"KX_FMD_ET_SPECIALDEPR", 760},
    {"KX_FMD_ST_SALVAGEVAL", 834},
    {"KX_FMD_ET_SALVAGEVAL", 835},
    {"KX_FMD_ST_QUANTITY", 810},
    {"KX_FMD_ET_QUANTITY", 811},
    {"KX_FMD_MX_PARAMS", 762},
    {"KX_FMD_MX_VALUES", 763},
    {"KX_FMD_MX_DEPRS", 819},
    {"KX_FMD_MX_DOCUMENTS", 790},
    {"KX_FMD_ST_COSTPRJ", 831},
    {"KX_FMD_ST_COSTDISTR", 832},
    {"KX_FMD_MX_COST_PRJ", 821},
    {"KX_FMD_MX_COST_DISTR", 826},
    {"KX_FMD_MX_COLSTARTDATE", 764},
    {"KX_FMD_MX_COLPLANNEDLIFE", 765},
    {"KX_FMD_REMAININGLIFE", 705},
    {"KX_FMD_MX_COLDEPRTYPE", 767},
    {"KX_FMD_MX_COLDPRTYPCA", 768},
    {"KX_FMD_MX_COLDEPRAREAID", 769},
    {"KX_FMD_MX_COLFISCYEAR_PARAMS", 772},
    {"KX_FMD_MX_COLVALHEADER", 770},
    {"KX_FMD_MX_COLVALAPC", 771},
    {"KX_FMD_MX_COLVALQTY", 812},
    {"KX_FMD_MX_COLVALDEPR", 797},
    {"KX_FMD_MX_COLVALNBV", 798},
    {"KX_FMD_MX_DEPRS_COLPERIOD", 817},
    {"KX_FMD_MX_DEPRS_COLPLANDEPR", 814},
    {"KX_FMD_MX_DEPRS_COLPOSTDEPR", 815},
    {"KX_FMD_MX_DEPRS_COLMANDEPR", 816},
    {"KX_FMD_MX_COLDOCROWNO", 791},
    {"KX_FMD_MX_COLDOCNO", 792},
    {"KX_FMD_MX_COLDOCDATE", 793},
    {"KX_FMD_MX_COLDOCPERIOD", 794},
    {"KX_FMD_MX_COLDOCTRANSID", 795},
    {"KX_FMD_MX_COLDOCREMARK", 796},
    {"KX_FMD_MX_COLPRJROWNO", 822},
    {"KX_FMD_MX_COLPRJSTARTDATE", 823},
    {"KX_FMD_MX_COLPRJENDDATE", 824},
    {"KX_FMD_MX_COLPRJPROJECT", 825},
    {"KX_FMD_MX_COLDISTRROWNO", 827},
    {"KX_FMD_MX_COLDISTRSTARTDATE", 828},
    {"KX_FMD_MX_COLDISTRENDDATE", 829},
    {"KX_FMD_MX_COLDISTRRULE", 830},
    {"KX_FMD_MX_COLREMAININGLIFE", 766},
    {"KX_FMD_ET_ALTERNATEAPC", 756},
    {"KX_FMD_SPECIALDEPR1", 708},
    {"KX_FMD_SPECIALDEPR2", 709},
    {"KX_FMD_SPECIALDEPR3", 710},
    {"KX_FMD_ST_ALTERNATEAPC", 755},
    {"MEN_DELETE_ITEM", 1283},
    {"MEN_DUPLICATE_OBJ_ITEM", 1287},
    {"MEN_NEXT_OBJ_ITEM", 1288},
    {"MEN_PREV_OBJ_ITEM", 1289},
    {"MEN_FIRST_OBJ_ITEM", 1290},
    {"MEN_LAST_OBJ_ITEM", 1291},
    {"MEN_CNCL_ITEM", 1284},
    {"MEN_UNDO_CNCL_ITEM", 1285},
    {"MEN_CLOSE_OBJ_ITEM", 1286},
    {"MEN_TAB_DELETE_ITEM", 1293},
    {"MEN_TAB_INSERT_ITEM", 1292},
    {"MEN_TAB_DUPLICATE_ITEM", 1294},
    {"MEN_DUP_PREV_CELL_ITEM", 1295},
    {"MEN_DUP_NEXT_CELL_ITEM", 1296},
    {"MEN_RESTORE_COL_WIDTH_ITEM", 1297},
    {"MEN_COPY_ITEM", 772},
    {"MEN_TAB_CLOSE_ITEM", 1299},
};

}  // namespace kx_fmd
