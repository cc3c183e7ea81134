// feltwise-server: prepares the user's data folder, builds the application and serves the HTTP
// API and the web pages on 127.0.0.1 until the process is stopped.
//
//   feltwise-server [--no-browser] [--port N] [--web-dir PATH]
//
// --no-browser   do not open the default browser on the server's address 1.5 s after start
// --port N       listen on port N instead of 8765
// --web-dir PATH serve the web pages from PATH instead of the default folder (default_web_dir)
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/app.h"
#include "api/handlers.h"
#include "api/server.h"
#include "api/uploads.h"
#include "base/heap.h"
#include "base/log.h"
#include "base/paths.h"
#include "store/ingestion.h"
#include "store/store.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace feltwise;

namespace {

constexpr int kDefaultPort = 8765;

// The key file written on the first start: which key each feature needs by default, and that
// the chat falls back to the coach's model (ai/llm.h, model_for).
constexpr std::string_view kEnvTemplate =
    "# Feltwise API keys\n"
    "# Each AI feature needs the key of its model's provider. With the default models:\n"
    "#   ZAI_API_KEY (Z.AI, model glm-5.2): the coach, the leak report, session debriefs, the\n"
    "#     progress review, tilt and study notes, the hand search and the player reads\n"
    "#   ANTHROPIC_API_KEY (Anthropic, model claude-haiku-4-5): the chat about one player;\n"
    "#     without it the chat uses the coach's model, and so ZAI_API_KEY\n"
    "#   XAI_API_KEY (xAI): Grok models, and any other model named in FELTWISE_COACH_MODEL,\n"
    "#     FELTWISE_SUMMARY_MODEL or FELTWISE_CHAT_MODEL\n"
    "# ZAI_API_KEY alone is enough for every feature.\n"
    "# Get a Z.AI key from https://z.ai/manage-apikey/apikey-list  (free tier available)\n"
    "# Paste a key below and remove the \"# \" before it (no quotes needed). A key set in the\n"
    "# environment wins over this file.\n"
    "# Lines read NAME=value, as in other .env files: the value may be in double or single\n"
    "# quotes, a \" # comment\" may follow it, and \"export \", blanks around \"=\", indentation\n"
    "# and Windows line ends are all fine. Lines that begin with \"#\" are comments.\n"
    "#\n"
    "# ZAI_API_KEY=your-key-here\n"
    "#\n"
    "# Optional: Anthropic key for Claude models\n"
    "# ANTHROPIC_API_KEY=your-key-here\n"
    "#\n"
    "# Optional: xAI key for Grok models\n"
    "# XAI_API_KEY=your-key-here\n";

struct Options {
  bool open_browser = true;
  int port = kDefaultPort;
  std::optional<fs::path> web_dir;
};

constexpr std::string_view kUsage =
    "usage: feltwise-server [--no-browser] [--port N] [--web-dir PATH]\n"
    "Serves the Feltwise analysis API and pages on http://127.0.0.1:PORT (data in ~/.feltwise).\n"
    "  --no-browser     do not open the browser on the pages\n"
    "  --port N         the port to listen on (default 8765; the host is always 127.0.0.1)\n"
    "  --web-dir PATH   the built pages to serve (default: web beside the program, else\n"
    "                   web/dist of the source tree)\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "Options that take a value also take it as --port=N.\n";

// Ends the program with one line on standard error and exit status 2.
[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "feltwise-server: " << message << " (try --help)\n";
  std::exit(2);
}

// The port of `value`, a whole number from 1 to 65535.
int port_of(const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const long port = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || port < 1 || port > 65535)
    usage_error("--port needs a port number from 1 to 65535, got '" + value + "'");
  return static_cast<int>(port);
}

