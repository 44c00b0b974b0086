// Result codes as the host interfaces and the add-on use them: a signed 32-bit value, negative
// for failures, with the usual system values.
#pragma once

#include <cstdint>
#include <string>

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_PENDING = MakeHResult(0x8000000Au);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT HRESULT_ERROR_NOT_FOUND = MakeHResult(0x80070490u);
constexpr HRESULT HRESULT_ERROR_FILE_NOT_FOUND = MakeHResult(0x80070002u);
constexpr HRESULT HRESULT_ERROR_PATH_NOT_FOUND = MakeHResult(0x80070003u);

// The add-on framework's own failures.
constexpr HRESULT NQ_E_DBCREATE_FAILED = MakeHResult(0x80040500u);
constexpr HRESULT NQ_E_DBVERSION_NEWER = MakeHResult(0x80040502u);
constexpr HRESULT NQ_E_USER_EXIT = MakeHResult(0x80040503u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

namespace platform {

// The system's text for a result code ("Unspecified error" for E_FAIL); codes the system does
// not know give "Unknown error 0x%08X".
std::string SystemMessageText(HRESULT hr);

}  // namespace platform
