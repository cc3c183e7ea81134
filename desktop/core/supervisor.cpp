/*
 * Runs the server as a child process and keeps it running. spawn starts it with posix_spawn, sends
 * its standard output and error into nonblocking pipes, and opens a pidfd. watch polls the pipes
 * and the pidfd, turns the bytes into log lines through Stream, and reaps the child. run loops
 * spawn and watch, with a limited number of first attempts and unlimited respawns. SidecarState is
 * the one piece of state shared with close(). It holds the child's pid and a closed flag under a
 * mutex, and its condition variable cuts every delay short on close. The order matters: the pid is
 * adopted before watching and released before reaping, so close never signals a pid that is
 * already reaped.
 */
#include "core/supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/utf8.h"
#include "core/listeners.h"

extern char** environ;

namespace feltwise::desktop {
namespace {

// A line with no newline is cut every 64 KiB. For example, 150 KiB with no newline is logged as
// two 64 KiB lines, and the last 22 KiB waits for a newline or the end of the stream.
constexpr size_t kMaxLineBytes = 64 * 1024;  // a longer line is relayed in pieces
constexpr std::string_view kOutPrefix = "[sidecar] ";
constexpr std::string_view kErrPrefix = "[sidecar err] ";

// %g gives "2s" for 2000 ms and "1.5s" for 1500 ms.
std::string seconds_text(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%gs", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

// Builds the text logged after "terminated: ", such as "exit code 1, no signal" or "no exit code,
// signal 9 (<name>)". A status that is neither an exit nor a signal is printed as a raw number.
std::string termination_record(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status)) + ", no signal";
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::strsignal(sig);
    return "no exit code, signal " + std::to_string(sig) +
           (name ? std::string(" (") + name + ")" : "");
  }
  return "status " + std::to_string(status);
}

// Leaves fd at -1, so a second call (finish may be called twice) closes nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One output stream of the child: bytes in, whole lines out.
struct Stream {
  int fd = -1;
  std::string_view prefix;
  LogLevel level = LogLevel::kInfo;
  // The bytes after the last newline, carried over to the next read.
  std::string pending;

  // Reads what is there; false once the stream has ended.
  bool read_available(const LogSink& log) {
    std::array<char, 8192> buffer;
    while (true) {
      // Drains the nonblocking pipe until EAGAIN. Each chunk is split at its newlines, and the
      // unfinished tail stays in pending.
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      // Zero means end of file, after every writer has closed. Any other error also ends the
      // stream.
      if (n <= 0) return false;
      pending.append(buffer.data(), static_cast<size_t>(n));
      size_t start = 0;
      for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
        relay(log, std::string_view(pending).substr(start, nl - start));
      // Erasing once after the loop, rather than once per line, avoids shifting the buffer for
      // every line.
      pending.erase(0, start);
      while (pending.size() >= kMaxLineBytes) {
        relay(log, std::string_view(pending).substr(0, kMaxLineBytes));
        pending.erase(0, kMaxLineBytes);
      }
    }
  }
  // Reads what is left, logs any unfinished tail as a line, and closes the fd. It runs when a
  // stream ends and again for both streams after the child exits.
  void finish(const LogSink& log) {
    if (fd >= 0) {
      // read_available returns true on EAGAIN. The zero-timeout poll then checks whether more data
      // is already waiting, so finish never blocks.
      while (read_available(log)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;  // nothing more now; a grandchild may hold the pipe
      }
    }
    if (!pending.empty()) relay(log, pending);
    pending.clear();
    close_fd(fd);
  }
  // Adds the stream's prefix and repairs ill-formed UTF-8 before logging at the stream's level.
  void relay(const LogSink& log, std::string_view line) {
    std::string text(prefix);
    text += utf8::repaired(line);
    log(level, text);
  }
};

}  // namespace

struct Supervisor::Child {
  pid_t pid = -1;
  // pidfd is -1 when pidfd_open fails, and watch then falls back to polling with waitid.
  int out = -1, err = -1, pidfd = -1;
};

