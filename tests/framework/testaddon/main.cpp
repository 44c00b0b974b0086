// The framework's test add-on as a process, run by CTest with a console script:
//
//   nq_testaddon "<connection string>"   connects, runs the host client until the script (or
//                                        the terminal input) ends; exit 0 when the script
//                                        passed, 1 when it failed, 2 when Connect failed;
//                                        the add-on is disconnected before it is deleted, so
//                                        that its unload handlers run while it is whole
//   nq_testaddon --make-company FILE     creates a test company (replacing the file)
#include <filesystem>
#include <iostream>
#include <string>

#include "host/company/company_creator.h"
#include "platform/com_error.h"
#include "platform/windows.h"
#include "test_addon.h"

namespace {

LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

int MakeCompany(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  host::company::CompanyCreationOptions options;
  options.country = "DE";
  options.name = "Test company";
  try {
    host::company::CreateCompany(path, options);
  } catch (const _com_error& e) {
    std::cerr << "nq_testaddon: " << e.Description() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--make-company") return MakeCompany(argv[2]);
  if (argc < 2) return 1;
  std::string connection = argv[1];
  for (int i = 2; i < argc; ++i) connection += std::string(" ") + argv[i];

  auto addon = std::make_unique<testaddon::CTestAddOn>(connection);
  addon->SetConnectionViaUI(false);
  HRESULT hr = addon->Connect(0);
  if (FAILED(hr) || hr == S_FALSE) {
    std::cerr << "nq_testaddon: connection failed: " << xstrerror(hr) << "\n";
    return 2;
  }

  WNDCLASSW window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = HiddenWindowProc;
  window_class.lpszClassName = "TestAddOnWindow";
  RegisterClassW(&window_class);
  HWND window =
      CreateWindowExW(0, "TestAddOnWindow", "TestAddOnWindow", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    addon->Disconnect();
    return 0;
  }
  addon->SetWndHandle(window);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  addon->Disconnect();
  const int result = addon->FrontEndResult();
  addon.reset();
  return result;
}
