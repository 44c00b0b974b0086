// host-console: the host client with the console front end and a test listener in place of
// the add-on. Runs a script of console commands (a scenario), or reads commands from the
// terminal.
//
//   host-console [<script.txt>]
//
// Exit code: 0 when the script passed (or failed as its `must-fail` line said), 1 when it
// failed, 2 when the script cannot be read. With NQ_UPDATE_GOLDEN=1 in the environment,
// `expect-show` writes its golden files instead of comparing (see host/console/README.md).
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "apps/host-console/test_listener.h"
#include "host/console/console.h"
#include "host/ui/application.h"
#include "platform/windows.h"

namespace {

int RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
    std::cerr << "usage: host-console [<script.txt>]\n"
                 "  NQ_UPDATE_GOLDEN=1 host-console <script.txt> rewrites the script's "
                 "expect-show golden files\n";
    return 2;
  }
  std::ifstream script;
  std::istream* input = &std::cin;
  std::string source = "<stdin>";
  auto mode = isatty(STDIN_FILENO) ? host::console::InputMode::kInteractive
                                   : host::console::InputMode::kScript;
  if (argc == 2) {
    source = argv[1];
    script.open(source);
    script.peek();  // a folder opens but cannot be read
    if (!script || script.bad()) {
      std::cerr << "host-console: cannot read " << source << "\n";
      return 2;
    }
    input = &script;
    mode = host::console::InputMode::kScript;
  }

  const auto app = QELtvuiCOM::IApplication::Create();
  QELtvuiCOM::IUICompany company;
  company.Name = "Test company";
  company.CountryCode = "DE";
  company.UserName = "manager";
  app->SetCompany(company, false);
  host_console::TestListener listener(*app);
  app->SetEventListener(&listener);

  host::console::Console console(*app, *input, source, std::cout, std::cerr, mode);
  listener.AddCommands(console);
  if (mode == host::console::InputMode::kInteractive) {
    std::cout << "QEL Tarvola host console; type help for the commands, quit to leave.\n";
  }
  app->RaiseApplicationLoad();
  platform::SetIdleHook(console.IdleHook());
  RunMessageLoop();
  platform::SetIdleHook(nullptr);
  app->SetEventListener(nullptr);
  return console.Finish();
}
