#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::foundation {

/// The members of a JSON object, held in one array in the order of their keys (plain byte order,
/// as a `std::map` of strings keeps them). A member costs its key and its value and nothing more,
/// where a tree map's node costs about twice that; a database of forty thousand broadcaster
/// records holds a million members.
///
/// Finding a key is a binary search. Adding a key after the last one is cheap; adding or removing
/// one elsewhere moves the members after it, so members that come in any order are gathered and
/// sorted once (`sortGathered`, what the parser does) and runs of new members are joined in one pass
/// (`mergeFrom`, `joinNew`). Objects of up to `kExactUpTo` members hold no spare room.
///
/// Adding or removing a member invalidates references and iterators to the object's members (as a
/// vector's are); changing a member's value does not. A member may still be added with a key or
/// value that lives in the same object (`o.emplace(k, o.at(j))`, or a key that is a string view
/// into another's), as in a `std::map`: it is read before any member moves. So may `o[k] = o[j]`
/// for `Json`, whose assignment takes its value by copy: the right side of `=` goes first, and g++
/// and clang make that copy before they evaluate `o[k]`, which adds the member (the tests hold
/// them to it). For a value type whose assignment takes a reference, copy the value first.
/// Copies, comparisons and iteration behave as a `std::map`'s do, members in key order.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class IgnoredAllocator = std::allocator<std::pair<const Key, T>>>
class KeyOrderedObject : public std::vector<std::pair<Key, T>> {
  using Container = std::vector<std::pair<Key, T>>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using size_type = typename Container::size_type;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using key_compare = std::less<>;

  /// Objects up to this many members grow one member at a time, holding no spare room.
  static constexpr size_type kExactUpTo = 16;

  KeyOrderedObject() = default;
  template <class It>
  KeyOrderedObject(It first, It last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }
  KeyOrderedObject(std::initializer_list<value_type> members) : KeyOrderedObject(members.begin(), members.end()) {}

  /// The first member whose key is not before `key`.
  template <class K>
  iterator lowerBound(const K& key) {
    return std::lower_bound(this->begin(), this->end(), key, before<K>);
  }
  template <class K>
  const_iterator lowerBound(const K& key) const {
    return std::lower_bound(this->begin(), this->end(), key, before<K>);
  }

  template <class K>
  iterator find(const K& key) {
    auto it = lowerBound(key);
    return it != this->end() && !key_compare{}(key, it->first) ? it : this->end();
  }
  template <class K>
  const_iterator find(const K& key) const {
    auto it = lowerBound(key);
    return it != this->end() && !key_compare{}(key, it->first) ? it : this->end();
  }
  template <class K>
  size_type count(const K& key) const {
    return find(key) == this->end() ? 0 : 1;
  }
  template <class K>
  bool contains(const K& key) const {
    return find(key) != this->end();
  }

