// Tests of an upload's temporary folder over real files: parts fed in chunks of any size become
// whole files under safe, distinct names; other fields are skipped; a file that cannot be
// created or written is named with its reason while the parts around it are written whole;
// the folder goes with everything in it, also when an upload stops midway.
#include "api/uploads.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "temp_folder.h"

namespace feltwise::api {
namespace {

namespace fs = std::filesystem;

struct Part {
  std::string field;
  std::string filename;
  std::string content;
};

// Some kilobytes of text unlike any other part's, with the bytes of a form's boundary lines
// inside, which a part's content may hold.
std::string content_of(int seed) {
  std::string text;
  for (int line = 0; text.size() < 5000; ++line)
    text += "part " + std::to_string(seed) + " line " + std::to_string(line) + "\r\n--x\r\n";
  return text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Feeds `parts` through the folder's receiver, each part's content in chunks of `chunk`
// bytes, as Call::receive_files does, then finishes the upload.
void feed(UploadFolder& upload, const std::vector<Part>& parts, size_t chunk) {
  const FileReceiver receiver = upload.receiver();
  for (const Part& part : parts) {
    receiver.begin(part.field, part.filename);
    for (size_t at = 0; at < part.content.size(); at += chunk)
      ASSERT_TRUE(receiver.data(std::string_view(part.content).substr(at, chunk)));
  }
  upload.finish();
}

std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.filename().string());
  return names;
}

std::set<std::string> entries_of(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs each test with TMPDIR set to a folder of its own, so that the upload folders made in it
// can be seen, and what stays behind.
class UploadFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    tmp_.emplace("uploads_test");
    ::setenv("TMPDIR", tmp_->path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    tmp_.reset();
  }
  const fs::path& tmp() const { return tmp_->path(); }

 private:
  std::optional<std::string> saved_;
  std::optional<TempFolder> tmp_;
};

TEST_F(UploadFolderTest, PartsFedInChunksAreWrittenWholeUnderSafeDistinctNames) {
  const std::string long_stem(300, 'n');
  const std::vector<Part> parts = {
      {"files", "hands.txt", content_of(1)},
      {"notfiles", "skipped.txt", content_of(2)},
      {"files", "x/hands.txt", content_of(3)},
      {"files", "..\\..\\evil.txt", content_of(4)},
      {"files", long_stem + ".txt", content_of(5)},
      {"files", long_stem + ".txt", content_of(6)},
      {"files", "notes", content_of(7)},
      {"files", "notes", ""},
      {"files", "..", content_of(8)},
      {"other", "", content_of(9)},
  };
  const std::string shortened(kMaxUploadNameBytes - 4, 'n');
  const std::vector<std::pair<std::string, std::string>> want = {
      {"hands.txt", parts[0].content},
      {"hands-2.txt", parts[2].content},
      {"evil.txt", parts[3].content},
      {shortened + ".txt", parts[4].content},
      {shortened + "-2.txt", parts[5].content},
      {"notes", parts[6].content},
      {"notes-2", ""},
      {"hand.txt", parts[8].content},
  };
  std::vector<std::string> want_names;
  for (const auto& [name, content] : want) want_names.push_back(name);

  for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk) + " bytes");
    UploadFolder upload;
    feed(upload, parts, chunk);
    EXPECT_EQ(upload.file_parts(), 8);
    EXPECT_TRUE(upload.failures().empty());
    ASSERT_EQ(names_of(upload.written()), want_names);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(upload.written()[i].parent_path(), upload.path());
      EXPECT_EQ(read_file(upload.written()[i]), want[i].second) << want[i].first;
    }
    EXPECT_EQ(entries_of(upload.path()),
              std::set<std::string>(want_names.begin(), want_names.end()))
        << "only the files parts are in the folder";
  }
  EXPECT_TRUE(entries_of(tmp()).empty()) << "every upload folder is removed";
}

