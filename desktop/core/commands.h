// commands: the app's named commands for its pages (the bridge's "feltwise" handler), without
// any GTK: the overlay's interaction state and hot rectangles, edit mode and focus, the table
// read-outs and diagnostics, the title permission, and the shell's platform name, server
// address and folder dialog. Each command answers a JSON value or fails with a text; a missing
// or mistyped argument fails with "invalid arguments: …" and changes nothing. The window and
// dialog work goes through the context's Platform and callbacks.
//
// Threading: run_command runs on the UI thread (the Platform's contract); the OverlayState it
// writes is shared with the tracking safely from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/overlay_state.h"
#include "core/platform.h"

namespace feltwise::desktop {

struct CommandContext {
  Platform& platform;
  OverlayState& overlay;
  std::string server_url;  // what `server_url` answers
  // The folder dialog titled by its argument: the chosen folder, or nothing on cancel. Absent:
  // every pick answers null.
  std::function<std::optional<std::string>(const std::string& title)> pick_folder;
  // Receives the commands' own log lines (without the app's tag). May be absent.
  std::function<void(std::string_view)> log;
  // What `display_session` answers: "wayland" in a Wayland session (the app then runs through
  // XWayland), else "x11".
  std::string display_session = "x11";
};

// A command's outcome: its answer, or the text of its failure.
class CommandResult {
 public:
  static CommandResult success(nlohmann::ordered_json value) {
    return CommandResult(std::move(value), {});
  }
  static CommandResult failure(std::string error) { return CommandResult({}, std::move(error)); }

  bool ok() const { return !error_; }
  const nlohmann::ordered_json& value() const { return value_; }  // null when failed
  const std::string& error() const { return *error_; }            // only when failed

 private:
  CommandResult(nlohmann::ordered_json value, std::optional<std::string> error)
      : value_(std::move(value)), error_(std::move(error)) {}
  nlohmann::ordered_json value_;
  std::optional<std::string> error_;
};

// Runs the command `name` with its named arguments `args` (an object; a command without
// arguments ignores it). An unknown name fails with "unknown command: <name>".
CommandResult run_command(std::string_view name, const nlohmann::json& args, CommandContext& ctx);

}  // namespace feltwise::desktop
