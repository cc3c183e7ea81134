// connection_gate: where the HTTP server's connections wait between requests.
//
// One thread watches every connection that is not being answered (epoll), reading what each
// sends until a whole request head has arrived; only then does the connection go to one of a
// fixed pool of workers, which answers that request (reading its body) and hands the connection
// back. So a connection that idles or sends its head a byte at a time holds no worker, and a
// request whose head is complete never waits behind it. Waiting connections have deadlines:
//   - one with nothing of a request sent (new, or kept alive after an answer) is closed once it
//     has idled for Limits::idle_keep_alive;
//   - one whose request head has begun must complete it within Limits::head_deadline of its
//     first byte, or is answered 408 and closed; a head longer than Limits::max_head_bytes is
//     answered 431 and closed.
// A connection whose answer refused a body it left unread is drained rather than closed at
// once (closing a socket with unread input resets it, and the client could lose the answer):
// the gate ends its sending side and reads away what comes for up to Limits::drain_time, until
// the input has been quiet for Limits::drain_quiet.
// Open connections (waiting, draining and being answered) are capped at
// Limits::max_connections: a new one past the cap closes a draining connection, else the
// waiting connection idle the longest, else the one whose head has trickled the longest; when
// every connection is being answered, the new one is answered 503 and closed.
//
// The gate speaks only as much HTTP/1.1 as this needs: a head ends at its first empty line
// (CRLF CRLF). What a worker does with a connection is the server's (`Serve`).
//
// Threading: admit() may be called from any thread; stop() from any thread but a worker. Serve
// runs on the worker threads, several at once, each with a connection of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace feltwise::api {

class ConnectionGate {
 public:
  struct Limits {
    std::chrono::milliseconds head_deadline{10000};
    std::chrono::milliseconds idle_keep_alive{5000};
    size_t max_connections = 512;
    size_t workers = 64;
    size_t max_head_bytes = 64 * 1024;
    std::chrono::milliseconds drain_time{2000};
    std::chrono::milliseconds drain_quiet{500};
  };

  // A connection handed to a worker: its socket (non-blocking) and the bytes read from it and
  // not yet answered, which begin with a whole request head.
  struct Connection {
    int fd = -1;
    std::string pending;
    uint64_t answered = 0;  // requests answered on this connection before this one
  };

  // What becomes of a connection after an answer.
  enum class After {
    kKeep,   // kept open; its `pending` holds the bytes read past the answered request
    kClose,  // closed
    kDrain,  // drained of a body left unread, then closed
  };

  // Answers the request at the start of `connection.pending`.
  using Serve = std::function<After(Connection& connection)>;

  // Starts the watching thread and the workers.
  ConnectionGate(Limits limits, Serve serve);
  // Stops (see stop()).
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Takes the accepted socket `fd` into the gate, which closes it when done with it.
  void admit(int fd);

  // Closes every waiting connection, lets the workers finish the answers they are giving
  // (each then closes its connection) and joins all threads. Later admits are closed at once.
  void stop();

  // Whether stop() has begun: a worker's answer should then close its connection.
  bool stopping() const;

  // Whether `bytes` begin with a whole request head (they reach an empty line).
  static bool head_complete(std::string_view bytes);

  // The connections open now, by what they are doing.
  struct Counts {
    size_t idle = 0;       // waiting with nothing of a request sent
    size_t heads = 0;      // waiting with a request head begun
    size_t answering = 0;  // with the workers (queued or being answered)
    size_t draining = 0;   // drained before closing
  };
  Counts counts() const;

 private:
  struct Waiting;
  enum class Handoff { kNew, kReturned, kDrain };

  void watch_loop();
  void take_inbox();
  void add_waiting(std::unique_ptr<Waiting> waiting);
  void read_from(Waiting& waiting);
  void dispatch(int fd);
  void close_waiting(int fd, std::string_view answer);
  void expire(std::chrono::steady_clock::time_point now);
  bool make_room();
  void work_loop();
  void hand_back(Handoff kind, Connection connection);
  // Adds `delta` (+1 or -1) to the count of `waiting`'s kind.
  void count(const Waiting& waiting, int delta);

  const Limits limits_;
  const Serve serve_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;

  mutable std::mutex mu_;  // guards everything below it
  bool stopping_ = false;
  std::vector<std::pair<Handoff, Connection>> inbox_;  // for the watching thread
  std::deque<Connection> ready_;                       // heads complete, for the workers
  std::condition_variable ready_cv_;
  size_t busy_ = 0;  // connections handed to the workers, queued or being answered
  size_t idle_ = 0;
  size_t heads_ = 0;
  size_t draining_ = 0;

  // The watching thread's own: the waiting connections by socket.
  std::unordered_map<int, std::unique_ptr<Waiting>> waiting_;

  std::thread watcher_;
  std::vector<std::thread> workers_;
};

}  // namespace feltwise::api
