#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Testing/Foundation/RecordingUrlOpener.h"
#include "Platform/Foundation/UrlOpener.h"
#include "Platform/Foundation/XdgUrlOpener.h"
#include "Platform/Runtime/GLibRunLoop.h"
#include "Platform/Runtime/Log.h"
#include "support/TestEnvironment.h"

namespace otvtest {

using platform::foundation::RecordingUrlOpener;
using platform::foundation::Url;
using platform::foundation::UrlOpener;
using platform::foundation::XdgUrlOpener;
using platform::runtime::GLibRunLoop;
using platform::runtime::LogCapture;

namespace {

Url url(const std::string& text) {
  auto parsed = Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(*Url::parse("x"));
}

// Puts a stand-in `xdg-open` first on PATH that writes each argument it gets on its own line.
class StubXdgOpen {
 public:
  StubXdgOpen() {
    dir_ = std::filesystem::temp_directory_path() / ("otv-xdg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream script(dir_ / "xdg-open");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir_ / "args").string()
           << ".tmp\"\nmv \"" << (dir_ / "args").string() << ".tmp\" \"" << (dir_ / "args").string() << "\"\n";
    script.close();
    ::chmod((dir_ / "xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~StubXdgOpen() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  bool ran() const { return std::filesystem::exists(dir_ / "args"); }
  std::string arguments() const {
    std::ifstream in(dir_ / "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path dir_;
  std::string oldPath_;
};

}  // namespace

TEST(XdgUrlOpener, OpensOnlyHttpAndHttpsUrlsWithAHost) {
  struct Case {
    const char* text;
    bool openable;
  } cases[] = {
      {"http://example.org/a?b=c", true},  {"HTTPS://example.org", true},    {"https://h:8443/x#frag", true},
      {"ftp://example.org/file", false},   {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false}, {"http:///no-host", false},     {"//example.org/relative", false},
      {"/just/a/path", false},             {"ytplayer://onReady", false},
  };
  for (const Case& c : cases) EXPECT_EQ(XdgUrlOpener::isOpenable(url(c.text)), c.openable) << c.text;
}

TEST(XdgUrlOpener, RefusesWithAConsoleLineThatSaysWhyAndStartsNothing) {
  StubXdgOpen stub;
  const std::pair<const char*, const char*> cases[] = {
      {"file:///etc/passwd", R"(UrlOpener: refused to open a URL that is not http or https (scheme "file"))"},
      {"/just/a/path", R"(UrlOpener: refused to open a URL that is not http or https (scheme ""))"},
      {"http:///no-host", R"(UrlOpener: refused to open a URL without a host: "http:///no-host")"},
      {"HTTPS:/path-only", R"(UrlOpener: refused to open a URL without a host: "HTTPS:/path-only")"},
  };
  XdgUrlOpener opener;
  for (const auto& [text, line] : cases) {
    LogCapture log;
    EXPECT_FALSE(opener.open(url(text))) << text;
    EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << text;
  }
  ::usleep(100 * 1000);
  EXPECT_FALSE(stub.ran());
}

TEST(XdgUrlOpener, PassesTheUrlAsOneArgumentWithoutAShell) {
  auto loop = std::make_shared<GLibRunLoop>();
  StubXdgOpen stub;
  XdgUrlOpener opener;
  // Characters a shell would act on stay inside the one argument.
  const std::string text = "https://example.org/a;b?q=$(touch%20x)&r='1'*;x#f";
  auto parsed = Url::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(opener.open(*parsed));
  ASSERT_TRUE(loop->runUntil([&] { return stub.ran(); }, 10.0));
  EXPECT_EQ(stub.arguments(), parsed->toString() + "\n");
}

TEST(XdgUrlOpener, ReportsAMissingProgram) {
  const char* path = std::getenv("PATH");
  std::string oldPath = path != nullptr ? path : "";
  ::setenv("PATH", "/nonexistent-otv", 1);
  LogCapture log;
  EXPECT_FALSE(XdgUrlOpener().open(url("https://example.org")));
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("could not start xdg-open"), std::string::npos);
}

// Starts no process: records each start and keeps its exit report for the test, or reports the
// exit at once.
struct RecordingLauncher {
  XdgUrlOpener::Launcher launcher() {
    return [this](const std::string& url, std::function<void()> exited) {
      started.push_back(url);
      if (endAtOnce) {
        exited();
      } else {
        running.push_back(std::move(exited));
      }
      return 0;
    };
  }

  bool endAtOnce = false;
  std::vector<std::string> started;
  std::vector<std::function<void()>> running;
};

TEST(XdgUrlOpener, AFloodOfOpensStartsABoundedNumberOfProcesses) {
  TestEnvironment env;
  RecordingLauncher launcher;
  XdgUrlOpener opener(launcher.launcher());
  const Url link = url("https://ads.example/next");
  LogCapture log;
  int accepted = 0;
  for (int i = 0; i < 1000; ++i) accepted += opener.open(link) ? 1 : 0;
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(launcher.started, std::vector<std::string>{"https://ads.example/next"});
  ASSERT_EQ(log.lines().size(), 999u) << "one line per refused open";
  EXPECT_EQ(log.lines()[0], "UrlOpener: refused, the last open started less than a second ago");

  // A minute of a hundred opens a second, while no process ends: the running ones are the bound.
  for (int second = 0; second < 60; ++second) {
    env.loop().advance(1.0);
    for (int i = 0; i < 100; ++i) opener.open(link);
  }
  EXPECT_EQ(launcher.started.size(), std::size_t(XdgUrlOpener::kMaxRunning));
  EXPECT_EQ(log.lines().back(), "UrlOpener: refused, 2 opens are still running");

  // Once they end, a tap opens its one link.
  for (const auto& exited : launcher.running) exited();
  launcher.running.clear();
  log.clear();
  EXPECT_TRUE(opener.open(url("https://sponsor.example/")));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(launcher.started.back(), "https://sponsor.example/");

  // Processes that end at once still start at most once a second.
  launcher.endAtOnce = true;
  launcher.started.clear();
  for (int quarter = 0; quarter < 240; ++quarter) {
    env.loop().advance(0.25);
    for (int i = 0; i < 10; ++i) opener.open(link);
  }
  EXPECT_EQ(launcher.started.size(), 60u);
}

TEST(UrlOpener, SharedOpenerIsReplaceableAndRestoredByNull) {
  auto recording = std::make_shared<RecordingUrlOpener>();
  {
    platform::runtime::ScopedService installed{UrlOpener::service(), recording};
    EXPECT_TRUE(UrlOpener::shared().open(url("ftp://anything.example/x")));
    ASSERT_EQ(recording->opened().size(), 1u);
    EXPECT_EQ(recording->opened()[0].toString(), "ftp://anything.example/x");
  }
  platform::runtime::ScopedService reset{UrlOpener::service(), nullptr};
  EXPECT_NE(dynamic_cast<XdgUrlOpener*>(&UrlOpener::shared()), nullptr);
}

}  // namespace otvtest
