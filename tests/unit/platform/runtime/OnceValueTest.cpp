#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/OnceValue.h"

namespace otvtest {

using platform::runtime::OnceValue;

TEST(OnceValue, ConcurrentFirstReadsLoadOnceAndAllSeeTheResult) {
  std::atomic<int> loads = 0;
  OnceValue<std::string> value([&] {
    ++loads;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the other reader arrives meanwhile
    return std::string("loaded");
  });
  std::latch start(2);
  std::vector<std::string> seen(2);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    readers.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = value.get();
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "loaded"}));
}

TEST(OnceValue, WritesStayAndResetLoadsAgain) {
  int loads = 0;
  OnceValue<int> value([&] { return ++loads; });
  EXPECT_EQ(value.get(), 1);
  value.get() = 7;
  EXPECT_EQ(value.get(), 7);
  value.reset();
  EXPECT_EQ(value.get(), 2);
  EXPECT_EQ(loads, 2);
}

TEST(OnceValue, AThrowingLoaderKeepsNothing) {
  int calls = 0;
  OnceValue<int> value([&]() -> int {
    if (++calls == 1) throw std::runtime_error("not yet");
    return 5;
  });
  EXPECT_THROW(value.get(), std::runtime_error);
  EXPECT_EQ(value.get(), 5);
}

}  // namespace otvtest