std::filesystem::path own_exe_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path locate_server(const std::filesystem::path& exe_dir,
                                    const std::filesystem::path& fallback) {
  const std::filesystem::path beside = exe_dir / "feltwise-server";
  std::error_code ec;
  // The empty check stops a failed own_exe_dir from matching ./feltwise-server in the working
  // directory. An error from is_regular_file also counts as false.
  if (!exe_dir.empty() && std::filesystem::is_regular_file(beside, ec)) return beside;
  return fallback;
}

std::filesystem::path dev_tree_server() {
  return std::filesystem::path(FELTWISE_SOURCE_DIR) / "build" / "bin" / "feltwise-server";
}

std::filesystem::path server_program(const char* override_path) {
  // An empty variable counts as unset.
  if (override_path && *override_path) return override_path;
  return locate_server(own_exe_dir(), dev_tree_server());
}

// Refusing once closed lets run kill a child that started while close was running, since
// close_and_kill found no pid then.
bool SidecarState::adopt(pid_t pid) {
  MutexLock lock(mu_);
  if (closed_) return false;
  pid_ = pid;
  return true;
}

// Comparing the pid stops a late call from emptying a slot that holds another child.
void SidecarState::release(pid_t pid) {
  MutexLock lock(mu_);
  if (pid_ == pid) pid_.reset();
}

std::optional<pid_t> SidecarState::close_and_kill(const std::function<void()>& before_kill) {
  MutexLock lock(mu_);
  closed_ = true;
  // Wakes every wait_unless_closed, so run's pending delay ends at once.
  closed_cv_.notify_all();
  const std::optional<pid_t> pid = pid_;
  pid_.reset();
  if (pid) {
    if (before_kill) before_kill();
    ::kill(*pid, SIGKILL);  // the outcome is of no use: the child is ending either way
  }
  return pid;
}

std::optional<pid_t> SidecarState::current() {
  MutexLock lock(mu_);
  return pid_;
}

bool SidecarState::closed() {
  MutexLock lock(mu_);
  return closed_;
}

bool SidecarState::wait_unless_closed(std::chrono::milliseconds delay) {
  MutexLock lock(mu_);
  const auto until = std::chrono::steady_clock::now() + delay;
  // Spurious or unrelated wakeups wait again against the same absolute deadline, so the delay does
  // not restart.
  while (!closed_ && closed_cv_.wait_until(mu_, until) != std::cv_status::timeout) {
  }
  return closed_;
}

Supervisor::Supervisor(SupervisorOptions options, LogSink log, GaveUp gave_up)
    : options_(std::move(options)), log_(std::move(log)), gave_up_(std::move(gave_up)) {}

Supervisor::~Supervisor() {
  // Closing first ends any wait or kills the child, so run can return and the join can finish.
  state_.close_and_kill(nullptr);
  if (thread_.joinable()) thread_.join();
}

void Supervisor::start() {
  thread_ = std::thread([this] { run(); });
}

// True only for the first call that finds a running child. Later calls find the slot empty.
bool Supervisor::close() {
  return state_
      .close_and_kill(
          [this] { log_own(LogLevel::kInfo, "Killing sidecar on main window close..."); })
      .has_value();
}

void Supervisor::log_own(LogLevel level, std::string_view text) { log_(level, own_line(text)); }

