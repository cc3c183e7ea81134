// Feltwise, the desktop app. In order: the boot log and its start lines, libcurl, the shell's
// windows over the built pages (the splash shown), the supervised server and the readiness
// waiter that shows the main window once the server answers, the overlay's platform, the page
// commands and the 150 ms tracking. Closing the main window kills the server and quits.
// The supervisor's and the waiter's threads write their log lines themselves and hand all
// window work to the GLib main loop.
#include <curl/curl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_log.h"
#include "app/debug_hooks.h"
#include "app/overlay_platform.h"
#include "app/shell.h"
#include "core/boot_log.h"
#include "core/commands.h"
#include "core/overlay_state.h"
#include "core/readiness.h"
#include "core/server_address.h"
#include "core/supervisor.h"
#include "core/tracker.h"
#include "core/web_folder.h"

namespace feltwise::desktop {
namespace {

constexpr guint kTrackingMs = 150;

// The folder dialog over the main window: the chosen folder, or nothing on cancel.
std::optional<std::string> pick_folder(GtkWindow* parent, const std::string& title) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  std::optional<std::string> folder;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      folder = name;
      g_free(name);
    }
  }
  g_object_unref(dialog);
  return folder;
}

// Runs `work` on the GLib main loop (the UI thread), from any thread.
void on_ui_thread(std::function<void()> work) {
  g_main_context_invoke(
      nullptr,
      +[](gpointer data) -> gboolean {
        std::unique_ptr<std::function<void()>> call(static_cast<std::function<void()>*>(data));
        (*call)();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)));
}

// The error dialog of a server that cannot be started; it closes itself when answered.
void show_gave_up(const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kGaveUpTitle).c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// The server's arguments: its port only when it is not the usual one.
std::vector<std::string> server_args(const ServerAddress& server) {
  std::vector<std::string> args = SupervisorOptions{}.args;
  if (server.port != kServerPort) {
    args.push_back("--port");
    args.push_back(std::to_string(server.port));
  }
  return args;
}

int run(int argc, char** argv) {
  const std::filesystem::path boot_log =
      boot_log_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  open_boot_log(boot_log);
  write_start_lines(boot_log, argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  g_set_prgname("Feltwise");
  gtk_init(&argc, &argv);
  const ServerAddress server = server_address(std::getenv(kServerUrlVariable));
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path web = web_folder(exe, std::getenv(kWebDirVariable));
  log_info("pages from " + web.string() + ", server at " + server.url);

  OverlayState overlay;
  std::unique_ptr<CommandContext> context;
  Shell shell({web, server.url, server.port},
              [&context](std::string_view name, const nlohmann::json& args) {
                return run_command(name, args, *context);
              });
  shell.open_windows();

  const LogSink log = [](LogLevel level, std::string_view line) { write_line(level, line); };
  SupervisorOptions options;
  options.server = server_program(std::getenv(kServerBinVariable));
  options.args = server_args(server);
  options.port = static_cast<uint16_t>(server.port);
  Supervisor supervisor(std::move(options), log, [](std::string_view text) {
    on_ui_thread([text = std::string(text)] { show_gave_up(text); });
  });
  supervisor.start();
  ReadinessWaiter readiness({.port = static_cast<uint16_t>(server.port)}, log,
                            [&shell](bool ready) {
                              on_ui_thread([&shell, ready] {
                                shell.on_server_ready();
                                if (ready) log_info(kMainShownText);
                              });
                            });
  readiness.start();

  OverlayPlatform platform(gdk_x11_display_get_xdisplay(gdk_display_get_default()),
                           shell.windows().overlay);
  context.reset(new CommandContext{
      platform, overlay, server.url,
      [&shell](const std::string& title) { return pick_folder(shell.windows().main, title); },
      [](std::string_view line) { log_info(line); },
      // Under Wayland the app and PokerStars (under Wine) are both XWayland clients.
      std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY") ? "wayland" : "x11"});

  // At start the overlay lets the mouse through and does not take the focus.
  platform.set_click_through(true);
  platform.set_accepts_focus(false);
  Tracker tracker(platform, overlay,
                  [](std::string_view line) { write_line(LogLevel::kInfo, line); });
  g_timeout_add(
      kTrackingMs,
      +[](gpointer t) -> gboolean {
        static_cast<Tracker*>(t)->tick();
        return G_SOURCE_CONTINUE;
      },
      &tracker);

  // Closing the main window ends the server (once, for good) and then the app.
  shell.on_main_closed = [&supervisor] {
    log_info("Main window closed");
    supervisor.close();
    gtk_main_quit();
  };
  g_signal_connect(shell.windows().main_view, "notify::title",
                   G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                     const char* title = webkit_web_view_get_title(view);
                     log_info(std::string("main page title: ") + (title ? title : ""));
                   }),
                   nullptr);
  install_debug_hooks(shell);

  gtk_main();
  return 0;
}

}  // namespace
}  // namespace feltwise::desktop

int main(int argc, char** argv) { return feltwise::desktop::run(argc, argv); }
