// live_hud: what the live HUD endpoint keeps for the life of the server: the HUD core, the lock
// that serialises every use of it, and per table what the endpoint remembers between calls so
// that a poll without news costs little.
//
// Threading: every member is used only with `mu` held.
#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "coach/tilt.h"
#include "live/hud_core.h"

namespace feltwise::api {

// The endpoint's memory of one table.
struct TableMemo {
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  // The hands persisted from this table: hand id → the live copy that was stored.
  std::unordered_map<std::string, LiveHand> persisted;

  // The table's session hands (one per hand id) and each seated player's live tilt signal, at
  // table version `session_version`.
  uint64_t session_version = kNever;
  std::vector<LiveHand> session;
  std::unordered_map<std::string, LiveTilt> tilt;

  // The session hands that the hand cache does not hold (normally none once persisted), at
  // table version `stored_version`, hand list `stored_generation` and clear `stored_clears`;
  // `in_cache` remembers the ids found there until the next clear.
  uint64_t stored_version = kNever, stored_generation = kNever, stored_clears = kNever;
  std::vector<LiveHand> unstored;
  std::unordered_map<std::string, uint64_t> in_cache;  // hand id → the clear count it was seen at

  // The table's entry of the answer, valid for the same three keys.
  bool has_entry = false;
  nlohmann::ordered_json entry;
};

struct LiveHud {
  std::mutex mu;
  HudCore core;
  std::unordered_map<std::string, TableMemo> tables;  // by table name
};

}  // namespace feltwise::api
