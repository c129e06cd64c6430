// Our JSON values, whose objects keep their members in one array in key order, against nlohmann's
// own values, whose objects are tree maps (std::map). The input's text up to its first NUL byte is
// read by both readers: both refuse it, or both read the same value. Then the bytes after the NUL
// drive the same changes on an object of each side (the value read when it is an object, else an
// empty one): members added, assigned and removed, runs gathered or joined with keys repeated next
// to each other or apart, keys and values taken from the same object, a step into a member object
// or back to the top; after each change both sides hold the same members in the same order. The
// tree maps' side is fed from the input alone, never from ours.
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonDepth.h"
#include "Platform/Foundation/JsonParse.h"

namespace {

using Ours = platform::foundation::Json;
using Theirs = nlohmann::json;
using otvfuzz::require;

constexpr int kMaxSteps = 512;
constexpr std::size_t kMaxRun = 24;

// The change bytes, read one at a time; zeros once they run out.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t next() { return empty() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Keys new members take: neighbours in byte order ("a" < "aa" < "b"), numbers that sort as text
// ("k10" < "k2"), the empty key, one past ASCII.
const std::vector<std::string> kKeys = {"", "a", "aa", "b", "c", "id", "k1", "k10", "k2", "z", "A", "\xc3\xa9"};

// A key from one byte: with the high bit, one the object holds (by its place in key order), else
// one of `kKeys`.
std::string key(std::uint8_t byte, const Theirs& object) {
  if ((byte & 0x80) != 0 && !object.empty()) {
    auto member = object.begin();
    std::advance(member, (byte & 0x7f) % object.size());
    return member.key();
  }
  return kKeys[byte % kKeys.size()];
}

// A value from one byte, the same on both sides; strings and containers are held outside the
// member, as a value read from text is.
template <class J>
J value(std::uint8_t byte) {
  const int n = byte;
  switch (byte % 6) {
    case 0:
      return J(nullptr);
    case 1:
      return J(n);
    case 2:
      return J("v" + std::to_string(n));
    case 3:
      return J(std::string(40, static_cast<char>('a' + n % 26)));
    case 4:
      return J::object({{"x", n}, {"y", std::string(20, 'y')}});
    default:
      return J::array({n, "e"});
  }
}

// A run of members as both sides take it: gathered in any order on ours, then put in order; on the
// tree map, assigned one after the other (the last of repeated keys wins). A value taken from the
// object is its value before the run.
void gatheredRun(Bytes& bytes, Ours::object_t& ours, Theirs& theirs, bool intoTheObject) {
  const std::size_t count = bytes.next() % kMaxRun;
  const std::size_t held = ours.size();
  std::map<std::string, Theirs> later;
  Ours::object_t run;
  auto& target = intoTheObject ? ours : run;
  std::string previous;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t choice = bytes.next();
    // A key repeated next to itself, or another.
    const std::string k = (choice & 1) != 0 && i > 0 ? previous : key(bytes.next(), theirs);
    const std::uint8_t from = bytes.next();
    if ((choice & 2) != 0 && held > 0) {
      // The value of a member the object held before the run; found by place, as an object
      // being gathered into may not be searched.
      const std::size_t place = from % held;
      target.gather(k, ours[place].second);
      later[k] = std::next(theirs.begin(), static_cast<std::ptrdiff_t>(place)).value();
    } else {
      target.gather(k, value<Ours>(from));
      later[k] = value<Theirs>(from);
    }
    previous = k;
  }
  if (intoTheObject) {
    ours.sortGathered();
  } else {
    run.sortGathered();
    ours.mergeFrom(std::move(run));
  }
  for (auto& [k, v] : later) theirs[k] = std::move(v);
}

