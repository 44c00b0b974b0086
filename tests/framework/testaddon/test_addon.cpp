/*
 * Gives the add-on its fixed prefix and a new CTestDispatch as its event sink.
 */
#include "test_addon.h"

namespace testaddon {

CTestAddOn::CTestAddOn(std::string connectionString)
    : CNQAddOn(std::move(connectionString), "TA") {}

std::unique_ptr<CNQIDispatch> CTestAddOn::CreateEventSink() {
  return std::make_unique<CTestDispatch>(this);
}

}  // namespace testaddon
