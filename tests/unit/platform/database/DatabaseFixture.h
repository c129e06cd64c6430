#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Database/Connection.h"
#include "Platform/Database/Database.h"
#include "Platform/Foundation/Json.h"
#include "Testing/Database/FakeNetwork.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Runtime/ManualRunLoop.h"

namespace otvtest {

using namespace platform;
using namespace platform::database;

using json = platform::foundation::Json;

/// One event an observer saw: its kind, the snapshot's key and its value as JSON.
struct Seen {
  std::string event;
  std::string key;
  json value;
  friend bool operator==(const Seen&, const Seen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.event << " " << seen.key << " " << seen.value.dump();
  }
};

/// `letter` then `index` in five digits ("k00042"): keys that sort as they are numbered.
inline std::string numberedKey(char letter, int index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return letter + digits;
}

inline const char* eventName(EventType type) {
  switch (type) {
    case EventType::value: return "value";
    case EventType::childAdded: return "added";
    case EventType::childChanged: return "changed";
    case EventType::childRemoved: return "removed";
  }
  return "";
}

/// A database client on fake sockets in virtual time; the test plays the server by hand.
class DatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override { database = Database::open("http://db.test?ns=test", network.factory()); }

  std::shared_ptr<FakeSocket> socket() { return network.latest(); }

  /// Opens the newest socket and says hello as `host`.
  void hello(const std::string& host = "db.test", const std::string& session = "s1") {
    socket()->accept();
    socket()->deliver(json{{"t", "c"}, {"d", {{"t", "h"}, {"d", {{"ts", 1}, {"v", "5"}, {"h", host}, {"s", session}}}}}}.dump());
    loop->runPending();
  }

  void deliver(const json& message) {
    socket()->deliver(message.dump());
    loop->runPending();
  }
  void push(const std::string& path, const json& data, const std::string& action = "d") {
    deliver({{"t", "d"}, {"d", {{"a", action}, {"b", {{"p", path}, {"d", data}}}}}});
  }
  void acknowledge(const json& requestId, const std::string& status = "ok") {
    deliver({{"t", "d"}, {"d", {{"r", requestId}, {"b", {{"s", status}, {"d", json::object()}}}}}});
  }

  /// The requests the client sent on the newest socket (frames joined, keepalives left out).
  std::vector<json> requests() {
    std::vector<json> out;
    std::size_t expected = 0;
    std::string joined;
    for (const auto& text : socket()->sent()) {
      if (expected > 0) {
        joined += text;
        if (--expected == 0) out.push_back(json::parse(std::exchange(joined, std::string()))["d"]);
      } else if (text == "0") {
        continue;
      } else if (text.find_first_not_of("0123456789") == std::string::npos) {
        expected = std::stoul(text);
      } else {
        out.push_back(json::parse(text)["d"]);
      }
    }
    return out;
  }
  /// The actions of `requests()`, with their paths: "q /a", "p /a/b", ...
  std::vector<std::string> requestLines() {
    std::vector<std::string> lines;
    for (const auto& request : requests()) lines.push_back(request["a"].get<std::string>() + " " + request["b"].value("p", ""));
    return lines;
  }

  /// Observes `path` for every kind in `types`, recording into `seen`.
  void watch(const std::string& path, std::vector<EventType> types, std::vector<Seen>& seen) {
    for (auto type : types) {
      database->root().child(path).observe(type, [&seen, type](const DataSnapshot& snapshot) {
        seen.push_back({eventName(type), snapshot.key().value_or(""), foundation::JsonAccess::json(snapshot.value())});
      });
    }
  }

  std::shared_ptr<runtime::ManualRunLoop> loop = std::make_shared<runtime::ManualRunLoop>();
  runtime::ScopedService<runtime::RunLoop> scopedLoop{runtime::RunLoop::service(), loop};
  FakeNetwork network;
  std::shared_ptr<Database> database;
};

inline const std::vector<EventType> kAllEvents = {EventType::childRemoved, EventType::childAdded, EventType::childChanged,
                                                  EventType::value};

}  // namespace otvtest
