// Realtime database, our client beside a second firebase JS client listening on the same path of
// the same server in the same run:
// - how soon a change made by another client reaches the child-changed callback, and our client's
//   resident memory with 1,000 overlays cached. The server writes each change to its listening
//   sockets in the order the clients connected and subscribed, so neither order is taken for
//   granted: the changes are made once with the JS client subscribed first and once with ours
//   first, each order's figures are printed, and the ratio is taken over both;
// - how soon a write of ours, or of a JS client, reaches another client, short values and values
//   long enough to go as a count and pieces;
// - the CPU time a burst of changes costs with a large feed cached (1,000 and 3,000 changes into
//   3,000 overlays: the cost per change should not grow with the feed or the burst);
// - the peak resident memory a large first answer costs (41,082 overlay records, about 26 MiB of
//   text), per MiB of the answer: our client alone, our client with the SDK's database service and
//   a playing overlay engine keeping every record (the host's case), and the firebase JS client.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

#include "EngineOverlayReports.h"
#include "Median.h"
#include "Platform/Database/Database.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "PlayingEngine.h"
#include "Services/Database/OTVDatabaseService.h"
#include "integration/platform/database/NodeProcess.h"
#include "support/InertPlayerView.h"

using json = platform::foundation::Json;
using otvtest::JsClient;
using otvtest::NodeProcess;
using otvtest::RtdbPeer;
using platform::database::Database;
using platform::database::DataSnapshot;
using platform::database::EventType;
using platform::runtime::RunLoop;

