// The stale check of a write that holds rows as it read them: inside the write's transaction
// the row as stored now is compared with the row as read, column by column as the collection
// writes them. A write that finds a row changed writes nothing and gives
// KX_E_CHANGED_MEANWHILE, so that a copy left open on a form cannot undo another user's or a
// job's write.
#pragma once

#include "framework/value_container.h"
#include "platform/hresult.h"

// Write refused: another user or operation changed a stored row since it was read.
inline constexpr HRESULT KX_E_CHANGED_MEANWHILE = MakeHResult(0x80040A01u);

// Whether the stored row that `find` reads (false: none is stored) is still `read`.
template <class Row, class Collection, class Find>
bool KXStoredAsRead(Collection& collection, const Row& read, const Find& find) {
  Row stored;
  Persistence::TyFieldValues now;
  if (find(stored)) collection.ContainerToMap(stored, now);
  Persistence::TyFieldValues then;
  collection.ContainerToMap(read, then);
  return now == then;
}
