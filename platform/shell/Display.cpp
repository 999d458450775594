#include "platform/shell/Display.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/Fatal.h"

namespace {
std::string g_program = "vondrel";
std::atomic<bool> g_opened{false};
QtMessageHandler g_previous = nullptr;
std::mutex g_heldMutex;
std::vector<std::pair<QtMsgType, std::string>> g_held;  // what Qt said while opening the display

std::string DisplayName() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.rfind("wayland", 0) == 0) return wayland && *wayland ? std::string(wayland) : std::string();
  if (x && *x) return x;
  return wayland && *wayland ? std::string(wayland) : std::string();
}

// The platforms the toolkit was asked for, each without its options
// ("wayland;xcb", "xcb:option"); by default the X11 one.
QStringList AskedPlatforms() {
  QStringList names;
  for (const QString& asked : qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts))
    if (const QString name = asked.section(u':', 0, 0).trimmed(); !name.isEmpty()) names << name;
  return names.isEmpty() ? QStringList{QStringLiteral("xcb")} : names;
}

// Whether a platform plugin for `name` lies where the toolkit looks for
// one: the folder given for them, the plugin folders given, and its own. A
// plugin says the platforms it is for in its metadata, read without loading it.
bool PlatformPluginInstalled(const QString& name) {
  QStringList folders;
  if (const QString given = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !given.isEmpty()) folders << given;
  for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
    folders << path + "/platforms";
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
  for (const QString& folder : folders) {
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
      const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData().value("MetaData").toObject();
      for (const auto& key : meta.value("Keys").toArray())
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

// What is missing when no platform asked for has its plugin installed, for
// the user to read; empty when one has, and the display is what failed.
std::string MissingPlatformPlugins() {
  // Debian's packages of the toolkit's platforms.
  const QStringList inGui{"xcb", "offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"};
  std::string missing;
  for (const QString& name : AskedPlatforms()) {
    if (PlatformPluginInstalled(name)) return {};
    const char* package = name.startsWith(QLatin1String("wayland")) ? "qt6-wayland"
                          : inGui.contains(name)                    ? "libqt6gui6"
                                                                    : nullptr;
    missing += std::string(missing.empty() ? "" : " or ") + "\"" + name.toStdString() + "\"" +
               (package ? std::string(" (package ") + package + ")" : std::string());
  }
  return "no Qt platform plugin is installed for " + missing;
}

bool Says(const QString& message, const char* start) { return message.startsWith(QLatin1String(start)); }

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!g_opened) {
    if (type == QtFatalMsg) {
      if (const std::string missing = MissingPlatformPlugins(); !missing.empty())
        EndWithLine(g_program, "cannot start: " + missing);
      const std::string name = DisplayName();
      EndWithLine(g_program, name.empty() ? "cannot open the display: no display is set (DISPLAY is empty)"
                                          : "cannot open the display \"" + name +
                                                "\": is a display server running there, and may this user use it?");
    }
    // The platform's own account of the failure stays unsaid; kept for a success.
    if (context.category && QString(context.category).startsWith(QLatin1String("qt.qpa"))) {
      std::lock_guard<std::mutex> lock(g_heldMutex);
      g_held.emplace_back(type, message.toStdString());
      return;
    }
  }
  // Said from the thread that reads the display, just before Qt would end the
  // process itself with destructors racing the windows still in use.
  if (Says(message, "The X11 connection broke") || Says(message, "The Wayland connection broke"))
    EndWithLine(g_program, "the display went away (" + message.toStdString() + ")");
  if (g_previous) g_previous(type, context, message);
}
}  // namespace

void WatchDisplay(const std::string& program) {
  g_program = program;
  // A display that died under a write must not kill the program with
  // SIGPIPE: the write fails instead, and the connection is seen broken.
  std::signal(SIGPIPE, SIG_IGN);
  g_previous = qInstallMessageHandler(Handle);
}

void DisplayOpened() {
  g_opened = true;
  std::vector<std::pair<QtMsgType, std::string>> held;
  {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    held.swap(g_held);
  }
  for (const auto& [type, text] : held)
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", text.c_str());
}
