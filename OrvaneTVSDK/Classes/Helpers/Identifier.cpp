#include "Helpers/Identifier.h"

#include <algorithm>
#include <cmath>

#include "Extensions/Float+Random.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/RunLoop.h"

namespace otv {

namespace {

constexpr int kTimeDigits = 8;
constexpr int kRandomDigits = 12;
constexpr double kClockLimit = 281474976710656.0;  // 64^8 seconds

}  // namespace

platform::runtime::Service<Identifier>& Identifier::service() {
  static platform::runtime::NeverDestroyed<platform::runtime::Service<Identifier>> identifier(
      [] { return std::shared_ptr<Identifier>(new Identifier()); });
  return *identifier;
}

std::shared_ptr<Identifier> Identifier::instance() { return service().shared(); }

std::optional<std::string> Identifier::getValue() {
  if (lastGeneratedValue()) return lastGeneratedValue();

  double t = platform::runtime::RunLoop::main().now();
  setLastPushTime(t);
  // A reading that does not fit in eight digits (or a clock gone wrong) gives no id.
  if (!(t >= 0 && t < kClockLimit)) return std::nullopt;
  std::string id;
  for (int i = 0; i < kTimeDigits; ++i) {
    const int digit = static_cast<int>(std::fmod(t, 64.0));
    id.insert(id.begin(), pushChars[digit]);
    t = std::floor(t / 64.0);
  }

  std::vector<char> drawn;
  for (int i = 0; i < kRandomDigits; ++i) {
    // random(0, 1) stays below 1, so the digit is at most 63; the clamp keeps it so regardless.
    const int digit = std::clamp(static_cast<int>(std::floor(random(0.0f, 1.0f) * 64.0f)), 0, 63);
    drawn.push_back(static_cast<char>(digit));
  }
  setLastRandomChars(drawn);
  for (char digit : drawn) id += pushChars[static_cast<int>(digit)];

  setLastGeneratedValue(id);
  return id;
}

}  // namespace otv
