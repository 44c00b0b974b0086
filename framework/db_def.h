// CNQDbDef: installs an add-on's database-definition documents (db_definition.h) into a
// company and keeps, per add-on prefix, the installed version and whether the last install
// completed.
//
// Version table: @NQEXTDBVERSION (Prefix text key, Version dotted text, Completed 0/1, Changed
// "yyyy-mm-dd hh:mm:ss"), a plain table of the framework's own in the company database,
// created on first use; it is no user table, so clean-ups of the add-on's tables leave it.
//
// CheckVersion, result (only the out value carries it; the return is S_OK unless the
// database cannot be read):
//   0 current    a completed install of exactly the file version
//   1 no tables  no version row and no user table "@<prefix>_..." in the company
//   2 older      a completed install of an older version
//   3 newer      a completed install of a newer version
//   4 incomplete the last install did not complete, was marked with SetInitFailed, its
//                version text is unreadable, or tables of the prefix exist without a row
// GetFileVersion: the add-on's own version, registered once per process with SetFileVersion
// (the add-on does it at start, from its release); "0.00.00.00.00" until then.
// GetDBVersion: the recorded version; "0.00.00.00.00" and S_FALSE without a row.
//
// Create(resource id, restart, version) installs one document in one transaction (it nests in
// an open one): for each usertable the table "@"+TableName (with its description) when
// missing, each userfield (type, size, default, mandatory), each missing userkey; then its
// data rows; for each host table its user fields. A DATE field's default "0" means no
// default. A field that exists is defined again: a longer CHAR or NUMC widens it, another
// default or mandatory flag applies; a type change or a shorter size fails the install.
// Data rows are inserted in document order through bound parameters (the document's SQL
// literals decoded, never spliced into SQL); each gets a Code (the table's next Code, so the
// first row of a table is "00000000") and the same Name (attributes are always fields:
// Name="'x'" is the field U_Name); a field it leaves out takes the field's default. A row
// whose unique key already exists is skipped; a row that leaves a unique-key field without a
// value while the field has no default fails the install (the key could not tell it from the
// rows there). All rows of a table without a unique key that already holds rows are skipped,
// with a warning in the log. So installing the same documents again changes nothing.
// Recording: the first install of a prefix (no version row) records the version argument, or
// the file version when that is 0.00.00.00.00, as NOT completed (check result 4): an install
// is completed only when its last document is in place, and the caller marks that with
// SetInstalled. Other installs (restart, country data, deltas) leave the record alone. A
// failure rolls the whole document back, marks the install incomplete (check result 4), logs
// why and returns NQ_E_DBCREATE_FAILED; Create does not throw.
//
// SetInstalled(version) records the version (the file version for 0.00.00.00.00) as completed;
// SetInitFailed(version) marks the install incomplete, recording a non-zero version.
//
// Resources: the documents come by id from a resource source, a function: DbDefResourcesFrom
// wraps the add-on's CNQResourceLoader, EmbeddedDbDefResources() reads the resources embedded
// into the program (platform/resources.h, kind HTML), tests pass their own.
// The application, the language and the module are kept for the callers' sake; the install
// does not depend on them (the documents carry their own texts).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/version.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/windows.h"

class CNQResourceLoader;
struct DbDefDocument;
struct DbDefUserTable;
struct DbDefHostTable;
struct DbDefField;

// The bytes of a resource by id, or nothing when there is none.
using NQDbDefResourceSource = std::function<std::optional<std::string>(long id)>;
// The HTML resources embedded into the program.
NQDbDefResourceSource EmbeddedDbDefResources();
// The documents as a resource loader gives them; the loader must outlive the definition.
NQDbDefResourceSource DbDefResourcesFrom(const CNQResourceLoader& loader);

enum NQDbCheckResult : long {
  nqDbCurrent = 0,
  nqDbNoTables = 1,
  nqDbOlder = 2,
  nqDbNewer = 3,
  nqDbIncomplete = 4,
};

class CNQDbDef {
 public:
  CNQDbDef(std::shared_ptr<QELtvuiCOM::IApplication> application,
           std::shared_ptr<QELtvbsCOM::ICompany> company, NQDbDefResourceSource resources,
           std::string prefix, long language, HINSTANCE module = nullptr);
  // The documents through the add-on's resource loader (GetResourceLoader), which must
  // outlive the definition; a null loader reads the resources embedded into the program.
  CNQDbDef(std::shared_ptr<QELtvuiCOM::IApplication> application,
           std::shared_ptr<QELtvbsCOM::ICompany> company, const CNQResourceLoader* resourceLoader,
           std::string prefix, long language, HINSTANCE module = nullptr);
  ~CNQDbDef();
  CNQDbDef(const CNQDbDef&) = delete;
  CNQDbDef& operator=(const CNQDbDef&) = delete;

  HRESULT CheckVersion(long& result);
  HRESULT GetDBVersion(CNQVersion& version);
  HRESULT GetFileVersion(CNQVersion& version);
  HRESULT Create(long resource_id, bool restart, const CNQVersion& version);
  HRESULT SetInstalled(const CNQVersion& version);
  HRESULT SetInitFailed(const CNQVersion& version);

  // The add-on's own version, for every CNQDbDef of the process.
  static void SetFileVersion(const CNQVersion& version);

  const std::string& GetPrefix() const { return prefix_; }
  long GetLanguage() const { return language_; }
  // Why the last Create failed ("Database definition <id> not installed: <reason>"), as it
  // is logged; empty while none failed.
  const std::string& GetLastFailure() const { return last_failure_; }

 private:
  struct VersionRow {
    CNQVersion version;
    bool completed = false;
  };

  void EnsureVersionTable();
  std::optional<VersionRow> ReadVersionRow();
  void WriteVersionRow(const CNQVersion& version, bool completed);
  bool HasPrefixTables();
  CNQVersion VersionOrFileVersion(const CNQVersion& version) const;
  void MarkFailed();

  void Install(long resource_id, const CNQVersion& version);
  void InstallDocument(const DbDefDocument& document);
  void InstallUserTable(const DbDefUserTable& table);
  void InstallField(const std::string& table, const DbDefField& field);
  void InstallRows(const std::string& table, const DbDefUserTable& definition);
  void InstallHostTable(const DbDefHostTable& table);
  void RedefineField(QELtvbsCOM::IUserFieldDefinition& field, const DbDefField& definition);
  void RecordInstall(const CNQVersion& version);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  NQDbDefResourceSource resources_;
  std::string prefix_;
  long language_;
  HINSTANCE module_;
  std::string last_failure_;
};
