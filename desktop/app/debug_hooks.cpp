/*
 * Runs one JavaScript probe in the main page and can photograph the screen, driven only by the
 * environment. install_debug_hooks stores the script and shot path in a heap Hooks record and ties
 * it to the main view's load-changed signal. load_changed runs the script on the first finished
 * load, and evaluated logs its JSON result. Only then, when a shot path is set, shot_after_paint
 * waits for the main window's next paint before take_shot captures the root window on an idle
 * callback.
 */
#include "app/debug_hooks.h"

#include <cstdlib>
#include <string>

#include "app/app_log.h"

namespace feltwise::desktop {

namespace {

struct Hooks {
  Shell& shell;
  std::string script;
  std::string shot;  // empty: no screenshot
  // Set on the first finished load, so reloads and later navigations never run the script again.
  bool ran = false;
};

gboolean take_shot(gpointer data) {
  auto* hooks = static_cast<Hooks*>(data);
  GdkWindow* root = gdk_get_default_root_window();
  // The whole root window is captured, so any window lying over the app appears in the picture
  // too.
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                  gdk_window_get_height(root));
  GError* error = nullptr;
  if (picture && gdk_pixbuf_save(picture, hooks->shot.c_str(), "png", &error, nullptr)) {
    log_info("screenshot: " + hooks->shot);
  } else {
    log_error("screenshot failed: " + std::string(error ? error->message : "no picture"));
  }
  if (error) g_error_free(error);
  if (picture) g_object_unref(picture);
  return G_SOURCE_REMOVE;
}

// After the main window's next paint, the screen holds what the page has drawn.
void shot_after_paint(Hooks* hooks) {
  GtkWindow* main = hooks->shell.windows().main;
  GdkFrameClock* clock = main ? gtk_widget_get_frame_clock(GTK_WIDGET(main)) : nullptr;
  // With no main window or no frame clock yet there is no paint to wait for, so the shot is taken
  // on the next idle.
  if (!clock) {
    g_idle_add(take_shot, hooks);
    return;
  }
  // The handler disconnects itself before scheduling the shot, so only the first after-paint
  // counts, and the capture runs once the current frame cycle has returned to the main loop.
  g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Hooks* h, GdkFrameClock* c) {
                             g_signal_handlers_disconnect_by_data(c, h);
                             g_idle_add(take_shot, h);
                           }),
                           hooks);
  // Forces a paint, so after-paint fires even when nothing on the page changed.
  gtk_widget_queue_draw(GTK_WIDGET(main));
}

void evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  auto* hooks = static_cast<Hooks*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char* json = jsc_value_to_json(value, 0);
    log_info(std::string("debug eval: ") + (json ? json : "null"));
    g_free(json);
    g_object_unref(value);
  } else {
    log_error(std::string("debug eval failed: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
  }
  if (!hooks->shot.empty()) shot_after_paint(hooks);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* hooks = static_cast<Hooks*>(data);
  if (event != WEBKIT_LOAD_FINISHED || hooks->ran) return;
  hooks->ran = true;
  log_info(std::string("main page loaded: ") + webkit_web_view_get_uri(view));
  webkit_web_view_call_async_javascript_function(view, hooks->script.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, evaluated, hooks);
}

}  // namespace

void install_debug_hooks(Shell& shell) {
  const char* script = std::getenv("FELTWISE_DEBUG_EVAL");
  // An unset or empty script, or no main view, leaves the app untouched.
  if (!script || !*script || !shell.windows().main_view) return;
  const char* shot = std::getenv("FELTWISE_DEBUG_SHOT");
  // Lives as long as the process: the hooks run until its end.
  auto* hooks = new Hooks{shell, script, shot ? shot : ""};
  g_signal_connect(shell.windows().main_view, "load-changed", G_CALLBACK(load_changed), hooks);
  // The page's console lines go to standard output too, for the test's log.
  WebKitSettings* settings = webkit_web_view_get_settings(shell.windows().main_view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

}  // namespace feltwise::desktop
