#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Runtime/Service.h"

namespace otvtest {
namespace {

using platform::runtime::ScopedService;
using platform::runtime::Service;

struct Named {
  explicit Named(std::string name) : name(std::move(name)) {}
  std::string name;
};

// A service whose default counts how often it was made.
struct CountingService {
  int made = 0;
  Service<Named> service{[this] { return std::make_shared<Named>("default " + std::to_string(++made)); }};
};

TEST(Service, MakesItsDefaultOnFirstUseAndKeepsIt) {
  CountingService counting;
  EXPECT_EQ(counting.service.current(), nullptr);
  EXPECT_EQ(counting.made, 0);
  const auto first = counting.service.shared();
  EXPECT_EQ(first->name, "default 1");
  EXPECT_EQ(&counting.service.get(), first.get());
  EXPECT_EQ(counting.made, 1);
}

TEST(Service, InstallReturnsWhatItReplacesAndNullBringsAFreshDefault) {
  CountingService counting;
  const auto original = counting.service.shared();
  const auto installed = std::make_shared<Named>("installed");
  EXPECT_EQ(counting.service.install(installed), original);
  EXPECT_EQ(counting.service.shared(), installed);
  EXPECT_EQ(counting.service.install(nullptr), installed);
  EXPECT_EQ(counting.service.shared()->name, "default 2");
}

TEST(Service, WithoutADefaultAnswersNullUntilOneIsInstalled) {
  Service<Named> none;
  EXPECT_EQ(none.shared(), nullptr);
  none.install(std::make_shared<Named>("app"));
  EXPECT_EQ(none.shared()->name, "app");
}

TEST(ScopedService, PutsBackWhatWasInPlaceInReverseOrder) {
  CountingService counting;
  const auto original = counting.service.shared();
  {
    ScopedService outer{counting.service, std::make_shared<Named>("outer")};
    EXPECT_EQ(counting.service.get().name, "outer");
    {
      ScopedService inner{counting.service, std::make_shared<Named>("inner")};
      EXPECT_EQ(counting.service.get().name, "inner");
    }
    EXPECT_EQ(counting.service.get().name, "outer");
  }
  EXPECT_EQ(counting.service.shared(), original);
  EXPECT_EQ(counting.made, 1);
}

TEST(ScopedService, ADefaultNeverMadeBeforeTheGuardIsMadeAfterIt) {
  CountingService counting;
  {
    ScopedService guard{counting.service, std::make_shared<Named>("guard")};
    EXPECT_EQ(counting.made, 0);
  }
  EXPECT_EQ(counting.service.current(), nullptr);
  EXPECT_EQ(counting.service.get().name, "default 1");
}

}  // namespace
}  // namespace otvtest
