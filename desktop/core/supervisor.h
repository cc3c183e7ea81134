// supervisor: keeps the analysis server feltwise-server running as a child process of the
// desktop app for the app's whole run.
//
// It frees the server's port of a server left from an earlier run (listeners.h), starts the
// server with its options' arguments (the app: "--no-browser") in up to three attempts two
// seconds apart, relays each output line of the child into the log ("[sidecar] " for standard
// output, "[sidecar err] " for standard error, ill-formed UTF-8 replaced by U+FFFD), and starts
// the server again two seconds after it ends, each failed new start being retried five seconds
// later. Each started child is logged as "Sidecar running (pid <id>)". When all first attempts
// fail it calls its give-up callback (the app shows kGaveUpText in an error dialog) and ends.
// The main window's close handler (close) kills the child once; from then on the supervisor
// starts nothing again and its thread ends.
//
// The running child's pid lives in SidecarState, the one slot the supervisor's thread and the
// close handler share, under its mutex.
//
// Threading: start() runs the supervision on a std::thread of its own. The log sink and the
// give-up callback are called on that thread (the app writes the lines straight to its log,
// which any thread may, and posts the give-up to the GLib main loop); they must not destroy
// the Supervisor. close() and child_pid() may be called from any thread (the app: the UI
// thread); close() holds the slot's lock only to take the pid out and signal it.
// The destructor stops the supervision (killing a running child) and joins the thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/boot_log.h"
#include "core/thread_annotations.h"

namespace feltwise::desktop {

inline constexpr uint16_t kServerPort = 8765;

// The error dialog's title and text when the server cannot be started at all.
inline constexpr std::string_view kGaveUpTitle = "Feltwise";
inline constexpr std::string_view kGaveUpText =
    "Feltwise couldn't start its analysis engine.\n\nReinstall Feltwise, or check that "
    "feltwise-server sits in the same folder as the Feltwise program, and open it again.";

struct SupervisorOptions {
  std::filesystem::path server;  // the program to run
  std::vector<std::string> args{"--no-browser"};
  uint16_t port = kServerPort;  // the port freed before each start
  int start_attempts = 3;
  std::chrono::milliseconds attempt_delay{2000};  // after each failed first start
  std::chrono::milliseconds respawn_delay{2000};  // after the child ended
  std::chrono::milliseconds retry_delay{5000};    // after a failed new start
};

// The folder of the running program (where /proc/self/exe points); empty when unreadable.
std::filesystem::path own_exe_dir();

// The server to run: feltwise-server in `exe_dir` (the installed app and the build tree's
// bin/, where the app is built beside the server) when that file exists, else `fallback`.
std::filesystem::path locate_server(const std::filesystem::path& exe_dir,
                                    const std::filesystem::path& fallback);

// The development tree's server, build/bin/feltwise-server under the source folder this
// library was built from: locate_server's fallback for an app started from elsewhere.
std::filesystem::path dev_tree_server();

// Names the server to run instead of the one found (the display tests use it).
inline constexpr const char* kServerBinVariable = "FELTWISE_SERVER_BIN";

// The server the app runs: `override_path` (the environment's FELTWISE_SERVER_BIN, null when
// unset) when it is not empty, else locate_server(own_exe_dir(), dev_tree_server()).
std::filesystem::path server_program(const char* override_path);

// The slot holding the running child's pid, and whether the main window has closed.
class SidecarState {
 public:
  // Puts a freshly started child in the slot; false, leaving the slot empty, once closed.
  bool adopt(pid_t pid) EXCLUDES(mu_);
  // Empties the slot if it still holds `pid` (before that child is reaped).
  void release(pid_t pid) EXCLUDES(mu_);
  // Marks the slot closed, takes the pid out and, if there was one, calls `before_kill` and
  // sends the child SIGKILL while holding the lock (the pid cannot be reaped and reused
  // meanwhile). Answers the pid killed.
  std::optional<pid_t> close_and_kill(const std::function<void()>& before_kill) EXCLUDES(mu_);
  std::optional<pid_t> current() EXCLUDES(mu_);
  bool closed() EXCLUDES(mu_);
  // Waits `delay`, cut short by closing; answers whether the slot is closed.
  bool wait_unless_closed(std::chrono::milliseconds delay) EXCLUDES(mu_);

 private:
  Mutex mu_;
  std::condition_variable_any closed_cv_;
  std::optional<pid_t> pid_ GUARDED_BY(mu_);
  bool closed_ GUARDED_BY(mu_) = false;
};

class Supervisor {
 public:
  using GaveUp = std::function<void(std::string_view text)>;

  Supervisor(SupervisorOptions options, LogSink log, GaveUp gave_up);
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Starts the supervision thread; call once.
  void start();
  // The main-window close handler: kills the running child once, logging "Killing sidecar on
  // main window close...", and ends the supervision. False when no child was running.
  bool close();
  // The running child's pid, or nothing between runs.
  std::optional<pid_t> child_pid() { return state_.current(); }

 private:
  struct Child;
  void run();
  bool spawn(Child& child, std::string& error);
  std::string watch(Child& child);
  void log_own(LogLevel level, std::string_view text);

  const SupervisorOptions options_;
  const LogSink log_;
  const GaveUp gave_up_;
  SidecarState state_;
  std::thread thread_;
};

}  // namespace feltwise::desktop
