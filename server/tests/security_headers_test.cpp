// Tests of the browser rules' pure parts: which asset names carry a build's content hash (and
// so may be kept for a year), and the pages' policy as the desktop shell asks for it, with its
// own scheme's origin beside the pages' own.
#include "api/security_headers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace feltwise::api {
namespace {

// A policy as {directive: its sources}.
std::map<std::string, std::set<std::string>> directives(const std::string& policy) {
  std::map<std::string, std::set<std::string>> out;
  std::istringstream parts(policy);
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::istringstream words(part);
    std::string name, source;
    if (!(words >> name)) continue;
    auto& sources = out[name];
    while (words >> source) sources.insert(source);
  }
  return out;
}

TEST(SecurityHeaders, ContentHashedNames) {
  const struct {
    const char* name;
    bool hashed;
  } cases[] = {
      {"index-C7pKMQhm.js", true},
      {"theme-lEG72_QK.css", true},
      {"uPlot-a-b_cdef.css", true},
      {"hud-overlay-Zz09_-aB.js", true},
      {"app.js", false},
      {"index-C7pKMQh.js", false},  // seven characters
      {"-C7pKMQhm.js", false},
      {"indexC7pKMQhm.js", false},  // no name, no "-"
      {"index-C7pK.Qhm.js", false},
      {"index-C7pKMQhm", false},  // no extension
      {"index-C7pK+Qhm.js", false},
      {"index-C7pKMQhm.js.map", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_content_hash(c.name), c.hashed) << c.name;
}

TEST(SecurityHeaders, PagePolicyOfTheDesktopShell) {
  const auto origins = server_origins(8765);
  auto rules = directives(page_security_policy(origins, kAppOrigin));
  const std::set<std::string> own = {"'self'", "feltwise://app"};
  EXPECT_EQ(rules["default-src"], own);
  EXPECT_EQ(rules["script-src"], own);
  EXPECT_EQ(rules["frame-src"], own);
  EXPECT_EQ(rules["img-src"], (std::set<std::string>{"'self'", "feltwise://app", "data:"}));
  EXPECT_EQ(rules["connect-src"],
            (std::set<std::string>{"'self'", "feltwise://app", "http://127.0.0.1:8765",
                                   "http://localhost:8765"}));
  EXPECT_EQ(rules["style-src"], (std::set<std::string>{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(rules["frame-ancestors"], std::set<std::string>{"'none'"});
  // Served by the server itself, the pages need no scheme but their own.
  EXPECT_EQ(directives(page_security_policy(origins))["script-src"],
            std::set<std::string>{"'self'"});
}

}  // namespace
}  // namespace feltwise::api
