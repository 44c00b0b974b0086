// A small family of the business-object pattern for the persistence tests and benchmark: a
// user table "@TST_ITEM" keyed by (U_Key, U_ID), a container, a cached collection that holds
// the rows of one key value, and a business object whose Add, Update and Delete run in a
// transaction and turn host and persistence exceptions into their codes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/user_tables.h"
#include "platform/com_error.h"

namespace test_family {

using namespace Persistence;
using QELtvbsCOM::ICompanyPtr;

// The table is defined under the plain name "TST_ITEM", while fields, key and collection address
// it with the leading "@".
inline constexpr const char* kItemTable = "@TST_ITEM";

// Declared ahead because TestCompanyPath calls it before its definition.
inline void RemoveCompanyFiles(const std::string& path);

// A company file path in the temporary folder, unique to the process and the name; any older
// file of that name is removed.
inline std::string TestCompanyPath(const std::string& name) {
  // The name "Load" in process 123 gives "Load_123.db", so test processes running side by side
  // don't share a file, but two calls with one name in one process do.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".db");
  RemoveCompanyFiles(path.string());
  return path.string();
}

// Takes the "-wal" and "-shm" files that SQLite keeps beside a database in write-ahead mode too,
// so that none is left next to a new file of the same name. A file that doesn't exist is no error
// for remove. Call it once the company is closed.
inline void RemoveCompanyFiles(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
}

// A new company holding only the host's administration and user-table metadata tables.
inline ICompanyPtr CreateTestCompany(const std::string& path) {
  return QELtvbsCOM::ICompany::Create(path, QELtvbsCOM::CompanySettings{}, "manager");
}

// The name is given without prefix: "Key" here is the column "U_Key" in the collection. The table
// must already be defined. A refused definition becomes a _com_error carrying the company's last
// error text.
inline void AddField(const ICompanyPtr& company, const std::string& table, const std::string& name,
                     QELtvbsCOM::UserFieldType type, int size = 0) {
  QELtvbsCOM::IUserFieldDefinition field(company);
  field.TableName = table;
  field.Name = name;
  field.Description = name;
  field.Type = type;
  field.Size = size;
  if (field.Add() != 0) throw _com_error(E_FAIL, company->LastErrorText());
}

// "@TST_ITEM" (U_Key, U_ID, U_Text, U_Date, U_Amount, U_Flag), unique key (U_Key, U_ID).
inline void CreateItemTable(const ICompanyPtr& company) {
  using QELtvbsCOM::UserFieldType;
  QELtvbsCOM::IUserTableDefinition table(company);
  table.TableName = "TST_ITEM";
  table.TableDescription = "Test items";
  if (table.Add() != 0) throw _com_error(E_FAIL, company->LastErrorText());
  AddField(company, kItemTable, "Key", UserFieldType::INT);
  AddField(company, kItemTable, "ID", UserFieldType::INT);
  AddField(company, kItemTable, "Text", UserFieldType::CHAR, 30);
  AddField(company, kItemTable, "Date", UserFieldType::DATE);
  AddField(company, kItemTable, "Amount", UserFieldType::CURR);
  AddField(company, kItemTable, "Flag", UserFieldType::FLAG);
  QELtvbsCOM::IUserKeyDefinition key(company);
  key.TableName = kItemTable;
  key.KeyName = "TST_ITEM_PK";
  key.Unique = true;
  // Elements are named like the fields, without "U_", and the fields have to be added before the
  // key that uses them.
  key.Elements = {"Key", "ID"};
  if (key.Add() != 0) throw _com_error(E_FAIL, company->LastErrorText());
}

class CTstItemCntr : public CNQValueContainer {
 public:
  CTstItemCntr() { Clear(); }
  void Clear() {
    // A cleared item has key 1, not 0, so an item meant for another key value must have Key set
    // after each Clear.
    Key = 1;
    ID = 0;
    Text.clear();
    Date = CNQDateTime();
    Amount = CNQCurrency();
    Flag = false;
  }
  void Assign(const CTstItemCntr& other) { *this = other; }

  int Key = 1;
  int ID = 0;
  std::string Text;
  CNQDateTime Date;
  CNQCurrency Amount;
  bool Flag = false;
};

class CTstItemPCol : public CNQPersistentCollection_CacheBased {
 public:
  CTstItemPCol(const ICompanyPtr& company, int key) : key_(key) {
    Connect(company, kItemTable, true, "CTstItemPCol");
    SetCorrelationName("A");
    SetKeysOnly(false);
    GetLoadParameter().SetKeyFields({"U_Key", "U_ID"});
    // Limits loading to the rows of the one key value given at construction; another key value
    // needs another collection.
    auto conditions =
        GetConditionsFromKeyFields(TyFieldConditions{{"U_Key", nqCondEqual, _variant_t(key)}});
    GetLoadParameter().SetConditions(conditions.get());
    CConditions::Remove(conditions);
    GetLoadParameter().SetPrefetchKeys(2, nullptr, 100001);
  }