  /// Adds a member made of `args` under `key` unless the key is held; its place either way.
  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    auto place = this->end();
    if (!this->empty() && !key_compare{}(this->back().first, key)) {
      place = lowerBound(key);
      if (place != this->end() && !key_compare{}(key, place->first)) return {place, false};
    }
    shiftedMembers() += static_cast<size_type>(this->end() - place);
    return {addAt(place, std::forward<K>(key), std::forward<Args>(args)...), true};
  }
  std::pair<iterator, bool> insert(const value_type& member) { return emplace(member.first, member.second); }
  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(std::move(member.first), std::move(member.second));
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  /// The value under `key`, added null when not held. (A number is a position, as in a vector.)
  template <class K, class = std::enable_if_t<!std::is_integral_v<std::remove_cvref_t<K>>>>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key)).first->second;
  }
  using Container::operator[];
  template <class K>
  T& at(const K& key) {
    auto it = find(key);
    if (it == this->end()) throw std::out_of_range("key not found");
    return it->second;
  }
  template <class K>
  const T& at(const K& key) const {
    auto it = find(key);
    if (it == this->end()) throw std::out_of_range("key not found");
    return it->second;
  }

  iterator erase(const_iterator position) {
    shiftedMembers() += static_cast<size_type>(this->cend() - position - 1);
    return Container::erase(position);
  }
  iterator erase(const_iterator first, const_iterator last) {
    shiftedMembers() += static_cast<size_type>(this->cend() - last);
    return Container::erase(first, last);
  }
  template <class K, class = std::enable_if_t<!std::is_convertible_v<const K&, const_iterator>>>
  size_type erase(const K& key) {
    auto it = find(key);
    if (it == this->end()) return 0;
    erase(it);
    return 1;
  }

  /// The members moved so far on the calling thread to open a gap for one member added before an
  /// object's last, or to close the gap members removed left: what placing members one at a time
  /// costs (the one-pass `sortGathered`, `joinNew` and `mergeFrom` are not counted). For tests that
  /// hold a caller to joining runs of members in one pass.
  static size_type& shiftedMembers() {
    thread_local size_type shifted = 0;
    return shifted;
  }

  /// Appends a member in no particular place, for `sortGathered` to put in order: until then the
  /// object may only be gathered into.
  template <class K, class... Args>
  void gather(K&& key, Args&&... args) {
    if (this->size() == this->capacity() && livesHere(key, args...)) {
      grow(static_cast<std::ptrdiff_t>(this->size()), std::forward<K>(key), std::forward<Args>(args)...);
      return;
    }
    makeRoom(1);
    Container::emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
  }
  /// Puts gathered members in key order; of members with the same key, the one gathered last
  /// stays, wherever the repeats stand.
  void sortGathered() {
    // Members gathered in key order with no key twice (what a writer's text mostly holds) are
    // left as they are; a key repeated next to itself is in order too, and still goes.
    const auto notBefore = [](const value_type& a, const value_type& b) { return !byKey(a, b); };
    const auto firstOutOfLine = std::adjacent_find(this->begin(), this->end(), notBefore);
    if (firstOutOfLine == this->end()) return;
    if (!std::is_sorted(firstOutOfLine, this->end(), byKey)) std::stable_sort(this->begin(), this->end(), byKey);
    auto last = std::unique(this->rbegin(), this->rend(), sameKey);
    Container::erase(this->begin(), last.base());
  }

  /// Adds `added`, members whose keys are in order and none held here, in one pass.
  void joinNew(std::vector<value_type>&& added) {
    if (added.empty()) return;
    const auto middle = this->size();
    makeRoom(added.size());
    for (auto& member : added) Container::push_back(std::move(member));
    std::inplace_merge(this->begin(), this->begin() + static_cast<std::ptrdiff_t>(middle), this->end(), byKey);
  }
  /// Takes every member of `other`, replacing the value of a key held here (the later value wins).
  /// Costs in proportion to both objects, not to their product.
  void mergeFrom(KeyOrderedObject&& other) {
    std::vector<value_type> added;
    auto place = this->begin();
    for (auto& member : other) {
      place = std::lower_bound(place, this->end(), member.first, before<Key>);
      if (place != this->end() && place->first == member.first) {
        place->second = std::move(member.second);
      } else {
        added.push_back(std::move(member));
      }
    }
    other.clear();
    joinNew(std::move(added));
  }

 private:
  template <class K>
  static bool before(const value_type& member, const K& key) {
    return key_compare{}(member.first, key);
  }
  static bool byKey(const value_type& a, const value_type& b) { return a.first < b.first; }
  static bool sameKey(const value_type& a, const value_type& b) { return a.first == b.first; }

  // Builds a member of `key` and `args` at `place`. A key or value taken from this object is read
  // before anything moves: with room, the vector builds the member before it shifts the ones after
  // it; when the object must grow, see `grow`.
  template <class K, class... Args>
  iterator addAt(const_iterator place, K&& key, Args&&... args) {
    if (this->size() == this->capacity()) {
      return grow(place - this->cbegin(), std::forward<K>(key), std::forward<Args>(args)...);
    }
    if (place == this->cend()) {
      Container::emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
      return std::prev(this->end());
    }
    return Container::emplace(place, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
  }
  // Makes room and builds the member at `at`. A member built of something that lives in the object
  // is built first and moved in; the common growth, of something from elsewhere, costs no more
  // move.
  template <class K, class... Args>
  iterator grow(std::ptrdiff_t at, K&& key, Args&&... args) {
    if (livesHere(key, args...)) {
      value_type member(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                        std::forward_as_tuple(std::forward<Args>(args)...));
      makeRoom(1);
      return Container::insert(this->cbegin() + at, std::move(member));
    }
    makeRoom(1);
    return Container::emplace(this->cbegin() + at, std::piecewise_construct,
                              std::forward_as_tuple(std::forward<K>(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
  }

  // Whether one of `args` lives in this object's members, or is a pointer or a string view into
  // them (a short key's characters are held in its member).
  template <class... Args>
  bool livesHere(const Args&... args) const {
    if (this->empty()) return false;
    const auto* first = reinterpret_cast<const char*>(this->data());
    const auto* last = reinterpret_cast<const char*>(this->data() + this->size());
    const auto within = [&](const void* at) {
      const auto* byte = static_cast<const char*>(at);
      return !std::less<>{}(byte, first) && std::less<>{}(byte, last);
    };
    const auto refersHere = [&](const auto& arg) {
      using Arg = std::remove_cvref_t<decltype(arg)>;
      if (within(std::addressof(arg))) return true;
      if constexpr (std::is_pointer_v<Arg> && std::is_object_v<std::remove_pointer_t<Arg>>) {
        return within(arg);
      } else if constexpr (std::is_same_v<Arg, std::string_view>) {
        return within(arg.data());
      } else {
        return false;
      }
    };
    return (refersHere(args) || ...);
  }

  void makeRoom(size_type more) {
    const size_type wanted = this->size() + more;
    if (wanted <= this->capacity()) return;
    if (wanted <= kExactUpTo) {
      this->reserve(wanted);
    } else {
      this->reserve(std::max(wanted, this->size() * 2));
    }
  }
};

}  // namespace platform::foundation
