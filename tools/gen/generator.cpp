// generator: the session layout (which tables, when, how many hands), hand numbering, and the
// files' names and encodings.
#include "generator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "hand_sim.h"
#include "population.h"
#include "rng.h"
#include "table.h"

namespace feltwise::gen {
namespace {

constexpr uint32_t kMaxTables = 100;
constexpr uint32_t kMinOpponents = 8;  // a full nine-seat table besides the hero
constexpr uint32_t kMaxOpponents = 1000000;
// PokerStars deals about 150 hands a second over all its tables; hand numbers follow the clock.
constexpr uint64_t kIdsPerSecond = 150;
// Files are dated when their last hand was over, the Eastern time read at its standard offset
// (the generator's clock has no daylight saving), but at most this late: a history whose
// simulated days run past today still reads as written an hour ago at the latest.
constexpr int64_t kEasternStandardBehindUtc = 5 * 3600;
constexpr std::chrono::seconds kNewestFileAge{3600};

struct Stakes {
  int64_t sb, bb;
  uint32_t weight;  // how often the hero plays them
};
constexpr Stakes kStakes[] = {{1, 2, 5},    {2, 5, 15},   {5, 10, 35},  {10, 25, 25},
                              {25, 50, 12}, {50, 100, 6}, {100, 200, 2}};

constexpr std::string_view kTableNames[] = {
    "Latona",       "Wezen",   "Olga",   "Mekbuda",      "Vibilia", "Sekanina", "Salm",
    "Bharani",      "Aludra",  "Ankaa",  "Alcyone",      "Diphda",  "Gienah",   "Hamal",
    "Izar",         "Kochab",  "Lesath", "Menkar",       "Nashira", "Phact",    "Rana",
    "Sabik",        "Talitha", "Unuk",   "Vindemiatrix", "Wasat",   "Zaniah",   "Acamar",
    "Baten Kaitos", "Chara",   "Dabih",  "Elnath",       "Furud",   "Gomeisa",  "Heze",
    "Jabbah",       "Kraz",    "Marfik", "Nusakan",      "Pherkad"};
constexpr std::string_view kRoman[] = {"I",    "II", "III", "IV", "V",   "VI",   "VII",
                                       "VIII", "IX", "X",   "XI", "XII", "XIII", "XIV"};
constexpr std::string_view kZoomPools[] = {"Halley",    "Borrelly",  "Donati",   "Encke",
                                           "Hale-Bopp", "Hyakutake", "Kohoutek", "Swift-Tuttle",
                                           "Tempel",    "West",      "Biela",    "Ikeya-Seki"};

// Receives the files in creation order: `begin` gives the buffer to append the next file's
// text to, `end` takes the finished file (its LF text is `text`).
struct FileOut {
  std::string name;
  std::string_view text;
  bool bom = false;
  bool crlf = false;
  EtSeconds ended = 0;  // when its last hand was over
};
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual std::string& begin() = 0;
  virtual void end(const FileOut& file) = 0;
};

// Throws std::invalid_argument for options the generator cannot serve.
void check(const GenOptions& o) {
  if (o.tables == 0 || o.tables > kMaxTables)
    throw std::invalid_argument("tables must be between 1 and " + std::to_string(kMaxTables));
  if (o.hero.empty() || o.hero.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("hero must be a non-empty name on one line");
  if (o.opponents < kMinOpponents || o.opponents > kMaxOpponents)
    throw std::invalid_argument("opponents must be between " + std::to_string(kMinOpponents) +
                                " and " + std::to_string(kMaxOpponents));
}

// The index into kStakes of the stakes of a session, by the hero's habits.
size_t pick_stakes(Rng& rng) {
  uint32_t total = 0;
  for (const Stakes& s : kStakes) total += s.weight;
  uint64_t roll = rng.below(total);
  for (size_t i = 0; i < std::size(kStakes); ++i) {
    if (roll < kStakes[i].weight) return i;
    roll -= kStakes[i].weight;
  }
  return 0;
}

// A table setup at stakes near `level`, with a name whose file name is still unused.
TableSetup make_setup(Rng& rng, size_t level, std::unordered_set<std::string>& used,
                      EtSeconds start, bool cet) {
  TableSetup t;
  if (rng.chance(0.25)) {
    level = std::clamp<size_t>(rng.chance(0.5) ? level + 1
                               : level == 0    ? 0
                                               : level - 1,
                               0, std::size(kStakes) - 1);
  }
  t.sb_cents = kStakes[level].sb;
  t.bb_cents = kStakes[level].bb;
  t.zoom = rng.chance(0.15);
  t.max_seats = !t.zoom && rng.chance(0.25) ? 9 : 6;
  t.ante_cents = !t.zoom && rng.chance(0.1) ? std::max<int64_t>(1, t.bb_cents / 5) : 0;
  t.run_twice_rate = t.zoom ? 0.0 : 0.4;
  t.cash_out_rate = 0.25;
  t.rake_cap_cents = std::clamp<int64_t>(t.bb_cents * 15, 30, 300);
  for (int attempt = 0;; ++attempt) {
    if (t.zoom && attempt < 20) {
      t.name = kZoomPools[rng.below(std::size(kZoomPools))];
    } else {
      t.zoom = false;
      t.name = kTableNames[rng.below(std::size(kTableNames))];
      t.name += ' ';
      t.name += kRoman[rng.below(std::size(kRoman))];
      if (attempt > 200) t.name += " " + std::to_string(attempt);
    }
    if (used.insert(history_file_name(t, start, cet)).second) return t;
  }
}

// The hand number of a hand that starts at `t` at table `slot` of `tables`: the clock's count
// plus a per-table offset, so numbers rise with time over all tables and never repeat (a table
// deals at most one hand a second).
uint64_t hand_id(uint64_t first_id, EtSeconds since_epoch, uint32_t slot, uint32_t tables,
                 uint64_t seed) {
  const uint64_t width = kIdsPerSecond / tables;
  uint64_t mix = seed ^ (static_cast<uint64_t>(since_epoch) * 131 + slot);
  return first_id + static_cast<uint64_t>(since_epoch) * kIdsPerSecond + slot * width +
         splitmix64(mix) % width;
}

// Plays every session, table after table, and hands each file to `sink` in creation order.
void run(const GenOptions& o, FileSink& sink) {
  check(o);
  Rng rng(o.seed);
  Rng population_rng(rng.fork());
  const Population population(population_rng, o.hero, o.opponents);
  HandSim sim(population);
  std::unordered_set<std::string> used;

  EtSeconds now = et_time(2025, 1, 6, 0) + static_cast<EtSeconds>(rng.below(300)) * 86400 +
                  rng.range(9, 20) * 3600 + static_cast<EtSeconds>(rng.below(3600));
  const EtSeconds epoch = now;
  const uint64_t first_id = 250'000'000'000ull + rng.below(5'000'000'000ull);
  const uint64_t id_seed = rng.next();

  uint64_t remaining = o.hands;
  while (remaining > 0) {
    const bool cet = rng.chance(0.2);
    const size_t level = pick_stakes(rng);
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(o.tables, remaining));
    const uint64_t session =
        std::min<uint64_t>(remaining, static_cast<uint64_t>(rng.range(40, 320)) * count);
    EtSeconds open_at = now, end = now;
    for (uint32_t slot = 0; slot < count; ++slot) {
      const auto hands = static_cast<uint32_t>(session / count + (slot < session % count ? 1 : 0));
      TableSetup setup = make_setup(rng, level, used, open_at, cet);
      const bool bom = rng.chance(0.15), crlf = rng.chance(0.2);
      Table table(std::move(setup), population, hands, open_at, cet, rng.fork());
      open_at += rng.range(5, 120);
      std::string& out = sink.begin();
      const size_t from = out.size();
      while (table.remaining() > 0) {
        table.play(sim, hand_id(first_id, table.next_time() - epoch, slot, count, id_seed), out);
      }
      end = std::max(end, table.next_time());
      sink.end(
          {table.file_name(), std::string_view(out).substr(from), bom, crlf, table.next_time()});
    }
    remaining -= session;
    // A break of more than 45 minutes: a short pause, an evening off, or a day or two.
    const uint64_t kind = rng.below(10);
    now = end + (kind < 3   ? rng.range(50 * 60, 180 * 60)
                 : kind < 7 ? rng.range(4 * 3600, 14 * 3600)
                            : rng.range(18 * 3600, 60 * 3600));
  }
}

