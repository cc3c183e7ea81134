// Tests of the back-off of the tilt and study notes over HTTP, in-process with an injected
// monotonic clock: a failed note is not requested again for 600 seconds (and meanwhile gives
// the reason of its failure), is requested again after them, and once written is served from
// the cache. A missing key holds nothing back: the note is asked for once the key is there.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/app.h"
#include "api/server.h"
#include "fake_provider.h"
#include "hand/model.h"
#include "store/store.h"

namespace feltwise::api {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new fake::AiTestEnvironment("notes-backoff"));

// A loopback port that was free a moment ago.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// Hand `id` of Hero against Villain, 30 seconds after the previous: Hero folds, or raises
// (all in for the last hand) and Villain folds.
Hand hero_hand(int id, bool raise, bool all_in) {
  const Name hero = Name::intern("Hero");
  const Name villain = Name::intern("Villain");
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2026/06/01 %02d:%02d:%02d ET", 10 + id * 30 / 3600,
                id * 30 / 60 % 60, id * 30 % 60);
  HandBuilder b;
  b.hand_id = std::to_string(1000 + id);
  b.bb_cents = 100;
  b.sb_cents = 50;
  b.datetime_et = stamp;
  b.table = Name::intern("Backoff");
  b.max_seats = 6;
  b.button_seat = 1;
  b.seats = {Seat{1, hero, 100000}, Seat{2, villain, 100000}};
  b.hero = hero;
  if (raise) {
    b.actions.push_back(Action{
        .player = hero, .street = Street::PREFLOP, .type = ActionType::RAISE, .all_in = all_in});
    b.actions.push_back(
        Action{.player = villain, .street = Street::PREFLOP, .type = ActionType::FOLD});
    if (all_in) HandBuilder::add_member(b.all_in_players, hero);
  } else {
    b.actions.push_back(
        Action{.player = hero, .street = Street::PREFLOP, .type = ActionType::FOLD});
  }
  return b.build();
}

// One session of 120 hands: Hero folds the first 80 and raises the last 40, so the late third
// plays looser than the early one (one tilt report); the last raise is all in (the one study
// candidate).
std::vector<Hand> session_hands() {
  std::vector<Hand> hands;
  for (int i = 0; i < 120; ++i) hands.push_back(hero_hand(i, i >= 80, i == 119));
  return hands;
}

