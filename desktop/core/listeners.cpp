/*
 * Finds which processes listen on a TCP port by joining two proc views. The LISTEN rows of net/tcp
 * and net/tcp6 give socket inodes, and each process's fd links of the form socket:[inode] show
 * which pids hold those sockets. port_listeners does this join under any proc root; free_port runs
 * it on /proc, kills the holders whose exe is a feltwise-server file through a pidfd, and logs
 * every listener it leaves running. Files and folders that cannot be read count as empty, not as
 * errors.
 */
#include "core/listeners.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace feltwise::desktop {
namespace {

constexpr std::string_view kListenState = "0A";
constexpr std::string_view kSocketLinkPrefix = "socket:[";
constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::string_view kServerFileName = "feltwise-server";

// Splits on runs of spaces and tabs and drops empty fields, so the padded columns of a tcp row
// line up by index: "   0: 00000000:223D ..." gives "0:", "00000000:223D", ...
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

template <typename T>
bool parse_number(std::string_view text, int base, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// A missing or unreadable file gives an empty text, which listening_inodes turns into no inodes.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty when the entry is not a symlink or has vanished; passing the error code keeps read_symlink
// from throwing.
std::string link_target(const std::filesystem::path& link) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  return ec ? std::string() : target.string();
}

// Sends SIGKILL to `pid` and waits until it has exited. A pidfd names the process itself, so a
// pid reused meanwhile is never signalled, and it becomes readable when the process ends.
bool kill_and_wait(pid_t pid, std::chrono::milliseconds wait) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return ::kill(pid, SIGKILL) == 0;  // kernels before 5.3: no way to wait
  bool ok = ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
  if (ok) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
      // Retries poll after a signal interrupts it. r == 0 means the wait ran out with the process
      // still alive, which counts as failure.
      r = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (r < 0 && errno == EINTR);
    ok = r > 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::vector<uint64_t> listening_inodes(std::string_view proc_net_tcp, uint16_t port) {
  std::vector<uint64_t> inodes;
  while (!proc_net_tcp.empty()) {
    // A last line without '\n' gives npos: substr takes the rest and the whole view is removed,
    // which ends the loop.
    const size_t end = proc_net_tcp.find('\n');
    const std::string_view line = proc_net_tcp.substr(0, end);
    proc_net_tcp.remove_prefix(end == std::string_view::npos ? proc_net_tcp.size() : end + 1);
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    const std::vector<std::string_view> f = fields_of(line);
    // Rows with fewer than ten fields are skipped, as are the header (its fourth field is "st")
    // and sockets not in LISTEN.
    if (f.size() < 10 || f[3] != kListenState) continue;
    // The last colon also marks the hex port in tcp6 addresses; "00000000:223D" gives 8765. A
    // parsed value above 65535 never equals `port`.
    const size_t colon = f[1].rfind(':');
    uint32_t local_port = 0;
    uint64_t inode = 0;
    if (colon == std::string_view::npos || !parse_number(f[1].substr(colon + 1), 16, local_port))
      continue;
    if (local_port != port || !parse_number(f[9], 10, inode) || inode == 0) continue;
    inodes.push_back(inode);
  }
  return inodes;
}

std::vector<Listener> port_listeners(const std::filesystem::path& proc_root, uint16_t port,
                                     std::vector<uint64_t>* unseen) {
  // The set merges inodes found in both tables and keeps them in ascending order.
  std::set<uint64_t> wanted;
  for (const char* table : {"tcp", "tcp6"}) {
    for (uint64_t inode : listening_inodes(read_file(proc_root / "net" / table), port))
      wanted.insert(inode);
  }
  std::vector<Listener> found;
  std::set<uint64_t> held;
  if (!wanted.empty()) {
    std::error_code ec;
    // Because of `ec`, an unreadable root ends the walk instead of throwing. The pid parse skips
    // non-numeric entries such as "net" or "self".
    for (const auto& entry : std::filesystem::directory_iterator(proc_root, ec)) {
      pid_t pid = 0;
      if (!parse_number(entry.path().filename().string(), 10, pid) || pid <= 0) continue;
      bool holds = false;
      std::error_code fd_ec;  // a process that ended or is not ours to read
      // A process whose fd folder cannot be opened has no links here and is not listed, so its
      // inodes stay in `unseen`.
      for (const auto& fd : std::filesystem::directory_iterator(entry.path() / "fd", fd_ec)) {
        std::string_view target;
        const std::string link = link_target(fd.path());
        target = link;
        // Only targets shaped like socket:[digits] are used, and the number between the brackets
        // must be one of the wanted inodes.
        if (!target.starts_with(kSocketLinkPrefix) || !target.ends_with(']')) continue;
        target =
            target.substr(kSocketLinkPrefix.size(), target.size() - kSocketLinkPrefix.size() - 1);
        uint64_t inode = 0;
        if (parse_number(target, 10, inode) && wanted.contains(inode)) {
          held.insert(inode);
          holds = true;
        }
      }
      // `holds` lists each pid once even when it holds several wanted sockets, and its exe link is
      // read once.
      if (holds) found.push_back({pid, link_target(entry.path() / "exe")});
    }
  }
  // Directory order is not defined, so the result is sorted by pid.
  std::sort(found.begin(), found.end(),
            [](const Listener& a, const Listener& b) { return a.pid < b.pid; });
  // `unseen` gets the wanted inodes that no readable fd link pointed to, in ascending order.
  if (unseen != nullptr) {
    unseen->clear();
    for (uint64_t inode : wanted) {
      if (!held.contains(inode)) unseen->push_back(inode);
    }
  }
  return found;
}

bool is_our_server(std::string_view exe) {
  // Strips the kernel's " (deleted)" mark, then compares the last path part:
  // "/opt/a/feltwise-server (deleted)" matches, while "feltwise-server.sh" and "" do not.
  if (exe.ends_with(kDeletedSuffix)) exe.remove_suffix(kDeletedSuffix.size());
  const size_t slash = exe.rfind('/');
  return exe.substr(slash == std::string_view::npos ? 0 : slash + 1) == kServerFileName;
}

std::vector<pid_t> free_port(uint16_t port, std::string_view kill_text, const LogSink& log,
                             std::chrono::milliseconds wait) {
  std::vector<pid_t> killed;
  std::vector<uint64_t> unseen;
  const std::string where = ":" + std::to_string(port);
  // Listeners come by ascending pid, so `killed` lists pids in that order too.
  for (const Listener& l : port_listeners("/proc", port, &unseen)) {
    const std::string pid = std::to_string(l.pid);
    if (!is_our_server(l.exe)) {
      log(LogLevel::kError, own_line("Port " + where + " is held by pid " + pid + " (" +
                                     (l.exe.empty() ? std::string("exe unknown") : l.exe) +
                                     "), not a feltwise-server; left running"));
      continue;
    }
    log(LogLevel::kError, own_line(std::string(kill_text) + " on " + where + " (pid " + pid + ")"));
    // A failed signal or a wait that ran out is logged, and that pid is left out of the answer.
    if (kill_and_wait(l.pid, wait)) {
      killed.push_back(l.pid);
    } else {
      log(LogLevel::kError, own_line("pid " + pid + " did not go away"));
    }
  }
  // Each inode with no visible holder gets one line, after all the listener lines.
  for (uint64_t inode : unseen) {
    log(LogLevel::kError,
        own_line("Port " + where + " is held by a process that cannot be inspected (socket inode " +
                 std::to_string(inode) + "); left running"));
  }
  return killed;
}

}  // namespace feltwise::desktop
