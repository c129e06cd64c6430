#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVChannel.h"

// Decoding a realistic channel document (a stream with platform and user, 20 overlays with
// hotspots, properties, assets and polls) into OTVChannel, against nlohmann's parse of the same
// bytes alone. Goal: decode (parse included) at most 1.5 x the parse.

namespace {

const std::string& document() {
  static const std::string text = [] {
    std::ifstream in(OTV_TEST_FIXTURES_DIR "/channel-35k.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto parsed = platform::foundation::Json::parse(text.begin(), text.end(), nullptr, false);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse);

void BM_DecodeChannel(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto json = platform::foundation::JsonObject::parse(text);
    otv::OTVChannel channel(*json);
    benchmark::DoNotOptimize(channel);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeChannel);

// Prints as usual and keeps each benchmark's real time per iteration for the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.error_occurred == false) {
        nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string& text = document();
  auto check = platform::foundation::JsonObject::parse(text);
  if (!check || !otv::OTVChannel(*check).liveOverlays) {
    std::fprintf(stderr, "bench_decode: cannot read the channel fixture\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double parse = reporter.nanoseconds["BM_NlohmannParse"];
  const double decode = reporter.nanoseconds["BM_DecodeChannel"];
  if (parse > 0 && decode > 0) {
    std::printf("channel document: %zu bytes\n", text.size());
    std::printf("nlohmann parse alone: %.1f us\n", parse / 1000);
    std::printf("decode into OTVChannel: %.1f us\n", decode / 1000);
    std::printf("ratio decode/parse: %.2f (goal <= 1.50)\n", decode / parse);
  }
  return 0;
}
