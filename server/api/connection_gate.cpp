/*
 * Keeps an HTTP server's connections off the worker threads until a whole request has arrived. One
 * watching thread owns every waiting connection in `waiting_`, keyed by socket, and moves each
 * through idle, head, body, sending and draining states, with a deadline checked by `expire`. A
 * finished request moves under `mu_` into `ready_` for a worker, which runs `serve_` and passes
 * the connection back through `inbox_`. `admit` and `hand_back` always push to `inbox_` first and
 * then write the eventfd, which wakes the watcher's `epoll_wait`. `mu_` guards the queues,
 * `busy_`, `counts_` and `stopping_`, while only the watcher touches `waiting_`.
 */
#include "api/connection_gate.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "api/request_framing.h"
#include "api/security_headers.h"
#include "base/log.h"

namespace feltwise::api {

namespace {

using Clock = std::chrono::steady_clock;

// The most a draining connection is read at one turn.
constexpr size_t kDrainTurnBytes = 256 * 1024;

const Logger& logger() { return get_logger("api"); }

// The short answers the gate gives itself before closing a connection: `status` ("408 Request
// Timeout") and, when not empty, `why` as the body {"detail": why} (a constant text, nothing in it
// to escape), as the server's errors are, with the headers every such answer carries
// (security_headers.h).
std::string plain_answer(std::string_view status, std::string_view why = "") {
  // The body exists only when `why` is given; for example, "Request timed out" becomes
  // {"detail":"Request timed out"}, 30 bytes, which sets Content-Length: 30.
  const std::string body = why.empty() ? "" : "{\"detail\":\"" + std::string(why) + "\"}";
  std::string out = "HTTP/1.1 " + std::string(status) + "\r\n";
  if (!body.empty()) out += "Content-Type: application/json\r\n";
  for (const auto& [name, value] : answer_headers(AnswerKind::kOther, ""))
    out += name + ": " + value + "\r\n";
  // Content-Length is always sent, as 0 for an empty body, and "Connection: close" is sent because
  // the gate closes or drains the connection after any of these answers.
  return out + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

// The status line's text of the statuses the gate refuses requests with.
std::string status_text(int status) {
  // Any other status falls to the generic text; for example, 413 becomes "413 Error".
  switch (status) {
    case 400:
      return "400 Bad Request";
    case 408:
      return "408 Request Timeout";
    case 414:
      return "414 URI Too Long";
    case 431:
      return "431 Request Header Fields Too Large";
    case 501:
      return "501 Not Implemented";
    default:
      return std::to_string(status) + " Error";
  }
}

void close_socket(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// Sends what of `answer` the socket takes now; the connection is closed after it anyway.
void send_now(int fd, std::string_view answer) {
  // MSG_DONTWAIT keeps the watcher from blocking and MSG_NOSIGNAL turns a vanished peer into an
  // error rather than SIGPIPE. The result is ignored, so a socket that takes only part of the
  // answer simply truncates it.
  if (!answer.empty()) (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// A connection the watching thread holds between requests.
struct ConnectionGate::Waiting {
  int fd = -1;
  // Bytes read and not yet handed to a worker. They begin with the next request's head, and in
  // kBody they also hold its body so far.
  std::string pending;
  // The tail of an answer that a worker's socket did not take.
  std::string unsent;
  uint64_t answered = 0;
  State state = State::kIdle;
  // When it began to idle, its head's first byte, its head's end, when its answer was handed over,
  // or its last input while draining.
  Clock::time_point since;
  // The hard end of draining, set once when draining begins. `since` keeps moving with each input,
  // but this does not.
  Clock::time_point drain_end;
  Framing framing;            // of the request whose body it is sending (kBody)
  size_t chunks_read = 0;     // of that body when chunked: the offset of its next chunk
  After then = After::kKeep;  // what follows the unsent answer (kSending)
};

// Registering the eventfd with epoll lets a write to it interrupt `epoll_wait`. The threads start
// only after both descriptors exist, because `watch_loop` uses `epoll_fd_` at once.
ConnectionGate::ConnectionGate(Limits limits, Serve serve)
    : limits_(limits), serve_(std::move(serve)) {
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_fd_ < 0 || wake_fd_ < 0)
    throw std::runtime_error(std::string("cannot watch connections: ") + std::strerror(errno));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_fd_;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
  watcher_ = std::thread([this] { watch_loop(); });
  for (size_t i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { work_loop(); });
}

ConnectionGate::~ConnectionGate() { stop(); }

// The socket is made non-blocking because the watcher and the workers both read it expecting
// EAGAIN rather than a wait.
void ConnectionGate::admit(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  {
    std::lock_guard lock(mu_);
    if (!stopping_) {
      Handed handed;
      handed.fresh = true;
      handed.connection.fd = fd;
      inbox_.push_back(std::move(handed));
      // Setting -1 marks the socket as handed to the watcher, so the close below runs only when
      // stopping refused it.
      fd = -1;
    }
  }
  if (fd >= 0) {
    close_socket(fd);
    return;
  }
  // The eventfd write comes after unlocking so the woken watcher can take `mu_` in `take_inbox` at
  // once.
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

bool ConnectionGate::stopping() const {
  std::lock_guard lock(mu_);
  return stopping_;
}

ConnectionGate::Counts ConnectionGate::counts() const {
  std::lock_guard lock(mu_);
  Counts counts = counts_;
  counts.answering = busy_;
  return counts;
}

void ConnectionGate::count(State state, int delta) {
  std::lock_guard lock(mu_);
  // The order must match the enumerators of State, kIdle through kDraining, since the state's
  // value indexes this array. Only the sign of `delta` matters.
  size_t* const counters[] = {&counts_.idle, &counts_.heads, &counts_.bodies, &counts_.sending,
                              &counts_.draining};
  size_t& counter = *counters[static_cast<int>(state)];
  counter = delta > 0 ? counter + 1 : counter - 1;
}

void ConnectionGate::stop() {
  {
    std::lock_guard lock(mu_);
    // A call made after a previous stop has joined the watcher returns at once.
    if (stopping_ && !watcher_.joinable()) return;
    stopping_ = true;
  }
  // Waking the condition variable lets idle workers see `stopping_`, and they return once `ready_`
  // is empty.
  ready_cv_.notify_all();
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
  // The watcher is joined before the workers, and leftovers in `inbox_` and `ready_` are closed
  // only after every thread has ended, so no connection is both closed here and still in use.
  if (watcher_.joinable()) watcher_.join();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  std::lock_guard lock(mu_);
  for (Handed& handed : inbox_) close_socket(handed.connection.fd);
  inbox_.clear();
  for (Connection& connection : ready_) close_socket(connection.fd);
  ready_.clear();
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  epoll_fd_ = wake_fd_ = -1;
}

// --- the watching thread ---------------------------------------------------------------------

void ConnectionGate::watch_loop() {
  // Deadlines are checked a few times within the shortest of them.
  const auto shortest = std::min({limits_.head_deadline, limits_.idle_keep_alive,
                                  limits_.body_deadline, limits_.unsent_deadline});
  // With the default limits the shortest deadline is idle_keep_alive, 5000 ms; 5000/4 = 1250 ms,
  // which is clamped to 100 ms. `drain_quiet` and `drain_time` are not among the inputs.
  const auto sweep = std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(5),
                                                 std::chrono::milliseconds(100));
  auto next_sweep = Clock::now() + sweep;
  constexpr int kEvents = 64;
  epoll_event events[kEvents];
  while (true) {
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - Clock::now());
    // The timeout is the time left until the next sweep, floored at 0, so an overdue sweep makes
    // `epoll_wait` return at once.
    const int n = ::epoll_wait(epoll_fd_, events, kEvents,
                               static_cast<int>(std::max<int64_t>(0, wait.count())));
    // On EINTR, `n` is negative, so the event loop below does nothing and the sweep check still
    // runs.
    if (n < 0 && errno != EINTR) {
      logger().error(std::string("watching connections failed: ") + std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      // Reading the eventfd resets its counter, so several wakeups collapse into one `take_inbox`.
      if (fd == wake_fd_) {
        uint64_t count;
        (void)::read(wake_fd_, &count, sizeof count);
        take_inbox();
      } else if (const auto it = waiting_.find(fd); it != waiting_.end()) {
        if (it->second->state == State::kSending)
          send_unsent(*it->second);
        else
          read_from(*it->second);
      }
    }
    // This check follows every wait, so the eventfd write in `stop` ends the loop within one turn.
    if (stopping()) break;
    const auto now = Clock::now();
    if (now >= next_sweep) {
      expire(now);
      next_sweep = now + sweep;
    }
  }
  // Only waiting connections are closed here; those with workers are not in `waiting_`.
  for (auto& [fd, connection] : waiting_) close_socket(fd);
  waiting_.clear();
  std::lock_guard lock(mu_);
  counts_ = Counts{};
}

void ConnectionGate::take_inbox() {
  std::vector<Handed> inbox;
  {
    std::lock_guard lock(mu_);
    // Swapping out the whole inbox keeps `mu_` held briefly, so `admit` and the workers are not
    // blocked while the connections are set up.
    inbox.swap(inbox_);
  }
  for (Handed& handed : inbox) {
    Connection& connection = handed.connection;
    // A returned connection already held a slot, so it skips `make_room` and leaves `busy_` now
    // that it waits again.
    if (!handed.fresh) {
      std::lock_guard lock(mu_);
      --busy_;
    } else if (!make_room()) {
      send_now(connection.fd, plain_answer("503 Service Unavailable"));
      close_socket(connection.fd);
      continue;
    }
    auto waiting = std::make_unique<Waiting>();
    waiting->fd = connection.fd;
    waiting->pending = std::move(connection.pending);
    waiting->unsent = std::move(connection.unsent);
    waiting->answered = connection.answered;
    waiting->since = Clock::now();
    waiting->then = handed.after;
    // Unsent bytes win over every other state, so an answer's tail goes out before draining or
    // reading the next request. For example, kKeep with empty `unsent` and a pipelined "GET" in
    // `pending` gives kHead, which `add_waiting` examines at once.
    waiting->state = !waiting->unsent.empty()        ? State::kSending
                     : handed.after == After::kDrain ? State::kDraining
                     : waiting->pending.empty()      ? State::kIdle
                                                     : State::kHead;
    if (waiting->state == State::kDraining) {
      ::shutdown(connection.fd, SHUT_WR);
      // Bytes left in `pending` are dropped because a draining connection is never read as HTTP
      // again.
      waiting->pending.clear();
      waiting->drain_end = waiting->since + limits_.drain_time;
    }
    add_waiting(std::move(waiting));
  }
}

namespace {

// What epoll watches a connection in `sending` or any other state for.
uint32_t events_for(bool sending) { return sending ? EPOLLOUT : EPOLLIN | EPOLLRDHUP; }

}  // namespace

void ConnectionGate::add_waiting(std::unique_ptr<Waiting> waiting) {
  const int fd = waiting->fd;
  epoll_event event{};
  event.events = events_for(waiting->state == State::kSending);
  event.data.fd = fd;
  // A socket that epoll cannot watch is closed without ever being counted.
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
    close_socket(fd);
    return;
  }
  count(waiting->state, +1);
  // The reference stays valid after the move, because the Waiting object lives on the heap that
  // the map's `unique_ptr` owns.
  Waiting& added = *waiting;
  waiting_[fd] = std::move(waiting);
  // Bytes of the next request that came with the last answer's may already hold all of it.
  if (added.state == State::kHead) examine(added);
}

void ConnectionGate::move_to(Waiting& waiting, State state) {
  // The epoll mask changes only when a connection enters or leaves kSending. `since` is reset so
  // each state's deadline counts from entering it.
  const bool was_sending = waiting.state == State::kSending;
  count(waiting.state, -1);
  waiting.state = state;
  waiting.since = Clock::now();
  count(state, +1);
  if (was_sending != (state == State::kSending)) {
    epoll_event event{};
    event.events = events_for(state == State::kSending);
    event.data.fd = waiting.fd;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, waiting.fd, &event);
  }
}

void ConnectionGate::read_from(Waiting& waiting) {
  const int fd = waiting.fd;
  char buffer[16384];
  size_t drained = 0;
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Draining input is discarded, and `since` is refreshed so `drain_quiet` counts from the last
    // input. After `kDrainTurnBytes` the loop returns, and because epoll is level-triggered here
    // (no EPOLLET), the rest raises another event next turn.
    if (n > 0 && waiting.state == State::kDraining) {
      // A fast sender is read in turns with the others, and only for the drain's time.
      waiting.since = Clock::now();
      if (waiting.since >= waiting.drain_end) return close_waiting(fd, "");
      if ((drained += static_cast<size_t>(n)) >= kDrainTurnBytes) return;
      continue;
    }
    if (n > 0) {
      // The first byte moves an idle connection to kHead, so `head_deadline` counts from that
      // byte.
      if (waiting.state == State::kIdle) move_to(waiting, State::kHead);
      waiting.pending.append(buffer, static_cast<size_t>(n));
      // A false result means the connection was dispatched, and `waiting` then refers to an erased
      // object, or it was refused and is draining. Either way the loop must stop here.
      if (!examine(waiting)) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A return of 0 is the peer's orderly close.
    return close_waiting(fd, "");  // the client closed, or the connection failed
  }
}

bool ConnectionGate::examine(Waiting& waiting) {
  if (waiting.state == State::kHead) {
    if (head_end(waiting.pending) == std::string::npos) {
      // A head may reach `max_head_bytes` exactly; with the default of 65536, 65537 bytes without
      // a head end are answered 431.
      if (waiting.pending.size() <= limits_.max_head_bytes) return true;
      refuse(waiting, 431, "Request head is too large");
      return false;
    }
    waiting.framing = read_framing(waiting.pending, limits_.max_head_bytes);
    const Framing& framing = waiting.framing;
    // A nonzero refusal carries the status and the text to answer with.
    if (framing.refusal != 0) {
      refuse(waiting, framing.refusal, framing.why);
      return false;
    }
    // A long body streams in the worker; a client waiting for "100 Continue" sends none yet.
    if (framing.body == Framing::Body::kNone || framing.expects_continue ||
        (framing.body == Framing::Body::kLength && framing.length > limits_.max_gate_body_bytes)) {
      dispatch(waiting.fd);
      return false;
    }
    move_to(waiting, State::kBody);
    // `chunks_read` is an offset into this body only, so it restarts with each request.
    waiting.chunks_read = 0;
  }
  const Framing& framing = waiting.framing;
  // The body view may also hold bytes of a pipelined request behind it; they stay in `pending` for
  // the worker.
  const std::string_view body = std::string_view(waiting.pending).substr(framing.head_size);
  if (framing.body == Framing::Body::kLength) {
    if (body.size() < framing.length) return true;
  } else {
    bool malformed = false;
    // `chunked_body_size` advances `chunks_read`, so each call resumes where the last one stopped,
    // and it returns npos while the body is incomplete.
    const size_t size = chunked_body_size(body, &waiting.chunks_read, &malformed);
    if (malformed) {
      refuse(waiting, 400, "Malformed chunked body");
      return false;
    }
    // A chunked body past the bound is left to the worker, which reads the rest.
    if (size == std::string::npos && body.size() <= limits_.max_gate_body_bytes) return true;
  }
  // This is reached when the body is complete, or when a chunked body outgrew the bound before
  // completing.
  dispatch(waiting.fd);
  return false;
}

void ConnectionGate::send_unsent(Waiting& waiting) {
  while (!waiting.unsent.empty()) {
    const ssize_t n = ::send(waiting.fd, waiting.unsent.data(), waiting.unsent.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A full socket leaves the rest for the next EPOLLOUT event, while a zero-byte send counts as
    // a failure.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) return close_waiting(waiting.fd, "");
    waiting.unsent.erase(0, static_cast<size_t>(n));
  }
  // This releases up to `max_unsent_bytes` of buffer once the answer is sent.
  waiting.unsent.shrink_to_fit();
  if (waiting.then == After::kClose) return close_waiting(waiting.fd, "");
  if (waiting.then == After::kDrain) {
    ::shutdown(waiting.fd, SHUT_WR);
    waiting.pending.clear();
    move_to(waiting, State::kDraining);
    waiting.drain_end = waiting.since + limits_.drain_time;
    return;
  }
  move_to(waiting, waiting.pending.empty() ? State::kIdle : State::kHead);
  if (waiting.state == State::kHead) examine(waiting);
}

void ConnectionGate::refuse(Waiting& waiting, int status, std::string_view why) {
  send_now(waiting.fd, plain_answer(status_text(status), why));
  ::shutdown(waiting.fd, SHUT_WR);
  waiting.pending.clear();
  move_to(waiting, State::kDraining);
  // `drain_end` is taken from the `since` that `move_to` has just set. The refusal itself is sent
  // once, best effort.
  waiting.drain_end = waiting.since + limits_.drain_time;
}

// The socket leaves epoll before a worker gets it, so the watcher sees no events for a socket
// being read elsewhere. `unsent` is not carried because it is empty in kHead and kBody, the only
// states `examine` dispatches from.
void ConnectionGate::dispatch(int fd) {
  const auto it = waiting_.find(fd);
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  Connection connection;
  connection.fd = fd;
  connection.pending = std::move(it->second->pending);
  connection.answered = it->second->answered;
  count(it->second->state, -1);
  waiting_.erase(it);
  {
    std::lock_guard lock(mu_);
    ready_.push_back(std::move(connection));
    // `busy_` grows under the same lock as the push, so `make_room` always counts the connection.
    ++busy_;
  }
  ready_cv_.notify_one();
}

// The socket must be in `waiting_`, since its entry is looked up without a check.
void ConnectionGate::close_waiting(int fd, std::string_view answer) {
  send_now(fd, answer);
  const auto it = waiting_.find(fd);
  count(it->second->state, -1);
  waiting_.erase(it);
  close_socket(fd);  // also leaves the epoll set
}

void ConnectionGate::expire(Clock::time_point now) {
  // Closing and refusing wait until the scan ends, because `close_waiting` erases from `waiting_`,
  // which would break the iteration. `refuse` never erases, so the pointers stay valid.
  std::vector<int> closed;
  std::vector<Waiting*> timed_out;  // answered 408
  for (const auto& [fd, waiting] : waiting_) {
    const auto waited = now - waiting->since;
    switch (waiting->state) {
      case State::kIdle:
        if (waited >= limits_.idle_keep_alive) closed.push_back(fd);
        break;
      case State::kHead:
        if (waited >= limits_.head_deadline) timed_out.push_back(waiting.get());
        break;
      case State::kBody:
        if (waited >= limits_.body_deadline) timed_out.push_back(waiting.get());
        break;
      case State::kSending:
        if (waited >= limits_.unsent_deadline) closed.push_back(fd);
        break;
      case State::kDraining:
        // Draining ends at whichever comes first: quiet input or the hard end.
        if (waited >= limits_.drain_quiet || now >= waiting->drain_end) closed.push_back(fd);
        break;
    }
  }
  for (const int fd : closed) close_waiting(fd, "");
  for (Waiting* waiting : timed_out) refuse(*waiting, 408, "Request timed out");
}

bool ConnectionGate::make_room() {
  {
    std::lock_guard lock(mu_);
    // Both waiting connections and those with workers count against the cap.
    if (waiting_.size() + busy_ < limits_.max_connections) return true;
  }
  // A draining connection goes first, then the one idle the longest, then the one whose request or
  // answer has waited the longest.
  const auto rank = [](const Waiting& w) {
    // Tuples compare in order and false sorts before true, so draining wins, then idle, then the
    // oldest `since`. For example, a draining connection 0.1 s old goes before one idle for 3 s.
    return std::tuple(w.state != State::kDraining, w.state != State::kIdle, w.since);
  };
  const Waiting* victim = nullptr;
  for (const auto& [fd, waiting] : waiting_)
    if (!victim || rank(*waiting) < rank(*victim)) victim = waiting.get();
  // There is no victim only when `waiting_` is empty, that is, when every open connection is with
  // the workers.
  if (!victim) return false;
  // Only a connection with a request in progress is told 503; others are simply closed.
  const bool answer = victim->state == State::kHead || victim->state == State::kBody;
  close_waiting(victim->fd, answer ? plain_answer("503 Service Unavailable") : "");
  return true;
}

// --- the workers -----------------------------------------------------------------------------

void ConnectionGate::work_loop() {
  while (true) {
    Connection connection;
    {
      std::unique_lock lock(mu_);
      ready_cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      // `ready_` is still drained after stop begins, and such connections are closed below without
      // being served.
      if (ready_.empty()) return;
      connection = std::move(ready_.front());
      ready_.pop_front();
    }
    After after = After::kClose;
    if (!stopping()) {
      try {
        after = serve_(connection);
      } catch (const std::exception& e) {
        logger().error(std::string("answering a request failed: ") + e.what());
        after = After::kClose;
      }
      // The count grows even when `serve_` threw.
      ++connection.answered;
    }
    // Even a request already read behind this one (pipelined) goes back to the gate, which sends
    // what is left of this answer first and queues that request behind the others.
    if (!stopping() && (after != After::kClose || !connection.unsent.empty())) {
      hand_back(after, std::move(connection));
    } else {
      // A connection that is closed here leaves `busy_` at once, while a handed-back one leaves it
      // in `take_inbox`.
      close_socket(connection.fd);
      std::lock_guard lock(mu_);
      --busy_;
    }
  }
}

// The eventfd write after the push wakes the watcher to take the connection back.
void ConnectionGate::hand_back(After after, Connection connection) {
  {
    std::lock_guard lock(mu_);
    inbox_.push_back(Handed{false, after, std::move(connection)});
  }
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

}  // namespace feltwise::api
