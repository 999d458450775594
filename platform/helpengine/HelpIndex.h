#pragma once
// The rows of the help viewer's index: one per keyword and topic, in the
// file's keyword order, kept to the keywords that have a word starting with
// the typed text. A file may have a million rows, so nothing here is made
// per row: a row is found from the matching keywords by a binary search, and
// a filter that adds letters to the last one looks only at the last matches.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/helpengine/HelpFile.h"

class HelpIndexRows {
 public:
  // `file` must outlive this and stay unchanged.
  explicit HelpIndexRows(const HelpFile& file);

  // Keeps the keywords that have a word (the text's start, or what follows a
  // space) starting with `text`, ignoring case and the spaces around it; an
  // empty text keeps them all.
  void Filter(const QString& text);

  std::size_t Count() const { return rowStart_.empty() ? 0 : rowStart_.back(); }
  struct Row {
    std::uint32_t keyword;  // into HelpFile::index
    std::uint32_t topic;    // into HelpFile::topics
  };
  Row At(std::size_t row) const;
  // "keyword", or "keyword – topic title" for a keyword of several topics.
  QString Text(std::size_t row) const;

 private:
  bool Matches(std::uint32_t keyword, const std::string& folded) const;
  void Keep(std::vector<std::uint32_t> keywords);

  const HelpFile& file_;
  std::string folded_;                   // every keyword case-folded, one after another
  std::vector<std::uint32_t> foldedAt_;  // where each starts; one more for the end
  std::string lastFilter_;               // folded
  std::vector<std::uint32_t> keywords_;  // the matching ones, ascending
  std::vector<std::uint32_t> rowStart_;  // rows before each of them; one more for the count
};

// Text folded for comparing without case: simple case folding per
// character, as UTF-8.
std::string FoldForSearch(const QString& text);
