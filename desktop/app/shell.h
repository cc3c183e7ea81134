// shell: the app's one web shell, as GNOME Web's embed shell: the one WebKitWebContext that
// every window's web view shares, the `feltwise` URI scheme that serves the built pages as
// feltwise://app/<file> with the pages' content security policy, the user script that tells
// the pages the server's address (window.feltwiseServer), and the script message handler
// "feltwise" through which the pages post their commands ({cmd, args}) and get each answer
// as its JSON text, or the failure's text as the promise's rejection. It also owns the three
// windows (windows.h): the splash at start, the main window once the server is ready, and the
// hidden HUD overlay.
//
// Threading: UI thread only (the GLib main loop); the command handler is called there too.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/windows.h"
#include "core/commands.h"

namespace feltwise::desktop {

inline constexpr std::string_view kScheme = "feltwise";

struct ShellOptions {
  std::filesystem::path web_dir;  // the built pages
  std::string server_url;         // "http://127.0.0.1:PORT"
  int server_port = 0;
};

class Shell {
 public:
  using CommandHandler =
      std::function<CommandResult(std::string_view name, const nlohmann::json& args)>;

  Shell(ShellOptions options, CommandHandler commands);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Creates the windows and loads their pages; the splash shows at once.
  void open_windows();
  // The server answers: shows the main window and closes the splash (once).
  void on_server_ready();
  // Called once when the main window is closed, before the app's own reaction.
  std::function<void()> on_main_closed;

  AppWindows& windows() { return windows_; }
  // The pages' content security policy, as every page of the scheme carries it.
  const std::string& page_policy() const { return policy_; }

 private:
  WebKitWebView* new_view(bool transparent);
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void answer(JSCValue* message, WebKitScriptMessageReply* reply);

  ShellOptions options_;
  CommandHandler commands_;
  std::string policy_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  AppWindows windows_;
  bool ready_ = false;
};

}  // namespace feltwise::desktop
