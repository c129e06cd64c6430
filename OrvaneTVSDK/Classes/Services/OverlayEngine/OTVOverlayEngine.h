#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVContainer.h"
#include "Services/OverlayEngine/OTVOverlayEngineProtocol.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewDelegate.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerViewDelegate.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// Keeps the overlay records of the channel being played by overlay id and shows each of them as
/// one overlay view, made by OTVOverlayViewFactory, inside an overlays container view that covers
/// the root view (the player engine's overlays layer) and follows its size.
///
/// Records and views. A record is stored only together with its view, and a container holds at
/// most one view per id. Records that are not enabled or not live, or carry no id, are ignored
/// silently; a record whose id already has a view, one that arrives while there is no overlays
/// container, and one whose type has no view are dropped with a console line and never retried.
/// A stored record can outlive its view (a new container, `removeAllOverlays`). Views stack in the
/// order they were added, the latest on top; an update always makes a new view on top.
///
/// Bounds. The engine stores at most `kMaxOverlays` records (so as many views), so that a feed
/// of tens of thousands of records costs a bounded number of views, shows and lines per message,
/// per tick and per drawing. Past the bound, a new record takes the place of the oldest stored
/// record the viewer does not see: one without a view in this container, or whose view is not
/// running (not started yet, waiting for its start time, between two runs, or done). So a channel
/// whose broadcaster kept many old records still shows its newest, the ones due now; the first
/// record that gives way is named by the console line "OTVOverlayEngine: overlays past <n> for
/// this channel: the oldest not on screen give way to newer ones". Only while every stored record
/// is on screen is a new one dropped like the others, the first with the line "OTVOverlayEngine:
/// refused overlays past <n> for this channel". Each line comes again only once the records were
/// dropped (`setOverlays`) or a channel prepared. Finding the record that gives way walks the
/// records on screen at most about once per tick; taking views out costs constant time each (see
/// platform::ui::View::subviews), and emptying the container one pass.
///
/// Timeline. One repeating one-second timer, driven by the player's states (this engine listens
/// to the player engine): the first `playing` state after a container was prepared starts the
/// timer and then starts every view; `paused` stops the timer and keeps the count; a later
/// `playing` starts the timer again and the count goes on, without starting the views again;
/// `stopped` zeroes the count, stops the timer and drops every record and view. A `playing` state
/// while the timer runs starts the views of a newly prepared container that have not been
/// started. Each tick raises the count by exactly 1.0 and passes it to the view of every record
/// (`timeChanged`); the first tick comes one second after the start and carries the kept count
/// plus 1. Views added once the views were started are started at once. Every view is started with
/// the count of the moment.
///
/// Reports. The engine is the delegate of its container view and of every view it adds. A view's
/// show goes on to the delegate; a link tap goes to the delegate and then to the system opener
/// (UrlOpener), with or without a delegate. Only http and https links go on: any other is
/// dropped with the console line "OTVOverlayEngine: refused a link that is not a web address".
///
/// Ownership: create it with std::make_shared (the views, the container and the timer refer to it
/// through weak references taken from that). Nothing it drives owns it, so it goes when its holder
/// lets go; its destructor stops the timer, drops every record and view and takes the container
/// out of the root view. It does not own its delegate.
///
/// Everything runs on the main thread.
class OTVOverlayEngine final : public OTVOverlayEngineProtocol,
                               public OTVOverlaysContainerViewDelegate,
                               public OTVOverlayViewDelegate,
                               public std::enable_shared_from_this<OTVOverlayEngine> {
 public:
  /// An engine on `rootView` with no records, no container, no timer and the count at 0. Nothing
  /// is added to the root view until a channel is prepared.
  explicit OTVOverlayEngine(std::shared_ptr<platform::ui::View> rootView);
  /// The most records (and views) the engine keeps; far more than a channel shows at once.
  static constexpr std::size_t kMaxOverlays = 1000;
  ~OTVOverlayEngine() override;
  OTVOverlayEngine(const OTVOverlayEngine&) = delete;
  OTVOverlayEngine& operator=(const OTVOverlayEngine&) = delete;

  // What the engine holds (read only).
  const std::shared_ptr<platform::ui::View>& rootView() const { return rootView_; }
  /// The current channel's overlay frame, handed to every view made; none without a container.
  const std::optional<OTVContainer>& container() const { return container_; }
  /// The record store, by overlay id.
  const std::map<std::string, OTVOverlay>& overlays() const { return overlays_; }
  /// The overlays container in the root view, or null.
  const std::shared_ptr<OTVOverlaysContainerView>& overlaysContainerView() const { return overlaysContainerView_; }
  /// True once the views of the current container were started.
  bool isOverlaysHasBeenStarted() const { return isOverlaysHasBeenStarted_; }
  /// True while the timeline's timer is scheduled.
  bool isTimerRunning() const { return timer_.has_value(); }
  /// The timeline's count: whole seconds as ticks counted.
  double elapsedTime() const { return elapsedTime_; }

  // OTVOverlayEngineProtocol.
  std::shared_ptr<OTVOverlayEngineDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<OTVOverlayEngineDelegate> delegate) override { delegate_ = std::move(delegate); }
  /// A channel without its timeline enabled logs "OTVOverlayEngine: timeline is disabled"; like a
  /// channel without an overlay frame, it then leaves the engine without a container (the current
  /// one is emptied and taken out of the root view). The records stay, without views.
  void prepare(const OTVChannel& channel) override;
  void setOverlays(const OverlayMap& overlays) override;
  void setOverlay(const std::string& overlayId, const std::optional<OTVOverlay>& overlay) override;
  void addOverlayView(const OTVOverlay& overlay) override;
  void updateOverlayView(const OTVOverlay& overlay) override;
  void removeOverlayView(const std::string& overlayId) override;

  // The views.
  /// The view the engine added for `overlayId` while it is still in the container; none without a
  /// container, an id or such a view. Constant time: the engine keeps its views by id.
  std::shared_ptr<OTVOverlayView> getOverlayView(const std::optional<std::string>& overlayId) const;
  /// Takes every subview (overlay view or not) out of the container; the records stay.
  void removeAllOverlays();
  /// `removeAllOverlays`, then takes the container out of the root view.
  void killOverlaysContainer();

  // OTVOverlaysContainerViewDelegate: every overlay view that is not animating is placed again in
  // the container's bounds. Without a container: "OTVOverlayEngine: container is not setup".
  void layoutDidChange() override;

  // OTVOverlayViewDelegate.
  void overlayDidShow(OTVOverlayView& overlayView, const OTVOverlay& overlay) override;
  void requiredToOpenUrl(OTVOverlayView& overlayView, const OTVOverlay& overlay,
                         const platform::foundation::Url& url) override;

  // OTVPlayerViewPlayback: logs "OTVOverlayEngine: state=<case name>", then drives the timeline
  // (see Timeline above); play time is logged as "OTVOverlayEngine: playTime" and not used.
  void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) override;
  void playerView(OTVPlayerView& playerView, float didPlayTime) override;

 private:
  // The timeline.
  void startOverlays();
  bool requiresStartTimeCounting() const;
  void startTimeCounting();
  void pauseTimeCounting();
  void stopTimeCounting();
  void timerTick();
  /// The view of every stored record that has one, in record order, taken before any of them is
  /// called, so that what a view does in answer cannot disturb the walk.
  std::vector<std::shared_ptr<OTVOverlayView>> viewsOfRecords() const;

  /// Replaces the overlays container by a new, empty one for `container`.
  void prepare(const OTVContainer& container);
  /// Empties the container, takes it out of the root view and lets go of it and of the frame.
  void clearOverlaysContainer();
  /// At the bound: removes the stored record that gives way to a newer one (see Bounds); false,
  /// removing nothing, while every stored record is on screen.
  bool makeRoom();
  /// Records `overlayId` as the newest stored record; `forgetArrival` takes it out of the order.
  void noteArrival(const std::string& overlayId);
  void forgetArrival(const std::string& overlayId);

  std::weak_ptr<OTVOverlayEngineDelegate> delegate_;
  std::shared_ptr<platform::ui::View> rootView_;
  std::optional<OTVContainer> container_;
  std::map<std::string, OTVOverlay> overlays_;
  bool isOverlaysHasBeenStarted_ = false;
  std::optional<platform::runtime::Timer> timer_;
  double elapsedTime_ = 0;
  std::shared_ptr<OTVOverlaysContainerView> overlaysContainerView_;
  // The views added to the current container, by overlay id (see getOverlayView).
  std::unordered_map<std::string, std::weak_ptr<OTVOverlayView>> viewsById_;
  // True once a record was refused for `kMaxOverlays`, until the records are dropped or a
  // container is prepared (the console line comes once in that time).
  bool hasRefusedOverlays_ = false;
  // The same for the line of records that gave way to newer ones.
  bool hasDroppedOverlays_ = false;
  // The stored records in the order they were stored (an update stores anew): id -> number, and
  // back; numbers grow from `nextArrival_`.
  std::unordered_map<std::string, std::uint64_t> arrivalOf_;
  std::map<std::uint64_t, std::string> arrivals_;
  std::uint64_t nextArrival_ = 0;
  // Records stored before this number were on screen at the latest search for room (see makeRoom).
  std::uint64_t roomSearchFrom_ = 0;
};

}  // namespace otv
