#include "Platform/Foundation/JsonParse.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::foundation {
namespace {

// Builds values from the reader's events. An object's members are gathered as they come and put in
// key order once it closes; an open container is held by value on a stack and joins its parent
// when it closes, so nothing holds a reference into a container that is still growing.
class Builder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) {
    open_.push_back({Json::object(), {}});
    return true;
  }
  bool key(string_t& key) {
    open_.back().key = std::move(key);
    return true;
  }
  bool end_object() {
    Json done = std::move(open_.back().value);
    open_.pop_back();
    done.get_ref<Json::object_t&>().sortGathered();
    return add(std::move(done));
  }
  bool start_array(std::size_t) {
    open_.push_back({Json::array(), {}});
    return true;
  }
  bool end_array() {
    Json done = std::move(open_.back().value);
    open_.pop_back();
    return add(std::move(done));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  Json take() { return std::move(result_); }

 private:
  struct Open {
    Json value;
    string_t key;
  };

  bool add(Json value) {
    if (open_.empty()) {
      result_ = std::move(value);
      return true;
    }
    Open& parent = open_.back();
    if (parent.value.is_object()) {
      parent.value.get_ref<Json::object_t&>().gather(std::move(parent.key), std::move(value));
    } else {
      parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
    }
    return true;
  }

  std::vector<Open> open_;
  Json result_;
};

}  // namespace

Json parseJson(std::string_view text) {
  Builder builder;
  const bool read = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, /*strict=*/true,
                                    /*ignore_comments=*/false);
  return read ? builder.take() : Json(Json::value_t::discarded);
}

}  // namespace platform::foundation
