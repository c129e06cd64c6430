#pragma once

#include <string>

#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otvtest {

/// A player view that plays nothing: every command is ignored and the duration is 0. It reports
/// only what a test makes it report through the base class (`changeState`, the playback
/// delegate), so it stands wherever code needs some player view to pass along or compare.
class InertPlayerView final : public otv::OTVPlayerView {
 public:
  void play() override {}
  void play(const std::string&) override {}
  void pause() override {}
  void stop(bool) override {}
  double duration() override { return 0; }
};

}  // namespace otvtest
