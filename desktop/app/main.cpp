// Feltwise, the desktop app: the shell's windows over the built pages, the page commands, the
// overlay's 150 ms tracking, and the main window shown once the server answers.
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/app_log.h"
#include "app/debug_hooks.h"
#include "app/overlay_platform.h"
#include "app/shell.h"
#include "core/commands.h"
#include "core/overlay_state.h"
#include "core/server_address.h"
#include "core/tracker.h"
#include "core/web_folder.h"

namespace feltwise::desktop {
namespace {

constexpr guint kTrackingMs = 150;
constexpr guint kProbeMs = 300;
constexpr gint64 kReadyDeadlineUs = 180 * G_USEC_PER_SEC;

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

// Waits for the server: GET <url>/api/onboarding every 300 ms until an answer of 2xx or 4xx,
// or 180 s, then calls the shell's on_server_ready.
struct ReadinessProbe {
  Shell& shell;
  std::string url;
  SoupSession* session = soup_session_new();
  gint64 start = g_get_monotonic_time();

  void send() {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, nullptr, answered, this);
    g_object_unref(message);
  }

  static void answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<ReadinessProbe*>(data);
    SoupMessage* message = soup_session_get_async_result_message(SOUP_SESSION(source), result);
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
    const guint status = body && message ? soup_message_get_status(message) : 0;
    if (body) g_bytes_unref(body);
    const double seconds = (g_get_monotonic_time() - probe->start) / double(G_USEC_PER_SEC);
    if ((status >= 200 && status < 300) || (status >= 400 && status < 500)) {
      log_info("Server ready after " + std::to_string(seconds).substr(0, 4) + "s (status " +
               std::to_string(status) + ")");
      probe->shell.on_server_ready();
      log_info("Main window shown");
    } else if (g_get_monotonic_time() - probe->start > kReadyDeadlineUs) {
      log_error("Server didn't start within 180s, showing anyway");
      probe->shell.on_server_ready();
    } else {
      g_timeout_add(
          kProbeMs,
          +[](gpointer p) -> gboolean {
            static_cast<ReadinessProbe*>(p)->send();
            return G_SOURCE_REMOVE;
          },
          probe);
    }
  }
};

int run(int argc, char** argv) {
  g_set_prgname("Feltwise");
  gtk_init(&argc, &argv);
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const ServerAddress server = server_address(std::getenv(kServerUrlVariable));
  const std::filesystem::path web = web_folder(exe, std::getenv(kWebDirVariable));
  log_info("pages from " + web.string() + ", server at " + server.url);

  OverlayState overlay;
  std::unique_ptr<CommandContext> context;
  Shell shell({web, server.url, server.port},
              [&context](std::string_view name, const nlohmann::json& args) {
                return run_command(name, args, *context);
              });
  shell.open_windows();
  OverlayPlatform platform(shell.windows().overlay);
  context.reset(new CommandContext{
      platform, overlay, server.url,
      [&shell](const std::string& title) { return pick_folder(shell.windows().main, title); },
      [](std::string_view line) { log_info(line); }});

  // At start the overlay lets the mouse through and does not take the focus.
  platform.set_click_through(true);
  platform.set_accepts_focus(false);
  Tracker tracker(platform, overlay, [](std::string_view line) { log_info(line); });
  g_timeout_add(
      kTrackingMs,
      +[](gpointer t) -> gboolean {
        static_cast<Tracker*>(t)->tick();
        return G_SOURCE_CONTINUE;
      },
      &tracker);

  shell.on_main_closed = [] {
    log_info("Main window closed");
    gtk_main_quit();
  };
  g_signal_connect(shell.windows().main_view, "notify::title",
                   G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                     const char* title = webkit_web_view_get_title(view);
                     log_info(std::string("main page title: ") + (title ? title : ""));
                   }),
                   nullptr);
  install_debug_hooks(shell);

  ReadinessProbe probe{shell, server.url + "/api/onboarding"};
  probe.send();
  gtk_main();
  return 0;
}

}  // namespace
}  // namespace feltwise::desktop

int main(int argc, char** argv) { return feltwise::desktop::run(argc, argv); }
