// boot_log: the desktop app's own log. At start the process sends its standard output and
// standard error into one file, $XDG_STATE_HOME/feltwise/boot.log (XDG's default state folder
// ~/.local/state when the variable is unset or not absolute, /tmp/.local/state when HOME is
// unset too), so that its own lines, the server's relayed lines and whatever the libraries
// print all land there. Every own line starts with the tag "[feltwise] ".
//
// Threading: write_line may be called from any thread; each line goes out in one write(2), so
// lines of different threads never interleave. open_boot_log runs once on the main thread
// before any other thread starts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace feltwise::desktop {

// The tag that begins every line the app writes itself.
inline constexpr std::string_view kLogTag = "[feltwise] ";

enum class LogLevel { kInfo, kError };

// Where a component sends its log lines: one whole line, without its line end. The process's
// sink is write_line; tests collect the lines instead.
using LogSink = std::function<void(LogLevel, std::string_view line)>;

// "[feltwise] " followed by `text`.
std::string own_line(std::string_view text);

// Writes `line` and a line end to standard output (kInfo) or standard error (kError).
void write_line(LogLevel level, std::string_view line);

// The boot log's path from the values of XDG_STATE_HOME and HOME (null when unset).
std::filesystem::path boot_log_path(const char* xdg_state_home, const char* home);

// Creates the log's folder (0777 before the umask), creates or truncates the file (0666) and
// puts it on standard output and standard error. False, changing nothing, when it cannot.
bool open_boot_log(const std::filesystem::path& path);

// The start lines: "Boot log started — <path>", "Launch args: [...]", "cwd: <folder>" (or the
// error reading it gave) and "Launching from main()...".
void write_start_lines(const std::filesystem::path& path, int argc, const char* const* argv);

}  // namespace feltwise::desktop
