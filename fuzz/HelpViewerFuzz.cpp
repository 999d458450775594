// libFuzzer target: what the help viewer makes of a file the reader accepts.
// The index rows under filters typed from the file's own keywords, checked
// against a plain filter over every row; and each topic's page, read back
// as the text document the viewer shows: its only links lead to topics of
// the file, it holds no picture, and it reads what the topic says.
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpIndex.h"
#include "platform/helpengine/HelpPage.h"

namespace {

constexpr std::size_t kMostRowsCompared = 4000;
constexpr std::size_t kMostTopicsShown = 16;

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool HasWordStartingWith(const QString& keyword, const QString& start) {
  for (qsizetype at = 0;; ++at) {
    if (QStringView(keyword).mid(at).startsWith(start, Qt::CaseInsensitive)) return true;
    at = keyword.indexOf(' ', at);
    if (at < 0) return false;
  }
}

void CheckIndex(const HelpFile& file) {
  HelpIndexRows rows(file);
  std::size_t all = 0;
  for (const HelpKeyword& keyword : file.index) all += keyword.topicCount;
  if (rows.Count() != all) std::abort();
  // What a user might type: the starts of keywords, a whole one, and back.
  QStringList typing;
  for (std::size_t k = 0; k < file.index.size() && typing.size() < 12; k += 1 + file.index.size() / 4) {
    const QString keyword = FromUtf8(file.Text(file.index[k]));
    // Whole characters: a keyboard types no half of one.
    const auto start = [&](qsizetype n) {
      qsizetype units = std::min(n, keyword.size());
      if (units > 0 && units < keyword.size() && keyword[units - 1].isHighSurrogate()) ++units;
      return keyword.left(units);
    };
    typing << start(1) << start(2).toUpper() << keyword << start(1) << "";
  }
  const HelpIndexRows unfiltered(file);
  for (const QString& typed : typing) {
    rows.Filter(typed);
    const QString wanted = typed.trimmed();
    if (rows.Count() > all) std::abort();
    std::size_t expected = 0;
    for (std::size_t r = 0; r < std::min(all, kMostRowsCompared); ++r) {
      const HelpIndexRows::Row row = unfiltered.At(r);
      if (!wanted.isEmpty() && !HasWordStartingWith(FromUtf8(file.Text(file.index[row.keyword])), wanted)) continue;
      // The same rows, in the same order, as a filter over every row keeps.
      if (expected >= rows.Count()) std::abort();
      const HelpIndexRows::Row kept = rows.At(expected++);
      if (kept.keyword != row.keyword || kept.topic != row.topic || rows.Text(expected - 1).isEmpty()) std::abort();
    }
    if (all <= kMostRowsCompared && expected != rows.Count()) std::abort();
  }
}

void CheckPage(const HelpFile& file, const HelpTopic& topic) {
  QTextDocument page;
  page.setHtml(TopicHtml(file, topic));
  for (QTextBlock block = page.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) std::abort();
      if (format.isAnchor()) {
        const QString href = format.anchorHref();
        if (!href.startsWith(QString(kTopicScheme) + ":") ||
            !file.FindTopic(href.mid(qsizetype(sizeof kTopicScheme)).toStdString()))
          std::abort();
      }
    }
  // Spaces and the places to break long words aside, every text of the
  // topic is there as written.
  const auto plain = [](QString text) { return text.remove(QChar(0x200B)).simplified(); };
  const QString read = plain(page.toPlainText());
  const auto shows = [&](const std::string& text) { return read.contains(plain(FromUtf8(text))); };
  if (!shows(topic.title)) std::abort();
  for (const HelpParagraph& paragraph : topic.body)
    for (const HelpSpan& span : paragraph.spans)
      if (paragraph.kind != HelpParagraph::Kind::Preformatted && !shows(file.SpanText(span))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_helpviewer";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HelpFile file;
  ReadError error;
  if (!ParseHelpFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.hlp", file, error)) return 0;
  CheckIndex(file);
  for (std::size_t t = 0; t < std::min(file.topics.size(), kMostTopicsShown); ++t) CheckPage(file, file.topics[t]);
  return 0;
}
