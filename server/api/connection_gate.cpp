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

#include "base/log.h"

namespace feltwise::api {

namespace {

using Clock = std::chrono::steady_clock;

// The most a draining connection is read at one turn.
constexpr size_t kDrainTurnBytes = 256 * 1024;

const Logger& logger() { return get_logger("api"); }

// The short answers the gate gives itself before closing a connection.
std::string plain_answer(std::string_view status) {
  return "HTTP/1.1 " + std::string(status) +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void close_socket(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// Sends what of `answer` the socket takes now; the connection is closed after it anyway.
void send_now(int fd, std::string_view answer) {
  if (!answer.empty())
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// A connection the watching thread holds between requests.
struct ConnectionGate::Waiting {
  int fd = -1;
  std::string pending;
  uint64_t answered = 0;
  bool head_begun = false;  // some byte of the next request has arrived
  bool draining = false;    // being drained before it is closed
  Clock::time_point since;  // when it began to idle, its head's first byte, or its last input
  Clock::time_point drain_end;
};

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

bool ConnectionGate::head_complete(std::string_view bytes) {
  // An empty request line ends the head at once; the server then refuses it.
  return bytes.starts_with("\r\n") || bytes.find("\r\n\r\n") != std::string_view::npos;
}

void ConnectionGate::admit(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  {
    std::lock_guard lock(mu_);
    if (!stopping_) {
      Connection connection;
      connection.fd = fd;
      inbox_.emplace_back(Handoff::kNew, std::move(connection));
      fd = -1;
    }
  }
  if (fd >= 0) {
    close_socket(fd);
    return;
  }
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

bool ConnectionGate::stopping() const {
  std::lock_guard lock(mu_);
  return stopping_;
}

ConnectionGate::Counts ConnectionGate::counts() const {
  std::lock_guard lock(mu_);
  return Counts{idle_, heads_, busy_, draining_};
}

void ConnectionGate::count(const Waiting& waiting, int delta) {
  std::lock_guard lock(mu_);
  size_t& counter = waiting.draining ? draining_ : waiting.head_begun ? heads_ : idle_;
  counter = delta > 0 ? counter + 1 : counter - 1;
}

void ConnectionGate::stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_ && !watcher_.joinable()) return;
    stopping_ = true;
  }
  ready_cv_.notify_all();
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
  if (watcher_.joinable()) watcher_.join();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  std::lock_guard lock(mu_);
  for (auto& [kind, connection] : inbox_) close_socket(connection.fd);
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
  const auto sweep = std::clamp<Clock::duration>(
      std::min(limits_.head_deadline, limits_.idle_keep_alive) / 4, std::chrono::milliseconds(5),
      std::chrono::milliseconds(100));
  auto next_sweep = Clock::now() + sweep;
  constexpr int kEvents = 64;
  epoll_event events[kEvents];
  while (true) {
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - Clock::now());
    const int n = ::epoll_wait(epoll_fd_, events, kEvents,
                               static_cast<int>(std::max<int64_t>(0, wait.count())));
    if (n < 0 && errno != EINTR) {
      logger().error(std::string("watching connections failed: ") + std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_fd_) {
        uint64_t count;
        (void)::read(wake_fd_, &count, sizeof count);
        take_inbox();
      } else if (const auto it = waiting_.find(fd); it != waiting_.end()) {
        read_from(*it->second);
      }
    }
    if (stopping()) break;
    const auto now = Clock::now();
    if (now >= next_sweep) {
      expire(now);
      next_sweep = now + sweep;
    }
  }
  for (auto& [fd, connection] : waiting_) close_socket(fd);
  waiting_.clear();
  std::lock_guard lock(mu_);
  idle_ = heads_ = draining_ = 0;
}

void ConnectionGate::take_inbox() {
  std::vector<std::pair<Handoff, Connection>> inbox;
  {
    std::lock_guard lock(mu_);
    inbox.swap(inbox_);
  }
  for (auto& [kind, connection] : inbox) {
    if (kind != Handoff::kNew) {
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
    waiting->answered = connection.answered;
    waiting->head_begun = !waiting->pending.empty();
    waiting->since = Clock::now();
    if (kind == Handoff::kDrain) {
      ::shutdown(connection.fd, SHUT_WR);
      waiting->pending.clear();
      waiting->draining = true;
      waiting->drain_end = waiting->since + limits_.drain_time;
    }
    add_waiting(std::move(waiting));
  }
}

void ConnectionGate::add_waiting(std::unique_ptr<Waiting> waiting) {
  const int fd = waiting->fd;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
    close_socket(fd);
    return;
  }
  count(*waiting, +1);
  const bool complete = !waiting->draining && head_complete(waiting->pending);
  waiting_[fd] = std::move(waiting);
  // Bytes of the next request that came with the last answer's may already hold its head.
  if (complete) dispatch(fd);
}

void ConnectionGate::read_from(Waiting& waiting) {
  const int fd = waiting.fd;
  char buffer[16384];
  size_t drained = 0;
  while (true) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0 && waiting.draining) {
      // A fast sender is read in turns with the others, and only for the drain's time.
      waiting.since = Clock::now();
      if (waiting.since >= waiting.drain_end) return close_waiting(fd, "");
      if ((drained += static_cast<size_t>(n)) >= kDrainTurnBytes) return;
      continue;
    }
    if (n > 0) {
      if (!waiting.head_begun) {
        count(waiting, -1);
        waiting.head_begun = true;
        waiting.since = Clock::now();
        count(waiting, +1);
      }
      waiting.pending.append(buffer, static_cast<size_t>(n));
      if (head_complete(waiting.pending)) return dispatch(fd);
      if (waiting.pending.size() > limits_.max_head_bytes)
        return close_waiting(fd, plain_answer("431 Request Header Fields Too Large"));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    return close_waiting(fd, "");  // the client closed, or the connection failed
  }
}

void ConnectionGate::dispatch(int fd) {
  const auto it = waiting_.find(fd);
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  Connection connection;
  connection.fd = fd;
  connection.pending = std::move(it->second->pending);
  connection.answered = it->second->answered;
  count(*it->second, -1);
  waiting_.erase(it);
  {
    std::lock_guard lock(mu_);
    ready_.push_back(std::move(connection));
    ++busy_;
  }
  ready_cv_.notify_one();
}

void ConnectionGate::close_waiting(int fd, std::string_view answer) {
  send_now(fd, answer);
  const auto it = waiting_.find(fd);
  count(*it->second, -1);
  waiting_.erase(it);
  close_socket(fd);  // also leaves the epoll set
}

void ConnectionGate::expire(Clock::time_point now) {
  std::vector<std::pair<int, bool>> expired;  // socket, whether to answer 408
  for (const auto& [fd, waiting] : waiting_) {
    if (waiting->draining) {
      if (now - waiting->since >= limits_.drain_quiet || now >= waiting->drain_end)
        expired.emplace_back(fd, false);
      continue;
    }
    const auto limit = waiting->head_begun ? limits_.head_deadline : limits_.idle_keep_alive;
    if (now - waiting->since >= limit) expired.emplace_back(fd, waiting->head_begun);
  }
  for (const auto& [fd, timed_out] : expired)
    close_waiting(fd, timed_out ? plain_answer("408 Request Timeout") : "");
}

bool ConnectionGate::make_room() {
  {
    std::lock_guard lock(mu_);
    if (waiting_.size() + busy_ < limits_.max_connections) return true;
  }
  // A draining connection goes first, then the one idle the longest, then the head that has
  // trickled the longest.
  const auto rank = [](const Waiting& w) {
    return std::tuple(!w.draining, w.head_begun, w.since);
  };
  const Waiting* victim = nullptr;
  for (const auto& [fd, waiting] : waiting_)
    if (!victim || rank(*waiting) < rank(*victim)) victim = waiting.get();
  if (!victim) return false;
  const bool answer = victim->head_begun && !victim->draining;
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
      if (ready_.empty()) return;
      connection = std::move(ready_.front());
      ready_.pop_front();
    }
    After after = stopping() ? After::kClose : After::kKeep;
    while (after == After::kKeep) {
      try {
        after = serve_(connection);
      } catch (const std::exception& e) {
        logger().error(std::string("answering a request failed: ") + e.what());
        after = After::kClose;
      }
      ++connection.answered;
      // A request sent behind the last one (pipelined) is answered at once.
      if (stopping() || !head_complete(connection.pending)) break;
    }
    if (after != After::kClose && !stopping()) {
      hand_back(after == After::kKeep ? Handoff::kReturned : Handoff::kDrain,
                std::move(connection));
    } else {
      close_socket(connection.fd);
      std::lock_guard lock(mu_);
      --busy_;
    }
  }
}

void ConnectionGate::hand_back(Handoff kind, Connection connection) {
  {
    std::lock_guard lock(mu_);
    inbox_.emplace_back(kind, std::move(connection));
  }
  const uint64_t one = 1;
  (void)::write(wake_fd_, &one, sizeof one);
}

}  // namespace feltwise::api
