// The frame's hand cache against the store while every door that stores hands is used at once:
// the watcher's first pass over a folder, uploads, the command-line import (another process on
// the same database file), the live HUD storing the hands it tails, readers of the hand list,
// and deleting every hand. The files overlap: the same hand comes as an exact copy, as a
// poorer copy (its hero's cards left out) and as a richer copy stamped in the local-and-Eastern
// form a computer in another time zone writes. After every round, once all is quiet, the next
// use of the hand list must hold exactly the stored hands, each once and in its stored form.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/app.h"
#include "api/handlers.h"
#include "api/http.h"
#include "cache_check.h"
#include "generator.h"

namespace feltwise::api {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHandStart = "PokerStars Hand #";

// The hands of generated text, one block each (with its blank lines).
std::vector<std::string> blocks_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = text.find(kHandStart);
  while (at != std::string::npos) {
    const size_t next = text.find(kHandStart, at + 1);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}

// The block with its "... ET" stamp written as a computer set to Central European Time does.
std::string restamped(std::string block) {
  const size_t dash = block.find(") - ");
  const size_t end = block.find(" ET\n", dash);
  if (dash == std::string::npos || end == std::string::npos) return block;
  const std::string eastern = block.substr(dash + 4, end - dash - 4);
  block.replace(dash + 4, end + 3 - dash - 4, eastern + " CET [" + eastern + " ET]");
  return block;
}

// The block without the line that deals the hero his cards: a shorter record of the hand.
std::string poorer(std::string block) {
  const size_t dealt = block.find("Dealt to ");
  if (dealt == std::string::npos) return block;
  block.erase(dealt, block.find('\n', dealt) + 1 - dealt);
  return block;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs one handler of the HTTP layer for `app` and returns its status.
int call_handler(App& app, void (*handler)(RequestContext&, Call&)) {
  httplib::Request request;
  httplib::Response response;
  Call call(request, response, {});
  RequestContext context(app, call);
  handler(context, call);
  return response.status == -1 ? 200 : response.status;
}

class CacheStressTest : public ::testing::Test {
 protected:
  CacheStressTest()
      : dir_(fs::temp_directory_path() / ("cache_stress_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "watched");
    fs::create_directories(dir_ / "uploads");
    fs::create_directories(dir_ / "cli");
    app_ = std::make_unique<App>(AppConfig{dir_ / "feltwise.db", "", 8765, {}});
  }
  ~CacheStressTest() override {
    app_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<App> app_;
};

TEST_F(CacheStressTest, TheCacheEqualsTheStoreAfterEveryRound) {
  const std::vector<std::string> pool =
      blocks_of(gen::generate_text({.seed = 77, .hands = 1500, .tables = 6}));
  ASSERT_GE(pool.size(), 1000u);
  std::mt19937_64 rng(77);
  int file_no = 0;
  // A file of `count` hands drawn from the pool, each as it is, poorer or restamped.
  const auto draw_file = [&](const fs::path& folder, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      const std::string& block = pool[rng() % pool.size()];
      switch (rng() % 5) {
        case 0:
          text += poorer(block);
          break;
        case 1:
          text += restamped(block);
          break;
        default:
          text += block;
      }
    }
    const fs::path path = folder / ("table " + std::to_string(++file_no) + ".txt");
    write_file(path, text);
    return path;
  };

  App& app = *app_;
  const std::string cli = FELTWISE_CLI_PATH;
  for (int round = 1; round <= 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int i = 0; i < 3; ++i) draw_file(dir_ / "watched", 120);
    const std::vector<fs::path> uploads = {draw_file(dir_ / "uploads", 100),
                                           draw_file(dir_ / "uploads", 100)};
    const fs::path cli_file = draw_file(dir_ / "cli", 150);
    if (round == 1) app.hands();  // a loaded cache from the start; later rounds may reload it

    std::vector<std::thread> doors;
    // The watcher's first pass over the folder, on a thread of its own as a settings change
    // starts it, beside the watcher's own loop.
    const std::shared_ptr<FolderWatcher> watcher = app.start_watcher((dir_ / "watched").string());
    doors.emplace_back([watcher] { watcher->scan_once(); });
    doors.emplace_back([&app, uploads] { app.ingestion().ingest_paths(uploads); });
    doors.emplace_back([&cli, this, cli_file] {
      const std::string command = "'" + cli + "' import --db '" + (dir_ / "feltwise.db").string() +
                                  "' '" + cli_file.string() + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    });
    doors.emplace_back([&app] {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(call_handler(app, get_hud_live), 200);
    });
    doors.emplace_back([&app] {
      for (int i = 0; i < 20; ++i) app.hands();
    });
    if (round % 2 == 0) {
      doors.emplace_back([&app] { EXPECT_EQ(call_handler(app, delete_hands), 200); });
    }
    for (std::thread& door : doors) door.join();

    // Quiet: the watcher stopped, and one more scan waits for any scan of its loop to end.
    app.stop_watcher();
    watcher->scan_once();

    const HandsPtr hands = app.hands();
    ASSERT_NE(hands, nullptr);
    EXPECT_EQ(static_cast<int64_t>(hands->size()), app.store_count());
    EXPECT_EQ(cache_against_store(app), "");
  }
}

}  // namespace
}  // namespace feltwise::api
