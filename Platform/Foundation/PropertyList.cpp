#include "Platform/Foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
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

// Reads the parts of a binary list that say where its dictionaries' keys are. Only what can be
// read is looked at: a list whose tables or objects fall outside the bytes is left to libplist,
// which refuses it.
class BinaryListKeys {
 public:
  explicit BinaryListKeys(std::string_view bytes) : bytes_(bytes) {}

  // False when some dictionary key holds a NUL character. libplist keeps keys as C strings and
  // stops the process on such a key while handing it out, so the list must not reach it.
  bool keysAreCStrings() {
    constexpr std::size_t kTrailerSize = 32;
    if (!bytes_.starts_with("bplist") || bytes_.size() < 8 + kTrailerSize) return true;
    const std::size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = static_cast<std::uint8_t>(bytes_[trailer + 6]);
    referenceSize_ = static_cast<std::uint8_t>(bytes_[trailer + 7]);
    if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return true;
    objectCount_ = readUnsigned(trailer + 8, 8).value_or(0);
    offsetTable_ = readUnsigned(trailer + 24, 8).value_or(bytes_.size());
    if (offsetTable_ >= trailer || objectCount_ > (trailer - offsetTable_) / offsetSize_) return true;
    for (std::uint64_t index = 0; index < objectCount_; ++index) {
      if (!dictionaryKeysAreCStrings(index)) return false;
    }
    return true;
  }

 private:
  std::optional<std::uint64_t> readUnsigned(std::uint64_t at, std::uint64_t size) const {
    if (at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes_[at + i]);
    return value;
  }

  std::optional<std::uint64_t> objectOffset(std::uint64_t index) const {
    if (index >= objectCount_) return std::nullopt;
    return readUnsigned(offsetTable_ + index * offsetSize_, offsetSize_);
  }

  // An object's marker nibble count, or for a count of 15 the integer object after the marker.
  // Gives the count and moves `at` past it.
  std::optional<std::uint64_t> readCount(std::uint64_t& at) const {
    const auto marker = readUnsigned(at, 1);
    if (!marker) return std::nullopt;
    ++at;
    if ((*marker & 0x0F) != 0x0F) return *marker & 0x0F;
    const auto sizeMarker = readUnsigned(at, 1);
    if (!sizeMarker || (*sizeMarker & 0xF0) != 0x10 || (*sizeMarker & 0x0F) > 3) return std::nullopt;
    ++at;
    const std::uint64_t size = std::uint64_t{1} << (*sizeMarker & 0x0F);
    const auto count = readUnsigned(at, size);
    at += size;
    return count;
  }

  bool dictionaryKeysAreCStrings(std::uint64_t index) const {
    const auto offset = objectOffset(index);
    if (!offset || *offset >= bytes_.size()) return true;
    if ((static_cast<std::uint8_t>(bytes_[*offset]) & 0xF0) != 0xD0) return true;
    std::uint64_t at = *offset;
    const auto count = readCount(at);
    if (!count || *count > bytes_.size()) return true;
    for (std::uint64_t i = 0; i < *count; ++i) {
      const auto key = readUnsigned(at + i * referenceSize_, referenceSize_);
      if (!key) return true;
      if (!stringIsCString(*key)) return false;
    }
    return true;
  }

  bool stringIsCString(std::uint64_t index) const {
    const auto offset = objectOffset(index);
    if (!offset || *offset >= bytes_.size()) return true;
    const auto kind = static_cast<std::uint8_t>(bytes_[*offset]) & 0xF0;
    if (kind != 0x50 && kind != 0x60) return true;
    std::uint64_t at = *offset;
    const auto count = readCount(at);
    if (!count || at > bytes_.size()) return true;
    const std::uint64_t unit = kind == 0x50 ? 1 : 2;
    const std::uint64_t units = std::min<std::uint64_t>(*count, (bytes_.size() - at) / unit);
    for (std::uint64_t i = 0; i < units; ++i) {
      if (readUnsigned(at + i * unit, unit) == 0u) return false;
    }
    return true;
  }

  std::string_view bytes_;
  std::uint8_t offsetSize_ = 0;
  std::uint8_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t offsetTable_ = 0;
};

std::optional<PropertyListValue> fail(const char* reason, std::string* error) {
  if (error) *error = reason;
  return std::nullopt;
}

}  // namespace

std::optional<PropertyListValue> parsePropertyList(std::string_view bytes, std::string* error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.empty()) return fail("empty property list", error);
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return fail("property list too large", error);
  if (!BinaryListKeys(bytes).keysAreCStrings()) {
    return fail("property list has a dictionary key holding a NUL character", error);
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return fail("not a property list", error);
  const PlistPtr owner(root);
  auto value = convert(root, 0);
  if (!value) return fail("property list holds an unsupported value or nests too deeply", error);
  return value;
}

}  // namespace platform::foundation
