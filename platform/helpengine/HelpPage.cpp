#include "platform/helpengine/HelpPage.h"

namespace {

QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Text that wraps: a run of letters with no place to break the line is
// given one every so often (a zero-width space), which the page lays out
// far faster than a long word it must break anywhere, and looks the same.
QString WrappableHtml(const std::string& text) {
  constexpr qsizetype kLongestRun = 64;
  const QString plain = QString::fromStdString(text);
  QString wrappable;
  wrappable.reserve(plain.size());
  qsizetype run = 0;
  for (const QChar c : plain) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > kLongestRun && !c.isLowSurrogate() && !c.isMark()) {
      wrappable += QChar(0x200B);
      run = 1;
    }
    wrappable += c;
  }
  return wrappable.toHtmlEscaped();
}

QString ParagraphHtml(const HelpFile& file, const HelpParagraph& paragraph) {
  if (paragraph.kind == HelpParagraph::Kind::Preformatted) return "<pre>" + Html(paragraph.spans[0].text) + "</pre>";
  QString html;
  for (const HelpSpan& span : paragraph.spans) {
    if (span.link.empty())
      html += WrappableHtml(span.text);
    else
      html += QStringLiteral("<a href=\"%1:%2\">%3</a>")
                  .arg(kTopicScheme, Html(span.link), WrappableHtml(file.SpanText(span)));
  }
  return html;
}

}  // namespace

QUrl TopicUrl(const std::string& id) { return QUrl(QString(kTopicScheme) + ":" + QString::fromStdString(id)); }

QString TopicHtml(const HelpFile& file, const HelpTopic& topic) {
  QString html = "<h2>" + WrappableHtml(topic.title) + "</h2>";
  bool inList = false;
  for (const HelpParagraph& paragraph : topic.body) {
    const bool item = paragraph.kind == HelpParagraph::Kind::Item;
    if (item != inList) html += item ? "<ul>" : "</ul>";
    inList = item;
    const QString inner = ParagraphHtml(file, paragraph);
    html += item                                          ? "<li>" + inner + "</li>"
            : paragraph.kind == HelpParagraph::Kind::Text ? "<p>" + inner + "</p>"
                                                          : inner;
  }
  if (inList) html += "</ul>";
  return html;
}
