#include "Platform/Foundation/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace platform::foundation {

namespace {

// Nesting deeper than this is refused rather than converted by recursion.
constexpr int kMaxDepth = 256;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<PropertyListValue> convert(plist_t node, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PropertyListValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return PropertyListValue(flag != 0);
    }
    case PLIST_UINT: {
      // Negative integers arrive in two's complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return PropertyListValue(static_cast<std::int64_t>(value));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return PropertyListValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyListValue(value);
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PropertyListValue(PropertyListDate{seconds + microseconds / 1e6});
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      PropertyListData data{std::string(bytes ? bytes : "", bytes ? length : 0)};
      std::free(bytes);
      return PropertyListValue(std::move(data));
    }
    case PLIST_ARRAY: {
      PropertyListArray array;
      const uint32_t size = plist_array_get_size(node);
      for (uint32_t i = 0; i < size; ++i) {
        auto element = convert(plist_array_get_item(node, i), depth + 1);
        if (!element) return std::nullopt;
        array.push_back(std::move(*element));
      }
      return PropertyListValue(std::move(array));
    }
    case PLIST_DICT: {
      PropertyListDictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      while (iterator) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!key || !value) {
          std::free(key);
          break;
        }
        std::string name(key);
        std::free(key);
        auto converted = convert(value, depth + 1);
        if (!converted) {
          std::free(iterator);
          return std::nullopt;
        }
        dictionary.insert_or_assign(std::move(name), std::move(*converted));
      }
      std::free(iterator);
      return PropertyListValue(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

std::optional<PropertyListValue> fail(const char* reason, std::string* error) {
  if (error) *error = reason;
  return std::nullopt;
}

}  // namespace

std::optional<PropertyListValue> parsePropertyList(std::string_view bytes, std::string* error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.empty()) return fail("empty property list", error);
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return fail("property list too large", error);
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return fail("not a property list", error);
  const PlistPtr owner(root);
  auto value = convert(root, 0);
  if (!value) return fail("property list holds an unsupported value or nests too deeply", error);
  return value;
}

}  // namespace platform::foundation
