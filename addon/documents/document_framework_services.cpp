/*
 * Builds, without running it, the update that writes a G/L document number to the @KX_ODOC rows
 * holding a given document number.
 */
#include "addon/documents/document_framework_services.h"

#include "host/data/company.h"
#include "host/data/sql_quote.h"

std::string KXGLDocNumUpdateSql(int serverType, const std::string& glDocNum,
                                const std::string& docNum) {
  // The statements below add no quotes around these values themselves.
  const std::string gl = host::data::QuoteSqlText(glDocNum);
  const std::string doc = host::data::QuoteSqlText(docNum);
  // Only the quoting of table and column names differs; any unlisted server type gets the
  // bracketed table name.
  switch (serverType) {
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "UPDATE @KX_ODOC SET U_GLDocNum = " + gl + " WHERE U_DocNum = " + doc + " ";
    case QELtvbsCOM::kServerTypeQuoted:
      return "UPDATE @KX_ODOC SET \"U_GLDocNum\" = " + gl + " WHERE \"U_DocNum\" = " + doc + " ";
    default:
      return "UPDATE [@KX_ODOC] SET U_GLDocNum = " + gl + " WHERE U_DocNum = " + doc + " ";
  }
}
