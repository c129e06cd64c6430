#pragma once

#include <memory>

#include "OTVPlayerControllerProtocol.h"
#include "Platform/Runtime/Service.h"

namespace otv {

/// The SDK's way in: one entry object per process, holding the one player controller.
///
///   auto player = otv::OrvaneTV::player();
///   player->setPlaybackDelegate(myDelegate);
///   player->setContainerView(myView);
///   player->play("channel-id");
///
/// Main thread only: debug builds abort when another thread calls (`platform::runtime::MainThread`).
/// The first call makes the entry object and its controller (which starts watching reachability
/// and sets up the REST, realtime database and analytics clients from the host's settings files;
/// a missing REST or database address is told first, in one "Settings: " console line);
/// every later call returns the same objects. Neither call fails. Both live as long as the
/// process: the host may return from `main` at any moment.
class OrvaneTV {
 public:
  /// The entry object, made on first use.
  static std::shared_ptr<OrvaneTV> prepare();
  /// `prepare()`'s player controller.
  static std::shared_ptr<OTVPlayerControllerProtocol> player();
  /// Where the entry object lives (tests install their own or null for a fresh one).
  static platform::runtime::Service<OrvaneTV>& service();

  virtual ~OrvaneTV() = default;

 protected:
  /// Makes the player controller.
  OrvaneTV();

 private:
  std::shared_ptr<OTVPlayerControllerProtocol> playerController;
};

}  // namespace otv
