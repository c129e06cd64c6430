// The row of a merge above a feed: the database peer's overlays feed through the SDK's database
// client alone, observed at the feed as the SDK's database service observes it (children added,
// changed and removed), then one merge at the feed's parent that holds the feed itself and 1,999
// keys below it. No peer: libsoup alone would only read the same bytes (the rows above time that);
// the work here is the client's applying of the merge to the value it holds.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/LongestTurn.h"

namespace otvbench {

namespace {

constexpr int kHeld = 60000;
constexpr int kBelow = 1999;

// One run: the longest turn, and the most CPU time the main thread spent in one turn (its work,
// which leaves out what other processes took of a busy machine).
struct MergeRun {
  double longest = 1e9;
  double work = 1e9;
};

// The feed `mode`: 60,000 records, then after 3 s the merge. The longest turn from the client
// holding the 60,000 until its observers heard `added` children added and `changed` changed in
// all; 1e9 when it does not get there.
MergeRun mergeAboveFeed(const std::string& mode, int added, int changed) {
  using platform::database::DataSnapshot;
  using platform::database::EventType;
  using platform::runtime::RunLoop;
  platform::runtime::LogCapture quiet;
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=" + mode);
  int heardAdded = 0;
  int heardChanged = 0;
  int heardRemoved = 0;
  auto feed = database->root().child("channels/c1/overlays");
  feed.observe(EventType::childAdded, [&](const DataSnapshot&) { ++heardAdded; });
  feed.observe(EventType::childChanged, [&](const DataSnapshot&) { ++heardChanged; });
  feed.observe(EventType::childRemoved, [&](const DataSnapshot&) { ++heardRemoved; });
  MergeRun run;
  RunLoop::main().runUntil([&] { return heardAdded == kHeld; }, 60);
  if (heardAdded != kHeld) {
    std::fprintf(stderr, "hostile: %s: the client heard %d of 60,000 records\n", mode.c_str(), heardAdded);
  } else {
    const auto done = [&] { return heardAdded == added && heardChanged == changed; };
    {
      otvtest::LongestTurn turns;
      RunLoop::main().runUntil(done, 30);
      run = {turns.milliseconds(), turns.cpuMilliseconds()};
    }
    if (!done() || heardRemoved != 0) {
      std::fprintf(stderr, "hostile: %s: heard %d added, %d changed, %d removed; expected %d, %d, 0\n", mode.c_str(),
                   heardAdded, heardChanged, heardRemoved, added, changed);
      run = {};
    }
  }
  database.reset();
  // What the client left queued goes before the next run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return run;
}

}  // namespace

void printMergeAboveFeedRow(const char* name) {
  MergeRun fresh{0, 0};
  MergeRun held{0, 0};
  for (int i = 0; i < kRuns; ++i) {
    const MergeRun a = mergeAboveFeed("mergeabove", kHeld + kBelow, 0);
    const MergeRun b = mergeAboveFeed("mergeaboveheld", kHeld, kBelow);
    std::printf(
        "hostile: %s, run %d: longest turn %.1f ms (%.1f ms of work) with new ids sorting before the held ones, "
        "%.1f ms (%.1f ms of work) with held ids\n",
        name, i + 1, a.longest, a.work, b.longest, b.work);
    fresh = {std::max(fresh.longest, a.longest), std::max(fresh.work, a.work)};
    held = {std::max(held.longest, b.longest), std::max(held.work, b.work)};
  }
  std::string line = "hostile: " + std::string(name);
  line.resize(std::max<std::size_t>(line.size(), 43), ' ');
  std::printf(
      "%s longest turn %8.1f ms (SDK; %.1f ms of work) with new ids sorting first, %8.1f ms (SDK; %.1f ms of work) "
      "with held ids; goal <= 100 ms%s\n",
      line.c_str(), fresh.longest, fresh.work, held.longest, held.work,
      std::max(fresh.longest, held.longest) <= 100 ? "" : "  MISSED");
  std::fflush(stdout);
}

}  // namespace otvbench
