#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform::foundation {

class PropertyListValue;

/// A property list's dictionary: text keys, kept sorted.
using PropertyListDictionary = std::map<std::string, PropertyListValue, std::less<>>;
using PropertyListArray = std::vector<PropertyListValue>;

/// A date: seconds since 2001-01-01 00:00:00 UTC.
struct PropertyListDate {
  double secondsSince2001 = 0;
  friend bool operator==(const PropertyListDate&, const PropertyListDate&) = default;
};

/// Raw bytes.
struct PropertyListData {
  std::string bytes;
  friend bool operator==(const PropertyListData&, const PropertyListData&) = default;
};

/// One value of a property list.
class PropertyListValue {
 public:
  using Storage = std::variant<std::string, bool, std::int64_t, double, PropertyListDate, PropertyListData,
                               PropertyListArray, PropertyListDictionary>;

  PropertyListValue(std::string text) : storage_(std::move(text)) {}
  PropertyListValue(const char* text) : storage_(std::string(text ? text : "")) {}
  PropertyListValue(bool flag) : storage_(flag) {}
  PropertyListValue(std::int64_t integer) : storage_(integer) {}
  PropertyListValue(double real) : storage_(real) {}
  PropertyListValue(PropertyListDate date) : storage_(date) {}
  PropertyListValue(PropertyListData data) : storage_(std::move(data)) {}
  PropertyListValue(PropertyListArray array) : storage_(std::move(array)) {}
  PropertyListValue(PropertyListDictionary dictionary) : storage_(std::move(dictionary)) {}

  const Storage& storage() const { return storage_; }
  /// The value when it holds a T, else null.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }

  friend bool operator==(const PropertyListValue&, const PropertyListValue&) = default;

 private:
  Storage storage_;
};

/// The text stored under `key`, or nothing when the entry is missing or holds no text.
inline const std::string* textEntry(const PropertyListDictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : found->second.get<std::string>();
}

}  // namespace platform::foundation
