#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Service.h"

namespace otv {

/// The viewer id: 20 characters naming this viewer for the life of the process, made on first
/// use and never stored anywhere. Eight base-64 digits of the whole seconds of the monotonic
/// media clock (most significant first), then twelve random base-64 digits, all from an
/// alphabet that ascends in character code, so ids of one clock sort by their time.
class Identifier {
 public:
  /// The shared instance, made on first use (which neither reads the clock nor draws) unless
  /// another was installed.
  static platform::runtime::Service<Identifier>& service();
  /// `service().shared()`.
  static std::shared_ptr<Identifier> instance();

  virtual ~Identifier() = default;

  /// The id. The first call reads the clock and draws the random digits; every later call
  /// returns the same text. Nothing when the clock reads 64^8 seconds or more (or is negative),
  /// and then nothing is kept, so a later call tries again.
  virtual std::optional<std::string> getValue();

  /// The clock reading, in seconds, of the latest generation (0 before).
  virtual double lastPushTime() const { return lastPushTime_; }
  virtual void setLastPushTime(double value) { lastPushTime_ = value; }
  /// The random digits of the generation in the order drawn, each as the character whose code
  /// is the digit (0 to 63), not its alphabet character.
  virtual const std::vector<char>& lastRandomChars() const { return lastRandomChars_; }
  virtual void setLastRandomChars(std::vector<char> value) { lastRandomChars_ = std::move(value); }
  virtual const std::optional<std::string>& lastGeneratedValue() const { return lastGeneratedValue_; }
  virtual void setLastGeneratedValue(std::optional<std::string> value) { lastGeneratedValue_ = std::move(value); }

 protected:
  Identifier() = default;

 private:
  static constexpr const char* pushChars = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

  double lastPushTime_ = 0;
  std::vector<char> lastRandomChars_;
  std::optional<std::string> lastGeneratedValue_;
};

}  // namespace otv
