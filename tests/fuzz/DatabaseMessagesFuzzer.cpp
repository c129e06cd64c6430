// Server messages reaching the realtime database client. The input is the server's side of one
// connection after its hello: text frames separated by newlines, joined by the client into
// messages (a frame of digits announces pieces). The client listens at a few places and has
// writes in flight, so pushes, acknowledgements and control messages all meet live state.
#include <map>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "Platform/Database/Database.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Testing/Database/FakeNetwork.h"

namespace {

using namespace platform;

const char* const kHello = R"({"t":"c","d":{"t":"h","d":{"ts":1,"v":"5","h":"db.test","s":"s1"}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  otvfuzz::silenceConsole();
  auto loop = std::make_shared<runtime::ManualRunLoop>();
  runtime::ScopedService<runtime::RunLoop> scopedLoop{runtime::RunLoop::service(), loop};
  database::FakeNetwork network;
  std::shared_ptr<database::Database> db = database::Database::open("http://db.test?ns=fuzz", network.factory());
  otvfuzz::require(db != nullptr);

  std::size_t events = 0;
  auto count = [&events](const database::DataSnapshot&) { ++events; };
  for (auto type : {database::EventType::value, database::EventType::childAdded, database::EventType::childChanged,
                    database::EventType::childRemoved}) {
    db->root().child("a").observe(type, count);
  }
  db->root().child("a/b/c").observe(database::EventType::value, count);
  db->root().child(".info/connected").observe(database::EventType::value, count);
  db->root().child("w").setValue(std::map<std::string, std::string>{{"x", "1"}});
  db->root().child("p").onDisconnectRemoveValue();

  network.latest()->accept();
  network.latest()->deliver(kHello);
  loop->runPending();

  const std::string_view input = otvfuzz::text(data, size);
  std::size_t start = 0;
  while (start <= input.size()) {
    auto socket = network.latest();
    if (!socket || !socket->isLive()) break;
    const std::size_t end = std::min(input.find('\n', start), input.size());
    socket->deliver(std::string(input.substr(start, end - start)));
    loop->runPending();
    start = end + 1;
  }
  // Timers: keepalives, and a reconnect if the input ended the socket.
  loop->advance(60);
  db.reset();
  loop->runPending();
  return 0;
}
