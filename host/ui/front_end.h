// What the host asks of its front end (console, script driver, another renderer): answers
// to message boxes, and notice of changes so that it can redraw.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QELtvuiCOM {

struct MessageBoxButton {
  int number = 0;  // 1-based position among the three button texts
  std::string caption;
};

struct MessageBoxRequest {
  std::string text;
  int default_button = 1;
  // The buttons in order; an empty caption drops its button, so numbers may skip (1, 3).
  std::vector<MessageBoxButton> buttons;
};

// Returns the number of the pressed button, or 0 when the box was closed without a button.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

enum class UiChangeKind {
  StatusBarText,
  FormOpened,
  FormClosed,
  FormActivated,
  FormChanged,  // mode, title, pane level, geometry, freeze
  ItemChanged,  // visibility, caption, value, enabled (item uid given)
  MenusChanged,
  ProgressBar,    // created, value / text changed or stopped
  MessageBox,     // a message box was answered
  ListenerError,  // the listener threw; the host went on (text: the exception's text)
};

struct UiChange {
  UiChange(UiChangeKind kind, std::string form_uid = {}, std::string item_uid = {},
           std::string text = {})
      : kind(kind),
        form_uid(std::move(form_uid)),
        item_uid(std::move(item_uid)),
        text(std::move(text)) {}

  UiChangeKind kind;
  std::string form_uid;
  std::string item_uid;
  std::string text;
};

using UiObserver = std::function<void(const UiChange&)>;

}  // namespace QELtvuiCOM
