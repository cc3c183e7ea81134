/*
 * Reads a named value out of a dotenv-style key file. read_key_file checks the path and refuses a
 * file over the size limit. It reads the rest whole and hands the text to key_in_text, which
 * splits it into lines for parse_key_line, which uses value_of for the part after "=". The only
 * shared state is warn_oversized's record of the last refused file, kept under its own lock, so a
 * file that stays oversized is reported once and again only after it changes.
 */
#include "ai/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <tuple>

#include "base/log.h"

namespace feltwise {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_blanks(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value after the "=" (leading blanks already skipped).
std::string value_of(std::string_view rest) {
  // A quoted value ends at its matching quote. A backslash escapes only inside double quotes and
  // only before \" or \\, so "a\"b" gives a"b while "a\nb" keeps its backslash.
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    const char quote = rest.front();
    std::string value;
    for (size_t i = 1; i < rest.size(); ++i) {
      const char c = rest[i];
      if (c == quote) return value;  // what follows the closing quote is ignored
      if (quote == '"' && c == '\\' && i + 1 < rest.size() &&
          (rest[i + 1] == '"' || rest[i + 1] == '\\')) {
        value += rest[++i];
        continue;
      }
      value += c;
    }
    rest.remove_prefix(1);  // no closing quote: read as unquoted after the opening one
  }
  // Without quotes a leading "#" turns the whole value into a comment. The search below starts at
  // 1 because a later "#" starts a comment only after a blank: abc#d stays abc#d, while abc #d
  // gives abc.
  if (!rest.empty() && rest.front() == '#') return "";
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == '#' && is_blank(rest[i - 1])) {
      rest = rest.substr(0, i);
      break;
    }
  }
  return std::string(trim_blanks(rest));
}

const Logger& logger() { return get_logger("llm"); }

// What tells one state of a file from another: device, inode, size and
// modification time.
using FileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

// Nanoseconds are kept so two writes within the same second still count as different states.
FileIdentity identity_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Warns about an oversized key file once per state of the file.
void warn_oversized(const std::filesystem::path& path, const struct stat& st) {
  // Only the last warned state is remembered, so a file that switches between two oversized states
  // is warned about at every switch.
  static std::mutex mu;
  static std::optional<FileIdentity> warned;
  std::lock_guard lock(mu);
  const FileIdentity now = identity_of(st);
  if (warned == now) return;
  warned = now;
  logger().warning("the key file " + path.string() + " has " + std::to_string(st.st_size) +
                   " bytes, more than a key file of " + std::to_string(kMaxKeyFileBytes) +
                   " bytes can have; it is not read");
}

}  // namespace

// The name runs to the first "=" or blank, and anything other than blanks between it and "="
// rejects the line, so "A B=1" gives nothing. "export" is dropped only when a blank follows it:
// "export=1" names export, and "exportX=1" names exportX.
std::optional<KeyLine> parse_key_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = skip_blanks(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  if (line.starts_with("export") && line.size() > 6 && is_blank(line[6]))
    line = skip_blanks(line.substr(6));
  size_t end = 0;
  while (end < line.size() && line[end] != '=' && !is_blank(line[end])) ++end;
  if (end == 0) return std::nullopt;
  std::string_view rest = skip_blanks(line.substr(end));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  return KeyLine{std::string(line.substr(0, end)), value_of(skip_blanks(rest.substr(1)))};
}

// An empty value (NAME= or NAME=#note) does not end the search, so a later line of the same name
// can still supply one. A last line without a line feed is read like the others.
std::string key_in_text(std::string_view text, std::string_view name) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::optional<KeyLine> parsed = parse_key_line(line);
    if (parsed && parsed->name == name && !parsed->value.empty()) return parsed->value;
  }
  return "";
}

std::string read_key_file(const std::filesystem::path& path, std::string_view name) {
  std::error_code ec;
  // is_regular_file follows links and reports any error through ec, so a missing or unreachable
  // path gives "" rather than an exception. O_CLOEXEC keeps the descriptor out of child processes.
  if (!std::filesystem::is_regular_file(path, ec)) return "";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open the key file");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw std::system_error(err, std::generic_category(), "cannot read the key file");
  }
  // The size from fstat is checked before anything is read, so a file already oversized is never
  // read.
  if (st.st_size > kMaxKeyFileBytes) {
    ::close(fd);
    warn_oversized(path, st);
    return "";
  }
  // Read at most one byte past the limit: a file that grew since the look is
  // refused too.
  std::string text;
  char buffer[4096];
  // Chunks of 4096 bytes are read until end of file or until more than the limit is held. The last
  // chunk can overshoot by up to 4095 bytes, and the check below refuses that. EINTR simply
  // retries.
  while (static_cast<int64_t>(text.size()) <= kMaxKeyFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), "cannot read the key file");
    }
  }
  ::close(fd);
  if (static_cast<int64_t>(text.size()) > kMaxKeyFileBytes) {
    // The size actually read replaces the fstat size, so the warning names it and the identity
    // differs from the state fstat saw.
    st.st_size = static_cast<off_t>(text.size());
    warn_oversized(path, st);
    return "";
  }
  return key_in_text(text, name);
}

}  // namespace feltwise
