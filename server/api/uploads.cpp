/*
 * Streams a multipart upload into a private temporary folder, one file per part, and clears the
 * folders that earlier servers left behind. begin turns each sent file name into a harmless,
 * distinct name through safe_base_name and unique_name and opens the file; append writes to it.
 * Each file then lands in written_ on a clean close, or in failures_ through fail. The current
 * file is the pair name_ and fd_; while fd_ is -1, append drops bytes, which is how skipped and
 * failed parts are ignored.
 */
#include "api/uploads.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

#include "base/utf8.h"

namespace feltwise::api {

namespace fs = std::filesystem;

namespace {

// An extension longer than this is not kept whole when a name is shortened.
constexpr size_t kMaxKeptExtensionBytes = 16;

// The text the system gives for the error number `error`.
std::string error_text(int error) { return std::generic_category().message(error); }

}  // namespace

std::string safe_base_name(std::string_view filename) {
  // Both separators are cut on every platform, so "C:\dir\a.txt" and "../a.txt" both become
  // "a.txt".
  const size_t cut = filename.find_last_of("/\\");
  if (cut != std::string_view::npos) filename.remove_prefix(cut + 1);
  std::string name;
  for (char c : filename) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and DEL are dropped; bytes above 0x7f, as in UTF-8 names, are kept.
    if (byte >= 0x20 && byte != 0x7f) name += c;
  }
  if (name.empty() || name == "." || name == "..") return "hand.txt";
  if (name.size() > kMaxUploadNameBytes) {
    const size_t dot = name.rfind('.');
    // The extension, dot included, must be at most 16 bytes and must not start the name; a
    // 250-byte name ending ".txt" keeps ".txt", and its stem is cut to fit the remaining 196
    // bytes.
    const bool keep_ext =
        dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes;
    const std::string ext = keep_ext ? name.substr(dot) : "";
    const std::string_view stem(name.data(), keep_ext ? dot : name.size());
    name = std::string(utf8::first_bytes(stem, kMaxUploadNameBytes - ext.size())) + ext;
  }
  return name;
}

std::string unique_name(const std::string& name, const std::set<std::string>& used) {
  if (!used.contains(name)) return name;
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  // With "a.txt" and "a-2.txt" taken, the loop returns "a-3.txt"; a name like ".bashrc" has no
  // extension here and becomes ".bashrc-2".
  for (int k = 2;; ++k) {
    std::string candidate = stem + "-" + std::to_string(k) + ext;
    if (!used.contains(candidate)) return candidate;
  }
}

int remove_upload_leftovers() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return 0;
  int removed = 0;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kUploadFolderPrefix)) continue;
    std::error_code type_ec;
    // Only real directories are removed; a link carrying the prefix is skipped even when it points
    // to a directory.
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
    // "feltwise-import-<pid>-XXXXXX"; a folder without a process id is an older server's.
    const std::string_view rest = std::string_view(name).substr(kUploadFolderPrefix.size());
    const size_t dash = rest.find('-');
    int64_t pid = 0;
    const bool has_pid =
        dash != std::string_view::npos && dash > 0 &&
        std::from_chars(rest.data(), rest.data() + dash, pid).ptr == rest.data() + dash;
    // Signal 0 only probes: success means the process exists, and EPERM means it exists under
    // another user. Only ESRCH marks it gone. A process id reused by an unrelated process keeps
    // its folder.
    if (has_pid && (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
      continue;  // a running server's upload (or one we may not probe)
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
    if (!remove_ec) ++removed;
  }
  return removed;
}

// --- UploadFolder ---------------------------------------------------------------------------

UploadFolder::UploadFolder() {
  const std::string prefix =
      std::string(kUploadFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp fills in the six X characters in place, so the pattern must be a writable buffer; it
  // creates the folder with mode 0700.
  std::string pattern = (fs::temp_directory_path() / prefix).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

UploadFolder::~UploadFolder() {
  if (fd_ >= 0) ::close(fd_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void UploadFolder::begin(std::string_view field, std::string_view filename) {
  close_file();
  // The previous file is closed before this check, so a part of another field leaves fd_ at -1 and
  // append drops its bytes.
  if (field != kUploadField) return;
  ++file_parts_;
  name_ = unique_name(safe_base_name(filename), used_);
  used_.insert(name_);
  // The folder is this user's alone and every name in it distinct, so the file is new.
  fd_ = ::open((path_ / name_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The name stays in used_ even when the open fails, so a later part with the same sent name
  // still gets a different name.
  if (fd_ < 0) fail(errno);
}

void UploadFolder::append(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      fail(errno);
    } else if (n == 0) {
      fail(EIO);  // a regular file that takes nothing
    }
  }
}

void UploadFolder::finish() { close_file(); }

FileReceiver UploadFolder::receiver() {
  return FileReceiver{
      [this](const std::string& field, const std::string& filename) { begin(field, filename); },
      [this](std::string_view bytes) {
        append(bytes);
        return true;  // a failed file drops only its own part
      }};
}

void UploadFolder::close_file() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) == 0) {
    // A close error counts as a failed write, since a file system may report a failed write only
    // when the file is closed.
    written_.push_back(path_ / name_);
  } else {
    fail(errno);
  }
}

void UploadFolder::fail(int error) {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  ::unlink((path_ / name_).c_str());  // what was written; a folder in the way stays
  failures_.push_back({name_, error_text(error)});
}

}  // namespace feltwise::api
