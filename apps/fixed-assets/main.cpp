// The add-on's process: the command line is the host's connection string.
//
//   fixed-assets "<connection string>"
//   fixed-assets --help                  prints the usage with the connection string's keys
//
// Exit codes: 0 normal end (also when the hidden window cannot be made, and after --help),
// 1 no command line, 2 the connection or the application load failed (the box gives the
// reason). With a Script key the script's verdict (0 passed, 1 failed) once it ran to the end.
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "addon/shell/fixed_assets.h"
#include "addon/forms/message_loop.h"
#include "framework/connection_string.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/version.h"
#include "platform/com_error.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "scenario_commands.h"

namespace {

constexpr const char* kWindowClass = "DirizIzovor";
constexpr const char* kConnectFailed = "Failed to connect to QEL Tarvola";
constexpr const char* kCaption = "QEL Tarvola Fixed Asset";

LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateHiddenWindow() {
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = HiddenWindowProc;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                         CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
}

// Connects; the failure's text, or empty for the fixed text.
HRESULT Connect(CKXFixedAssets& addOn, std::string& errorText) {
  try {
    return addOn.Connect(0);
  } catch (const _com_error& e) {
    errorText = xstrerror(e.Error());
    return e.Error();
  } catch (...) {
    return E_FAIL;
  }
}

void PrintUsage() {
  std::cout << "usage: fixed-assets \"<connection string>\"\n"
               "The connection string is Key=Value pairs separated by \";\":\n"
            << ConnectionStringKeysHelp()
            << "Exit codes: 0 normal end, 1 no command line, 2 the connection failed.\n";
}

// The fixed text, followed by the reason the framework kept, if any.
std::string ConnectFailureText(const CKXFixedAssets& addOn) {
  const std::string& reason = addOn.GetConnectErrorText();
  return reason.empty() ? kConnectFailed : std::string(kConnectFailed) + "\n" + reason;
}

// Lets the add-on go while its whole object exists, so its unload handlers can use it.
void Release(std::unique_ptr<CKXFixedAssets>& addOn) {
  addOn->Disconnect();
  g_pFixedAssets = nullptr;
  addOn.reset();
}

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (argc < 2 || argv[1][0] == '\0') return 1;
  if (argc == 2 && std::string(argv[1]) == "--help") {
    PrintUsage();
    return 0;
  }
  std::string connection = argv[1];
  for (int i = 2; i < argc; ++i) connection += std::string(" ") + argv[i];

  CNQDbDef::SetFileVersion(CNQVersion(kAddOnVersion));
  auto addOn = std::make_unique<CKXFixedAssets>(connection, "KX");
  g_pFixedAssets = addOn.get();
  addOn->SetConnectionViaUI(false);
  addOn->SetConnectErrorBox(false);
  std::string errorText;
  const HRESULT hr = Connect(*addOn, errorText);
  if (FAILED(hr) || hr == S_FALSE) {
    if (errorText.empty()) errorText = ConnectFailureText(*addOn);
    Release(addOn);
    MessageBoxW(nullptr, errorText.c_str(), kCaption, MB_OK | MB_ICONERROR);
    return 2;
  }

  HWND window = CreateHiddenWindow();
  if (!window) {
    CLogBase<CReturnValue<void>> scope("CKXFixedAssets::WinMain", GetLogContext(), false);
    scope.LogError("The hidden window cannot be created");
    Release(addOn);
    return 0;
  }
  addOn->SetWndHandle(window);
  if (!addOn->GetConnectionSettings().script.empty()) AddScenarioCommands(*addOn, window);
  RunMessageLoop();
  addOn->Disconnect();
  const int verdict = addOn->GetConnectionSettings().script.empty() ? 0 : addOn->FrontEndResult();
  Release(addOn);
  return verdict;
}
