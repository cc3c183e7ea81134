// connection_gate: where the HTTP server's connections wait between requests.
//
// One thread watches every connection that is not being answered (epoll), reading what each sends
// until a whole request has arrived (request_framing.h): its head and, when the body is at most
// Limits::max_gate_body_bytes, its body. Only then does the connection go to one of a fixed pool of
// workers, which answers that one request and hands the connection back. So a connection that
// idles, or sends its head or a small body a byte at a time, holds no worker, and a whole request
// never waits behind it. A longer body (an upload), or one whose client waits for "100 Continue",
// is read by the worker itself, which the server bounds by a minimum rate (Limits::min_body_bytes
// in every Limits::body_window). Waiting connections have deadlines:
//   - one with nothing of a request sent (new, or kept alive after an answer)
//   is closed once it
//     has idled for Limits::idle_keep_alive;
//   - one whose request head has begun must complete it within
//   Limits::head_deadline of its
//     first byte, and a body the gate reads must complete within Limits::body_deadline of the
//     head's end, or the request is answered 408;
//   - a head longer than Limits::max_head_bytes, or malformed, is answered once
//   (431, 414, 400
//     or 501: request_framing.h) and not read as HTTP again.
// An answer the client does not read as fast as it is written stays with the connection
// (Connection::unsent, at most Limits::max_unsent_bytes; past that its worker waits): the gate
// sends it, reading nothing more from that connection meanwhile, and closes the connection when the
// answer is still unsent Limits::unsent_deadline after the worker handed it over. So a client that
// pipelines requests and never reads the answers holds a worker for one answer at a time. A
// connection that is refused, or whose answer refused a body it left unread, is drained rather than
// closed at once (closing a socket with unread input resets it, and the client could lose the
// answer): the gate ends its sending side and reads away what comes for up to Limits::drain_time,
// until the input has been quiet for Limits::drain_quiet. Open connections (waiting, sending,
// draining and being answered) are capped at Limits::max_connections: a new one past the cap closes
// a draining connection, else the waiting connection idle the longest, else the one whose request
// (or unsent answer) has waited the longest; when every connection is being answered, the new one
// is answered 503 and closed.
//
// The gate speaks only as much HTTP/1.1 as this needs. What a worker does with a connection is the
// server's (`Serve`).
//
// Threading: admit() may be called from any thread; stop() from any thread but a worker. Serve runs
// on the worker threads, several at once, each with a connection of its own; everything else of a
// waiting connection is the watching thread's.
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
    std::chrono::milliseconds body_deadline{10000};
    size_t max_gate_body_bytes = 1024 * 1024;
    size_t min_body_bytes = 64 * 1024;  // what a worker's body must bring in each window
    std::chrono::milliseconds body_window{10000};
    size_t max_unsent_bytes = 1024 * 1024;
    std::chrono::milliseconds unsent_deadline{10000};
    std::chrono::milliseconds drain_time{2000};
    std::chrono::milliseconds drain_quiet{500};
  };

  // A connection handed to a worker: its socket (non-blocking) and the bytes read from it and not
  // yet answered, which begin with a whole request head (and its body, when the gate read it). The
  // worker leaves in `unsent` what of its answer the socket did not take.
  struct Connection {
    int fd = -1;
    std::string pending;
    std::string unsent;
    uint64_t answered = 0;  // requests answered on this connection before this one
  };

  // What becomes of a connection after an answer.
  enum class After {
    kKeep,   // kept open; its `pending` holds the bytes read past the answered
             // request
    kClose,  // closed (once `unsent` is sent)
    kDrain,  // drained of a body left unread (once `unsent` is sent), then
             // closed
  };

  // Answers the request at the start of `connection.pending`, sending the answer or leaving its
  // tail in `connection.unsent`.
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

  // The connections open now, by what they are doing.
  struct Counts {
    size_t idle = 0;       // waiting with nothing of a request sent
    size_t heads = 0;      // waiting with a request head begun
    size_t bodies = 0;     // waiting for the body of a whole head
    size_t answering = 0;  // with the workers (queued or being answered)
    size_t sending = 0;    // with an answer the gate sends
    size_t draining = 0;   // drained before closing
  };
  Counts counts() const;

 private:
  struct Waiting;
  enum class State { kIdle, kHead, kBody, kSending, kDraining };
  // A connection for the watching thread: new (`fresh`), or back from a worker after `after`.
  struct Handed {
    bool fresh = false;
    After after = After::kKeep;
    Connection connection;
  };

  void watch_loop();
  void take_inbox();
  void add_waiting(std::unique_ptr<Waiting> waiting);
  void read_from(Waiting& waiting);
  // Dispatches, refuses or keeps reading `waiting` by what of its request has arrived; whether it
  // still waits to be read.
  bool examine(Waiting& waiting);
  void send_unsent(Waiting& waiting);
  void move_to(Waiting& waiting, State state);
  // Answers `status` with `why` and drains the connection.
  void refuse(Waiting& waiting, int status, std::string_view why);
  void dispatch(int fd);
  void close_waiting(int fd, std::string_view answer);
  void expire(std::chrono::steady_clock::time_point now);
  bool make_room();
  void work_loop();
  void hand_back(After after, Connection connection);
  // Adds `delta` (+1 or -1) to the count of connections in `state`.
  void count(State state, int delta);

  const Limits limits_;
  const Serve serve_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;

  mutable std::mutex mu_;  // guards everything below it
  bool stopping_ = false;
  std::vector<Handed> inbox_;     // for the watching thread
  std::deque<Connection> ready_;  // requests complete, for the workers
  std::condition_variable ready_cv_;
  size_t busy_ = 0;  // connections handed to the workers, queued or being answered
  Counts counts_;    // of the waiting connections (its `answering` unused)

  // The watching thread's own: the waiting connections by socket.
  std::unordered_map<int, std::unique_ptr<Waiting>> waiting_;

  std::thread watcher_;
  std::vector<std::thread> workers_;
};

}  // namespace feltwise::api
