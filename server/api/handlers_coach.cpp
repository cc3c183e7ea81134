// The AI texts about one player and the hero: the player read and the follow-up chat about that
// player, the coach's answers and its editable system prompt, the AI leak report, the AI error
// log as the diagnostics page shows it, and the count of generated texts.
//
// The read, the leak report and the coach answers are cached in the store under their keys
// and signatures (ai_texts.h); the chat is never cached. A text that could not be written is
// answered with a `reason` that says why (the coach's answer is that text itself). The store
// is opened only around its reads and writes, never across an AI call, which can take tens of
// seconds.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ai/ai_signatures.h"
#include "ai/llm.h"
#include "ai/summarize.h"
#include "ai/unavailable.h"
#include "api/handlers.h"
#include "base/names.h"
#include "base/timestamps.h"
#include "base/utf8.h"
#include "coach/coach.h"
#include "coach/leakfinder.h"
#include "hand/position.h"
#include "stats/currency.h"
#include "stats/showdowns.h"
#include "stats/stats.h"

namespace feltwise::api {
namespace {

using Json = nlohmann::ordered_json;

// The system prompt of the follow-up chat about one opponent.
constexpr std::string_view kPlayerChatSystem =
    "You are a poker coach giving a read on a specific opponent. Answer in 2-3 sentences. Be "
    "specific and actionable. Reference the player's actual stats when relevant.";
// The chat's output budget, temperature and time-out, and the history turns it carries.
constexpr int kPlayerChatTokens = 600;
constexpr double kPlayerChatTemperature = 0.4;
constexpr std::chrono::seconds kPlayerChatTimeout{20};
constexpr size_t kPlayerChatHistoryTurns = 10;

// The diagnostics page shows this many of the newest AI error lines.
constexpr size_t kAiErrorLines = 20;

constexpr std::string_view kCoachKeyPrefix = "__coach__:";
constexpr std::string_view kLeaksKeyPrefix = "__leaks__";
constexpr std::string_view kCoachPromptSetting = "coach_prompt";
constexpr std::string_view kSkillLevelSetting = "skill_level";
constexpr std::string_view kDefaultSkillLevel = "intermediate";

// The text of a history field: a string as it is, nothing for an absent or null field, any
// other value as its JSON text.
std::string turn_field(const Json& turn, std::string_view name) {
  const auto it = turn.find(name);
  if (it == turn.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// The turns of a body's `history` list as received, in order: each object gives its role and
// content; any other item counts as a turn with neither (which the gateway drops).
std::vector<Turn> turns_of(const Json& history) {
  std::vector<Turn> turns;
  turns.reserve(history.size());
  for (const Json& item : history) {
    if (item.is_object())
      turns.push_back({turn_field(item, "role"), turn_field(item, "content")});
    else
      turns.push_back({});
  }
  return turns;
}

// The body's `history`: its list, or nothing when absent or null; any other value is the
// caller's to judge.
const Json* history_field(const Call& call) {
  const Json& body = call.body();
  const auto it = body.find("history");
  if (it == body.end() || it->is_null()) return nullptr;
  return &*it;
}

// The stored `key` setting, or nothing when it is unset or empty.
std::optional<std::string> non_empty_setting(Store& store, std::string_view key) {
  std::optional<std::string> value = store.get_setting(key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The coach-prompt answer: the prompt in use (`stored`, else the default), whether it is the
// default, and the default itself.
Json coach_prompt_json(const std::optional<std::string>& stored) {
  Json out = Json::object();
  out["value"] = stored ? *stored : std::string(kDefaultSystem);
  out["is_default"] = !stored.has_value();
  out["default"] = std::string(kDefaultSystem);
  return out;
}

// The hero's preflop figures at each six-handed position he played, in the order EP, MP, CO,
// BTN, SB, BB, each from his statistics over the hands he played there.
std::vector<PositionRecord> hero_position_records(HandList hands, const std::string& hero) {
  std::vector<PositionRecord> records;
  for (const PositionStats& p : stats_by_position(hands, hero))
    records.push_back({std::string(p.position), p.stats.vpip_pct, p.stats.pfr_pct, p.stats.hands});
  return records;
}

// The lines of the AI error log, newest first and at most kAiErrorLines: the file's text
// without surrounding white space, split at every line break. Empty when the log is missing,
// unreadable or not UTF-8 text.
std::vector<std::string> newest_ai_errors() {
  const std::filesystem::path path = ai_error_log_path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::string content;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
  } catch (const std::exception&) {  // the stream library reports some read errors this way
    return {};
  }
  if (!utf8::is_valid(content)) return {};

  const std::string_view text = utf8::trim(content);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t brk = utf8::line_break_length(text, i);
    if (brk == 0) {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    i += brk;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));

  const size_t keep = std::min(lines.size(), kAiErrorLines);
  return std::vector<std::string>(lines.rbegin(),
                                  lines.rbegin() + static_cast<std::ptrdiff_t>(keep));
}

// The first moment of the current UTC month as the store writes times:
// "YYYY-MM-01T00:00:00+00:00".
std::string month_start_utc() {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  return iso_utc(sys_days{today.year() / today.month() / 1});
}

}  // namespace

void get_player_summary(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string& name = call.path(0);
  const bool refresh = call.query_bool("refresh", false);
  // An AI text writes its money in one currency.
  const PlayerStats stats =
      compute_player_stats(context.hands(), name, MoneyScope(context.money_currency()));
  const std::string signature = player_stats_hash(stats);

  Json out = Json::object();
  out["player"] = name;
  if (!refresh) {
    std::optional<std::string> cached;
    {
      Store store = app.open_store();
      cached = cached_text(store, name, signature);
    }
    if (cached) {
      out["summary"] = std::move(*cached);
      out["cached"] = true;
      return call.json(out);
    }
  }

  const std::string extra = profile_prompt_lines(showdown_profile(context.hands(), name));
  AiFailure why;
  PlayerRead read = summarize_player(stats, "", std::chrono::seconds(45), extra, &why);
  if (!read.text.empty()) {
    Store store = app.open_store();
    store_text(store, name, read.text, signature, Usage::kLogged);
  }
  out["summary"] = std::move(read.text);
  out["cached"] = false;
  out["ai_error"] = read.error;
  if (why.failed()) {
    out["reason"] = unavailable_text(AiText::kPlayerRead, why);
  } else if (!read.error.empty()) {
    out["reason"] = too_few_hands_text(AiText::kPlayerRead, stats.hands, kMinHandsForRead);
  }
  call.json(out);
}

void post_player_chat(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  const std::string message(utf8::trim(call.body_text("message").value_or("")));
  Json out = Json::object();
  out["answer"] = "";
  if (message.empty()) {
    out["error"] = "empty message";
    return call.json(out);
  }
  std::vector<Turn> history;
  if (const Json* field = history_field(call); field != nullptr && field->is_array())
    history = turns_of(*field);

  // An AI text writes its money in one currency.
  const PlayerStats stats =
      compute_player_stats(context.hands(), name, MoneyScope(context.money_currency()));
  if (stats.hands < kMinHandsForRead) {
    out["error"] = "too_few_hands";
    out["reason"] = too_few_hands_text(AiText::kPlayerChat, stats.hands, kMinHandsForRead);
    return call.json(out);
  }

  const std::string extra = profile_prompt_lines(showdown_profile(context.hands(), name));
  ChatRequest request;
  request.system = std::string(kPlayerChatSystem);
  request.message = player_stat_line(stats, extra) + "\n\nQUESTION: " + message;
  request.model = model_for(AiText::kPlayerChat);
  request.max_tokens = kPlayerChatTokens;
  request.temperature = kPlayerChatTemperature;
  request.timeout = kPlayerChatTimeout;
  request.student_facing = true;
  const size_t keep = std::min(history.size(), kPlayerChatHistoryTurns);
  request.history.assign(history.end() - static_cast<std::ptrdiff_t>(keep), history.end());

  AiFailure why;
  out["answer"] = chat(request, &why);
  out["ai_error"] = why.failed() ? "llm_failed" : "";
  if (why.failed()) out["reason"] = unavailable_text(AiText::kPlayerChat, why);
  call.json(out);
}

void post_coach(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string question = call.required_body_text("question");
  std::vector<Turn> history;
  if (const Json* field = history_field(call)) {
    if (!field->is_array()) invalid("history must be a list");
    history = turns_of(*field);
  }

  const std::string& hero = context.hero();
  if (hero.empty()) not_found("no hero hands in database");

  const std::string& model = coach_model();
  std::string system(kDefaultSystem);
  std::string skill_level(kDefaultSkillLevel);
  {
    Store store = app.open_store();
    if (auto prompt = non_empty_setting(store, kCoachPromptSetting)) system = std::move(*prompt);
    if (auto level = non_empty_setting(store, kSkillLevelSetting)) skill_level = std::move(*level);
  }

  const std::string stats_hash = player_stats_hash(
      compute_player_stats(context.hands(), hero, MoneyScope(context.money_currency())));
  const std::string signature = coach_cache_sig(question, stats_hash, model, system, history);
  const std::string key = std::string(kCoachKeyPrefix) + signature;

  Json out = Json::object();
  std::optional<std::string> cached;
  {
    Store store = app.open_store();
    cached = cached_text(store, key, signature);
  }
  if (cached) {
    out["answer"] = std::move(*cached);
    out["cached"] = true;
    return call.json(out);
  }

  AiFailure why;
  std::string answer =
      ask(context.hands(), hero, question, model, system, history, skill_level, &why);
  // The text that stands for a failed call is shown but never cached.
  if (!answer.empty() && !why.failed()) {
    Store store = app.open_store();
    store_text(store, key, answer, signature, Usage::kNotLogged);
  }
  out["answer"] = std::move(answer);
  out["cached"] = false;
  call.json(out);
}

void get_coach_prompt(RequestContext& context, Call& call) {
  App& app = context.app();
  std::optional<std::string> stored;
  {
    Store store = app.open_store();
    stored = non_empty_setting(store, kCoachPromptSetting);
  }
  call.json(coach_prompt_json(stored));
}

void put_coach_prompt(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string value(utf8::trim(call.required_body_text("value")));
  {
    Store store = app.open_store();
    if (value.empty())
      store.clear_setting(kCoachPromptSetting);
    else
      store.set_setting(kCoachPromptSetting, value, iso_utc());
  }
  call.json(coach_prompt_json(value.empty() ? std::nullopt : std::optional(value)));
}

void get_ai_errors(RequestContext&, Call& call) {
  Json errors = Json::array();
  for (std::string& line : newest_ai_errors()) errors.push_back(std::move(line));
  Json out = Json::object();
  out["errors"] = std::move(errors);
  call.json(out);
}

void get_leaks(RequestContext& context, Call& call) {
  App& app = context.app();
  const bool refresh = call.query_bool("refresh", false);
  const std::string& hero = context.hero();
  const std::string& currency = context.money_currency();
  const PlayerStats stats = compute_player_stats(context.hands(), hero, MoneyScope(currency));
  const std::string key = std::string(kLeaksKeyPrefix) + hero;
  const std::string signature = player_stats_hash(stats);

  Json out = Json::object();
  if (!refresh) {
    std::optional<std::string> cached;
    {
      Store store = app.open_store();
      cached = cached_text(store, key, signature);
    }
    if (cached) {
      out["leaks"] = std::move(*cached);
      out["cached"] = true;
      return call.json(out);
    }
  }

  const std::vector<PositionRecord> by_position = hero_position_records(context.hands(), hero);
  AiFailure why;
  std::string leaks = find_leaks(stats, by_position, currency, "", &why);
  const bool written = !leaks.empty();
  if (written) {
    Store store = app.open_store();
    store_text(store, key, leaks, signature, Usage::kLogged);
  }
  out["leaks"] = std::move(leaks);
  out["cached"] = false;
  if (why.failed()) {
    out["reason"] = unavailable_text(AiText::kLeakReport, why);
  } else if (!written) {
    out["reason"] = too_few_hands_text(AiText::kLeakReport, stats.hands, kMinHandsForLeaks);
  }
  call.json(out);
}

void get_usage(RequestContext& context, Call& call) {
  App& app = context.app();
  int64_t total = 0;
  int64_t this_month = 0;
  {
    Store store = app.open_store();
    total = store.summary_usage_count("local");
    this_month = store.summary_usage_count("local", month_start_utc());
  }
  Json out = Json::object();
  out["account"] = "local";
  out["summaries_total"] = total;
  out["summaries_this_month"] = this_month;
  call.json(out);
}

}  // namespace feltwise::api
