/*
 * Parses a loopback server URL into its address and port, and picks the environment's address when
 * it parses, else the default one.
 */
#include "core/server_address.h"

#include <charconv>

namespace feltwise::desktop {

std::optional<ServerAddress> parse_server_url(std::string_view text) {
  if (text.ends_with('/')) text.remove_suffix(1);
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
    if (!text.starts_with(host)) continue;
    const std::string_view digits = text.substr(host.size());
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The rest of the text must be the whole port. "8765x" stops from_chars early, and the range
    // check rules out "0" and "65536".
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.size() > 5 ||
        port < 1 || port > 65535)
      return std::nullopt;
    return ServerAddress{std::string(text), port};
  }
  return std::nullopt;
}

ServerAddress server_address(const char* value) {
  if (value) {
    if (auto address = parse_server_url(value)) return *address;
  }
  // The default goes through the same parser, so this dereference depends on kDefaultServerUrl
  // staying a valid loopback URL.
  return *parse_server_url(kDefaultServerUrl);
}

}  // namespace feltwise::desktop