bool Supervisor::spawn(Child& child, std::string& error) {
  int out[2], err[2];
  // Both pipes are close-on-exec, so the child keeps only the copies duplicated onto its stdout
  // and stderr. Its stdin is /dev/null.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The child starts with no blocked signals and default handlers for those the app may
  // have changed (a GUI toolkit ignores SIGPIPE, for one).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags, posix_spawn ignores the mask and the default set.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const std::string program = options_.server.string();
  std::vector<char*> argv;
  // posix_spawn takes char* const argv. The strings in program and options_.args outlive the call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : options_.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  // After the spawn the parent closes its write ends. Reads then reach end of file once the child,
  // and anything that inherited its pipes, has exited.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    // posix_spawn returns the error number rather than setting errno.
    error = program + ": " + std::strerror(rc);
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  // The read ends are set nonblocking above so read_available can drain them to EAGAIN.
  child = Child{pid, out[0], err[0], static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
  return true;
}

// Relays the child's lines until it has exited, empties the slot, reaps the child and answers
// its termination record.
std::string Supervisor::watch(Child& child) {
  Stream streams[2] = {{child.out, kOutPrefix, LogLevel::kInfo, {}},
                       {child.err, kErrPrefix, LogLevel::kError, {}}};
  while (true) {
    // Without a pidfd (kernels before 5.3) the exit is checked five times a second.
    pollfd fds[3] = {
        {streams[0].fd, POLLIN, 0}, {streams[1].fd, POLLIN, 0}, {child.pidfd, POLLIN, 0}};
    // poll ignores negative fds, so a finished stream or a missing pidfd drops out of the set.
    // With a pidfd, the wait lasts until output arrives or the child exits.
    const int r = ::poll(fds, 3, child.pidfd >= 0 ? -1 : 200);
    // Any poll error other than an interrupt ends the watching. The waitpid below then blocks
    // until the child exits.
    if (r < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP without data still leads to a read, which returns 0 and ends that stream.
      if (streams[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) &&
          !streams[i].read_available(log_))
        streams[i].finish(log_);
    }
    if (child.pidfd >= 0) {
      if (fds[2].revents & POLLIN) break;
    } else {
      siginfo_t info{};
      // WNOWAIT leaves the child unreaped, so its pid stays reserved until the release and waitpid
      // below.
      if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child.pid)
        break;
    }
  }
  // Picks up output written just before the exit.
  for (Stream& s : streams) s.finish(log_);
  close_fd(child.pidfd);
  // Released before reaping, so close_and_kill, which holds the lock, can only signal this child
  // while its pid is still reserved.
  state_.release(child.pid);
  int status = 0;
  // Retried on EINTR.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return termination_record(status);
}

// Gives up only on the first starts. After a first start succeeds, every later failure is retried
// until close.
void Supervisor::run() {
  log_own(LogLevel::kInfo, "Spawning feltwise-server sidecar...");
  log_own(LogLevel::kInfo, "Sidecar path: " + options_.server.string());
  // free_port runs before the first spawn and again before each respawn.
  free_port(options_.port, "Pre-spawn zombie kill", log_);
  Child child;
  std::string error;
  bool started = false;
  // With 3 attempts and a 2 s delay, a wait follows every failure, including the last. The give-up
  // comes after about 6 s of waiting.
  for (int attempt = 1; attempt <= options_.start_attempts && !started; ++attempt) {
    started = spawn(child, error);
    if (started) break;
    log_own(LogLevel::kError, "sidecar spawn attempt " + std::to_string(attempt) + "/" +
                                  std::to_string(options_.start_attempts) + " failed: " + error);
    // A close during the wait returns without calling gave_up.
    if (state_.wait_unless_closed(options_.attempt_delay)) return;
  }
  if (!started) {
    if (gave_up_) gave_up_(kGaveUpText);
    return;
  }
  // respawned is false only on the first pass, so "respawned successfully" is logged only for new
  // starts.
  for (bool respawned = false;; respawned = true) {
    if (!state_.adopt(child.pid)) {  // the main window closed while the child was starting
      ::kill(child.pid, SIGKILL);
      // watch still relays the child's output, closes its fds and reaps it.
      watch(child);
      return;
    }
    if (respawned) log_own(LogLevel::kInfo, "Sidecar respawned successfully");
    log_own(LogLevel::kInfo, "Sidecar running (pid " + std::to_string(child.pid) + ")");
    const std::string record = watch(child);
    // Checked after watch, so a child killed by close is not respawned.
    if (state_.closed()) {
      log_own(LogLevel::kInfo,
              "[sidecar] terminated: " + record + " — not respawning: the main window was closed");
      return;
    }
    log_own(LogLevel::kInfo, "[sidecar] terminated: " + record + " — respawning in " +
                                 seconds_text(options_.respawn_delay));
    // There is no attempt limit here. The loop ends only on a successful spawn or when closing
    // cuts a wait short.
    while (true) {
      if (state_.wait_unless_closed(options_.respawn_delay)) return;
      free_port(options_.port, "Killing zombie", log_);
      log_own(LogLevel::kError, "Respawning feltwise-server sidecar...");
      if (spawn(child, error)) break;
      log_own(LogLevel::kError, "Sidecar respawn failed: " + error + " — retrying in " +
                                    seconds_text(options_.retry_delay));
      if (state_.wait_unless_closed(options_.retry_delay)) return;
    }
  }
}

}  // namespace feltwise::desktop
