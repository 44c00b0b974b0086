// CFrmProgress: the small form of a long job, one line of text and a bar of 15 cells. The job
// creates it, places it (SetPosition), opens it (CreateForm), feeds it messages with a
// percentage and closes it at the end (CloseForm).
#pragma once

#include <memory>
#include <string>

#include "addon/forms/form_base.h"
#include "host/ui/fwd.h"

class CFrmProgress : public TKXFormLife<CFrmProgress> {
 public:
  static constexpr int kCells = 15;
  static constexpr const char* kFormCode = "KX_FPR";
  static constexpr long kFormResource = 400;

  explicit CFrmProgress(IKXFormServices* services);
  ~CFrmProgress() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // Where the form opens (the caller's form + 30 each); without it the resource's 240, 100.
  void SetPosition(long left, long top);
  // Shows the text, and the bar for the percentage (empty for 0 or less).
  long SetMessage(const std::string& text, long percentage);
  // Shows cells 1 to percentage * 15 / 100 (at most 15); cells above stay as they are.
  long SetProgress(long percentage);
  // Hides every cell.
  long ResetProgress();
  long SetTitle(const std::string& title);
  long SetComplete() { return SetProgress(100); }
  // Closes the host form.
  long CloseForm();

 private:
  long ShowCell(int cell, bool visible);

  std::shared_ptr<QELtvuiCOM::IStaticText> message_;
  long left_ = 0;
  long top_ = 0;
};
