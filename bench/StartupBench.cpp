// Start-up time and peak memory of our programs against two references: a
// bare Qt window (the floor) and the same main window written in plain Qt
// without our layer (the equivalent).
//   bench_startup [--runs N] FLOOR EQUIVALENT PROGRAM...
// Needs an X server (DISPLAY); a window manager may run. For each round it
// starts each PROGRAM, the EQUIVALENT and the FLOOR, each time measuring
// from fork to the first paint of the program's first mapped top-level
// window, closes that window as the user would (WM_DELETE_WINDOW), and takes
// the peak resident size from wait4. Medians over the rounds are compared
// with the goals: time at most 1.25x the floor and 1.0x the equivalent,
// memory at most the equivalent's.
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

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--runs") {
    runs = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 3 || runs < 1) {
    std::fprintf(stderr, "usage: bench_startup [--runs N] FLOOR EQUIVALENT PROGRAM...\n");
    return 2;
  }
  const std::string floor = args[0], equivalent = args[1];
  const std::vector<std::string> programs(args.begin() + 2, args.end());

  X x;
  // One unmeasured start of each, so every measured start finds the same
  // warm file cache and font cache.
  for (const std::string& p : args)
    if (!x.Measure(p)) return 1;

  // Taking turns, so drift in the machine's load hits all alike.
  std::vector<std::vector<Sample>> prog(programs.size());
  std::vector<Sample> equi, flo;
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < programs.size(); ++i) {
      auto p = x.Measure(programs[i]);
      if (!p) return 1;
      prog[i].push_back(*p);
    }
    auto e = x.Measure(equivalent);
    auto f = x.Measure(floor);
    if (!e || !f) return 1;
    equi.push_back(*e);
    flo.push_back(*f);
  }

  auto pick = [](const std::vector<Sample>& s, double Sample::*m) {
    std::vector<double> v;
    for (const Sample& sample : s) v.push_back(sample.*m);
    return Median(v);
  };
  const double ft = pick(flo, &Sample::ms), fm = pick(flo, &Sample::rssMiB);
  const double et = pick(equi, &Sample::ms), em = pick(equi, &Sample::rssMiB);
  std::printf("start-up, %d runs each, medians (fork to first paint; peak resident size)\n", runs);
  std::printf("%-10s time %7.1f ms, peak %7.1f MiB\n", "floor", ft, fm);
  std::printf("%-10s time %7.1f ms, peak %7.1f MiB\n", "equivalent", et, em);
  for (size_t i = 0; i < programs.size(); ++i) {
    const std::string base = Base(programs[i]);
    const char* name = base.c_str();
    const double pt = pick(prog[i], &Sample::ms), pm = pick(prog[i], &Sample::rssMiB);
    std::printf("%-10s time %7.1f ms: ratio %.2fx the floor (goal: at most %.2fx) %s\n", name, pt, pt / ft,
                kFloorTimeGoal, pt / ft <= kFloorTimeGoal ? "MET" : "MISSED");
    std::printf("%-10s time %7.1f ms: ratio %.2fx the equivalent (goal: at most %.2fx) %s\n", name, pt, pt / et,
                kEquivalentTimeGoal, pt / et <= kEquivalentTimeGoal ? "MET" : "MISSED");
    std::printf(
        "%-10s peak %7.1f MiB: %+.1f MiB over the equivalent (goal: at most %+.0f MiB) %s; %+.1f MiB over the floor\n",
        name, pm, pm - em, kMemoryGoalMiB, pm - em <= kMemoryGoalMiB ? "MET" : "MISSED", pm - fm);
  }
  return 0;
}
