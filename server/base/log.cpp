/*
 * Builds one process-wide logging setup on the first call to state(): a level read from the
 * environment, a standard-error sink that a hook can take over, and a distributing sink that
 * LogCapture instances join and leave. get_logger hands out registered Logger objects by name.
 * Each log call checks the level, then finds or creates the spdlog logger of that name, which
 * writes through the shared distributing sink. One mutex guards both maps.
 */
#include "base/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

namespace feltwise {
namespace {

// The order must follow LogLevel: level_from_env casts an index to the enum, and LevelFlag picks
// names by the same positions.
constexpr std::string_view kLevelNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::DEBUG:
      return spdlog::level::debug;
    case LogLevel::INFO:
      return spdlog::level::info;
    case LogLevel::WARNING:
      return spdlog::level::warn;
    case LogLevel::ERROR:
      return spdlog::level::err;
    case LogLevel::CRITICAL:
      return spdlog::level::critical;
  }
  return spdlog::level::info;
}

// Writes the level as its upper-case name padded to seven characters.
class LevelFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name = "INFO";
    switch (msg.level) {
      case spdlog::level::trace:
      // trace has no LogLevel of its own and prints as DEBUG; critical and anything above it print
      // as CRITICAL.
      case spdlog::level::debug:
        name = kLevelNames[0];
        break;
      case spdlog::level::info:
        name = kLevelNames[1];
        break;
      case spdlog::level::warn:
        name = kLevelNames[2];
        break;
      case spdlog::level::err:
        name = kLevelNames[3];
        break;
      default:
        name = kLevelNames[4];
        break;
    }
    dest.append(name.data(), name.data() + name.size());
    // Pads to the length of "WARNING", so "INFO" gets three spaces and the longer "CRITICAL" gets
    // none.
    for (size_t i = name.size(); i < 7; ++i) dest.push_back(' ');
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
  auto f = std::make_unique<spdlog::pattern_formatter>();
  f->add_flag<LevelFlag>('*').set_pattern("%H:%M:%S %* %n \xE2\x80\x94 %v");
  return f;
}

LogLevel level_from_env() {
  const char* env = std::getenv("FELTWISE_LOG_LEVEL");
  if (env == nullptr) return LogLevel::INFO;
  std::string upper(env);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // "warn" and "fatal" are accepted in any case as aliases; any unknown name falls back to INFO.
  if (upper == "WARN") upper = "WARNING";
  if (upper == "FATAL") upper = "CRITICAL";
  for (size_t i = 0; i < std::size(kLevelNames); ++i)
    if (upper == kLevelNames[i]) return static_cast<LogLevel>(i);
  return LogLevel::INFO;
}

// Standard error, or the StderrLogHook's writer while one lives. Lines are written under the
// sink's mutex, so a hook that is set or cleared never sees a line half written.
class StderrSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void set_hook(std::function<void(std::string_view)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // While a hook is set, nothing goes to standard error; the whole line, with its line feed,
    // goes to the hook.
    if (hook_) {
      hook_(std::string_view(line.data(), line.size()));
      return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Each line is flushed so it appears at once even when standard error is buffered.
    std::fflush(stderr);
  }
  void flush_() override { std::fflush(stderr); }

 private:
  std::function<void(std::string_view)> hook_;
};

struct State {
  LogLevel level = level_from_env();
  // Members initialise in declaration order, so err must exist before the sinks initializer adds
  // it; reordering these fields would add a null sink.
  std::shared_ptr<StderrSink> err = [] {
    auto sink = std::make_shared<StderrSink>();
    sink->set_formatter(make_formatter());
    return sink;
  }();
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = [this] {
    auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
    dist->add_sink(err);
    return dist;
  }();
  std::mutex mu;
  std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> backends;
};

State& state() {
  static State* s = [] {
    alignas(State) static unsigned char storage[sizeof(State)];
    return ::new (storage) State();  // never destroyed: threads may log during exit
  }();
  return *s;
}

spdlog::logger& backend(const std::string& name) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.backends.find(name);
  if (it == s.backends.end()) {
    auto logger = std::make_shared<spdlog::logger>(name, s.sinks);
    // The level is fixed when the backend is created; Logger::log has already filtered by the same
    // level.
    logger->set_level(to_spdlog(s.level));
    logger->flush_on(spdlog::level::trace);
    it = s.backends.emplace(name, std::move(logger)).first;
  }
  return *it->second;
}

}  // namespace

bool Logger::enabled(LogLevel level) const { return level >= state().level; }

void Logger::log(LogLevel level, std::string_view message) const {
  if (!enabled(level)) return;
  backend(name_).log(to_spdlog(level), "{}", message);
}

const Logger& get_logger(std::string_view module) {
  State& s = state();
  std::string name = "feltwise." + std::string(module);
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.loggers.find(name);
  // Loggers live behind unique_ptr in a map that is never erased, so the returned reference stays
  // valid for the life of the process.
  if (it == s.loggers.end()) it = s.loggers.emplace(name, std::make_unique<Logger>(name)).first;
  return *it->second;
}

std::string current_exception_text() {
  try {
    // Rethrowing the exception being handled lets its type be tested; outside a catch block,
    // throw; calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

struct LogCapture::Impl {
  std::ostringstream out;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink =
      std::make_shared<spdlog::sinks::ostream_sink_mt>(out, true);
};

LogCapture::LogCapture() : impl_(std::make_unique<Impl>()) {
  impl_->sink->set_formatter(make_formatter());
  // Captured records use the same formatter as standard error, so the captured text matches what
  // standard error shows.
  state().sinks->add_sink(impl_->sink);
}

LogCapture::~LogCapture() { state().sinks->remove_sink(impl_->sink); }

std::string LogCapture::text() const {
  impl_->sink->flush();
  return impl_->out.str();
}

StderrLogHook::StderrLogHook(std::function<void(std::string_view line)> write) {
  state().err->set_hook(std::move(write));
}

// Setting an empty function sends lines back to standard error; set_hook takes the sink's mutex,
// so this waits for any line in progress.
StderrLogHook::~StderrLogHook() { state().err->set_hook(nullptr); }

}  // namespace feltwise
