#pragma once

namespace platform::database {

/// What an observer of a location is told about.
enum class EventType {
  /// The location's whole value: once it is known, then every new value.
  value,
  /// One child per call: each child present when the observer starts, then each new child.
  childAdded,
  /// A child whose value changed, with its new value.
  childChanged,
  /// A child that was deleted, with its last value.
  childRemoved,
};

}  // namespace platform::database