// The options of the command line; --help and --version print and exit 0, anything not
// understood ends the program with status 2.
Options read_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--version") {
      std::cout << "feltwise-server " << FELTWISE_VERSION << "\n";
      std::exit(0);
    }
    if (arg == "--no-browser") {
      o.open_browser = false;
      continue;
    }
    // --port and --web-dir take the next argument, or the text after "=".
    std::optional<std::string> value;
    if (const size_t eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      value = std::string(arg.substr(eq + 1));
      arg = arg.substr(0, eq);
    }
    if (arg != "--port" && arg != "--web-dir")
      usage_error("unknown option '" + std::string(argv[i]) + "'");
    if (!value) {
      if (i + 1 >= argc) usage_error(std::string(arg) + " needs a value");
      value = argv[++i];
    }
    if (arg == "--port") {
      o.port = port_of(*value);
    } else {
      if (value->empty()) usage_error("--web-dir needs a folder");
      o.web_dir = fs::path(*value);
    }
  }
  return o;
}

// Writes the key-file template when the file is missing; an existing file is never touched.
void ensure_env_template(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return;
    throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  }
  size_t done = 0;
  while (done < kEnvTemplate.size()) {
    const ssize_t n = ::write(fd, kEnvTemplate.data() + done, kEnvTemplate.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + file.string());
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  std::cout << "Created config template: " << file.string() << std::endl;
}

// The server's own copy of the web pages: the folder `web` beside the program when installed,
// else the source tree's built pages (web/dist).
fs::path default_web_dir(const char* argv0) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path beside = (ec ? fs::path(argv0) : self).parent_path() / "web";
  if (fs::is_directory(beside, ec)) return beside;
#ifdef FELTWISE_DEFAULT_WEB_DIR
  return fs::path(FELTWISE_DEFAULT_WEB_DIR);
#else
  return beside;
#endif
}

// Asks the desktop to open `url` in the default browser, without a shell.
void open_browser(const std::string& url) {
#ifdef __APPLE__
  const char* tool = "open";
#else
  const char* tool = "xdg-open";
#endif
  std::vector<char*> argv = {const_cast<char*>(tool), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) {
    get_logger("launch").warning(std::string("cannot open the browser: ") + tool + " not found");
    return;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  use_huge_page_heap(argv);  // restarts the program once when the heap should change
  // One heap for every thread: the hand cache is loaded on whichever worker thread asks first,
  // and the main heap (huge pages, grown in large steps) holds a million hands in about two
  // thirds of the time a thread's own heap takes; it also keeps the memory that large answers
  // leave behind from being kept once per thread.
  mallopt(M_ARENA_MAX, 1);
  // Large blocks (the hand lists that every new hand copies) are mapped on their own and given
  // back when freed, instead of the threshold rising to their size and the heap keeping them.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  std::signal(SIGPIPE, SIG_IGN);
  const Options options = read_options(argc, argv);
  try {
    const fs::path data = ensure_data_folder();
    const fs::path db_path = data / "feltwise.db";
    ensure_env_template(data / ".env");
    keep_private(data / ".env", 0600);  // the user's keys
    if (const int removed = api::remove_upload_leftovers(); removed > 0)
      std::cout << "Removed " << removed << " temporary upload folder(s) left by an earlier run\n";

    std::string watch_folder;
    {
      Store store = open_store(db_path);
      watch_folder = store.get_setting("hh_watch_dir").value_or("");
    }

    const std::string url = "http://localhost:" + std::to_string(options.port);
    std::cout << "Feltwise starting on " << url << "\n"
              << "Data: " << db_path.string() << "\n";
    if (!watch_folder.empty()) std::cout << "HH folder: " << watch_folder << "\n";
    std::cout.flush();

    if (options.open_browser) {
      std::thread([url] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        open_browser(url);
      }).detach();
    }

    api::AppConfig config;
    config.db_path = db_path;
    config.web_dir = options.web_dir ? *options.web_dir : default_web_dir(argv[0]);
    config.port = options.port;
    api::App app(config);
    api::HttpServer server(app);
    if (!server.bind()) {
      std::cerr << "feltwise-server: cannot listen on 127.0.0.1:" << options.port
                << " (is another server running?)" << std::endl;
      return 1;
    }
    if (!server.listen()) return 1;
  } catch (const std::exception& e) {
    std::cerr << "feltwise-server: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
