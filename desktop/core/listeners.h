// listeners: which processes listen on a TCP port, read from the proc file system, and the
// clean-up that frees the server's port of a server left over from an earlier run before a
// new one starts. Only a listener whose executable is a file named feltwise-server is killed;
// any other is named in one log line and left alone.
//
// The listeners of a port are the sockets in state LISTEN (0A) with that local port in
// <proc>/net/tcp and <proc>/net/tcp6; a socket's inode leads to the processes holding it
// through their <proc>/PID/fd links "socket:[inode]". Processes of other users whose fd folder
// cannot be read are not seen.
//
// Threading: free functions without shared state; free_port blocks its caller until the killed
// processes are gone (or a deadline passes), so it runs on the supervisor's thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/boot_log.h"

namespace feltwise::desktop {

// The inodes of the sockets that listen on `port`, from the text of /proc/net/tcp or tcp6
// (header line included), in file order.
std::vector<uint64_t> listening_inodes(std::string_view proc_net_tcp, uint16_t port);

struct Listener {
  pid_t pid = 0;
  std::string exe;  // where <proc>/PID/exe points; "" when it cannot be read
  friend bool operator==(const Listener&, const Listener&) = default;
};

// The processes listening on `port` (v4 and v6) under the proc tree `proc_root`, each once,
// by ascending pid. `unseen` receives the listening inodes that no visible process holds.
std::vector<Listener> port_listeners(const std::filesystem::path& proc_root, uint16_t port,
                                     std::vector<uint64_t>* unseen = nullptr);

// Whether an exe link target names our server: a file called feltwise-server (also when the
// file was replaced since the process started, which the kernel shows as " (deleted)").
bool is_our_server(std::string_view exe);

// Frees `port` of our servers: for each listener that is_our_server, logs (error)
// "<kill_text> on :<port> (pid <id>)", sends it SIGKILL and waits until it has exited (at most
// `wait` per process); every other listener gets one line naming its pid and exe and is left
// running. Answers the pids killed.
std::vector<pid_t> free_port(uint16_t port, std::string_view kill_text, const LogSink& log,
                             std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace feltwise::desktop
