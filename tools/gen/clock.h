// clock: the wall-clock times the generator writes into headers and file names.
//
// Times are whole seconds of Eastern-Time wall clock counted from 1970-01-01 00:00:00 (no
// daylight-saving shifts: the client's stamps are plain wall-clock texts). A player whose
// computer runs in Central Europe sees the client write his local time first and the ET time
// in brackets; PokerStars calls that zone "CET" the whole year, six hours ahead of ET.
//
// Threading: pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace feltwise::gen {

using EtSeconds = int64_t;

inline constexpr int64_t kCetAheadOfEt = 6 * 3600;

// Seconds of `year`/`month`/`day` `hour`:00:00; requires a valid date.
EtSeconds et_time(int year, int month, int day, int hour);

// Appends "YYYY/MM/DD H:MM:SS" (the hour without a leading zero, as the client writes it).
void append_wall_time(std::string& out, EtSeconds t);

// Appends the header's time text: "2025/08/02 5:24:53 ET", or with `cet`
// "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]".
void append_stamp(std::string& out, EtSeconds t, bool cet);

// Appends "YYYYMMDD" of the date the player's computer shows at `t`.
void append_file_date(std::string& out, EtSeconds t, bool cet);

}  // namespace feltwise::gen
