#pragma once

#include <map>
#include <string>
#include <variant>

namespace platform::foundation {

class AnalyticsValue;

/// An analytics event or part of one: text keys, kept sorted.
using AnalyticsDictionary = std::map<std::string, AnalyticsValue, std::less<>>;

/// One value of an analytics dictionary: a text, a boolean, a number or a nested dictionary.
class AnalyticsValue {
 public:
  using Storage = std::variant<std::string, bool, double, AnalyticsDictionary>;

  AnalyticsValue(std::string text) : storage_(std::move(text)) {}
  AnalyticsValue(const char* text) : storage_(std::string(text ? text : "")) {}
  AnalyticsValue(bool flag) : storage_(flag) {}
  AnalyticsValue(double number) : storage_(number) {}
  AnalyticsValue(AnalyticsDictionary dictionary) : storage_(std::move(dictionary)) {}

  const Storage& storage() const { return storage_; }
  /// The value when it holds a T (std::string, bool, double or AnalyticsDictionary), else null.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }

  friend bool operator==(const AnalyticsValue&, const AnalyticsValue&) = default;

 private:
  Storage storage_;
};

/// The dictionary as compact JSON text: texts as strings, booleans as true/false, numbers as
/// numbers (a non-finite number as null), nested dictionaries as objects.
std::string toJsonText(const AnalyticsDictionary& dictionary);

}  // namespace platform::foundation
