#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Extensions/Float+Random.h"
#include "Extensions/String+Extensions.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/Random.h"
#include "Testing/UI/FixedAdvanceTextMeasurer.h"
#include "support/ScratchFolder.h"

namespace otv {
namespace {

using platform::runtime::Random;
using platform::runtime::ScopedService;

TEST(FloatRandom, StaysBelowOneForEveryDraw) {
  struct Case {
    std::uint32_t draw;
    float expected;
  };
  const std::vector<Case> cases = {
      {0, 0.0f},
      {0xFFFFFFFF, 1.0f - std::ldexp(1.0f, -24)},
      {0xFFFFFF80, 1.0f - std::ldexp(1.0f, -24)},  // divided by 2^32 in float this became exactly 1
      {0x80000000, 0.5f},
      {0x000000FF, 0.0f},
  };
  for (const auto& c : cases) {
    ScopedService source{Random::service(), std::make_shared<Random::Source>([&] { return c.draw; })};
    EXPECT_EQ(random(), c.expected) << std::hex << c.draw;
    EXPECT_LT(random(0, 1), 1.0f);
    EXPECT_EQ(random(0, 1), c.expected);
  }
}

TEST(FloatRandom, ScalesBetweenTheEndsInEitherOrder) {
  ScopedService top{Random::service(), std::make_shared<Random::Source>([] { return 0xFFFFFFFFu; })};
  EXPECT_EQ(random(3, 3), 3.0f);
  const float reversed = random(5, 1);
  EXPECT_GT(reversed, 1.0f);
  EXPECT_LE(reversed, 5.0f);
  ScopedService half{Random::service(), std::make_shared<Random::Source>([] { return 0x80000000u; })};
  EXPECT_EQ(random(2, 6), 4.0f);
}

TEST(CharacterOperations, CountCharactersAsAReaderSeesThem) {
  const std::string accented = "e\u0301tude";  // 5 characters, the first of two code points
  struct Case {
    std::string text;
    std::int64_t lower, upper;
    std::string from, to, with;
  };
  const std::vector<Case> cases = {
      {"#FF0000", 1, 3, "FF0000", "#", "FF"},
      {accented, 1, 2, "tude", "e\u0301", "t"},
      {"abc", 0, 0, "abc", "", ""},
      {"abc", 3, 3, "", "abc", ""},
      {"abc", -2, 1, "abc", "", "a"},    // below the start: clamped
      {"abc", 2, 99, "c", "ab", "c"},    // past the end: clamped
      {"abcd", 3, 1, "d", "abc", "bc"},  // reversed range: put in order
      {"", 1, 2, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(substring(c.text, c.lower), c.from) << c.text << " from " << c.lower;
    EXPECT_EQ(substringTo(c.text, c.lower), c.to) << c.text << " to " << c.lower;
    EXPECT_EQ(substringWith(c.text, c.lower, c.upper), c.with) << c.text << " " << c.lower << "..<" << c.upper;
  }
  EXPECT_EQ(index(accented, 1), 3u);
  EXPECT_EQ(index(accented, 100), accented.size());
}

TEST(PathOperations, WorkOnSlashSeparatedPaths) {
  struct Case {
    std::string path, last, extension, deletingLast, deletingExtension;
    std::vector<std::string> components;
  };
  const std::vector<Case> cases = {
      {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch", {"/", "tmp", "scratch.tiff"}},
      {"/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch", {"/", "tmp", "scratch"}},
      {"/tmp/", "tmp", "", "/", "/tmp", {"/", "tmp", "/"}},
      {"scratch///", "scratch", "", "", "scratch", {"scratch", "/"}},
      {"/", "/", "", "/", "/", {"/"}},
      {"", "", "", "", "", {}},
      {"scratch.tiff", "scratch.tiff", "tiff", "", "scratch", {"scratch.tiff"}},
      {"/dir/.profile", ".profile", "", "/dir", "/dir/.profile", {"/", "dir", ".profile"}},
      {"a/b..tiff", "b..tiff", "tiff", "a", "a/b.", {"a", "b..tiff"}},
      {"a.b/c", "c", "", "a.b", "a.b/c", {"a.b", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(stringByDeletingLastPathComponent(c.path), c.deletingLast) << c.path;
    EXPECT_EQ(stringByDeletingPathExtension(c.path), c.deletingExtension) << c.path;
    EXPECT_EQ(pathComponents(c.path), c.components) << c.path;
  }
  EXPECT_EQ(stringByAppendingPathComponent("/tmp", "scratch.tiff"), "/tmp/scratch.tiff");
  EXPECT_EQ(stringByAppendingPathComponent("/tmp/", "scratch.tiff"), "/tmp/scratch.tiff");
  EXPECT_EQ(stringByAppendingPathComponent("/", "scratch.tiff"), "/scratch.tiff");
  EXPECT_EQ(stringByAppendingPathComponent("", "scratch.tiff"), "scratch.tiff");
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/scratch.old", "tiff"), "/tmp/scratch.old.tiff");
  EXPECT_EQ(stringByAppendingPathExtension("/tmp/", "tiff"), "/tmp.tiff");
  EXPECT_EQ(stringByAppendingPathExtension("", "tiff"), std::nullopt);
  EXPECT_EQ(stringByAppendingPathExtension("//", "tiff"), std::nullopt);
  EXPECT_EQ(stringByAppendingPathExtension("a", "b/c"), std::nullopt);
}

TEST(SizeWithConstrainedWidth, UsesTheSharedMeasurer) {
  ScopedService fixed{platform::ui::TextMeasurer::service(), std::make_shared<platform::ui::FixedAdvanceTextMeasurer>()};
  const platform::ui::Font font("Any", 10);
  EXPECT_EQ(sizeWithConstrainedWidth("ab cd", 20, font), (platform::ui::Size{10, 24}));
  EXPECT_EQ(sizeWithConstrainedWidth("abc", 1000, font), (platform::ui::Size{15, 12}));
}

TEST(FixUrlAddress, CompletesRelativeAddressesWithTheAssetHost) {
  test::ScopedAssetHost host("https://assets.example.test/");
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> expected;
    bool readsHost;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, false},
      {"https://cdn.example.test/a.png", "https://cdn.example.test/a.png", false},
      {"httpfoo", "httpfoo", false},  // the prefix test is literal
      {"", "https://assets.example.test/", true},
      {"HTTP://cdn.example.test/a.png", "https://assets.example.test/HTTP://cdn.example.test/a.png", true},
      {" http://x", "https://assets.example.test/ http://x", true},
      {"http\u0301://x", "https://assets.example.test/http\u0301://x", true},  // the fourth character is not "p"
      {"http\u200D", "https://assets.example.test/http\u200D", true},
      {"http\u00E9", "http\u00E9", false},
      {"/img/a.png", "https://assets.example.test//img/a.png", true},  // no separator handling
      {"img/a.png", "https://assets.example.test/img/a.png", true},
  };
  for (const auto& c : cases) {
    platform::runtime::LogCapture log;
    EXPECT_EQ(fixUrlAddress(c.address), c.expected) << c.address.value_or("(none)");
    const auto hostLines = std::count_if(log.lines().begin(), log.lines().end(),
                                         [](const std::string& line) { return line.starts_with("Host "); });
    EXPECT_EQ(hostLines, c.readsHost ? 1 : 0) << c.address.value_or("(none)");
  }
}

TEST(FixUrlAddress, EmptyHostLeavesAddressesAsTheyAre) {
  test::ScopedAssetHost host("");
  EXPECT_EQ(fixUrlAddress("img/a.png"), "img/a.png");
}

}  // namespace
}  // namespace otv
