#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Database/EventType.h"
#include "Platform/Database/Path.h"
#include "Platform/Database/Reference.h"
#include "Platform/Database/Transport.h"
#include "Platform/Foundation/JsonValue.h"

namespace platform::database {

/// A client of one realtime database, speaking the service's websocket protocol (version 5).
///
/// It keeps one connection, reconnecting with backoff, and one listen per observed path with a
/// cached copy of the value there; child events come from comparing the cache before and after
/// each change, in the service's key order, per change: removed, added, changed, then value.
/// Observers see the values the server sends (this client's own writes are not shown ahead of
/// the server). A push whose data would lie deeper than `foundation::kMaxJsonDepth` levels below
/// the root, the keys of its path counted, is refused whole with a console line (the values kept
/// are copied and compared recursively). A listen the server refuses ends with all its observers.
/// The location ".info/connected" is kept locally: false until the server's hello, true while
/// connected.
/// Everything runs on the main loop; every callback runs there.
///
/// Closing: destroying the database closes the connection, and the server then runs the
/// operations armed for this client's disconnect.
class Database : public std::enable_shared_from_this<Database> {
 public:
  /// A client for the database at `url` ("https://<ns>.firebaseio.com",
  /// "http://127.0.0.1:9000?ns=<ns>"), connecting at once over `transports` (the websocket
  /// transport when empty). Nothing, with a console line, when the URL cannot be used.
  static std::shared_ptr<Database> open(std::string_view url, TransportFactory transports = {});

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// The root location; every operation on the database goes through a reference.
  Reference root();

  /// The most children of one merge from the server applied in one turn of the loop. A longer
  /// merge goes over turns, in the service's key order, each slice once the events of the one
  /// before were delivered; value observers hear its result once, after its last child events,
  /// and observers that join meanwhile start from that result. A listen above the merge's
  /// location hears it once too, at its end: its child there added, changed or removed (with the
  /// child's former value) as the whole merge leaves it, then its value. The server's next messages wait
  /// till it is done. A whole value (an object, or null) that changes more children than this
  /// goes the same way, as the merge of its children and of the removal of those it lacks; child
  /// events then come slice by slice, not all removals first.
  static constexpr std::size_t kMergeChildrenPerTurn = 2000;

 private:
  friend class Reference;
  struct State;
  struct Key {};

  Reference::ObserverHandle observe(const Path& path, EventType type, Reference::Callback callback,
                                    Reference::Cancel cancel);
  void removeAllObservers(const Path& path);
  void removeObserver(Reference::ObserverHandle handle);
  void write(const Path& path, const foundation::JsonValue& value);
  void update(const Path& path, const foundation::JsonValue& values);
  void onDisconnectWrite(const Path& path, const foundation::JsonValue& value);
  void cancelDisconnect(const Path& path);
  std::string nextPushKey();

 public:
  Database(Key, std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform::database