// The bytes of a file as the client writes them.
std::string encode(const FileOut& f) {
  std::string bytes;
  bytes.reserve(f.text.size() + f.text.size() / 30 + 3);
  if (f.bom) bytes.append("\xEF\xBB\xBF");
  if (!f.crlf) {
    bytes.append(f.text);
    return bytes;
  }
  for (char c : f.text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return bytes;
}

// Writes `bytes` as the whole file at `path`; throws std::system_error on failure.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
  if (!file)
    throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fflush(file.get()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
}

// The modification time of a file whose last hand was over at `ended` (kNewestFileAge).
std::filesystem::file_time_type file_date(EtSeconds ended) {
  using namespace std::chrono;
  const sys_seconds over{seconds{ended + kEasternStandardBehindUtc}};
  const sys_seconds latest = floor<seconds>(system_clock::now()) - kNewestFileAge;
  return file_clock::from_sys(std::min(over, latest));
}

}  // namespace

GenResult generate(const GenOptions& options, const std::filesystem::path& out_dir) {
  check(options);
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) throw std::system_error(ec, "cannot create " + out_dir.string());

  // Each file is made in one reused buffer and written when complete.
  class ToFiles : public FileSink {
   public:
    ToFiles(const std::filesystem::path& dir, GenResult& result) : dir_(dir), result_(result) {}
    std::string& begin() override {
      text_.clear();
      return text_;
    }
    void end(const FileOut& f) override {
      const std::filesystem::path path = dir_ / f.name;
      const std::string bytes = encode(f);
      write_file(path, bytes);
      std::error_code ec;
      std::filesystem::last_write_time(path, file_date(f.ended), ec);
      if (ec) throw std::system_error(ec, "cannot date " + path.string());
      result_.files.push_back(path);
      result_.bytes += bytes.size();
    }

   private:
    const std::filesystem::path& dir_;
    GenResult& result_;
    std::string text_;
  };
  GenResult result;
  result.hands = options.hands;
  ToFiles sink(out_dir, result);
  run(options, sink);
  return result;
}

