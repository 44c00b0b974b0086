/*
 * Keeps status texts in a queue that drops its oldest entries past the limit, and holds the state
 * of a progress bar that reports changes through a callback until it is stopped.
 */
#include "host/ui/status_bar.h"

#include <algorithm>

#include "platform/com_error.h"

namespace QELtvuiCOM {

void StatusBar::SetText(std::string text, BoStatusBarMessageType type) {
  history_.push_back({std::move(text), type});
  while (history_.size() > kKeptTexts) history_.pop_front();
}

StatusBarEntry StatusBar::Last() const {
  return history_.empty() ? StatusBarEntry{} : history_.back();
}

IProgressBar::IProgressBar(std::string text, int maximum, bool stoppable,
                           std::function<void()> on_change)
    : text_(std::move(text)),
      maximum_(maximum),
      stoppable_(stoppable),
      on_change_(std::move(on_change)) {
  // Zero is accepted; a negative maximum would hand std::clamp in SetValue an upper bound below
  // its lower one, which is undefined.
  if (maximum_ < 0) throw _com_error(E_INVALIDARG, "Progress bar maximum must not be negative");
}

void IProgressBar::CheckRunning() const {
  if (stopped_) throw _com_error(E_FAIL, "Progress bar was stopped");
}

void IProgressBar::SetText(std::string text) {
  CheckRunning();
  text_ = std::move(text);
  if (on_change_) on_change_();
}

void IProgressBar::SetValue(int value) {
  CheckRunning();
  value_ = std::clamp(value, 0, maximum_);
  if (on_change_) on_change_();
}

void IProgressBar::Stop() {
  if (stopped_) return;
  // Set before the callback, so that it already sees Stopped() true.
  stopped_ = true;
  if (on_change_) on_change_();
}

}  // namespace QELtvuiCOM
