#pragma once
// A help topic as the page the viewer shows: HTML made from the parsed
// topic, every text escaped, so help text can never add markup of its own;
// its only links are "topic:<id>" of topics in the file.
#include <QString>
#include <QUrl>

#include <string>

#include "platform/helpengine/HelpFile.h"

// Our links only: "topic:<id>"; anything else is no link of ours.
inline constexpr char kTopicScheme[] = "topic";

QUrl TopicUrl(const std::string& id);
QString TopicHtml(const HelpFile& file, const HelpTopic& topic);
