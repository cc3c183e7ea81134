// security_headers: what the server's answers tell a browser about themselves —
// the content security policy of the interface's pages, that no page of any
// site may frame them, that no answer is to be read as another type than it
// says, and how long each answer may be cached.
//
// The pages' policy is built here and nowhere else: the desktop shell links
// this library and puts the same policy, with its own URI scheme's origin
// added, on the pages it serves itself.
//
// How an answer is cached follows what it is: an API answer or an error is
// never stored (no-store); a page (index.html and the other .html pages) is
// revalidated on every load (no-cache), so a new build shows at once; an asset
// whose file name carries the build's content hash ("index-C7pKMQhm.js") is
// kept for a year unchanged (immutable), as a new build names its files anew;
// any other asset is revalidated like a page.
//
// Threading: pure functions and constants; callable from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace feltwise::api {

// The origin of the pages the desktop shell serves from its own URI scheme.
inline constexpr std::string_view kAppOrigin = "feltwise://app";

// The server's own address under both host names, "http://127.0.0.1:PORT" and
// "http://localhost:PORT".
std::vector<std::string> server_origins(int port);

// The origins whose pages may use the API: the server's own addresses
// (server_origins) and the desktop shell's pages (kAppOrigin).
std::vector<std::string> allowed_origins(int port);

// The content security policy of the interface's pages whose server answers at
// `server_origins` (server_origins of its port): scripts and styles only from
// the pages' own origin (styles also inline), images also as data: URLs,
// requests to the pages' own origin and the server, frames only of the pages'
// own origin, and no page of any site may frame them. `app_origin`, when given,
// is the desktop shell's origin for the pages it serves from its own URI scheme
// ("feltwise://app"), allowed wherever the pages' own origin is.
std::string page_security_policy(std::span<const std::string> server_origins,
                                 std::string_view app_origin = {});

// What an answer is, for its headers.
enum class AnswerKind {
  kPage,         // an .html page of the interface
  kHashedAsset,  // a file under /assets/ whose name carries its content hash
  kAsset,        // any other file under /assets/
  kOther,        // an API answer, an error, a refusal
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The headers an answer of `kind` carries: X-Content-Type-Options nosniff and
// X-Frame-Options DENY on every answer; a Content-Security-Policy
// (`page_policy` on a page, one that allows nothing on any other answer); and
// its Cache-Control (above).
HeaderList answer_headers(AnswerKind kind, std::string_view page_policy);

// Whether the file name `name` carries a build's content hash as Vite writes
// it: the name, a "-", eight characters of [A-Za-z0-9_-], then its extension
// ("theme-lEG72_QK.css").
bool has_content_hash(std::string_view name);

}  // namespace feltwise::api