// A running server over a fresh database of session_hands(), whose back-off reads `now_`.
class NotesBackoffTest : public fake::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    write_key_file("ZAI_API_KEY=zai-test-key\n");
    fake().set_handler([](const fake::FakeRequest&) {
      return fake::FakeReply{500, fake::chat_completion_error("upstream down", "server_error")};
    });
    dir_ = key_dir() / "backoff-db";
    fs::create_directories(dir_);
    {
      Store store = open_store(dir_ / "feltwise.db");
      const std::vector<Hand> hands = session_hands();
      store.insert_hands(hands);
    }
    AppConfig config;
    config.db_path = dir_ / "feltwise.db";
    config.port = free_port();
    config.monotonic_clock = [this] { return now_.load(); };
    app_ = std::make_unique<App>(config);
    server_ = std::make_unique<HttpServer>(*app_);
    ASSERT_TRUE(server_->bind());
    serving_ = std::thread([this] { server_->listen(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", config.port);
    client_->set_default_headers({{"Host", "127.0.0.1:" + std::to_string(config.port)}});
    client_->set_read_timeout(120, 0);
  }

  void TearDown() override {
    client_.reset();
    if (server_) server_->stop();
    if (serving_.joinable()) serving_.join();
    server_.reset();
    app_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    AiTest::TearDown();
  }

  // The JSON answer of GET `path`, which must answer 200.
  Json get(const std::string& path) {
    const httplib::Result result = client_->Get(path);
    if (!result) {
      ADD_FAILURE() << "GET " << path << " failed";
      return nullptr;
    }
    EXPECT_EQ(result->status, 200) << path << ": " << result->body;
    return Json::parse(result->body, nullptr, false);
  }

  // The note of the first entry of `list` (reports or items) of `answer`.
  static std::string first_note(const Json& answer, const char* list) {
    if (!answer.is_object() || !answer.contains(list) || !answer[list].is_array() ||
        answer[list].empty()) {
      ADD_FAILURE() << "no " << list << " in " << answer.dump();
      return "<none>";
    }
    return answer[list][0]["note"].get<std::string>();
  }
  // The note_reason of the first entry of `list`, or "<none>" without one.
  static std::string first_reason(const Json& answer, const char* list) {
    if (!answer.is_object() || !answer.contains(list) || answer[list].empty()) return "<none>";
    return answer[list][0].value("note_reason", "<none>");
  }

  // The first GET of `path` at t=1000 with the failing provider: its one entry (a tilt report
  // or a study item) is answered with an empty note after one AI call.
  Json first_failure(const std::string& path, const char* list) {
    now_ = 1000.0;
    Json answer = get(path);
    EXPECT_EQ(answer["count"], 1) << answer.dump();
    EXPECT_EQ(first_note(answer, list), "");
    EXPECT_EQ(first_reason(answer, list), reason_of(list)) << answer.dump();
    EXPECT_EQ(fake().request_count(), 1u);
    return answer;
  }

  // Walks the back-off of the note behind `path` after its failure at t=1000: no call at
  // +599 s, a new failed call at +601 s (the period starts again from it), then a success that
  // is stored and served from the cache.
  void check_backoff(const std::string& path, const char* list) {
    now_ = 1599.0;
    const Json held = get(path);
    EXPECT_EQ(first_note(held, list), "");
    EXPECT_EQ(first_reason(held, list), reason_of(list)) << "the reason of the failure";
    EXPECT_EQ(fake().request_count(), 1u) << "no call 599 s after the failure";
    now_ = 1601.0;
    EXPECT_EQ(first_note(get(path), list), "");
    EXPECT_EQ(fake().request_count(), 2u) << "a new call 601 s after the failure";
    now_ = 2200.0;
    EXPECT_EQ(first_note(get(path), list), "");
    EXPECT_EQ(fake().request_count(), 2u) << "the new failure starts a new period";

    fake().set_handler([](const fake::FakeRequest& request) {
      return fake::FakeReply{200, fake::answer_for_path(request.path, "Worth a look.")};
    });
    now_ = 2202.0;
    const Json written = get(path);
    EXPECT_EQ(first_note(written, list), "Worth a look.");
    EXPECT_EQ(first_reason(written, list), "<none>");
    EXPECT_EQ(fake().request_count(), 3u);
    EXPECT_EQ(first_note(get(path), list), "Worth a look.");
    EXPECT_EQ(fake().request_count(), 3u) << "a written note is served from the cache";
  }

  // The reason of a note of `list` ("reports": tilt, "items": study) refused with HTTP 500.
  static std::string reason_of(std::string_view list) {
    return std::string(list == "reports" ? "No AI note on this pattern"
                                         : "No AI note on this hand") +
           ": Z.AI answered the request for the model glm-5.2 with the error HTTP 500 (details "
           "in ~/.feltwise/ai-errors.log).";
  }

  std::atomic<double> now_{0.0};
  fs::path dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<HttpServer> server_;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(NotesBackoffTest, TiltNote) {
  Json answer = first_failure("/api/tilt", "reports");
  EXPECT_EQ(answer["reports"][0]["lens"], "late_session");
  check_backoff("/api/tilt", "reports");
}

// Without a key nothing is sent, so nothing is held back: a key written to the key file while
// the server runs is used by the very next request.
TEST_F(NotesBackoffTest, MissingKeyHoldsNothingBack) {
  const std::pair<std::string, const char*> paths[] = {{"/api/tilt", "reports"},
                                                       {"/api/study", "items"}};
  now_ = 1000.0;
  for (const auto& [path, list] : paths) {
    SCOPED_TRACE(path);
    fake().reset();  // a working provider
    fs::remove(key_dir() / ".env");
    const Json answer = get(path);
    EXPECT_EQ(first_note(answer, list), "");
    EXPECT_NE(first_reason(answer, list)
                  .find("no ZAI_API_KEY is set for the model glm-5.2. Add the line "
                        "ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the "
                        "environment."),
              std::string::npos)
        << answer.dump();
    EXPECT_EQ(fake().request_count(), 0u);
    write_key_file("ZAI_API_KEY=zai-test-key\n");
    EXPECT_EQ(first_note(get(path), list), fake::kDefaultText);
    EXPECT_EQ(fake().request_count(), 1u);
  }
}

TEST_F(NotesBackoffTest, StudyNote) {
  now_ = 1000.0;
  Json plain = get("/api/study?annotate_n=0");
  EXPECT_EQ(plain["count"], 1) << plain.dump();
  EXPECT_EQ(fake().request_count(), 0u);
  Json answer = first_failure("/api/study", "items");
  EXPECT_EQ(answer["items"][0]["hand_id"], "1119");
  check_backoff("/api/study", "items");
}

}  // namespace
}  // namespace feltwise::api
