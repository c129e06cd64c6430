#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace otv {

/// Overlay ids, each at most once, in order of rank and then of queueing: a queue when every rank
/// is the same, a schedule when ranks are times. Queueing an id again moves it to its new place.
/// Every operation costs at most logarithmic time in the number of ids queued.
class OverlayIdQueue {
 public:
  void push(const std::string& id, double rank = 0);
  /// False when `id` was not queued.
  bool erase(const std::string& id);
  bool contains(const std::string& id) const { return places_.contains(id); }
  bool empty() const { return order_.empty(); }
  std::size_t size() const { return order_.size(); }
  /// The first id; the queue must not be empty.
  const std::string& front() const { return order_.begin()->second; }
  /// The rank of the first id; the queue must not be empty.
  double frontRank() const { return order_.begin()->first.first; }
  /// Takes the first id out; the queue must not be empty.
  std::string pop();
  void clear();

 private:
  using Place = std::pair<double, std::uint64_t>;
  std::map<Place, std::string> order_;
  std::unordered_map<std::string, Place> places_;
  std::uint64_t next_ = 0;
};

}  // namespace otv
