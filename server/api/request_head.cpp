#include "api/request_head.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "api/http.h"

namespace feltwise::api {

namespace {

thread_local const std::string* current_head = nullptr;
thread_local bool close_requested = false;

// Waits up to `ms` milliseconds for `events` on `sock`; whether they came.
bool wait_for(socket_t sock, short events, int ms) {
  pollfd fd{sock, events, 0};
  int n;
  do {
    n = ::poll(&fd, 1, ms);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

int millis(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  auto* any = reinterpret_cast<sockaddr*>(&addr);
  if ((peer ? ::getpeername(sock, any, &len) : ::getsockname(sock, any, &len)) != 0) return;
  char host[NI_MAXHOST];
  char serv[NI_MAXSERV];
  if (::getnameinfo(any, len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(serv);
}

using Clock = std::chrono::steady_clock;

// How a worker's stream reads a body and writes an answer (from the gate's limits).
struct StreamLimits {
  int read_ms = 0;   // the longest wait for any input
  int write_ms = 0;  // the longest wait for the client to take more of an answer
  size_t min_body_bytes = 0;
  Clock::duration body_window{};
  size_t max_unsent_bytes = 0;
};

// A connection's socket as the library's stream: first the bytes the gate read ahead, then the
// socket (non-blocking) through a buffer (the library reads a head one byte at a time), keeping the
// bytes of the request's head. What it reads from the socket (a body the gate left to the worker)
// must bring min_body_bytes in each body_window, or the read fails as stalled. What of an answer
// the socket does not take at once is kept as unsent, up to max_unsent_bytes; past that it waits
// for the client.
class HeadStream : public httplib::Stream {
 public:
  HeadStream(socket_t sock, std::string read_ahead, const StreamLimits& limits)
      : sock_(sock),
        limits_(limits),
        buffer_(std::move(read_ahead)),
        window_end_(Clock::now() + limits.body_window) {}

  const std::string& head() const { return head_; }
  // Whether the library read the whole head.
  bool head_read() const { return !in_head_; }
  // The bytes read from the socket and not yet taken by the library.
  std::string unread() const { return buffer_.substr(begin_); }
  // What of the answer the socket has not taken.
  std::string& unsent() { return unsent_; }
  // Whether a read failed because the body came too slowly.
  bool stalled() const { return stalled_; }

  bool is_readable() const override { return buffered() || wait_readable(); }
  bool is_writable() const override {
    return unsent_.size() < limits_.max_unsent_bytes || wait_for(sock_, POLLOUT, limits_.write_ms);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (!buffered()) {
      buffer_.resize(kChunk);
      begin_ = 0;
      ssize_t n;
      do {
        n = ::recv(sock_, buffer_.data(), kChunk, 0);
      } while ((n < 0 && errno == EINTR) ||
               (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_readable()));
      buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
      if (n <= 0) return n;
      note_received(static_cast<size_t>(n));
    }
    const size_t n = std::min(size, buffer_.size() - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    if (in_head_) keep(ptr, n);
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::string_view rest(ptr, size);
    if (unsent_.empty()) {
      const ssize_t n = send_now(rest);
      if (n < 0) return n;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    unsent_.append(rest);
    while (unsent_.size() > limits_.max_unsent_bytes) {
      if (!wait_for(sock_, POLLOUT, limits_.write_ms)) return -1;
      const ssize_t n = send_now(unsent_);
      if (n < 0) return n;
      unsent_.erase(0, static_cast<size_t>(n));
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  static constexpr size_t kChunk = 16384;

  bool buffered() const { return begin_ < buffer_.size(); }

  // Sends what of `bytes` the socket takes now: how many, 0 when it takes none, or -1.
  ssize_t send_now(std::string_view bytes) const {
    while (true) {
      const ssize_t n = ::send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      if (errno != EINTR) return -1;
    }
  }

  // Waits for input up to the read timeout or the end of the body's window, whichever comes first;
  // a wait that ends without input marks the stream stalled.
  bool wait_readable() const {
    const auto now = Clock::now();
    const auto window_left =
        std::chrono::duration_cast<std::chrono::milliseconds>(window_end_ - now).count();
    const int wait = static_cast<int>(std::clamp<int64_t>(window_left, 0, limits_.read_ms));
    if (wait > 0 && wait_for(sock_, POLLIN, wait)) return true;
    stalled_ = true;
    return false;
  }

  // Counts `n` bytes received into the body's window; a window that has its bytes ends there.
  void note_received(size_t n) {
    window_bytes_ += n;
    if (window_bytes_ >= limits_.min_body_bytes) {
      window_bytes_ = 0;
      window_end_ = Clock::now() + limits_.body_window;
    }
  }

  // Appends the head's bytes among `n` read ones, up to the blank line that ends the head.
  void keep(const char* ptr, size_t n) {
    for (size_t i = 0; i < n && in_head_; ++i) {
      head_.push_back(ptr[i]);
      const size_t size = head_.size();
      if (ptr[i] == '\n' && size >= 2 && head_[size - 2] == '\r' &&
          (size == 2 || head_[size - 3] == '\n'))
        in_head_ = false;
    }
  }

  socket_t sock_;
  const StreamLimits limits_;
  std::string buffer_;
  size_t begin_ = 0;
  std::string head_;
  bool in_head_ = true;
  std::string unsent_;
  size_t window_bytes_ = 0;
  Clock::time_point window_end_;
  mutable bool stalled_ = false;
};

// The stream of the request the calling worker thread answers.
thread_local const HeadStream* current_stream = nullptr;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The library's task queue, which the server hands each accepted socket: the gate, whose
// lifetime is the serving's (the library makes the queue when listening begins and shuts it
// down when listening ends).
class HeadKeepingServer::GateQueue : public httplib::TaskQueue {
 public:
  GateQueue(HeadKeepingServer& server, const ConnectionGate::Limits& limits)
      : server_(server),
        gate_(limits, [&server](ConnectionGate::Connection& c) { return server.serve(c); }) {
    server_.gate_ = &gate_;
  }
  // Runs the library's task for a new connection here: process_and_close_socket admits it.
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {
    server_.gate_ = nullptr;
    gate_.stop();
  }

 private:
  HeadKeepingServer& server_;
  ConnectionGate gate_;
};

HeadKeepingServer::HeadKeepingServer(const ConnectionGate::Limits& limits) : limits_(limits) {
  // The library owns and deletes the queue it is handed.
  new_task_queue = [this, limits] { return new GateQueue(*this, limits); };
}

bool HeadKeepingServer::process_and_close_socket(socket_t sock) {
  ConnectionGate* gate = gate_;
  if (!gate) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return false;
  }
  gate->admit(sock);
  return true;
}

ConnectionGate::After HeadKeepingServer::serve(ConnectionGate::Connection& connection) {
  constexpr uint64_t kMaxRequestsPerConnection = 10000;
  StreamLimits limits;
  limits.read_ms = millis(read_timeout_sec_, read_timeout_usec_);
  limits.write_ms = millis(write_timeout_sec_, write_timeout_usec_);
  limits.min_body_bytes = limits_.min_body_bytes;
  limits.body_window = limits_.body_window;
  limits.max_unsent_bytes = limits_.max_unsent_bytes;
  HeadStream stream(connection.fd, std::move(connection.pending), limits);
  const ConnectionGate* gate = gate_;
  const bool last = connection.answered + 1 >= kMaxRequestsPerConnection ||
                    svr_sock_ == INVALID_SOCKET || !gate || gate->stopping();
  bool closed = false;
  current_head = &stream.head();
  close_requested = false;
  current_stream = &stream;
  const bool ok = process_request(stream, last, closed, nullptr);
  current_stream = nullptr;
  current_head = nullptr;
  connection.unsent = std::move(stream.unsent());
  using After = ConnectionGate::After;
  if (close_requested) return After::kDrain;
  // The library answers a head it cannot read (the gate has refused those it knows to be broken)
  // but would read its rest as the next request.
  if (!ok || closed || last || !stream.head_read()) return After::kClose;
  connection.pending = stream.unread();
  return After::kKeep;
}

void HeadKeepingServer::close_after_answer() { close_requested = true; }

bool HeadKeepingServer::body_stalled() { return current_stream && current_stream->stalled(); }

bool HeadKeepingServer::set_backlog(int backlog) {
  return svr_sock_ != INVALID_SOCKET && ::listen(svr_sock_, backlog) == 0;
}

const std::string* current_request_head() { return current_head; }

std::optional<std::string> read_origin_fields(std::string_view head, OriginFields* fields) {
  size_t hosts = 0;
  size_t origins = 0;
  fields->origin.reset();
  size_t start = head.find('\n');  // the request line is the library's to judge
  while (start != std::string_view::npos && start + 1 < head.size()) {
    ++start;
    const size_t end = head.find('\n', start);
    if (end == std::string_view::npos) break;
    std::string_view line = head.substr(start, end - start);
    start = end;
    if (line.empty() || line.back() != '\r') return "Header lines must end in CRLF";
    line.remove_suffix(1);
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return "Folded header lines are not accepted";
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const bool host = iequals(name, "Host");
    if (!host && !iequals(name, "Origin")) continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (++(host ? hosts : origins) > 1)
      return host ? "Repeated Host header" : "Repeated Origin header";
    if (value.find_first_of(std::string_view("%\0", 2)) != std::string_view::npos)
      return std::string(host ? "Host" : "Origin") + " header must not hold '%' or NUL";
    if (host) {
      fields->host = std::string(value);
    } else {
      if (value.empty()) return "Empty Origin header";
      fields->origin = std::string(value);
    }
  }
  if (hosts == 0) return "Invalid host header";
  return std::nullopt;
}

}  // namespace feltwise::api