void change(Bytes& bytes, Ours& oursTop, Theirs& theirsTop) {
  Ours* oursAt = &oursTop;
  Theirs* theirsAt = &theirsTop;
  for (int step = 0; step < kMaxSteps && !bytes.empty(); ++step) {
    Ours& ours = *oursAt;
    Theirs& theirs = *theirsAt;
    auto& members = ours.get_ref<Ours::object_t&>();
    auto& tree = theirs.get_ref<Theirs::object_t&>();
    const std::uint8_t operation = bytes.next();
    switch (operation % 12) {
      case 0: {
        const std::string k = key(bytes.next(), theirs);
        const std::uint8_t v = bytes.next();
        require(members.emplace(k, value<Ours>(v)).second == tree.emplace(k, value<Theirs>(v)).second);
        break;
      }
      case 1: {
        const std::string k = key(bytes.next(), theirs);
        const std::uint8_t v = bytes.next();
        ours[k] = value<Ours>(v);
        theirs[k] = value<Theirs>(v);
        break;
      }
      case 2: {
        // Assigned a member of the same object (added null first when not held, on both sides).
        const std::string k = key(bytes.next(), theirs);
        const std::string from = key(bytes.next(), theirs);
        ours[k] = ours[from];
        theirs[k] = theirs[from];
        break;
      }
      case 3: {
        // Added with the value of a member of the same object.
        const std::string k = key(bytes.next(), theirs);
        const std::string from = key(bytes.next() | 0x80, theirs);
        if (!tree.contains(from)) break;
        require(members.emplace(k, members.at(from)).second == tree.emplace(k, tree.at(from)).second);
        break;
      }
      case 4: {
        const std::string k = key(bytes.next(), theirs);
        require(ours.erase(k) == theirs.erase(k));
        break;
      }
      case 5: {
        const std::string k = key(bytes.next(), theirs);
        const std::uint8_t v = bytes.next();
        require(members.insert(Ours::object_t::value_type(k, value<Ours>(v))).second ==
                tree.insert(Theirs::object_t::value_type(k, value<Theirs>(v))).second);
        break;
      }
      case 6:
      case 7:
        gatheredRun(bytes, members, theirs, operation % 12 == 7);
        break;
      case 8: {
        // New members in key order, none held, joined in one pass.
        std::map<std::string, std::uint8_t> added;
        const std::size_t count = bytes.next() % kMaxRun;
        for (std::size_t i = 0; i < count; ++i) {
          const std::string k = key(bytes.next(), theirs) + std::to_string(bytes.next() % 4);
          const std::uint8_t v = bytes.next();
          if (!tree.contains(k)) added.insert_or_assign(k, v);
        }
        std::vector<Ours::object_t::value_type> run;
        for (const auto& [k, v] : added) {
          run.emplace_back(k, value<Ours>(v));
          theirs[k] = value<Theirs>(v);
        }
        members.joinNew(std::move(run));
        break;
      }
      case 9: {
        // Back to the top, or into a member (made an empty object on both sides when it is not
        // one).
        const std::uint8_t choice = bytes.next();
        if ((choice & 1) != 0 || tree.empty()) {
          oursAt = &oursTop;
          theirsAt = &theirsTop;
          break;
        }
        const std::string k = key(choice | 0x80, theirs);
        if (!theirs[k].is_object()) {
          ours[k] = Ours::object();
          theirs[k] = Theirs::object();
        }
        oursAt = &ours[k];
        theirsAt = &theirs[k];
        break;
      }
      case 10: {
        // Added under a key that is a view of the start of a held key (a short key's characters
        // are held in its member).
        if (tree.empty()) break;
        const std::string from = key(bytes.next() | 0x80, theirs);
        std::size_t length = bytes.next() % (from.size() + 1);
        // Not inside a character (the key would be no text).
        while (length < from.size() && (static_cast<unsigned char>(from[length]) & 0xc0) == 0x80) --length;
        const std::uint8_t v = bytes.next();
        const std::string_view k = std::string_view(members.find(from)->first).substr(0, length);
        require(members.emplace(k, value<Ours>(v)).second ==
                tree.emplace(from.substr(0, length), value<Theirs>(v)).second);
        break;
      }
      default: {
        // A copy holds no spare room: the next member added to it makes it grow.
        Ours copy = ours;
        require(copy == ours);
        ours = std::move(copy);
        break;
      }
    }
    require(oursAt->dump() == theirsAt->dump());
  }
  require(oursTop.dump() == theirsTop.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  otvfuzz::silenceConsole();
  const std::string_view input = otvfuzz::text(data, size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  Bytes changes(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  Ours ours = Ours::object();
  Theirs theirs = Theirs::object();
  // Callers refuse deeper or larger text before reading it (values are copied and printed
  // recursively).
  if (platform::foundation::jsonBoundsProblem(text) == platform::foundation::JsonBoundsProblem::none) {
    Ours read = platform::foundation::parseJson(text);
    Theirs expected = Theirs::parse(text, nullptr, false);
    require(read.is_discarded() == expected.is_discarded());
    if (!read.is_discarded()) {
      require(read.dump() == expected.dump());
      if (read.is_object()) {
        ours = std::move(read);
        theirs = std::move(expected);
      }
    }
  }
  change(changes, ours, theirs);
  return 0;
}