namespace {

constexpr int kOverlays = 1000;
constexpr int kChanges = 1000;
const std::string kPath = "channels/bench/overlays";

std::int64_t nanoseconds(NodeProcess::Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Resident memory of this process in kilobytes.
long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

json overlay(int index, const std::string& name) {
  std::string id = "ov" + std::to_string(index);
  return {{"id", id},
          {"name", name},
          {"enabled", true},
          {"live", true},
          {"start", "0:00:10"},
          {"duration", "0:00:30"},
          {"type", {{"name", "image"}}},
          {"data",
           {{"hotspotIndex", 0},
            {"hotspots",
             {{{"properties", {{"href", "https://example.com/" + id}, {"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}}},
               {"assets", {{"image", {{"url", "/assets/" + id + ".png"}}}}}}}}}}};
}

// Sets `value` at `path` through the JS `writer`; whether the server took it. The set is answered
// once the server has stored the whole value, which costs the two node processes about 1.1 s of
// CPU per MiB of its text: the 26 MiB first answer took 39 to 73 s on 8 cores under a load of 40 to
// 50, and more than 10 s on a slower machine. So the wait is 10 s per MiB (260 s for that answer,
// near the 300 s the row then waits for the answer itself), at least 10 s: bounded all the same,
// should the peer never answer.
bool seed(JsClient& writer, const std::string& path, const json& value) {
  const double mebibytes = static_cast<double>(value.dump().size()) / 1048576.0;
  auto answer =
      writer.process().call({{"op", "set"}, {"path", path}, {"value", value}}, std::max(10.0, 10 * mebibytes));
  return answer && (*answer)["ok"] == true;
}

// Which client connects and subscribes first, and so is served first.
enum class First { js, ours };

struct Latencies {
  std::vector<double> ours;
  std::vector<double> theirs;
  long residentBefore = 0;  // kilobytes, before our client opened
  long residentCached = 0;  // kilobytes, once it had the overlays
};

// Seeds the overlays, subscribes both clients in the order given, then makes `kChanges` changes
// one at a time from a third client, each timed from its write to each callback. An error, or none.
std::optional<std::string> measureLatencies(First first, Latencies& out) {
  RtdbPeer peer;
  JsClient writer(peer.port());
  json all = json::object();
  for (int i = 0; i < kOverlays; ++i) all["ov" + std::to_string(i)] = overlay(i, "start");
  if (!seed(writer, kPath, all)) return "the writer could not seed the overlays";

  std::shared_ptr<Database> database;
  int added = 0;
  std::map<std::string, std::int64_t> oursAt;  // "<key>/<name>" -> when our callback ran
  auto subscribeOurs = [&]() -> std::optional<std::string> {
    out.residentBefore = residentKilobytes();
    database = Database::open(peer.databaseUrl());
    auto feed = database->root().child(kPath);
    feed.observe(EventType::childAdded, [&](const DataSnapshot&) { ++added; });
    feed.observe(EventType::childChanged, [&](const DataSnapshot& snapshot) {
      auto at = nanoseconds(NodeProcess::Clock::now());
      auto object = snapshot.value().asObject();
      auto name = object ? object->text("name") : std::nullopt;
      oursAt[*snapshot.key() + "/" + name.value_or("")] = at;
    });
    if (!RunLoop::main().runUntil([&] { return added == kOverlays; }, 60))
      return "our client did not receive the overlays";
    out.residentCached = residentKilobytes();
    return std::nullopt;
  };
  std::optional<JsClient> listener;
  int jsAdded = 0;
  std::map<std::string, std::int64_t> jsAt;
  auto subscribeJs = [&]() -> std::optional<std::string> {
    listener.emplace(peer.port());
    listener->process().onLine([&](const std::string& line, NodeProcess::Clock::time_point) {
      auto event = json::parse(line, nullptr, false);
      if (!event.is_object()) return;
      const std::string kind = event.value("event", "");
      if (kind == "added") ++jsAdded;
      if (kind != "changed") return;
      jsAt[event["key"].get<std::string>() + "/" + event["value"].value("name", "")] = std::stoll(event["at"].get<std::string>());
    });
    listener->process().call({{"op", "listen"}, {"path", kPath}});
    if (!RunLoop::main().runUntil([&] { return jsAdded == kOverlays; }, 60))
      return "the JS client did not receive the overlays";
    return std::nullopt;
  };
  auto problem = first == First::js ? subscribeJs() : subscribeOurs();
  if (!problem) problem = first == First::js ? subscribeOurs() : subscribeJs();
  if (problem) return problem;

  for (int i = 0; i < kChanges; ++i) {
    std::string key = "ov" + std::to_string(i % kOverlays);
    std::string name = "change-" + std::to_string(i);
    auto answer = writer.process().call({{"op", "set"}, {"path", kPath + "/" + key + "/name"}, {"value", name}});
    if (!answer || (*answer)["ok"] != true) return "a write failed";
    std::int64_t sent = std::stoll((*answer)["sent"].get<std::string>());
    std::string tag = key + "/" + name;
    if (!RunLoop::main().runUntil([&] { return oursAt.count(tag) && jsAt.count(tag); }, 10))
      return "a change did not arrive";
    out.ours.push_back((oursAt[tag] - sent) / 1e6);
    out.theirs.push_back((jsAt[tag] - sent) / 1e6);
  }
  return std::nullopt;
}

double ratioOf(double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; }

void BM_ChildChangedLatency(benchmark::State& state) {
  for (auto _ : state) {
    Latencies jsFirst;
    Latencies oursFirst;
    for (auto [first, out] : {std::pair{First::js, &jsFirst}, std::pair{First::ours, &oursFirst}}) {
      if (auto problem = measureLatencies(first, *out)) {
        state.SkipWithError(problem->c_str());
        return;
      }
    }
    std::vector<double> ours = jsFirst.ours;
    ours.insert(ours.end(), oursFirst.ours.begin(), oursFirst.ours.end());
    std::vector<double> theirs = jsFirst.theirs;
    theirs.insert(theirs.end(), oursFirst.theirs.begin(), oursFirst.theirs.end());
    const double oursMedian = median(ours);
    const double theirsMedian = median(theirs);
    for (auto [label, run] :
         {std::pair{"JS client subscribed first", &jsFirst}, std::pair{"ours subscribed first", &oursFirst}}) {
      std::printf(
          "rtdb: child-changed latency, %s: ours median %.3f ms, firebase JS client median %.3f ms, ratio %.2f\n",
          label, median(run->ours), median(run->theirs), ratioOf(median(run->ours), median(run->theirs)));
    }
    state.counters["ours_median_ms"] = oursMedian;
    state.counters["js_median_ms"] = theirsMedian;
    state.counters["ratio"] = ratioOf(oursMedian, theirsMedian);
    state.counters["ratio_js_first"] = ratioOf(median(jsFirst.ours), median(jsFirst.theirs));
    state.counters["ratio_ours_first"] = ratioOf(median(oursFirst.ours), median(oursFirst.theirs));
    state.counters["rss_MiB"] = jsFirst.residentCached / 1024.0;
    state.counters["rss_cache_MiB"] = (jsFirst.residentCached - jsFirst.residentBefore) / 1024.0;
    std::printf(
        "rtdb: child-changed latency over %d changes in each order with %d overlays cached: ours median %.3f ms, "
        "firebase JS client median %.3f ms, ratio %.2f (goal <= 1.0); resident memory %.1f MiB "
        "(%.1f MiB more once the overlays were cached)\n",
        kChanges, kOverlays, oursMedian, theirsMedian, ratioOf(oursMedian, theirsMedian),
        jsFirst.residentCached / 1024.0, (jsFirst.residentCached - jsFirst.residentBefore) / 1024.0);
  }
}
BENCHMARK(BM_ChildChangedLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// User + system CPU time of this process, in microseconds.
double cpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval& time) { return time.tv_sec * 1e6 + time.tv_usec; };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

constexpr int kFeed = 3000;

void BM_ChangeCpu(benchmark::State& state) {
  const int changes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    RtdbPeer peer;
    JsClient writer(peer.port());
    JsClient listener(peer.port());
    json all = json::object();
    for (int i = 0; i < kFeed; ++i) {
      std::string id = "ov" + std::to_string(i);
      all[id] = {{"id", id}, {"name", "start"}, {"enabled", true}, {"live", true}, {"type", {{"name", "image"}}}};
    }
    if (!seed(writer, kPath, all)) {
      state.SkipWithError("the writer could not seed the overlays");
      return;
    }

    auto database = Database::open(peer.databaseUrl());
    int added = 0;
    int changed = 0;
    double oursDone = 0;
    auto feed = database->root().child(kPath);
    feed.observe(EventType::childAdded, [&](const DataSnapshot&) { ++added; });
    feed.observe(EventType::childRemoved, [](const DataSnapshot&) {});
    feed.observe(EventType::childChanged, [&](const DataSnapshot& snapshot) {
      auto object = snapshot.value().asObject();
      benchmark::DoNotOptimize(object ? object->text("name") : std::nullopt);
      if (++changed == changes) oursDone = cpuMicroseconds();
    });
    listener.process().call({{"op", "count"}, {"path", kPath}});
    auto jsPrimed = listener.process().call({{"op", "await"}, {"event", "added"}, {"count", kFeed}}, 60);
    if (!jsPrimed || !RunLoop::main().runUntil([&] { return added == kFeed; }, 60)) {
      state.SkipWithError("a client did not receive the overlays");
      return;
    }

    const double oursStart = cpuMicroseconds();
    const double jsStart = (*jsPrimed)["cpu"].get<double>();
    writer.process().send({{"op", "changes"}, {"path", kPath}, {"children", kFeed}, {"count", changes}});
    auto jsDone = listener.process().call({{"op", "await"}, {"event", "changed"}, {"count", changes}}, 1200);
    if (!jsDone || !RunLoop::main().runUntil([&] { return changed == changes; }, 1200)) {
      state.SkipWithError("the changes did not all arrive");
      return;
    }
    const double ours = (oursDone - oursStart) / 1e3;
    const double theirs = ((*jsDone)["cpu"].get<double>() - jsStart) / 1e3;
    state.counters["ours_cpu_ms"] = ours;
    state.counters["js_cpu_ms"] = theirs;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    std::printf("rtdb: CPU for %d changes into a %d-overlay feed: ours %.1f ms (%.1f us per change), firebase JS "
                "client %.1f ms (%.1f us per change), ratio %.2f (goal <= 1.0)\n",
                changes, kFeed, ours, ours * 1e3 / changes, theirs, theirs * 1e3 / changes, theirs > 0 ? ours / theirs : 0);
  }
}
BENCHMARK(BM_ChangeCpu)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A write's way to another client: ours and the JS writer take turns writing a value under their
// own key, one write at a time, and the JS listener's callback times each from its write. 100
// bytes, and 40,000 bytes: sent as a count and pieces.
void BM_WriteLatency(benchmark::State& state) {
  constexpr int kWrites = 50;
  for (auto _ : state) {
    RtdbPeer peer;
    JsClient writer(peer.port());
    JsClient listener(peer.port());
    std::map<std::string, std::int64_t> seenAt;  // "<key>/<tag>" -> when the listener's callback ran
    listener.process().onLine([&](const std::string& line, NodeProcess::Clock::time_point) {
      auto event = json::parse(line, nullptr, false);
      if (!event.is_object() || !event.contains("event") || !event["value"].is_object()) return;
      seenAt[event["key"].get<std::string>() + "/" + event["value"].value("tag", "")] =
          std::stoll(event["at"].get<std::string>());
    });
    listener.process().call({{"op", "listen"}, {"path", "writes"}});
    auto database = Database::open(peer.databaseUrl());
    bool connected = false;
    database->root().child(".info/connected").observe(EventType::value, [&](const DataSnapshot& snapshot) {
      connected = snapshot.integerValue() == 1;
    });
    if (!RunLoop::main().runUntil([&] { return connected; }, 20)) {
      state.SkipWithError("our client did not connect");
      return;
    }
    for (std::size_t size : {std::size_t{100}, std::size_t{40000}}) {
      const std::string pad(size, 'x');
      std::vector<double> ours, theirs;
      for (int i = 0; i < kWrites; ++i) {
        const std::string tag = std::to_string(size) + "-" + std::to_string(i);
        const json value = {{"tag", tag}, {"pad", pad}};
        const std::int64_t oursSent = nanoseconds(NodeProcess::Clock::now());
        database->root().child("writes/ours").setValue(platform::foundation::JsonAccess::value(value));
        if (!RunLoop::main().runUntil([&] { return seenAt.count("ours/" + tag) > 0; }, 10)) {
          state.SkipWithError("our write did not arrive");
          return;
        }
        auto answer = writer.process().call({{"op", "set"}, {"path", "writes/js"}, {"value", value}});
        if (!answer || (*answer)["ok"] != true ||
            !RunLoop::main().runUntil([&] { return seenAt.count("js/" + tag) > 0; }, 10)) {
          state.SkipWithError("the JS client's write did not arrive");
          return;
        }
        ours.push_back((seenAt["ours/" + tag] - oursSent) / 1e6);
        theirs.push_back((seenAt["js/" + tag] - std::stoll((*answer)["sent"].get<std::string>())) / 1e6);
      }
      const std::string bytes = std::to_string(size) + "B";
      state.counters["ours_" + bytes + "_ms"] = median(ours);
      state.counters["js_" + bytes + "_ms"] = median(theirs);
      std::printf(
          "rtdb: a %zu-byte write seen by another client, median of %d: ours %.3f ms, firebase JS client %.3f ms, "
          "ratio %.2f\n",
          size, kWrites, median(ours), median(theirs), ratioOf(median(ours), median(theirs)));
    }
  }
}
BENCHMARK(BM_WriteLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// A broadcaster's overlay record with the fields the SDK reads, about 660 bytes of JSON, due an hour
// into the timeline (the engine keeps it and makes no view yet).
json answerRecord(int index) {
  const std::string id = "ov" + std::to_string(index);
  const std::string user = std::to_string(index % 50);
  const std::string asset = "banner-" + std::to_string(index) + ".png";
  return {{"id", id},
          {"name", "Overlay " + std::to_string(index) + ": spring sale"},
          {"enabled", true},
          {"live", true},
          {"goLiveEvery", false},
          {"goLiveEveryValue", "0:05:00"},
          {"goLiveAt", true},
          {"start", "1:00:00"},
          {"stayLiveFor", true},
          {"duration", "0:00:30"},
          {"user", {{"_id", "user" + user}, {"name", "Broadcaster " + user}}},
          {"type", {{"name", "Image"}}},
          {"data",
           {{"hotspotIndex", 0},
            {"hotspots",
             {{{"position", {{"left", index % 90}, {"top", index / 90 % 90}}},
               {"size", {{"width", 300}, {"height", 200}}},
               {"properties",
                {{"behaviourOnClick", "openUrl"}, {"href", "https://shop.example.com/" + id}, {"opacity", 100}}},
               {"assets",
                {{"images",
                  {{{"_id", "asset" + std::to_string(index)},
                    {"name", asset},
                    {"fileName", asset},
                    {"type", "image/png"},
                    {"url", "https://cdn.example.com/assets/" + asset}}}}}}}}}}}};
}

constexpr int kAnswerRecords = 41082;
const std::string kAnswerPath = "channels/c1/overlays";

// This process's resident memory and its highest since `resetPeakResident`, in bytes.
std::size_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// What the process freed goes back to the system and its highest resident memory starts again
// from now, so that a run's peak is its own.
void resetPeakResident() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The growth of the peak resident memory, in bytes, while `listen` starts listening and the
// answer's records all arrive (`received` reaches the count), and a second after; 0 when they do
// not arrive in time.
std::size_t peakGrowth(const std::function<std::function<int()>()>& listen) {
  resetPeakResident();
  const std::size_t before = statusBytes("VmRSS");
  auto received = listen();
  if (!RunLoop::main().runUntil([&] { return received() == kAnswerRecords; }, 300)) return 0;
  RunLoop::main().runUntil([] { return false; }, 1);
  return statusBytes("VmHWM") - before;
}

// A first answer of `kAnswerRecords` overlay records: the peak memory it costs our client alone,
// our client with the SDK's database service and a playing overlay engine, and the firebase JS
// client (its own process), per MiB of the answer's text.
void BM_FirstAnswerMemory(benchmark::State& state) {
  for (auto _ : state) {
    RtdbPeer peer;
    json all = json::object();
    for (int i = 0; i < kAnswerRecords; ++i) all["ov" + std::to_string(i)] = answerRecord(i);
    const double answerMiB = static_cast<double>(all.dump().size()) / 1048576.0;
    {
      JsClient writer(peer.port());
      if (!seed(writer, kAnswerPath, all)) {
        state.SkipWithError("the writer could not seed the overlays");
        return;
      }
    }
    all = json();

    const std::size_t ours = peakGrowth([&] {
      auto database = Database::open(peer.databaseUrl());
      auto added = std::make_shared<int>(0);
      database->root().child(kAnswerPath).observe(EventType::childAdded, [added](const DataSnapshot&) { ++*added; });
      return [database, added] { return *added; };
    });
    malloc_trim(0);
    // The service's line per record goes nowhere, as a host's console costs it no memory.
    const auto console = platform::runtime::Log::setSink([](std::string_view) {});
    const std::size_t sdk = peakGrowth([&] {
      auto player = std::make_shared<otvtest::InertPlayerView>();
      auto engine = otvbench::playingEngine(*player);
      auto reports = std::make_shared<otvbench::EngineOverlayReports>(engine);
      auto database = Database::open(peer.databaseUrl());
      auto service = otv::OTVDatabaseService::make(database->root());
      service->setDelegate(reports);
      service->startMonitoringOverlays("c1");
      // Counted once the engine keeps them.
      return [player, engine, reports, database, service] { return static_cast<int>(engine->overlays().size()); };
    });
    platform::runtime::Log::setSink(console);
    malloc_trim(0);

    JsClient listener(peer.port());
    auto atStart = listener.process().call({{"op", "memory"}});
    listener.process().call({{"op", "count"}, {"path", kAnswerPath}});
    auto primed = listener.process().call({{"op", "await"}, {"event", "added"}, {"count", kAnswerRecords}}, 300);
    auto atEnd = listener.process().call({{"op", "memory"}});
    if (!ours || !sdk || !atStart || !primed || !atEnd) {
      state.SkipWithError("a client did not receive the answer");
      return;
    }
    const double theirs = (*atEnd)["peak"].get<double>() - (*atStart)["rss"].get<double>();
    const auto perMiB = [&](double bytes) { return bytes / 1048576.0 / answerMiB; };
    state.counters["answer_MiB"] = answerMiB;
    state.counters["ours_peak_MiB_per_MiB"] = perMiB(static_cast<double>(ours));
    state.counters["sdk_peak_MiB_per_MiB"] = perMiB(static_cast<double>(sdk));
    state.counters["js_peak_MiB_per_MiB"] = perMiB(theirs);
    std::printf("rtdb: peak memory of a %.1f MiB first answer (%d overlay records): ours %.0f MiB (%.1f per MiB), "
                "ours with the database service and overlay engine %.0f MiB (%.1f per MiB; goal <= 8), firebase JS "
                "client %.0f MiB (%.1f per MiB)\n",
                answerMiB, kAnswerRecords, static_cast<double>(ours) / 1048576.0, perMiB(static_cast<double>(ours)),
                static_cast<double>(sdk) / 1048576.0, perMiB(static_cast<double>(sdk)), theirs / 1048576.0,
                perMiB(theirs));
  }
}
BENCHMARK(BM_FirstAnswerMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
