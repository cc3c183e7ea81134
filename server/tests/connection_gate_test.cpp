// The connection gate over socket pairs: a connection reaches a worker only with a whole head, idle
// and trickling connections hold no worker and are closed at their deadlines, oversized heads are
// refused, and the cap closes the connection idle the longest first. Small bodies are read by the
// gate too, malformed heads get one answer, and answers the client leaves unread are the gate's to
// send.
#include "api/connection_gate.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace feltwise::api {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using After = ConnectionGate::After;

// Answers each request with 200 and its request line as the body; "GET /close" closes the
// connection, "POST /refused" drains it of the body it leaves unread. A request announcing a body
// takes every byte read so far, and its answer counts them: "POST /a +12".
After echo_request_line(ConnectionGate::Connection& c, std::atomic<int>& served) {
  const size_t end = c.pending.find("\r\n\r\n");
  const std::string head = c.pending.substr(0, end + 4);
  std::string line = c.pending.substr(0, c.pending.find("\r\n"));
  const bool body = head.find("Content-Length:") != std::string::npos ||
                    head.find("Transfer-Encoding:") != std::string::npos;
  if (body) line += " +" + std::to_string(c.pending.size() - head.size());
  c.pending.erase(0, body ? c.pending.size() : head.size());
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(line.size()) + "\r\n\r\n" + line;
  ++served;  // before the answer, so a client that has read it sees the count
  // As the server's own worker does: what the socket does not take now is left to the gate (an
  // answer behind one the gate is still sending finds the socket full).
  const ssize_t sent = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  c.unsent = answer.substr(sent > 0 ? static_cast<size_t>(sent) : 0);
  if (line == "GET /close HTTP/1.1") return After::kClose;
  return line.starts_with("POST /refused HTTP/1.1") ? After::kDrain : After::kKeep;
}

// The client end of a connection the gate was given.
class Client {
 public:
  explicit Client(ConnectionGate& gate) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fd_ = fds[0];
    gate.admit(fds[1]);
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void send(std::string_view bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // What the server sends until it closes the connection, or until `limit` passes (then
  // `closed` is false).
  std::string read_until_closed(std::chrono::milliseconds limit, bool* closed) const {
    std::string got;
    const auto deadline = Clock::now() + limit;
    *closed = false;
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        *closed = true;
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
  }

  // Reads answers until `count` request lines have come back (or `limit` passes).
  std::vector<std::string> answers(size_t count, std::chrono::milliseconds limit) const {
    std::string got;
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + limit;
    while (lines.size() < count && Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      size_t head_end;
      while ((head_end = got.find("\r\n\r\n")) != std::string::npos) {
        const size_t length_at = got.find("Content-Length: ") + 16;
        const size_t length = std::stoul(got.substr(length_at));
        if (got.size() < head_end + 4 + length) break;
        lines.push_back(got.substr(head_end + 4, length));
        got.erase(0, head_end + 4 + length);
      }
    }
    return lines;
  }

 private:
  int fd_ = -1;
};

ConnectionGate::Limits short_limits() {
  ConnectionGate::Limits limits;
  limits.head_deadline = 300ms;
  limits.idle_keep_alive = 200ms;
  limits.max_connections = 64;
  limits.workers = 2;
  limits.max_head_bytes = 1024;
  limits.body_deadline = 300ms;
  limits.max_gate_body_bytes = 4096;
  limits.unsent_deadline = 300ms;
  limits.drain_time = 1000ms;
  limits.drain_quiet = 100ms;
  return limits;
}

// Limits whose deadlines no test reaches.
ConnectionGate::Limits far_deadlines(ConnectionGate::Limits limits) {
  limits.head_deadline = 60s;
  limits.idle_keep_alive = 60s;
  limits.body_deadline = 60s;
  limits.unsent_deadline = 60s;
  return limits;
}

TEST(ConnectionGate, AnswersWholeHeadsInOrderOverKeptAliveConnections) {
  std::atomic<int> served = 0;
  ConnectionGate gate(short_limits(), [&](auto& c) { return echo_request_line(c, served); });
  Client client(gate);
  // A head in pieces, then two requests in one send (pipelined), then one split mid-line.
  client.send("GET /a HT");
  client.send("TP/1.1\r\nHost: x\r\n");
  EXPECT_EQ(served, 0) << "no worker before the head is whole";
  client.send("\r\n");
  EXPECT_EQ(client.answers(1, 5s), std::vector<std::string>{"GET /a HTTP/1.1"});
  client.send("GET /b HTTP/1.1\r\n\r\nGET /c HTTP/1.1\r\n\r\nGET /d");
  client.send(" HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.answers(3, 5s),
            (std::vector<std::string>{"GET /b HTTP/1.1", "GET /c HTTP/1.1", "GET /d HTTP/1.1"}));
  client.send("GET /close HTTP/1.1\r\n\r\n");
  bool closed = false;
  client.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed) << "a connection the server ends is closed";
  EXPECT_EQ(served, 5);
}