// Live tables number their hands from here (above the batch histories' numbers) and from this
// time on.
constexpr uint64_t kLiveFirstId = 400'000'000'000ull;

struct LiveTable::State {
  State(const GenOptions& options, EtSeconds first)
      : rng(options.seed),
        population_rng(rng.fork()),
        population(population_rng, options.hero, options.opponents),
        sim(population),
        epoch(et_time(2025, 1, 1, 0)),
        id_seed(rng.next()),
        table(setup(rng, first), population, std::numeric_limits<uint32_t>::max(), first, false,
              rng.fork()) {}

  static TableSetup setup(Rng& rng, EtSeconds first) {
    std::unordered_set<std::string> used;
    return make_setup(rng, pick_stakes(rng), used, first, false);
  }

  Rng rng;
  Rng population_rng;
  Population population;
  HandSim sim;
  EtSeconds epoch;
  uint64_t id_seed;
  Table table;
  EtSeconds last_start = 0;
};

LiveTable::LiveTable(const GenOptions& options, EtSeconds first) {
  GenOptions checked = options;
  checked.hands = std::max<uint64_t>(checked.hands, 1);
  check(checked);
  state_ = std::make_unique<State>(options, first);
}

LiveTable::~LiveTable() = default;

std::string LiveTable::file_name() const { return state_->table.file_name(); }

std::string LiveTable::deal(EtSeconds at) {
  State& s = *state_;
  // A table deals at most one hand a second: its hand numbers stay distinct.
  s.last_start = std::max({at, s.epoch, s.last_start + 1});
  s.table.start_next_at(s.last_start);
  std::string out;
  s.table.play(s.sim, hand_id(kLiveFirstId, s.table.next_time() - s.epoch, 0, 1, s.id_seed), out);
  return out;
}

std::string generate_text(const GenOptions& options) {
  check(options);
  // Every file goes straight into the one text.
  class ToText : public FileSink {
   public:
    std::string& begin() override { return text; }
    void end(const FileOut&) override {}
    std::string text;
  };
  ToText sink;
  sink.text.reserve(std::min<uint64_t>(options.hands, 2'000'000) * 1200);
  run(options, sink);
  return std::move(sink.text);
}

}  // namespace feltwise::gen
