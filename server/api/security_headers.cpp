#include "api/security_headers.h"

#include <algorithm>

namespace feltwise::api {

namespace {

// Every answer that is not a page: nothing in it may load, run or be framed.
constexpr std::string_view kNoContentPolicy = "default-src 'none'; frame-ancestors 'none'";

// How long a hashed asset is kept: a year, the longest the caches honour.
constexpr std::string_view kHashedAssetCache = "public, max-age=31536000, immutable";

constexpr size_t kHashChars = 8;

bool hash_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::vector<std::string> server_origins(int port) {
  const std::string p = std::to_string(port);
  return {"http://127.0.0.1:" + p, "http://localhost:" + p};
}

std::vector<std::string> allowed_origins(int port) {
  std::vector<std::string> origins = server_origins(port);
  origins.emplace_back(kAppOrigin);
  return origins;
}

std::string page_security_policy(std::span<const std::string> server_origins,
                                 std::string_view app_origin) {
  // 'self' and, for pages of the desktop shell's scheme, that scheme's origin.
  std::string own = "'self'";
  if (!app_origin.empty()) own += " " + std::string(app_origin);
  std::string servers;
  for (const std::string& origin : server_origins) servers += " " + origin;
  return "default-src " + own + "; script-src " + own + "; style-src 'self' 'unsafe-inline'" +
         "; img-src " + own + " data:; connect-src " + own + servers + "; frame-src " + own +
         "; frame-ancestors 'none'";
}

HeaderList answer_headers(AnswerKind kind, std::string_view page_policy) {
  HeaderList headers = {{"X-Content-Type-Options", "nosniff"}, {"X-Frame-Options", "DENY"}};
  const bool page = kind == AnswerKind::kPage;
  headers.emplace_back("Content-Security-Policy", page ? page_policy : kNoContentPolicy);
  std::string_view cache = "no-store";
  if (kind == AnswerKind::kHashedAsset) cache = kHashedAssetCache;
  if (page || kind == AnswerKind::kAsset) cache = "no-cache";
  headers.emplace_back("Cache-Control", cache);
  return headers;
}

bool has_content_hash(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view stem = name.substr(0, dot);
  if (stem.size() < kHashChars + 2) return false;  // a name of at least one character, "-", hash
  const std::string_view hash = stem.substr(stem.size() - kHashChars);
  return stem[stem.size() - kHashChars - 1] == '-' &&
         std::all_of(hash.begin(), hash.end(), hash_char);
}

}  // namespace feltwise::api
