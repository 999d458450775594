// Start-up time and peak memory of our programs against three references: a
// bare Qt window (the floor), the same window with one label (the text
// floor: what any window showing text pays for the font machinery) and the
// same main window written in plain Qt without our layer (the equivalent).
//   bench_startup [--runs N] FLOOR TEXTFLOOR EQUIVALENT PROGRAM...
// Needs an X server (DISPLAY); a window manager may run. For each round it
// starts each PROGRAM and each reference, each time measuring from fork to
// the first paint of the program's first mapped top-level window, closes
// that window as the user would (WM_DELETE_WINDOW), and takes the peak
// resident size from wait4. Medians over the rounds are compared with the
// goals: time at most 1.25x the floor, 1.0x the text floor and 1.0x the
// equivalent, memory at most the equivalent's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFloorTimeGoal = 1.25;      // x the floor
constexpr double kTextFloorTimeGoal = 1.0;   // x the text floor
constexpr double kEquivalentTimeGoal = 1.0;  // x the equivalent
constexpr double kMemoryGoalMiB = 0;         // over the equivalent
constexpr auto kWindowTimeout = std::chrono::seconds(20);
constexpr auto kExitTimeout = std::chrono::seconds(10);

struct Sample {
  double ms = 0;      // fork to first paint
  double rssMiB = 0;  // peak resident size
};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class X {
 public:
  X() {
    conn_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn_)) {
      std::fprintf(stderr, "bench_startup: cannot open the X display '%s'\n",
                   std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
      std::exit(2);
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_damage_id);
    if (!ext || !ext->present) {
      std::fprintf(stderr, "bench_startup: the X server has no DAMAGE extension\n");
      std::exit(2);
    }
    damageEvent_ = ext->first_event + XCB_DAMAGE_NOTIFY;
    Reply<xcb_damage_query_version_reply_t> v(
        xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr), &std::free);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    wmProtocols_ = Atom("WM_PROTOCOLS");
    wmDelete_ = Atom("WM_DELETE_WINDOW");
    netWmPid_ = Atom("_NET_WM_PID");
    xcb_flush(conn_);
  }
  ~X() { xcb_disconnect(conn_); }

  // Runs the program once; nullopt (and a message) if it showed no window
  // or did not close.
  std::optional<Sample> Measure(const std::string& program) {
    watched_.clear();
    mapped_ = XCB_NONE;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("bench_startup: fork");
      return std::nullopt;
    }
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      std::fprintf(stderr, "bench_startup: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
      _exit(127);
    }

    std::optional<Clock::time_point> paintedAt;
    while (!paintedAt) {
      if (Clock::now() - start > kWindowTimeout) {
        std::fprintf(stderr, "bench_startup: %s showed no painted window within %lld s\n", program.c_str(),
                     static_cast<long long>(kWindowTimeout.count()));
        Kill(pid);
        return std::nullopt;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "bench_startup: %s ended before showing a window\n", program.c_str());
        return std::nullopt;
      }
      xcb_generic_event_t* ev = xcb_poll_for_event(conn_);
      if (!ev) {
        usleep(200);
        continue;
      }
      const Clock::time_point at = Clock::now();
      if (Handle(ev, pid)) paintedAt = at;
      std::free(ev);
    }

    const xcb_window_t window = mapped_;
    Close(window);
    rusage usage{};
    int status = 0;
    const Clock::time_point closing = Clock::now();
    while (true) {
      const pid_t r = wait4(pid, &status, WNOHANG, &usage);
      if (r == pid) break;
      if (Clock::now() - closing > kExitTimeout) {
        std::fprintf(stderr, "bench_startup: %s did not end within %lld s of its window being closed\n",
                     program.c_str(), static_cast<long long>(kExitTimeout.count()));
        Kill(pid);
        return std::nullopt;
      }
      Drain();
      usleep(1000);
    }
    Drain();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "bench_startup: note: %s ended with status %d after closing\n", program.c_str(), status);
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(*paintedAt - start).count();
    s.rssMiB = usage.ru_maxrss / 1024.0;  // KiB on Linux
    return s;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, std::strlen(name), name), nullptr), &std::free);
    return r ? r->atom : XCB_NONE;
  }

  uint32_t PidOf(xcb_window_t w) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!r || xcb_get_property_value_length(r.get()) != 4) return 0;
    return *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
  }

  // Watches every new top-level window: its mapping and its drawing. A
  // window manager reparents it later, so the watch is on the window itself.
  void Watch(xcb_window_t w) {
    if (watched_.count(w)) return;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, w, XCB_CW_EVENT_MASK, &mask);
    const xcb_damage_damage_t d = xcb_generate_id(conn_);
    xcb_damage_create(conn_, d, w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    watched_[w] = d;
    xcb_flush(conn_);
    // It may have been mapped before the watch began.
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr), &std::free);
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) Mapped(w);
  }

  void Mapped(xcb_window_t w) {
    if (mapped_ == XCB_NONE && PidOf(w) == static_cast<uint32_t>(child_)) mapped_ = w;
  }

  // True on the first paint of the program's mapped window.
  bool Handle(xcb_generic_event_t* ev, pid_t pid) {
    child_ = pid;
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
      if (e->parent == root_ && !e->override_redirect) Watch(e->window);
    } else if (type == XCB_MAP_NOTIFY) {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      if (e->event == e->window && watched_.count(e->window)) Mapped(e->window);
    } else if (type == damageEvent_) {
      auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
      xcb_damage_subtract(conn_, e->damage, XCB_NONE, XCB_NONE);
      xcb_flush(conn_);
      if (mapped_ != XCB_NONE && e->drawable == mapped_) return true;
    }
    return false;
  }

  void Close(xcb_window_t w) {
    xcb_client_message_event_t msg{};
    msg.response_type = XCB_CLIENT_MESSAGE;
    msg.format = 32;
    msg.window = w;
    msg.type = wmProtocols_;
    msg.data.data32[0] = wmDelete_;
    msg.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(conn_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&msg));
    xcb_flush(conn_);
  }

  void Drain() {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) std::free(ev);
  }

  void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    Drain();
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  uint8_t damageEvent_ = 0;
  xcb_atom_t wmProtocols_ = XCB_NONE, wmDelete_ = XCB_NONE, netWmPid_ = XCB_NONE;
  std::map<xcb_window_t, xcb_damage_damage_t> watched_;
  xcb_window_t mapped_ = XCB_NONE;
  pid_t child_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Base(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One program's runs: medians, and the fastest and slowest start.
struct Figures {
  std::string name;
  double ms = 0, rssMiB = 0, fastest = 0, slowest = 0;
};

Figures Summarise(const std::string& name, const std::vector<Sample>& s) {
  std::vector<double> ms, rss;
  for (const Sample& x : s) {
    ms.push_back(x.ms);
    rss.push_back(x.rssMiB);
  }
  return {name, Median(ms), Median(rss), *std::min_element(ms.begin(), ms.end()),
          *std::max_element(ms.begin(), ms.end())};
}

void Reference(const Figures& f) {
  std::printf("%-10s time %7.1f ms (%.1f to %.1f), peak %7.1f MiB\n", f.name.c_str(), f.ms, f.fastest, f.slowest,
              f.rssMiB);
}

void TimeGoal(const Figures& p, const Figures& ref, const char* what, double goal) {
  const double ratio = p.ms / ref.ms;
  std::printf("%-10s time %7.1f ms: ratio %.2fx %s (goal: at most %.2fx) %s\n", p.name.c_str(), p.ms, ratio, what, goal,
              ratio <= goal ? "MET" : "MISSED");
}

void Report(const Figures& p, const Figures& floor, const Figures& text, const Figures& equi) {
  std::printf("%-10s time %7.1f ms (%.1f to %.1f)\n", p.name.c_str(), p.ms, p.fastest, p.slowest);
  TimeGoal(p, floor, "the floor", kFloorTimeGoal);
  TimeGoal(p, text, "the text floor", kTextFloorTimeGoal);
  TimeGoal(p, equi, "the equivalent", kEquivalentTimeGoal);
  const double over = p.rssMiB - equi.rssMiB;
  std::printf(
      "%-10s peak %7.1f MiB: %+.1f MiB over the equivalent (goal: at most %+.0f MiB) %s; "
      "%+.1f MiB over the text floor, %+.1f MiB over the floor\n",
      p.name.c_str(), p.rssMiB, over, kMemoryGoalMiB, over <= kMemoryGoalMiB ? "MET" : "MISSED", p.rssMiB - text.rssMiB,
      p.rssMiB - floor.rssMiB);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--runs") {
    runs = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 4 || runs < 1) {
    std::fprintf(stderr, "usage: bench_startup [--runs N] FLOOR TEXTFLOOR EQUIVALENT PROGRAM...\n");
    return 2;
  }

  X x;
  // One unmeasured start of each, so every measured start finds the same
  // warm file cache and font cache.
  for (const std::string& p : args)
    if (!x.Measure(p)) return 1;

  // Taking turns, so drift in the machine's load hits all alike.
  std::vector<std::vector<Sample>> samples(args.size());
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < args.size(); ++i) {
      // The programs first, then the references, as each round has it.
      const size_t k = (i + 3) % args.size();
      auto s = x.Measure(args[k]);
      if (!s) return 1;
      samples[k].push_back(*s);
    }
  }

  const char* names[] = {"floor", "textfloor", "equivalent"};
  std::vector<Figures> f;
  for (size_t i = 0; i < args.size(); ++i) f.push_back(Summarise(i < 3 ? names[i] : Base(args[i]), samples[i]));
  std::printf("start-up, %d runs each, medians (fork to first paint, fastest to slowest; peak resident size)\n", runs);
  for (size_t i = 0; i < 3; ++i) Reference(f[i]);
  for (size_t i = 3; i < f.size(); ++i) Report(f[i], f[0], f[1], f[2]);
  return 0;
}
