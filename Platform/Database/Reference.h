#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Database/DataSnapshot.h"
#include "Platform/Database/EventType.h"
#include "Platform/Database/Path.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/Foundation/JsonValue.h"

namespace platform::database {

class Database;

/// A location in one database, by path. Cheap to copy; it does not keep the database alive: once
/// the database is gone, every operation does nothing.
///
/// A path with a key the service cannot store (empty, or holding ".", "#", "$", "[", "]" or a
/// control character; ".info" is allowed as the first key) makes an invalid reference: its
/// operations do nothing but write one console line.
class Reference {
 public:
  using Callback = std::function<void(const DataSnapshot&)>;
  /// Told why an observer ended on the client's own account (the server's refusal, such as
  /// "permission_denied"); the observer is gone by then.
  using Cancel = std::function<void(const std::string& reason)>;
  /// One observer, as `observe` registered it; 0 is no observer.
  using ObserverHandle = std::uint64_t;

  /// A reference to no database: every operation does nothing.
  Reference() = default;

  /// The location at the slash-separated `path` below this one.
  Reference child(std::string_view path) const;
  /// A new child with a generated, time-ordered key (nothing is written).
  Reference childByAutoId() const;

  /// The last key (none for the root).
  std::optional<std::string> key() const;
  /// The path from the root, "/" for the root itself.
  std::string pathText() const { return database::pathText(path_); }
  const Path& path() const { return path_; }
  bool isValid() const { return valid_; }

  /// Observes this location. The callback runs on the main loop, never inside this call; an
  /// observer of a location whose value is already known gets it (or its children) at once.
  /// When the server refuses to let this client read the location, every observer of it ends,
  /// a console line says so, and `cancel` (when given) runs once on the main loop.
  /// Returns the observer's handle (0 when nothing was registered: an invalid reference or no
  /// database).
  ObserverHandle observe(EventType type, Callback callback, Cancel cancel = {}) const;
  /// Removes every observer registered at exactly this path (through any reference); observers
  /// below it stay.
  void removeAllObservers() const;
  /// Removes the one observer `observe` returned `handle` for, whatever reference registered it;
  /// the other observers of its location stay, and its events not yet delivered are dropped. The
  /// location is no longer listened to once its last observer goes. A handle already removed, or
  /// 0, does nothing.
  void removeObserver(ObserverHandle handle) const;

  /// Replaces the value here (null removes it). Writes go out in order and survive reconnects.
  void setValue(const foundation::JsonValue& value) const;
  /// Replaces the value here with a map of texts.
  void setValue(const std::map<std::string, std::string>& record) const;
  /// Sets several children at once; keys may be slash-separated paths below this location.
  void updateChildValues(const foundation::JsonObject& values) const;
  /// Deletes the value here.
  void removeValue() const;
  /// Asks the server to delete the value here when this client's connection ends.
  void onDisconnectRemoveValue() const;
  /// Cancels what was asked of the server for this location and below on disconnect.
  void cancelDisconnectOperations() const;

 private:
  friend class Database;
  Reference(std::weak_ptr<Database> database, Path path, bool valid)
      : database_(std::move(database)), path_(std::move(path)), valid_(valid) {}

  std::shared_ptr<Database> usable(std::string_view operation) const;

  std::weak_ptr<Database> database_;
  Path path_;
  bool valid_ = false;
};

}  // namespace platform::database
