/*
 * Builds SQL text and runs none of it: each function picks the wording for one server type and
 * hands back a string, or a pair of strings, for the caller to execute. The functions share no
 * state and can be called in any order. A server type without a branch of its own gets the
 * bracketed form.
 */
#include "addon/shell/shell_sql.h"

std::pair<std::string, std::string> DefaultValue68SP1Statements(int serverType) {
  switch (serverType) {
    case 2:
      return {
          "Update @KX_CDPT Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', "
          "U_SubPRTyp = 'EDB', U_RtPRTyp = 'EDB'",
          "Update @KX_ODPV Set U_OrDpArd =0, U_SpDpArd = 0"};
    case 3:
      // Differs from the default branch only in its literals, which carry no N prefix here.
      return {
          "Update [@KX_CDPT] Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', "
          "U_SubPRTyp = 'EDB', U_RtPRTyp = 'EDB'",
          "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0"};
    case 5:
      return {
          "Update @KX_CDPT Set \"U_DprRtMon\" = 'Y', \"U_PerDpRev\" = 0, \"U_AcqPRTyp\" = "
          "'EDB', \"U_SubPRTyp\" = 'EDB', \"U_RtPRTyp\" = 'EDB'",
          "Update @KX_ODPV Set \"U_OrDpArd\" =0, \"U_SpDpArd\" = 0"};
    default:
      return {
          "Update [@KX_CDPT] Set U_DprRtMon = N'Y', U_PerDpRev = 0, U_AcqPRTyp = N'EDB', "
          "U_SubPRTyp = N'EDB', U_RtPRTyp = N'EDB'",
          "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0"};
  }
}

std::string LvaFromDefaultStatement(int serverType) {
  // The IS NULL test keeps values that are already set, so running the statement again changes
  // nothing.
  return serverType == 5 ? "UPDATE OITM SET \"U_KX_LVAFrom\" = 0 WHERE \"U_KX_LVAFrom\" IS NULL"
                         : "UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL";
}

std::string ToBeDeactDefaultStatement(int serverType) {
  switch (serverType) {
    case 5:
      return "UPDATE @KX_OAMD SET \"U_ToBeDeact\" = N'N' WHERE \"U_ToBeDeact\" IS NULL";
    case 2:
      return "UPDATE @KX_OAMD SET U_ToBeDeact = N'N' WHERE U_ToBeDeact IS NULL";
    default:
      return "UPDATE [@KX_OAMD] SET U_ToBeDeact = N'N' WHERE U_ToBeDeact IS NULL";
  }
}

std::string FirstDocumentQuery(int serverType) {
  switch (serverType) {
    case 3:
      // The row limit belongs to the session; without the closing SET ROWCOUNT 0, later statements
      // on the connection would also stop after one row.
      return "SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ";
    case 2:
      return "SELECT A.* FROM @KX_ODOC A FETCH FIRST 1 ROWS ONLY ";
    case 5:
      return "SELECT TOP 1 * FROM @KX_ODOC ";
    default:
      return "SELECT TOP 1 * FROM [@KX_ODOC] ";
  }
}

std::string DeleteAllRowsStatement(int serverType, std::string table) {
  // Type 2 uses a shorter name for this one table: KX_CCLSDPA gives "DELETE FROM @KX_CCLSD ".
  if (serverType == 2 && table == "KX_CCLSDPA") table = "KX_CCLSD";
  return serverType == 2 || serverType == 5 ? "DELETE FROM @" + table + " "
                                            : "DELETE FROM [@" + table + "] ";
}