TEST(ConnectionGate, ClosesIdleAndTricklingConnectionsAtTheirDeadlines) {
  std::atomic<int> served = 0;
  const ConnectionGate::Limits limits = short_limits();
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  struct Case {
    const char* what;
    std::string sent;
    std::chrono::milliseconds deadline;
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"nothing sent", "", limits.idle_keep_alive, ""},
      {"a head that never ends", "GET / HTTP/1.1\r\nHost: x\r\n", limits.head_deadline,
       "HTTP/1.1 408 Request Timeout"},
      {"a head over the size bound", "GET / HTTP/1.1\r\nX: " + std::string(2000, 'a'), 0ms,
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(gate);
    const auto start = Clock::now();
    if (!c.sent.empty()) client.send(c.sent);
    bool closed = false;
    const std::string got = client.read_until_closed(5s, &closed);
    EXPECT_TRUE(closed);
    EXPECT_GE(Clock::now() - start, c.deadline);
    EXPECT_EQ(got.substr(0, std::string_view(c.answer).size()), c.answer);
  }
  // After an answer, the connection idles again and is closed as idle.
  Client client(gate);
  client.send("GET /a HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.answers(1, 5s).size(), 1u);
  bool closed = false;
  EXPECT_EQ(client.read_until_closed(5s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(served, 1);
}

TEST(ConnectionGate, ARequestNeverWaitsBehindIdleOrSlowConnections) {
  // One worker, deadlines far away: many idle and trickling connections hold nothing.
  ConnectionGate::Limits limits = far_deadlines(short_limits());
  limits.workers = 1;
  std::atomic<int> served = 0;
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  std::vector<std::unique_ptr<Client>> idle, slow;
  for (int i = 0; i < 20; ++i) idle.push_back(std::make_unique<Client>(gate));
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<Client>(gate));
    slow.back()->send("GET /slow HTTP/1.1\r\nHo");
  }
  while (gate.counts().heads < 20) std::this_thread::yield();
  for (int round = 0; round < 3; ++round) {
    Client client(gate);
    client.send("GET /now HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.answers(1, 10s), std::vector<std::string>{"GET /now HTTP/1.1"});
  }
  EXPECT_EQ(gate.counts().heads, 20u) << "the trickling heads are still waiting, unanswered";
}

TEST(ConnectionGate, RefusesABrokenHeadWithOneAnswerThenCloses) {
  std::atomic<int> served = 0;
  const ConnectionGate::Limits limits = far_deadlines(short_limits());
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  const std::string big_head =
      "GET / HTTP/1.1\r\nX-Big: " + std::string(limits.max_head_bytes + 100, 'a') + "\r\n\r\n";
  const std::string then = "GET /after HTTP/1.1\r\n\r\n";
  struct Case {
    const char* what;
    std::string sent;
    size_t piece;  // sent in pieces of this many bytes (0: at once)
    const char* status;
  };
  const std::vector<Case> cases = {
      {"a head over the bound, at once", big_head + then, 0, "431"},
      {"a head over the bound, in pieces", big_head + then, 100, "431"},
      {"a header line longer than the library reads",
       "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n" + then, 0, "431"},
      {"a request line that is not one", "GET /a b HTTP/1.1\r\nX: y\r\n\r\n" + then, 0, "400"},
      {"an empty request line", "\r\nGET / HTTP/1.1\r\n\r\n", 0, "400"},
      {"a header line without a colon", "GET / HTTP/1.1\r\nNo colon\r\n\r\n" + then, 0, "400"},
      {"a bare line feed", "GET / HTTP/1.1\r\nX: a\nY: b\r\n\r\n" + then, 0, "400"},
      {"a folded header line", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n" + then, 0, "400"},
      {"two Content-Length",
       "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 40\r\n\r\nab" + then, 0, "400"},
      {"Content-Length not a number", "POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\nab", 0, "400"},
      {"Content-Length and chunked",
       "POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\n" +
           then,
       0, "400"},
      {"a coding before chunked",
       "POST / HTTP/1.1\r\nTransfer-Encoding: identity, "
       "chunked\r\n\r\n0\r\n\r\n" +
           then,
       0, "501"},
      {"a coding other than chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 0,
       "501"},
      {"a broken chunk size",
       "POST / HTTP/1.1\r\nTransfer-Encoding: "
       "chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n" +
           then,
       0, "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(gate);
    for (size_t at = 0; at < c.sent.size(); at += c.piece ? c.piece : c.sent.size())
      client.send(std::string_view(c.sent).substr(at, c.piece ? c.piece : c.sent.size()));
    bool closed = false;
    const std::string got = client.read_until_closed(5s, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << got;
    EXPECT_EQ(got.find("HTTP/1.1", 1), std::string::npos) << "one answer: " << got;
  }
  EXPECT_EQ(served, 0) << "no worker saw a broken head";
}

TEST(ConnectionGate, ASmallBodyIsReadByTheGateBeforeAWorkerIsTaken) {
  // One worker: bodies that trickle in must not hold it.
  ConnectionGate::Limits limits = far_deadlines(short_limits());
  limits.workers = 1;
  std::atomic<int> served = 0;
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  struct Case {
    const char* what;
    std::string head;
    std::vector<std::string> pieces;  // the body, sent piece by piece
    const char* answer;
  };
  const std::vector<Case> cases = {
      {"a Content-Length body",
       "POST /length HTTP/1.1\r\nContent-Length: 10\r\n\r\n",
       {"abc", "defg", "hij"},
       "POST /length HTTP/1.1 +10"},
      {"a chunked body",
       "POST /chunked HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       {"3\r\nab", "c\r\n4;ext=1\r\ndefg\r\n", "0\r\nX-Trailer: 1\r\n", "\r\n"},
       "POST /chunked HTTP/1.1 +42"},
  };
  std::vector<std::unique_ptr<Client>> clients;
  for (const Case& c : cases) {
    clients.push_back(std::make_unique<Client>(gate));
    clients.back()->send(c.head);
    for (size_t i = 0; i + 1 < c.pieces.size(); ++i) clients.back()->send(c.pieces[i]);
  }
  while (gate.counts().bodies < cases.size()) std::this_thread::yield();
  Client other(gate);
  other.send("GET /other HTTP/1.1\r\n\r\n");
  EXPECT_EQ(other.answers(1, 5s), std::vector<std::string>{"GET /other HTTP/1.1"});
  EXPECT_EQ(served, 1) << "no unfinished body reached the worker";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    clients[i]->send(cases[i].pieces.back());
    EXPECT_EQ(clients[i]->answers(1, 5s), std::vector<std::string>{cases[i].answer});
  }
  // A body over the gate's bound goes to the worker as soon as its head is whole, and so does one
  // whose client waits to be told to send it.
  for (const std::string head : {"POST /long HTTP/1.1\r\nContent-Length: 100000\r\n\r\n",
                                 "POST /waits HTTP/1.1\r\nContent-Length: 10\r\nExpect: "
                                 "100-continue\r\n\r\n"}) {
    Client client(gate);
    client.send(head);
    EXPECT_EQ(client.answers(1, 5s).size(), 1u) << head;
  }
}

TEST(ConnectionGate, ABodyThatDoesNotArriveInTimeIsAnswered408) {
  std::atomic<int> served = 0;
  const ConnectionGate::Limits limits = short_limits();
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  Client client(gate);
  const auto start = Clock::now();
  client.send("POST /slow HTTP/1.1\r\nContent-Length: 100\r\n\r\nab");
  bool closed = false;
  const std::string got = client.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_GE(Clock::now() - start, limits.body_deadline);
  EXPECT_TRUE(got.starts_with("HTTP/1.1 408 Request Timeout")) << got;
  EXPECT_EQ(served, 0);
}

TEST(ConnectionGate, AnAnswerLeftUnreadIsTheGatesToSendAndHoldsNoWorker) {
  // One worker, whose answers to "GET /big" the socket cannot take at once: it leaves them unsent,
  // and the gate sends them while the client reads.
  ConnectionGate::Limits limits = short_limits();
  limits.workers = 1;
  limits.idle_keep_alive = 60s;
  // Time for a reading client to take the 4 MB answer also on a busy machine.
  limits.unsent_deadline = 1500ms;
  std::atomic<int> served = 0;
  std::atomic<int> bigs = 0;  // answers to "GET /big"
  const std::string big(4 << 20, 'x');
  ConnectionGate gate(limits, [&](ConnectionGate::Connection& c) {
    if (!c.pending.starts_with("GET /big ")) return echo_request_line(c, served);
    c.pending.erase(0, c.pending.find("\r\n\r\n") + 4);
    c.unsent =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big;
    ++bigs;
    return After::kKeep;
  });
  std::string pipelined;
  for (int i = 0; i < 20; ++i) pipelined += "GET /big HTTP/1.1\r\n\r\n";
  Client never_reads(gate);
  never_reads.send(pipelined);
  while (gate.counts().sending < 1) std::this_thread::yield();
  for (int round = 0; round < 3; ++round) {
    Client other(gate);
    other.send("GET /other HTTP/1.1\r\n\r\n");
    EXPECT_EQ(other.answers(1, 5s), std::vector<std::string>{"GET /other HTTP/1.1"});
  }
  EXPECT_EQ(bigs, 1) << "one unread answer at a time: its next requests wait unread";
  const auto deadline = Clock::now() + limits.unsent_deadline + 2s;
  while (gate.counts().sending > 0 && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(gate.counts().sending, 0u) << "closed once its answer stayed unsent too long";
  EXPECT_EQ(bigs, 1) << "and its next requests were never answered";
  bool closed = false;
  never_reads.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed);
  // A client that reads gets the answer whole, and then its next request's.
  Client reads(gate);
  reads.send("GET /big HTTP/1.1\r\n\r\nGET /after HTTP/1.1\r\n\r\n");
  const std::string after = "GET /after HTTP/1.1";
  const std::string want =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big +
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(after.size()) + "\r\n\r\n" + after;
  std::string got;
  closed = false;
  while (got.size() < want.size() && !closed) got += reads.read_until_closed(200ms, &closed);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(got == want) << "got " << got.size() << " bytes, want " << want.size();
}

TEST(ConnectionGate, ARefusedBodyIsDrainedByTheGateNotAWorker) {
  ConnectionGate::Limits limits = short_limits();
  limits.workers = 1;
  std::atomic<int> served = 0;
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  Client refused(gate);
  refused.send("POST /refused HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n");
  EXPECT_EQ(refused.answers(1, 5s), std::vector<std::string>{"POST /refused HTTP/1.1 +0"});
  // The body keeps coming while the only worker answers someone else.
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 4; ++i) refused.send(chunk);
  Client other(gate);
  other.send("GET /other HTTP/1.1\r\n\r\n");
  EXPECT_EQ(other.answers(1, 5s), std::vector<std::string>{"GET /other HTTP/1.1"});
  bool ended = false;
  EXPECT_EQ(refused.read_until_closed(5s, &ended), "");
  EXPECT_TRUE(ended) << "the server sends nothing more";
  // Closed once its input has been quiet (the gate's sweep sees it).
  const auto deadline = Clock::now() + limits.drain_time + 2s;
  while (gate.counts().draining > 0 && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(gate.counts().draining, 0u);
}

TEST(ConnectionGate, TheCapClosesTheConnectionIdleTheLongestFirst) {
  ConnectionGate::Limits limits = far_deadlines(short_limits());
  limits.max_connections = 3;
  std::atomic<int> served = 0;
  ConnectionGate gate(limits, [&](auto& c) { return echo_request_line(c, served); });
  Client slow(gate);
  slow.send("GET /slow HTTP/1.1\r\n");  // its head has begun: not idle
  while (gate.counts().heads < 1) std::this_thread::yield();
  Client oldest(gate);
  while (gate.counts().idle < 1) std::this_thread::yield();
  Client newer(gate);
  while (gate.counts().idle < 2) std::this_thread::yield();
  Client latest(gate);
  bool closed = false;
  oldest.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed) << "the oldest idle connection made room";
  latest.send("GET /latest HTTP/1.1\r\n\r\n");
  EXPECT_EQ(latest.answers(1, 5s), std::vector<std::string>{"GET /latest HTTP/1.1"});
  newer.send("GET /newer HTTP/1.1\r\n\r\n");
  EXPECT_EQ(newer.answers(1, 5s), std::vector<std::string>{"GET /newer HTTP/1.1"});
  slow.send("\r\n");
  EXPECT_EQ(slow.answers(1, 5s), std::vector<std::string>{"GET /slow HTTP/1.1"});
}

TEST(ConnectionGate, StopClosesWaitingConnectionsAndLetsAnswersFinish) {
  std::atomic<bool> entered = false;
  std::atomic<bool> release = false;
  std::atomic<int> served = 0;
  ConnectionGate gate(short_limits(), [&](auto& c) {
    entered = true;
    while (!release) std::this_thread::yield();
    return echo_request_line(c, served);
  });
  Client waiting(gate);
  Client busy(gate);
  busy.send("GET /busy HTTP/1.1\r\n\r\n");
  while (!entered) std::this_thread::yield();
  std::thread stopper([&] { gate.stop(); });
  bool closed = false;
  waiting.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed) << "a waiting connection is closed at once";
  release = true;
  stopper.join();
  const std::string got = busy.read_until_closed(5s, &closed);
  EXPECT_NE(got.find("GET /busy HTTP/1.1"), std::string::npos) << "the answer in progress is sent";
  EXPECT_TRUE(closed);
  Client late(gate);
  late.read_until_closed(5s, &closed);
  EXPECT_TRUE(closed) << "a connection admitted after stop is closed";
}

}  // namespace
}  // namespace feltwise::api
