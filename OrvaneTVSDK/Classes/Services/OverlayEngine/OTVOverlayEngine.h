#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Runtime/SlicedWork.h"
#include "Platform/Runtime/Timer.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVContainer.h"
#include "Services/OverlayEngine/OTVOverlayEngineProtocol.h"
#include "Services/OverlayEngine/OverlayIdQueue.h"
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
/// Records and views. Every record is kept by id (records that are not enabled or not live, or
/// carry no id, are ignored silently; one that arrives while there is no overlays container is
/// dropped with a console line). A kept record has a view once it is due: at once, or, with
/// `goLiveAt`, from the tick before its start time; a record not due yet gets one earlier only
/// into free room, which a due record takes back (the latest start first). A second add for an
/// id whose record is kept and armed is dropped with a console line; a record whose type has no
/// view is dropped with a line once its view would be made. A new container and
/// `removeAllOverlays` leave the records without views, and an add for such an id arms it again.
/// Views stack in the order they were made, the latest on top. An update, whether it changes the
/// record or gives it again as it is, replaces the record's view by a new one on top, started at
/// once when the views were started.
///
/// Bounds. The engine holds at most `kMaxOverlays` views, together covering at most
/// `kMaxScreensOfOverlays` times the overlays container's area (each view counted by its record's
/// default hotspot: its rectangle in percent of the container, as far as it lies within it, so
/// that a resize changes nothing; a hotspot of no finite size, or none, counts nothing); in one
/// turn of the main loop it makes or lets go of at most `kViewsPerTurn` of them (a view made on a
/// started timeline starts and begins its picture in that turn), looks at most at
/// `kRecordsPerTurn` queued records and frees at most as many records it no longer keeps. What a
/// message brings past that is done on the turns that follow, each record built from its latest
/// state only. A record due while every view is taken, or while the views leave too little of
/// the area for its own, waits, and so does one due while others wait (a record given again
/// keeps the room its old view leaves). The first to wait of a channel has the line
/// "OTVOverlayEngine: overlays past <n> views for this channel wait for room", or, for the area,
/// "OTVOverlayEngine: overlays past <k> screens of views for this channel wait for room" (each
/// again only after `setOverlays` or a new container). Waiting records get their views in the
/// order they came due, each once there is room for it: once a view is let go (its record
/// removed or changed) or a view's run has ended (its room is then taken: a record that repeats
/// is due again when its next run would begin, any other stays kept without a view). A view that
/// ends between ticks makes room on the next turn, also while the timeline is paused.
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
  /// The most views the engine holds; far more than a channel shows at once.
  static constexpr std::size_t kMaxOverlays = 1000;
  /// The most area the views cover together, in overlays containers' worth: twice what a screen
  /// shows, where a logo, a lower-third banner and a large poll together cover well under one.
  /// Every pixel of a translucent view is blended each frame, so it is area, not the number of
  /// views, that bounds a frame's drawing: this much translucent overlay draws within a 30 fps
  /// frame at 1920x1080.
  static constexpr std::size_t kMaxScreensOfOverlays = 2;
  /// The most views made or let go of in one turn of the main loop.
  static constexpr std::size_t kViewsPerTurn = 16;
  /// The most queued records one turn looks at.
  static constexpr std::size_t kRecordsPerTurn = 1000;
  ~OTVOverlayEngine() override;
  OTVOverlayEngine(const OTVOverlayEngine&) = delete;
  OTVOverlayEngine& operator=(const OTVOverlayEngine&) = delete;

  // What the engine holds (read only).
  const std::shared_ptr<platform::ui::View>& rootView() const { return rootView_; }
  /// The current channel's overlay frame, handed to every view made; none without a container.
  const std::optional<OTVContainer>& container() const { return container_; }
  /// The record store, by overlay id: every record kept, with a view or not.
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
  /// The view's room may be taken by a record waiting for one (see Bounds).
  void overlayDidEnd(OTVOverlayView& overlayView, const OTVOverlay& overlay) override;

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
  /// Frees records no longer kept: past `kRecordsPerTurn` of them, that many a turn.
  static void releaseRecords(std::map<std::string, OTVOverlay> records);
  /// Frees a removed record from the next turn on, with the others removed beside it.
  void releaseRemoved(std::map<std::string, OTVOverlay>::node_type record);
  using RemovedRecords = std::vector<std::map<std::string, OTVOverlay>::node_type>;
  /// Empties the container, takes it out of the root view and lets go of it and of the frame.
  void clearOverlaysContainer();

  // Building the views (OTVOverlayEngine+Views.cpp).
  /// Whether a kept record has a view or is queued for one.
  bool isArmed(const std::string& overlayId) const;
  /// Queues `overlayId` for its view to be made, made anew or let go, and does what this turn allows.
  void changed(const std::string& overlayId);
  /// Takes `overlayId` out of every queue.
  void disarm(const std::string& overlayId);
  /// Forgets every queued record (the records stay, without views to come).
  void disarmAll();
  /// Builds views until the turn's allowance is spent, and asks for a turn more while work is left.
  void buildViews();
  /// The next record to build, and whether room was made for it (a waiting record's turn).
  std::optional<std::pair<std::string, bool>> nextToBuild();
  /// Brings the view of `overlayId` in line with its record: made, made anew, let go, or the record
  /// queued for its time or for room. `roomMade`: the record waited, and its room is free now.
  void build(const std::string& overlayId, bool roomMade);
  /// The record waits for room; the first to wait of a channel for each bound logs its line.
  void wait(const std::string& overlayId);
  /// Whether a view covering `area` may be made now, letting go of views whose run has ended (or
  /// made early) while the views or their area are all taken, as many as the turn allows.
  bool makeRoom(std::uint64_t area);
  /// Whether a view covering `area` fits beside the views held.
  bool hasRoom(std::uint64_t area) const;
  void makeView(const OTVOverlay& overlay);
  void letGo(const std::string& overlayId);
  /// A turn of the loop on which the allowance is whole again and building goes on.
  void requestTurn();
  /// Whether a record wants its view by now (see Records and views).
  bool isDue(const OTVOverlay& overlay) const;

  std::weak_ptr<OTVOverlayEngineDelegate> delegate_;
  std::shared_ptr<platform::ui::View> rootView_;
  std::optional<OTVContainer> container_;
  std::map<std::string, OTVOverlay> overlays_;
  // Records removed and not yet freed, a bounded number a turn while the freeing task shares them.
  std::shared_ptr<RemovedRecords> removed_;
  bool isOverlaysHasBeenStarted_ = false;
  std::optional<platform::runtime::Timer> timer_;
  double elapsedTime_ = 0;
  std::shared_ptr<OTVOverlaysContainerView> overlaysContainerView_;
  // A view added to the current container and the area its record's hotspot covers, in
  // millionths of the container's (see Bounds).
  struct HeldView {
    std::weak_ptr<OTVOverlayView> view;
    std::uint64_t area = 0;
  };
  // The views added to the current container, by overlay id (see getOverlayView); ordered, so
  // the ticks reach them in record order.
  std::map<std::string, HeldView> viewsById_;
  // The sum of the held views' areas, in millionths of the container's.
  std::uint64_t areaTaken_ = 0;
  // Records whose view is to be made, made anew or let go, in the order they changed.
  OverlayIdQueue changed_;
  // Records waiting for their time, by the elapsed time at which they are due.
  OverlayIdQueue timed_;
  // Due records waiting for room, in the order they came due.
  OverlayIdQueue waiting_;
  // Records whose view was made before they were due, the latest start first: rooms a due record
  // may take back.
  OverlayIdQueue early_;
  // Records whose view ended its run, in that order: the rooms that may be taken.
  OverlayIdQueue ended_;
  // Records updated since their view was made, queued in `changed_`: their view is made anew even
  // when the record is the same. At most one per view.
  std::unordered_set<std::string> stale_;
  // Views this turn may still make or let go of; whole again on the turn `requestTurn` asks for.
  std::size_t allowance_ = kViewsPerTurn;
  std::size_t recordsLeft_ = kRecordsPerTurn;
  // That turn: building goes on, `kViewsPerTurn` views and `kRecordsPerTurn` records again.
  platform::runtime::SlicedWork turn_{kViewsPerTurn, [this](std::size_t views) {
                                        auto keepAlive = weak_from_this().lock();
                                        allowance_ = views;
                                        recordsLeft_ = kRecordsPerTurn;
                                        buildViews();  // asks for the next turn while work is left
                                        return false;
                                      }};
  // True once a record waited for room while every view was taken (`hasWaited_`) or while their
  // area was (`hasWaitedForArea_`), until the records are dropped or a container is prepared
  // (each console line comes once in that time).
  bool hasWaited_ = false;
  bool hasWaitedForArea_ = false;
};

}  // namespace otv
