// The statements of an import run's undo over the run's assets, set-based: the run's detail
// rows (@KX_MDIM2) name its assets, taken in the order of their numbers and a range of numbers
// at a time. Each text is in the dialect of the server type (2, 3, 5 or another) and values
// are written in through the quoting helpers.
#pragma once

#include <string>
#include <vector>

class KXImportUndoStatements {
 public:
  KXImportUndoStatements(int serverType, int impId);

  // The count of the run's detail rows.
  std::string DetailCount() const;
  // The run's stored assets after `after` that may have postings (an uncancelled line item or
  // depreciation a run posted), in the order of their numbers. The caller decides each one.
  std::string PostingCandidatesAfter(const std::string& after) const;
  // The run's asset numbers after `after` (and before `before` unless it is empty), in order.
  std::string AssetsAfter(const std::string& after, const std::string& before) const;
  // The deletes of the run's stored assets numbered after `after` up to `last`: their plan,
  // year rows and parameters first, their master rows last (the caller counts the assets
  // removed by the rows that last one changes).
  std::vector<std::string> DeleteAssets(const std::string& after, const std::string& last) const;

 private:
  std::string Table(const char* name) const;
  std::string Column(const char* name) const;
  std::string Text(const std::string& value) const;
  // The run's asset numbers after `after` up to `last`, as a subquery.
  std::string RunAssetsIn(const std::string& after, const std::string& last) const;
  // Those of them with a master row.
  std::string StoredRunAssetsIn(const std::string& after, const std::string& last) const;

  int server_type_;
  int imp_id_;
};
