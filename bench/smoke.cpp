#include <benchmark/benchmark.h>

#include <memory>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/Promise.h"

using platform::runtime::ManualRunLoop;
using platform::runtime::Promise;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

// Cost of one promise settling through one step on the virtual main loop.
static void BM_PromiseThen(benchmark::State& state) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  for (auto _ : state) {
    auto [promise, resolver] = Promise<int>::pending();
    int seen = 0;
    promise.then([&](int v) { seen = v; });
    resolver.fulfil(1);
    loop->runPending();
    benchmark::DoNotOptimize(seen);
  }
}
BENCHMARK(BM_PromiseThen);

BENCHMARK_MAIN();