TEST_F(UploadFolderTest, TheFolderIsPrivateAndNamedAfterTheServer) {
  UploadFolder upload;
  EXPECT_EQ(upload.path().parent_path(), tmp());
  EXPECT_TRUE(upload.path().filename().string().starts_with(std::string(kUploadFolderPrefix) +
                                                            std::to_string(::getpid()) + "-"));
  EXPECT_EQ(fs::status(upload.path()).permissions(), fs::perms::owner_all);
}

// A file that cannot be created (a folder is in the way) or written (it leads to /dev/full,
// which refuses every byte) is named with the system's reason; what was written of it goes,
// its name stays taken, and the parts before and after it are written whole.
TEST_F(UploadFolderTest, AFileThatCannotBeWrittenCostsOnlyItself) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& in_the_way)> obstacle;
    int error;
    fs::file_type left;  // what stays under the name: the folder in the way, no partial file
  };
  const std::vector<Case> cases = {
      {"cannot be created", [](const fs::path& p) { fs::create_directories(p / "inner"); }, EISDIR,
       fs::file_type::directory},
      {"cannot be written", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, ENOSPC,
       fs::file_type::not_found},
  };
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Part> parts = {
        {"files", "before.txt", content_of(1)},
        {"files", "bad.txt", content_of(2)},
        {"files", "bad.txt", content_of(3)},
        {"files", "after.txt", content_of(4)},
    };
    UploadFolder upload;
    c.obstacle(upload.path() / "bad.txt");
    feed(upload, parts, 1000);

    EXPECT_EQ(upload.file_parts(), 4);
    ASSERT_EQ(names_of(upload.written()),
              (std::vector<std::string>{"before.txt", "bad-2.txt", "after.txt"}));
    EXPECT_EQ(read_file(upload.written()[0]), parts[0].content);
    EXPECT_EQ(read_file(upload.written()[1]), parts[2].content);
    EXPECT_EQ(read_file(upload.written()[2]), parts[3].content);
    ASSERT_EQ(upload.failures().size(), 1u);
    EXPECT_EQ(upload.failures()[0].name, "bad.txt");
    EXPECT_EQ(upload.failures()[0].reason, std::generic_category().message(c.error));
    std::error_code ec;
    EXPECT_EQ(fs::symlink_status(upload.path() / "bad.txt", ec).type(), c.left);
  }
  EXPECT_TRUE(entries_of(tmp()).empty()) << "every upload folder is removed";
}

TEST_F(UploadFolderTest, EveryFileFailingLeavesNothingWritten) {
  UploadFolder upload;
  fs::create_directory(upload.path() / "a.txt");
  fs::create_symlink("/dev/full", upload.path() / "b.txt");
  feed(upload, {{"files", "a.txt", content_of(1)}, {"files", "b.txt", content_of(2)}}, 4096);
  EXPECT_EQ(upload.file_parts(), 2);
  EXPECT_TRUE(upload.written().empty());
  ASSERT_EQ(upload.failures().size(), 2u);
  EXPECT_EQ(upload.failures()[0].name, "a.txt");
  EXPECT_EQ(upload.failures()[1].name, "b.txt");
}

TEST_F(UploadFolderTest, AnUploadStoppedMidwayLeavesNothingBehind) {
  {
    UploadFolder upload;
    const FileReceiver receiver = upload.receiver();
    receiver.begin("files", "done.txt");
    receiver.data(content_of(1));
    receiver.begin("files", "half.txt");
    receiver.data(content_of(2).substr(0, 100));
    // No more parts and no finish: the body could not be read to its end.
    EXPECT_EQ(entries_of(upload.path()), (std::set<std::string>{"done.txt", "half.txt"}));
  }
  EXPECT_TRUE(entries_of(tmp()).empty());
}

TEST_F(UploadFolderTest, AFormWithoutFileParts) {
  UploadFolder upload;
  feed(upload, {{"notfiles", "a.txt", content_of(1)}, {"Files", "b.txt", content_of(2)}}, 64);
  EXPECT_EQ(upload.file_parts(), 0);
  EXPECT_TRUE(upload.written().empty());
  EXPECT_TRUE(upload.failures().empty());
  EXPECT_TRUE(entries_of(upload.path()).empty());
}

}  // namespace
}  // namespace feltwise::api
