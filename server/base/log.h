// log: the process's logging.
//
// One configuration for the whole process, made on first use: standard error, level from
// FELTWISE_LOG_LEVEL (case-insensitive level name, INFO when unset or unknown), each line
//   HH:MM:SS LEVEL   feltwise.module — message
// Each module logs under "feltwise." followed by its own name. A StderrLogHook may take over
// the standard-error output for a while (a progress line on a terminal).
//
// Threading: loggers may be fetched and used from any thread; lines are written one at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace feltwise {

enum class LogLevel { DEBUG, INFO, WARNING, ERROR, CRITICAL };

class Logger {
 public:
  // Use get_logger; a Logger made directly is not registered.
  explicit Logger(std::string name) : name_(std::move(name)) {}
  bool enabled(LogLevel level) const;
  void log(LogLevel level, std::string_view message) const;
  void debug(std::string_view message) const { log(LogLevel::DEBUG, message); }
  void info(std::string_view message) const { log(LogLevel::INFO, message); }
  void warning(std::string_view message) const { log(LogLevel::WARNING, message); }
  void error(std::string_view message) const { log(LogLevel::ERROR, message); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The logger of `module` ("parser" gives "feltwise.parser"); configures logging on first use.
const Logger& get_logger(std::string_view module);

// The text of the exception being handled (what() of a std::exception, else "unknown
// error"); call only inside a catch block.
std::string current_exception_text();

// Receives every record that passes the level, in addition to standard error; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Every formatted line captured so far, each ended by a line feed.
  std::string text() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// While it lives, every line the log would write to standard error goes to `write` instead:
// the whole formatted line, ended by a line feed, one line at a time on the thread that logs.
// For the one part of a program that draws on the terminal, so that it can clear its drawing
// before a log line and draw it again after. At most one lives at a time; `write` must not log.
class StderrLogHook {
 public:
  explicit StderrLogHook(std::function<void(std::string_view line)> write);
  ~StderrLogHook();  // standard error again; returns once no line is being written to `write`
  StderrLogHook(const StderrLogHook&) = delete;
  StderrLogHook& operator=(const StderrLogHook&) = delete;
};

}  // namespace feltwise
