// The status bar: texts with a type (the last ones are kept) and the status-bar progress bar.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

struct StatusBarEntry {
  std::string text;
  BoStatusBarMessageType type = smt_None;
};

class StatusBar {
 public:
  static constexpr std::size_t kKeptTexts = 50;

  void SetText(std::string text, BoStatusBarMessageType type);
  // The last text and its type; empty text and smt_None before the first.
  StatusBarEntry Last() const;
  // The kept texts, oldest first (at most kKeptTexts).
  const std::deque<StatusBarEntry>& History() const { return history_; }
  void Clear() { history_.clear(); }

 private:
  std::deque<StatusBarEntry> history_;
};

// A progress bar in the status bar (one at a time). Stop() ends it; after that the setters
// throw. The owner application forgets it when it stops.
class IProgressBar {
 public:
  IProgressBar(std::string text, int maximum, bool stoppable, std::function<void()> on_change);

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int Value() const { return value_; }
  void SetValue(int value);  // clamped to 0..Maximum()
  int Maximum() const { return maximum_; }
  bool Stoppable() const { return stoppable_; }
  bool Stopped() const { return stopped_; }
  void Stop();

 private:
  void CheckRunning() const;

  std::string text_;
  int value_ = 0;
  int maximum_;
  bool stoppable_;
  bool stopped_ = false;
  std::function<void()> on_change_;
};

using IProgressBarPtr = std::shared_ptr<IProgressBar>;

}  // namespace QELtvuiCOM