  // The cast is unchecked, so the container must be a CTstItemCntr. Column names and value forms
  // have to stay in step with ContainerToMap, since Add sends a row through both.
  void MapToContainer(const TyFieldValues& values, CNQValueContainer& container) override {
    auto& item = static_cast<CTstItemCntr&>(container);
    item.Key = GetValue(values, "U_Key").ToLong();
    item.ID = GetValue(values, "U_ID").ToLong();
    item.Text = GetValue(values, "U_Text").ToString();
    item.Date = CNQDateTime(GetValue(values, "U_Date").ToDate());
    item.Amount = CNQCurrency(GetValue(values, "U_Amount").ToDouble());
    // The flag is stored as text: "Y" is true, and whatever else is read, even an empty text, is
    // false.
    item.Flag = GetValue(values, "U_Flag").ToString() == "Y";
  }

  void ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) override {
    const auto& item = static_cast<const CTstItemCntr&>(container);
    // Drops entries left from an earlier row, so the map holds just the six columns.
    values.clear();
    values["U_Key"] = _variant_t(item.Key);
    values["U_ID"] = _variant_t(item.ID);
    values["U_Text"] = _variant_t(item.Text);
    values["U_Date"] = _variant_t::FromDate(item.Date.GetOleDate());
    values["U_Amount"] = _variant_t(item.Amount.ToDouble());
    values["U_Flag"] = _variant_t(item.Flag ? "Y" : "N");
  }

  // Takes the key value from the collection, so Find and RemoveItem stay within its rows.
  TyFieldValues KeyOf(int id) const {
    return {{"U_Key", _variant_t(key_)}, {"U_ID", _variant_t(id)}};
  }
  bool Find(int id, CTstItemCntr& item) {
    // Clearing first keeps values of the previously held row out of the result; the id is passed
    // by value and survives this even if it came from the same item.
    item.Clear();
    return FindByKey(KeyOf(id), item);
  }
  // Unlike KeyOf, this takes both key parts from the item. In a collection for key 7, the item
  // needs Key 7 to address a row there.
  void UpdateItem(const CTstItemCntr& item) {
    Update({{"U_Key", _variant_t(item.Key)}, {"U_ID", _variant_t(item.ID)}}, item);
  }
  void RemoveItem(int id) { Remove(KeyOf(id)); }

 private:
  int key_;
};

class CTstItems : public CNQBusinessObjectBrowser {
 public:
  CTstItems(const ICompanyPtr& company, int key) : CNQBusinessObjectBrowser(company) {
    setPCol(std::make_unique<CTstItemPCol>(company, key));
    setCntr(std::make_unique<CTstItemCntr>());
  }

  // The unchecked casts here and in PCol hold because the constructor installs exactly these two
  // types.
  CTstItemCntr& Cntr() { return *static_cast<CTstItemCntr*>(getCntr()); }
  CTstItemPCol& PCol() { return *static_cast<CTstItemPCol*>(getPCol()); }

  void GetData(CTstItemCntr& item) { item.Assign(Cntr()); }
  // Changes only the held container; nothing is written until Add or Update.
  HRESULT SetData(const CTstItemCntr& item) {
    Cntr().Assign(item);
    return S_OK;
  }
  // Find clears the held container before it searches, so a failed Goto also loses the values set
  // before.
  HRESULT Goto(int id) { return PCol().Find(id, Cntr()) ? S_OK : E_FAIL; }

  // The container then holds the row as written (as a read of it would fill it).
  HRESULT Add() {
    const HRESULT result = InTransaction([&] { PCol().Add(Cntr()); });
    if (SUCCEEDED(result)) {
      Refresh();
      TyFieldValues written;
      // Passes the item through both mappings in memory, with no query of its own, so the values
      // take their stored form.
      PCol().ContainerToMap(Cntr(), written);
      PCol().MapToContainer(written, Cntr());
    }
    return result;
  }
  HRESULT Update() {
    // Kept in a local so that the later Goto doesn't depend on what the container holds by then.
    const int id = Cntr().ID;
    const HRESULT result = InTransaction([&] { PCol().UpdateItem(Cntr()); });
    if (SUCCEEDED(result)) {
      Refresh();
      Goto(id);
    }
    return result;
  }
  HRESULT Delete() {
    const int id = Cntr().ID;
    const HRESULT result = InTransaction([&] {
      Refresh();
      // The throw leaves the lambda before RemoveItem; InTransaction catches it, rolls back and
      // returns E_FAIL.
      if (Goto(id) != S_OK) throw CNQPersistenceException(E_FAIL, "no such item");
      PCol().RemoveItem(id);
    });
    if (SUCCEEDED(result)) Refresh();
    return result;
  }

 private:
  // Runs write between start and commit. If the start fails, write is skipped and its code is
  // returned; a caught exception replaces the result with its own code. Both cases go through the
  // rollback below.
  HRESULT InTransaction(const std::function<void()>& write) {
    HRESULT result = TransactionStart();
    if (SUCCEEDED(result)) {
      try {
        write();
      } catch (const _com_error& error) {
        result = error.Error();
      } catch (const CNQPersistenceException& error) {
        result = error.GetErrorCode();
      }
    }
    if (FAILED(result)) {
      TransactionRollBack();
      return result;
    }
    // The commit's own code is the result, so callers that see success know the commit succeeded
    // too, and only then refresh.
    return TransactionCommit();
  }
};

}  // namespace test_family
