// uploads: the files of one upload, received into a private temporary folder as they arrive,
// and the clearing of the folders that servers which ended during an upload left behind.
//
// An UploadFolder is fed the parts of a multipart form in order (Call::receive_files). Each
// part of the field "files" becomes a file of the folder named after its file name as sent
// (safe_base_name, made distinct by unique_name); its bytes are appended as they arrive, so a
// part is never held whole in memory. Parts of other fields are skipped. A file that cannot be
// created or written costs only itself: it is recorded by its name with the reason, what was
// written of it is removed, the rest of its part is dropped and the next parts go on. The
// folder is removed with everything in it when the UploadFolder is destroyed.
//
// Threading: an UploadFolder belongs to one thread (its request's). The free functions may run
// on any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/http.h"

namespace feltwise::api {

// An upload's temporary folder is named after this prefix and the server's process id
// ("feltwise-import-<pid>-XXXXXX"), so that a later server can tell the folders of a server
// that ended during an upload.
inline constexpr std::string_view kUploadFolderPrefix = "feltwise-import-";
// The form field whose parts are the uploaded files.
inline constexpr std::string_view kUploadField = "files";
// File names longer than this are shortened: file systems take 255 bytes, and a distinct name
// may need a "-N" more.
inline constexpr size_t kMaxUploadNameBytes = 200;

// The name an uploaded file is written under: the last component of `filename` after any "/"
// or "\", without control characters, shortened to kMaxUploadNameBytes keeping its extension;
// "hand.txt" when that leaves nothing, "." or "..".
std::string safe_base_name(std::string_view filename);

// `name` made distinct from those in `used`: "a.txt" becomes "a-2.txt", "a-3.txt" … (the
// number goes before the last extension, or at the end when there is none).
std::string unique_name(const std::string& name, const std::set<std::string>& used);

// Removes the temporary folders of uploads left by servers that ended during an upload (their
// process is gone), and those named without a process id; returns how many. Called once at
// start.
int remove_upload_leftovers();

// A file of an upload that could not be written.
struct UploadFailure {
  std::string name;    // its name in the folder (shortened and made distinct, as written)
  std::string reason;  // why, as the system words it ("No space left on device")
};

class UploadFolder {
 public:
  // Creates a fresh folder "feltwise-import-<pid>-XXXXXX", open to this user only, in the
  // system's temporary folder; throws std::system_error when it cannot.
  UploadFolder();
  // Closes the file being written and removes the folder with all it holds (errors ignored).
  ~UploadFolder();
  UploadFolder(const UploadFolder&) = delete;
  UploadFolder& operator=(const UploadFolder&) = delete;

  // The folder the files are written into.
  const std::filesystem::path& path() const { return path_; }

  // A part begins: the file of the part before is closed; a part of the field "files" opens
  // its file, named after `filename`, while a part of any other field is skipped.
  void begin(std::string_view field, std::string_view filename);
  // Appends `bytes` to the file of the current part; nothing for a skipped or failed part.
  void append(std::string_view bytes);
  // The upload has ended: closes the file of the last part. Call before reading written().
  void finish();
  // begin and append as a receiver for Call::receive_files. It refers to this folder, which
  // must outlive its use.
  FileReceiver receiver();

  // The files written whole, in upload order (complete once finish() was called).
  const std::vector<std::filesystem::path>& written() const { return written_; }
  // The files that could not be written, in upload order.
  const std::vector<UploadFailure>& failures() const { return failures_; }
  // How many parts of the field "files" began, written or not.
  int file_parts() const { return file_parts_; }

 private:
  // Closes the current file, if any: written whole, or failed when closing reports an error.
  void close_file();
  // Records the current file as failed with the system error `error` and removes what was
  // written of it; the rest of its part is dropped.
  void fail(int error);

  std::filesystem::path path_;
  std::set<std::string> used_;  // the names given in this upload
  std::string name_;            // the current part's file name
  int fd_ = -1;                 // the current part's open file; -1 when none
  std::vector<std::filesystem::path> written_;
  std::vector<UploadFailure> failures_;
  int file_parts_ = 0;
};

}  // namespace feltwise::api
