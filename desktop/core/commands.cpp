/*
 * Sends each named page command to a small handler that checks its JSON arguments, reads or writes
 * the shared OverlayState flags and hot rectangles, and asks the context's Platform about windows,
 * the pointer and the overlay window. run_command compares the name with each command in turn and
 * passes on args and the context. Every handler answers through CommandResult and fails with
 * "invalid arguments: …" before it changes any state. Flags are stored and loaded with relaxed
 * ordering, and each table read-out reads a fresh window list.
 */
#include "core/commands.h"

#include <utility>
#include <vector>

#include "core/table_detection.h"

namespace feltwise::desktop {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Every argument error gets this prefix, e.g. "invalid arguments: `open` must be true or false".
CommandResult invalid(std::string_view what) {
  return CommandResult::failure("invalid arguments: " + std::string(what));
}

// The boolean argument `key`, or nothing when `args` has none of that type.
std::optional<bool> bool_arg(const json& args, const char* key) {
  // A non-object args (null, array, number) counts as missing, and so does a key whose value is 1
  // or "true" rather than a JSON boolean.
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A known pointer becomes [x, y] and an unknown one becomes JSON null, which is what the `mouse`
// field of the read-outs shows.
ordered_json point_json(const std::optional<Point>& point) {
  if (!point) return nullptr;
  return ordered_json::array({point->x, point->y});
}

// ordered_json keeps insertion order, so the answer's keys always come as x, y, width, height,
// title.
ordered_json table_json(const TableBounds& table) {
  return {{"x", table.x},
          {"y", table.y},
          {"width", table.width},
          {"height", table.height},
          {"title", table.title}};
}

void log(CommandContext& ctx, std::string_view line) {
  if (ctx.log) ctx.log(line);
}

// Commands whose only argument is one boolean: `set(ctx, value)` does the work.
using FlagSetter = void (*)(CommandContext&, bool);
// Both a missing key and a wrong type fail before `set` runs, so bad input changes no flag, and
// success answers null. The captureless lambdas in run_command convert to this plain function
// pointer.
CommandResult with_flag(const json& args, CommandContext& ctx, const char* key, FlagSetter set) {
  const std::optional<bool> value = bool_arg(args, key);
  if (!value) return invalid(std::string("`") + key + "` must be true or false");
  set(ctx, *value);
  return CommandResult::success(nullptr);
}

CommandResult set_hud_hot_rects(const json& args, CommandContext& ctx) {
  // find is called only on an object; for anything else `it` is args.end(), which the next check
  // treats as missing.
  const auto it = args.is_object() ? args.find("rects") : args.end();
  if (!args.is_object() || it == args.end() || !it->is_array())
    return invalid("`rects` must be a list of [x, y, width, height]");
  std::vector<Rect> rects;
  // Every element is checked before anything is stored. An error at rects[2] leaves the old hot
  // rectangles in place, because set_hot_rects runs only after the loop. Integers and floats both
  // count as numbers.
  for (size_t i = 0; i < it->size(); ++i) {
    const json& item = (*it)[i];
    bool four_numbers = item.is_array() && item.size() == 4;
    // The loop stops at the first non-number, so four_numbers ends false for [1, 2, "3", 4] and
    // for [1, 2, 3].
    for (size_t k = 0; four_numbers && k < 4; ++k) four_numbers = item[k].is_number();
    if (!four_numbers)
      return invalid("`rects[" + std::to_string(i) + "]` must be [x, y, width, height]");
    rects.push_back({item[0].get<double>(), item[1].get<double>(), item[2].get<double>(),
                     item[3].get<double>()});
  }
  // Replaces the list whole, so an empty `rects` clears every hot rectangle.
  ctx.overlay.set_hot_rects(std::move(rects));
  return CommandResult::success(nullptr);
}

void set_interactive(CommandContext& ctx, bool interactive) {
  // Edit mode is stored even without an overlay window. Turning it on also shows the overlay,
  // while turning it off leaves the overlay's visibility unchanged.
  ctx.overlay.edit_mode.store(interactive, kRelaxed);
  if (interactive && ctx.platform.has_overlay()) {
    ctx.platform.show_overlay();
    ctx.overlay.overlay_visible.store(true, kRelaxed);
  }
}

void set_accepts_focus(CommandContext& ctx, bool accept) {
  if (!ctx.platform.has_overlay()) return;
  // Nothing is logged or changed without an overlay window, and only the non-activating direction
  // writes a log line.
  if (!accept) log(ctx, "overlay set to non-activating");
  ctx.platform.set_accepts_focus(accept);
}

// overlay_visible records the last show or hide and stays unchanged when there is no overlay
// window.
CommandResult show_overlay(CommandContext& ctx) {
  if (ctx.platform.has_overlay()) {
    ctx.platform.show_overlay();
    ctx.overlay.overlay_visible.store(true, kRelaxed);
  }
  return CommandResult::success(nullptr);
}

// Hiding also clears mouse_hot and popover_open, so a hidden overlay reports neither; panel_open
// and edit_mode keep their values.
CommandResult hide_overlay(CommandContext& ctx) {
  if (ctx.platform.has_overlay()) {
    ctx.platform.hide_overlay();
    ctx.overlay.overlay_visible.store(false, kRelaxed);
    ctx.overlay.mouse_hot.store(false, kRelaxed);
    ctx.overlay.popover_open.store(false, kRelaxed);
  }
  return CommandResult::success(nullptr);
}

CommandResult hud_interaction(CommandContext& ctx) {
  const OverlayState& o = ctx.overlay;
  return CommandResult::success({{"edit", o.edit_mode.load(kRelaxed)},
                                 {"popover", o.popover_open.load(kRelaxed)},
                                 {"hot", o.mouse_hot.load(kRelaxed)},
                                 {"mouse", point_json(ctx.platform.pointer())}});
}

// overlay_visible_flag is what the show and hide commands recorded, while overlay_visible_native
// asks the platform. The && makes the native value false without an overlay and keeps
// overlay_visible from being called then.
CommandResult hud_state(CommandContext& ctx) {
  OverlayState& o = ctx.overlay;
  ordered_json rects = ordered_json::array();
  for (const Rect& r : o.hot_rects()) rects.push_back({r.x, r.y, r.width, r.height});
  const std::optional<std::string> front = ctx.platform.frontmost_app();
  return CommandResult::success(
      {{"edit_mode", o.edit_mode.load(kRelaxed)},
       {"overlay_visible_flag", o.overlay_visible.load(kRelaxed)},
       {"overlay_visible_native", ctx.platform.has_overlay() && ctx.platform.overlay_visible()},
       {"mouse_hot", o.mouse_hot.load(kRelaxed)},
       {"popover_open", o.popover_open.load(kRelaxed)},
       {"hot_rect_count", rects.size()},
       {"hot_rects", rects},
       {"mouse", point_json(ctx.platform.pointer())},
       {"frontmost", front ? ordered_json(*front) : ordered_json(nullptr)},
       {"table_detected", first_table(ctx.platform.windows()).has_value()}});
}

// `title` must be a string, and `directory` and `multiple` must be booleans when present. Only the
// title reaches the dialog callback. Without a pick_folder callback, or on cancel, the answer is
// null.
CommandResult pick_folder(const json& args, CommandContext& ctx) {
  const auto title = args.is_object() ? args.find("title") : args.end();
  if (!args.is_object() || title == args.end() || !title->is_string())
    return invalid("`title` must be a text");
  for (const char* key : {"directory", "multiple"}) {
    if (args.contains(key) && !args[key].is_boolean())
      return invalid(std::string("`") + key + "` must be true or false");
  }
  const std::optional<std::string> folder =
      ctx.pick_folder ? ctx.pick_folder(title->get<std::string>()) : std::nullopt;
  return CommandResult::success(folder ? ordered_json(*folder) : ordered_json(nullptr));
}

}  // namespace

// The name must match exactly, and the first match wins. Commands that take no arguments never
// look at args.
CommandResult run_command(std::string_view name, const json& args, CommandContext& ctx) {
  OverlayState& o = ctx.overlay;
  if (name == "get_hud_interaction") return hud_interaction(ctx);
  // Reads the window list once and keeps all_tables' order; the answer is an empty array when no
  // table is found.
  if (name == "get_all_table_bounds") {
    ordered_json list = ordered_json::array();
    for (const TableBounds& table : all_tables(ctx.platform.windows()))
      list.push_back(table_json(table));
    return CommandResult::success(std::move(list));
  }
  if (name == "set_hud_hot_rects") return set_hud_hot_rects(args, ctx);
  // The popover and panel commands both read their flag from the `open` key.
  if (name == "set_hud_popover_open")
    return with_flag(args, ctx, "open", [](CommandContext& c, bool open) {
      c.overlay.popover_open.store(open, kRelaxed);
    });
  if (name == "set_hud_panel_open")
    return with_flag(args, ctx, "open", [](CommandContext& c, bool open) {
      c.overlay.panel_open.store(open, kRelaxed);
    });
  if (name == "set_overlay_interactive")
    return with_flag(args, ctx, "interactive", set_interactive);
  if (name == "set_overlay_accepts_focus") return with_flag(args, ctx, "accept", set_accepts_focus);
  if (name == "get_hud_edit_mode") return CommandResult::success(o.edit_mode.load(kRelaxed));
  if (name == "show_overlay") return show_overlay(ctx);
  if (name == "hide_overlay") return hide_overlay(ctx);
  if (name == "debug_hud_state") return hud_state(ctx);
  // Answers null when first_table finds no table window.
  if (name == "get_table_bounds") {
    const std::optional<TableBounds> table = first_table(ctx.platform.windows());
    return CommandResult::success(table ? table_json(*table) : ordered_json(nullptr));
  }
  if (name == "debug_list_poker_windows")
    return CommandResult::success(debug_poker_windows(ctx.platform.windows()));
  if (name == "screen_permission_status")
    return CommandResult::success(ctx.platform.titles_readable());
  if (name == "request_screen_permission")
    return CommandResult::success(ctx.platform.request_titles());
  // This system has no Applications folder to move the app into.
  if (name == "move_to_applications") return CommandResult::success(false);
  if (name == "platform") return CommandResult::success("linux");
  if (name == "server_url") return CommandResult::success(ctx.server_url);
  if (name == "display_session") return CommandResult::success(ctx.display_session);
  if (name == "pick_folder") return pick_folder(args, ctx);
  return CommandResult::failure("unknown command: " + std::string(name));
}

}  // namespace feltwise::desktop
