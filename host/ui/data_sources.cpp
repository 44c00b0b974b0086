#include "host/ui/data_sources.h"

#include <cstdio>

#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace QELtvuiCOM {

IUserDataSource::IUserDataSource(std::string uid, BoDataType type, int length)
    : uid_(std::move(uid)), type_(type), length_(length) {}

void IUserDataSource::SetTypedValue(const _variant_t& value) {
  if (value.vt() != VT_DATE) {
    value_ = value.ToString();
    return;
  }
  platform::DateParts parts;
  if (!platform::OleDateToParts(value.ToDate(), parts)) {
    value_.clear();
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", parts.year, parts.month, parts.day);
  value_ = text;
}

IUserDataSourcePtr IUserDataSources::Find(const std::string& uid) const {
  for (const auto& source : sources_)
    if (source->UID() == uid) return source;
  return nullptr;
}

IUserDataSourcePtr IUserDataSources::Item(const std::string& uid) const {
  auto source = Find(uid);
  if (!source) throw _com_error(E_INVALIDARG, "Data source not found: " + uid);
  return source;
}

IUserDataSourcePtr IUserDataSources::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Data source index out of range: " + std::to_string(index));
  return sources_[static_cast<std::size_t>(index)];
}

IUserDataSourcePtr IUserDataSources::Add(const std::string& uid, BoDataType type, int length) {
  if (uid.empty() || uid.size() > 254)
    throw _com_error(E_INVALIDARG, "Invalid data source uid: '" + uid + "'");
  if (type < dt_LONG_NUMBER || type > dt_DATE)
    throw _com_error(E_INVALIDARG, "Invalid data source type " + std::to_string(type) + ": " + uid);
  if (Find(uid)) throw _com_error(E_INVALIDARG, "Data source already exists: " + uid);
  auto source = std::make_shared<IUserDataSource>(uid, type, length);
  sources_.push_back(source);
  return source;
}

IDBDataSourcePtr IDBDataSources::Item(const std::string& table) const {
  for (const auto& source : sources_)
    if (source->TableName() == table) return source;
  throw _com_error(E_INVALIDARG, "Database data source not found: " + table);
}

IDBDataSourcePtr IDBDataSources::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Data source index out of range: " + std::to_string(index));
  return sources_[static_cast<std::size_t>(index)];
}

IDBDataSourcePtr IDBDataSources::Add(const std::string& table) {
  if (table.empty()) throw _com_error(E_INVALIDARG, "Database data source without table");
  for (const auto& source : sources_)
    if (source->TableName() == table) return source;
  auto source = std::make_shared<IDBDataSource>(table);
  sources_.push_back(source);
  return source;
}

}  // namespace QELtvuiCOM
