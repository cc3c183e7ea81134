/*
 * Writes log lines straight to descriptors 1 and 2, points both at a per-launch boot log, and
 * records how the app was launched.
 */
#include "core/boot_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace feltwise::desktop {

std::string own_line(std::string_view text) {
  std::string line(kLogTag);
  line += text;
  return line;
}

void write_line(LogLevel level, std::string_view line) {
  std::string out(line);
  out += '\n';
  // Errors go to standard error and every other level to standard output; after open_boot_log,
  // both reach the same file.
  const int fd = level == LogLevel::kError ? STDERR_FILENO : STDOUT_FILENO;
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // Retries after an interrupt and continues after partial writes; any other failure, or a
    // zero-byte write, drops the rest of the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::filesystem::path boot_log_path(const char* xdg_state_home, const char* home) {
  std::filesystem::path state;
  // XDG: a relative value is invalid and ignored.
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    state = xdg_state_home;
  } else {
    // Example: with XDG_STATE_HOME unset and HOME=/home/u, the path is
    // /home/u/.local/state/feltwise/boot.log; with HOME unset too, /tmp stands in.
    state = std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "state";
  }
  return state / "feltwise" / "boot.log";
}

bool open_boot_log(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);  // 0777 before the umask
  if (ec) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // dup2 clears FD_CLOEXEC on the copies, so child processes inherit descriptors 1 and 2 pointing
  // at the log.
  const bool ok = ::dup2(fd, STDOUT_FILENO) >= 0 && ::dup2(fd, STDERR_FILENO) >= 0;
  ::close(fd);
  return ok;
}

void write_start_lines(const std::filesystem::path& path, int argc, const char* const* argv) {
  write_line(LogLevel::kInfo, own_line("Boot log started — " + path.string()));
  std::string args = "Launch args: [";
  for (int i = 0; i < argc; ++i) {
    if (i > 0) args += ", ";
    args += '"';
    // Arguments are quoted but not escaped: {"feltwise", "--x"} gives Launch args: ["feltwise",
    // "--x"].
    args += argv[i];
    args += '"';
  }
  args += ']';
  write_line(LogLevel::kInfo, own_line(args));
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  write_line(LogLevel::kInfo, own_line("cwd: " + (ec ? ec.message() : cwd.string())));
  write_line(LogLevel::kInfo, own_line("Launching from main()..."));
}

}  // namespace feltwise::desktop
