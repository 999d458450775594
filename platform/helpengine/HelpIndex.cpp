/*
 * Serves the keyword index as numbered rows while storing data per keyword only. The constructor
 * folds the spellings once into a shared buffer and starts with every keyword kept. Filter
 * compares the folded typed text with that buffer and hands the survivors to Keep, which rebuilds
 * the running row totals. At and Text look rows up in those totals, so a row number holds only
 * until the kept keywords change.
 */
#include "platform/helpengine/HelpIndex.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// Most keywords are ASCII, which folds byte by byte; the rest goes through
// Qt's case folding.
void AppendFolded(std::string& out, std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char c : text) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return;
  }
  out += FoldForSearch(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

std::string FoldForSearch(const QString& text) { return text.toCaseFolded().toStdString(); }

HelpIndexRows::HelpIndexRows(const HelpFile& file) : file_(file) {
  foldedAt_.reserve(file.index.size() + 1);
  folded_.reserve(file.keywordText.size());
  for (const HelpKeyword& keyword : file.index) {
    foldedAt_.push_back(static_cast<std::uint32_t>(folded_.size()));
    AppendFolded(folded_, file.Text(keyword));
  }
  // The closing offset gives the last keyword an end, as Matches takes lengths from neighbouring
  // offsets.
  foldedAt_.push_back(static_cast<std::uint32_t>(folded_.size()));
  std::vector<std::uint32_t> all(file.index.size());
  std::iota(all.begin(), all.end(), 0u);
  Keep(std::move(all));
}

bool HelpIndexRows::Matches(std::uint32_t keyword, const std::string& wanted) const {
  const std::string_view text =
      std::string_view(folded_).substr(foldedAt_[keyword], foldedAt_[keyword + 1] - foldedAt_[keyword]);
  for (std::size_t at = 0;; ++at) {
    // For "roll button" and "bu", the start fails, the space is found at 4 and the next try begins
    // at 5. The wanted text may span words, as it is compared with all that follows.
    if (text.substr(at).starts_with(wanted)) return true;
    at = text.find(' ', at);
    if (at == std::string_view::npos) return false;
  }
}

void HelpIndexRows::Filter(const QString& text) {
  const std::string wanted = FoldForSearch(text.trimmed());
  if (wanted == lastFilter_) return;
  // More letters can only narrow what the last letters kept.
  const bool narrower = !lastFilter_.empty() && wanted.starts_with(lastFilter_);
  std::vector<std::uint32_t> kept;
  if (narrower) {
    for (std::uint32_t keyword : keywords_)
      if (Matches(keyword, wanted)) kept.push_back(keyword);
  } else {
    // Changed or deleted letters can bring dropped keywords back, so the whole index is tested
    // again.
    for (std::uint32_t keyword = 0; keyword < file_.index.size(); ++keyword)
      if (wanted.empty() || Matches(keyword, wanted)) kept.push_back(keyword);
  }
  lastFilter_ = wanted;
  Keep(std::move(kept));
}

void HelpIndexRows::Keep(std::vector<std::uint32_t> keywords) {
  keywords_ = std::move(keywords);
  keywords_.shrink_to_fit();
  rowStart_.assign(1, 0);
  rowStart_.reserve(keywords_.size() + 1);
  // Topic counts 2, 1 and 3 give 0, 2, 3, 6.
  for (std::uint32_t keyword : keywords_) rowStart_.push_back(rowStart_.back() + file_.index[keyword].topicCount);
}

HelpIndexRows::Row HelpIndexRows::At(std::size_t row) const {
  // The last keyword whose rows start at or before `row`.
  const auto after = std::upper_bound(rowStart_.begin(), rowStart_.end(), row);
  // With starts 0, 2, 3, 6, row 2 gives i = 1 and that keyword's first topic. The row must be
  // below Count(), or i runs past the kept keywords.
  const auto i = static_cast<std::size_t>(after - rowStart_.begin()) - 1;
  const std::uint32_t keyword = keywords_[i];
  return {keyword, file_.Topics(file_.index[keyword])[row - rowStart_[i]]};
}

QString HelpIndexRows::Text(std::size_t row) const {
  const Row at = At(row);
  const HelpKeyword& keyword = file_.index[at.keyword];
  const std::string_view text = file_.Text(keyword);
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (keyword.topicCount > 1) shown += " \u2013 " + QString::fromStdString(file_.topics[at.topic].title);
  return shown;
}
