// server_address: where the app's analysis server answers. The pages' user script, the
// `server_url` command, the pages' content security policy and the server's start all use
// this one address: FELTWISE_SERVER_URL when it names an http loopback address with a port
// ("http://127.0.0.1:PORT" or "http://localhost:PORT"), else http://127.0.0.1:8765.
//
// Threading: pure functions; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace feltwise::desktop {

inline constexpr std::string_view kDefaultServerUrl = "http://127.0.0.1:8765";
inline constexpr const char* kServerUrlVariable = "FELTWISE_SERVER_URL";

struct ServerAddress {
  std::string url;  // without a trailing slash
  int port = 0;
  friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// The address `text` names, or nothing when it is no http loopback address with a port from
// 1 to 65535 (a trailing slash is allowed and dropped).
std::optional<ServerAddress> parse_server_url(std::string_view text);

// The address `value` (the environment's FELTWISE_SERVER_URL, null when unset) names, else
// the default address.
ServerAddress server_address(const char* value);

}  // namespace feltwise::desktop
