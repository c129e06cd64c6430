// The animation engine behind ViewAnimation.h, LayerAnimations.h, Transaction.h and
// AnimationRecord.h, installed as the views' animation hooks when the library loads.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Animation/AnimationRecord.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/Transaction.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimationHooks.h"

namespace platform::animation {

namespace {

using runtime::Log;
using runtime::RunLoop;
using ui::Rect;
using ui::View;

struct TransactionState {
  std::function<void()> completion;
  std::size_t pending = 0;
  bool committed = false;
  bool done = false;
};
using Transactions = std::vector<std::shared_ptr<TransactionState>>;

/// One `animate` call: its completion, the views it keeps alive and its end timer.
struct Group {
  std::uint64_t seq = 0;
  std::function<void(bool)> completion;
  std::vector<std::shared_ptr<View>> views;
  runtime::Timer timer;
  Transactions transactions;
  bool done = false;
};

enum class Property { frame, alpha };

/// One property of one view moving within a Group.
struct PropertyAnimation {
  std::uint64_t seq = 0;
  std::shared_ptr<Group> group;
  Property property = Property::frame;
  Rect fromFrame, toFrame;
  double fromAlpha = 0, toAlpha = 0;
  TimingFunction curve = TimingFunction::linear();
  double begin = 0;
  double duration = 0;
  bool superseded = false;

  bool expired(double now) const { return now >= begin + duration; }
  double progress(double now) const { return now <= begin ? 0.0 : curve.evaluate((now - begin) / duration); }
};

struct LayerAnimation {
  std::uint64_t seq = 0;
  const View* target = nullptr;
  std::string key;
  KeyPath path = KeyPath::opacity;
  KeyframeAnimation spec{""};
  double begin = 0;
  std::shared_ptr<View> keepAlive;
  runtime::Timer timer;
  Transactions transactions;
  bool ended = false;

  bool holdsLastValue() const { return spec.fillMode == FillMode::forwards && !spec.isRemovedOnCompletion; }
};

struct ViewState {
  std::weak_ptr<const View> owner;
  std::vector<PropertyAnimation> properties;
  std::vector<std::shared_ptr<LayerAnimation>> layers;
  bool empty() const { return properties.empty() && layers.empty(); }
};

/// A change made inside an open animation block, waiting for the block's end.
struct PendingChange {
  std::shared_ptr<View> view;
  Property property;
  Rect fromFrame;
  double fromAlpha = 0;
};

/// Work that calls out of the engine (completions, freeing views), run once its state is settled,
/// so that a completion may start or remove animations.
struct Deferred {
  std::vector<std::function<void()>> calls;
  std::vector<std::shared_ptr<View>> releases;

  void run() {
    for (auto& call : calls) {
      if (call) call();
    }
    calls.clear();
    releases.clear();
  }
};

double lerp(double from, double to, double t) { return from + (to - from) * t; }

Rect lerp(const Rect& from, const Rect& to, double t) {
  return Rect(lerp(from.minX(), to.minX(), t), lerp(from.minY(), to.minY(), t), lerp(from.width(), to.width(), t),
              lerp(from.height(), to.height(), t));
}

TimingFunction curveOf(ViewAnimationCurve curve) {
  switch (curve) {
    case ViewAnimationCurve::easeIn:
      return TimingFunction::easeIn();
    case ViewAnimationCurve::easeOut:
      return TimingFunction::easeOut();
    case ViewAnimationCurve::linear:
      return TimingFunction::linear();
    case ViewAnimationCurve::easeInEaseOut:
      break;
  }
  return TimingFunction::easeInEaseOut();
}

double sanitisedSeconds(double seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::line(std::string("Animation: ") + what + " is negative or not a finite number; using 0");
  return 0;
}

void applyKeyframe(ui::Presentation& shown, const LayerAnimation& animation, double value) {
  const bool additive = animation.spec.isAdditive;
  switch (animation.path) {
    case KeyPath::positionX:
      shown.frame.origin.x = (additive ? shown.frame.midX() + value : value) - shown.frame.width() / 2;
      break;
    case KeyPath::positionY:
      shown.frame.origin.y = (additive ? shown.frame.midY() + value : value) - shown.frame.height() / 2;
      break;
    case KeyPath::opacity:
      shown.alpha = additive ? shown.alpha + value : value;
      break;
    case KeyPath::scaleX:
      shown.scaleX = additive ? shown.scaleX + value : value;
      break;
    case KeyPath::scaleY:
      shown.scaleY = additive ? shown.scaleY + value : value;
      break;
  }
}

class Animator final : public ui::ViewAnimationHooks {
 public:
  static Animator& shared() {
    static Animator* animator = [] {
      auto* created = new Animator();  // lives as long as the process: timers may refer to it
      ui::ViewAnimationHooks::install(created);
      return created;
    }();
    return *animator;
  }

  void animate(double duration, double delay, ViewAnimationOptions options, const std::function<void()>& animations,
               std::function<void(bool)> completion) {
    duration = sanitisedSeconds(duration, "duration");
    delay = sanitisedSeconds(delay, "delay");
    sweepIfGrown();
    blocks_.emplace_back();
    if (animations) animations();
    std::vector<PendingChange> changes = std::move(blocks_.back());
    blocks_.pop_back();

    RunLoop& loop = RunLoop::main();
    const double now = loop.now();
    auto group = std::make_shared<Group>();
    group->seq = nextSeq_++;
    group->completion = std::move(completion);
    group->transactions = joinOpenTransactions();
    for (auto& change : changes) {
      ViewState* state = stateFor(*change.view);
      if (!state) continue;
      pruneExpired(*state, now);
      PropertyAnimation moving;
      moving.seq = nextSeq_++;
      moving.group = group;
      moving.property = change.property;
      moving.fromFrame = change.fromFrame;
      moving.toFrame = change.view->frame();
      moving.fromAlpha = change.fromAlpha;
      moving.toAlpha = change.view->alpha();
      moving.curve = curveOf(options.curve);
      moving.begin = now + delay;
      moving.duration = duration;
      state->properties.push_back(std::move(moving));
      if (std::find(group->views.begin(), group->views.end(), change.view) == group->views.end()) {
        group->views.push_back(std::move(change.view));
      }
    }
    group->timer = loop.schedule(delay + duration, false, [this, group] {
      Deferred later;
      finishGroup(*group, true, later);
      later.run();
    });
  }

  bool addAnimation(View& view, const KeyframeAnimation& animation, const std::string& key) {
    if (auto problem = animation.problem()) {
      Log::line("Animation: animation for key \"" + key + "\" refused: " + *problem);
      return false;
    }
    std::shared_ptr<View> owner = view.weak_from_this().lock();
    if (!owner) {
      Log::line("Animation: animation for key \"" + key + "\" refused: the view is not held by a shared pointer");
      return false;
    }
    if (!animation.keyTimes.empty() && !animation.hasUsableKeyTimes()) {
      Log::line("Animation: key times of \"" + key + "\" do not fit its values; spacing the values evenly");
    }
    if (!animation.timingFunctions.empty() && animation.timingFunctions.size() + 1 != animation.values.size()) {
      Log::line("Animation: \"" + key + "\" has " + std::to_string(animation.timingFunctions.size()) +
                " timing functions for " + std::to_string(animation.values.size() - 1) + " segments");
    }
    sweepIfGrown();
    Deferred later;
    ViewState* state = stateFor(view);
    if (!key.empty()) detachLayer(*state, key, later);

    RunLoop& loop = RunLoop::main();
    auto added = std::make_shared<LayerAnimation>();
    added->seq = nextSeq_++;
    added->target = &view;
    added->key = key;
    added->path = *foundation::fromRawValue<KeyPath>(animation.keyPath);
    added->spec = animation;
    added->begin = loop.now();
    added->keepAlive = std::move(owner);
    added->transactions = joinOpenTransactions();
    added->timer = loop.schedule(animation.duration, false, [this, added] { endLayer(added); });
    state->layers.push_back(added);
    later.run();
    return true;
  }

  void removeAnimation(View& view, const std::string& key) {
    ViewState* state = findState(view);
    if (!state || key.empty()) return;
    Deferred later;
    detachLayer(*state, key, later);
    eraseIfEmpty(view);
    later.run();
  }

  void removeAllAnimations(View& view) {
    ViewState* state = findState(view);
    if (!state) return;
    Deferred later;
    for (auto& layer : state->layers) detach(*layer, later);
    std::vector<std::shared_ptr<Group>> groups;
    for (const auto& moving : state->properties) {
      if (std::find(groups.begin(), groups.end(), moving.group) == groups.end()) groups.push_back(moving.group);
    }
    views_.erase(&view);
    for (auto& group : groups) finishGroup(*group, false, later);
    later.run();
  }

  std::vector<std::string> animationKeys(const View& view) const {
    std::vector<std::string> keys;
    if (const ViewState* state = findState(view)) {
      for (const auto& layer : state->layers) {
        if (!layer->key.empty()) keys.push_back(layer->key);
      }
    }
    return keys;
  }

  void beginTransaction() { openTransactions_.push_back(std::make_shared<TransactionState>()); }

  void setTransactionCompletion(std::function<void()> completion) {
    if (openTransactions_.empty()) {
      Log::line("Transaction: completion block set with no open transaction; it runs on the main loop");
      RunLoop::main().post(std::move(completion));
      return;
    }
    openTransactions_.back()->completion = std::move(completion);
  }

  void commitTransaction() {
    if (openTransactions_.empty()) {
      Log::line("Transaction: commit with no open transaction");
      return;
    }
    std::shared_ptr<TransactionState> transaction = std::move(openTransactions_.back());
    openTransactions_.pop_back();
    transaction->committed = true;
    if (transaction->pending == 0 && !transaction->done) {
      transaction->done = true;
      if (transaction->completion) RunLoop::main().post(std::move(transaction->completion));
    }
  }

  std::vector<AnimationRecord> records(const View* only) const {
    std::vector<std::pair<std::uint64_t, AnimationRecord>> found;
    const auto collect = [&found](const View* target, const ViewState& state) {
      for (const auto& moving : state.properties) {
        if (!moving.group->done) found.emplace_back(moving.seq, recordOf(target, moving));
      }
      for (const auto& layer : state.layers) found.emplace_back(layer->seq, recordOf(*layer));
    };
    if (only) {
      if (const ViewState* state = findState(*only)) collect(only, *state);
    } else {
      for (const auto& [target, state] : views_) {
        if (isCurrent(target, state)) collect(target, state);
      }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AnimationRecord> result;
    result.reserve(found.size());
    for (auto& entry : found) result.push_back(std::move(entry.second));
    return result;
  }

  void frameWillChange(View& view, const Rect& from) override {
    if (blocks_.empty()) {
      supersede(view, Property::frame);
      return;
    }
    PendingChange* change = recordChange(view, Property::frame);
    if (change) change->fromFrame = shownFrame(view, from);
  }

  void alphaWillChange(View& view, double from) override {
    if (blocks_.empty()) {
      supersede(view, Property::alpha);
      return;
    }
    PendingChange* change = recordChange(view, Property::alpha);
    if (change) change->fromAlpha = shownAlpha(view, from);
  }

  // Model values, then every animation on the view in the order it was started: a view animation
  // replaces its property, a keyframe animation replaces (or offsets, when additive) its own.
  ui::Presentation presentation(const View& view) const override {
    ui::Presentation shown{view.frame(), view.alpha(), 1, 1};
    const ViewState* state = findState(view);
    if (!state) return shown;
    const double now = RunLoop::main().now();
    auto moving = state->properties.begin();
    auto layer = state->layers.begin();
    while (moving != state->properties.end() || layer != state->layers.end()) {
      if (layer == state->layers.end() || (moving != state->properties.end() && moving->seq < (*layer)->seq)) {
        if (!moving->superseded && !moving->expired(now)) {
          const double t = moving->progress(now);
          if (moving->property == Property::frame) {
            shown.frame = lerp(moving->fromFrame, moving->toFrame, t);
          } else {
            shown.alpha = lerp(moving->fromAlpha, moving->toAlpha, t);
          }
        }
        ++moving;
      } else {
        const LayerAnimation& keyframes = **layer;
        const double elapsed = now - keyframes.begin;
        const double duration = keyframes.spec.duration;
        if (elapsed < duration) {
          applyKeyframe(shown, keyframes, keyframes.spec.valueAt(duration > 0 ? elapsed / duration : 1.0));
        } else if (keyframes.holdsLastValue()) {
          applyKeyframe(shown, keyframes, keyframes.spec.valueAt(1.0));
        }
        ++layer;
      }
    }
    return shown;
  }

 private:
  Animator() = default;

  static bool isCurrent(const View* target, const ViewState& state) { return state.owner.lock().get() == target; }

  static AnimationRecord recordOf(const View* target, const PropertyAnimation& moving) {
    AnimationRecord record;
    record.target = target;
    record.key = record.keyPath = moving.property == Property::frame ? "frame" : "alpha";
    if (moving.property == Property::frame) {
      record.frames = {moving.fromFrame, moving.toFrame};
    } else {
      record.values = {moving.fromAlpha, moving.toAlpha};
    }
    record.keyTimes = {0, 1};
    record.timingFunctions = {moving.curve};
    record.duration = moving.duration;
    record.beginTime = moving.begin;
    record.isSuperseded = moving.superseded;
    return record;
  }

  static AnimationRecord recordOf(const LayerAnimation& layer) {
    AnimationRecord record;
    record.target = layer.target;
    record.key = layer.key;
    record.keyPath = layer.spec.keyPath;
    record.values = layer.spec.values;
    record.keyTimes = layer.spec.keyTimes;
    record.timingFunctions = layer.spec.timingFunctions;
    record.isAdditive = layer.spec.isAdditive;
    record.fillMode = layer.spec.fillMode;
    record.isRemovedOnCompletion = layer.spec.isRemovedOnCompletion;
    record.duration = layer.spec.duration;
    record.beginTime = layer.begin;
    record.hasEnded = layer.ended;
    return record;
  }

  // The entry of a live view; an entry left by a freed view at the same address does not count.
  const ViewState* findState(const View& view) const {
    auto it = views_.find(&view);
    return it != views_.end() && isCurrent(&view, it->second) ? &it->second : nullptr;
  }
  ViewState* findState(const View& view) {
    return const_cast<ViewState*>(static_cast<const Animator*>(this)->findState(view));
  }

  // The view's entry, made when missing (the view must be held by a shared pointer).
  ViewState* stateFor(const View& view) {
    if (ViewState* state = findState(view)) return state;
    std::weak_ptr<const View> owner = view.weak_from_this();
    if (owner.expired()) return nullptr;
    ViewState& state = views_[&view];
    state = ViewState{};
    state.owner = std::move(owner);
    return &state;
  }

  void eraseIfEmpty(const View& view) {
    auto it = views_.find(&view);
    if (it != views_.end() && it->second.empty()) views_.erase(it);
  }

  // Entries of freed views that held a finished keyframe animation are dropped once the table
  // has doubled since the last sweep.
  void sweepIfGrown() {
    if (views_.size() < sweepAt_) return;
    std::erase_if(views_, [](const auto& entry) { return entry.second.owner.expired(); });
    sweepAt_ = std::max<std::size_t>(64, views_.size() * 2);
  }

  static void pruneExpired(ViewState& state, double now) {
    std::erase_if(state.properties, [now](const PropertyAnimation& moving) {
      return moving.group->done && (moving.superseded || moving.expired(now));
    });
  }

  Transactions joinOpenTransactions() {
    for (auto& transaction : openTransactions_) ++transaction->pending;
    return openTransactions_;
  }

  // Innermost first: a nested transaction completes before the one around it.
  static void leave(Transactions& transactions, Deferred& later) {
    for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
      auto& transaction = *it;
      if (transaction->pending > 0) --transaction->pending;
      if (transaction->committed && transaction->pending == 0 && !transaction->done) {
        transaction->done = true;
        later.calls.push_back(std::move(transaction->completion));
      }
    }
    transactions.clear();
  }

  // Ends a group once: its completion and any transactions it closes go to `later`. At its natural
  // end its property animations leave its views; when cut short, the caller took them off.
  void finishGroup(Group& group, bool finished, Deferred& later) {
    if (group.done) return;
    group.done = true;
    group.timer.cancel();
    if (finished) {
      for (const auto& view : group.views) {
        if (ViewState* state = findState(*view)) {
          std::erase_if(state->properties, [&group](const PropertyAnimation& moving) { return moving.group.get() == &group; });
          eraseIfEmpty(*view);
        }
      }
    }
    later.calls.push_back([completion = std::move(group.completion), finished] {
      if (completion) completion(finished);
    });
    leave(group.transactions, later);
    std::move(group.views.begin(), group.views.end(), std::back_inserter(later.releases));
    group.views.clear();
  }

  // Stops a keyframe animation that has not ended yet: it counts as removed for its transactions.
  static void detach(LayerAnimation& layer, Deferred& later) {
    if (layer.ended) return;
    layer.ended = true;
    layer.timer.cancel();
    leave(layer.transactions, later);
    later.releases.push_back(std::move(layer.keepAlive));
  }

  static void detachLayer(ViewState& state, const std::string& key, Deferred& later) {
    auto it = std::find_if(state.layers.begin(), state.layers.end(),
                           [&key](const auto& layer) { return layer->key == key; });
    if (it == state.layers.end()) return;
    detach(**it, later);
    state.layers.erase(it);
  }

  void endLayer(const std::shared_ptr<LayerAnimation>& layer) {
    if (layer->ended) return;
    layer->ended = true;
    Deferred later;
    later.releases.push_back(std::move(layer->keepAlive));
    leave(layer->transactions, later);
    if (layer->spec.isRemovedOnCompletion) {
      auto it = views_.find(layer->target);
      if (it != views_.end()) {
        std::erase(it->second.layers, layer);
        if (it->second.empty()) views_.erase(it);
      }
    }
    later.run();
  }

  void supersede(View& view, Property property) {
    ViewState* state = findState(view);
    if (!state) return;
    for (auto& moving : state->properties) {
      if (moving.property == property) moving.superseded = true;
    }
  }

  // The change of `property` in the innermost open block, made on first use; null when the view
  // cannot be kept alive (not held by a shared pointer) or was already changed in this block.
  PendingChange* recordChange(View& view, Property property) {
    auto& changes = blocks_.back();
    for (const auto& change : changes) {
      if (change.view.get() == &view && change.property == property) return nullptr;
    }
    std::shared_ptr<View> owner = view.weak_from_this().lock();
    if (!owner) {
      Log::line("Animation: a view not held by a shared pointer changes without animation");
      return nullptr;
    }
    changes.push_back(PendingChange{std::move(owner), property, Rect(), 0});
    return &changes.back();
  }

  // What view animations show of the frame or alpha now, over the model value `model`.
  template <typename Value, typename Pick>
  Value shown(const View& view, Property property, Value model, Pick pick) const {
    const ViewState* state = findState(view);
    if (!state) return model;
    const double now = RunLoop::main().now();
    for (const auto& moving : state->properties) {
      if (moving.property == property && !moving.superseded && !moving.expired(now)) {
        model = pick(moving, moving.progress(now));
      }
    }
    return model;
  }
  Rect shownFrame(const View& view, const Rect& model) const {
    return shown(view, Property::frame, model,
                 [](const PropertyAnimation& m, double t) { return lerp(m.fromFrame, m.toFrame, t); });
  }
  double shownAlpha(const View& view, double model) const {
    return shown(view, Property::alpha, model,
                 [](const PropertyAnimation& m, double t) { return lerp(m.fromAlpha, m.toAlpha, t); });
  }

  std::unordered_map<const View*, ViewState> views_;
  std::vector<std::vector<PendingChange>> blocks_;
  Transactions openTransactions_;
  std::uint64_t nextSeq_ = 1;
  std::size_t sweepAt_ = 64;
};

// Installs the hooks when the library loads, so presentation values are right before the first
// animation starts.
[[maybe_unused]] const bool kInstalled = (Animator::shared(), true);

}  // namespace

void animate(double duration, double delay, ViewAnimationOptions options, const std::function<void()>& animations,
             std::function<void(bool finished)> completion) {
  Animator::shared().animate(duration, delay, options, animations, std::move(completion));
}

bool addAnimation(View& view, const KeyframeAnimation& animation, const std::string& key) {
  return Animator::shared().addAnimation(view, animation, key);
}

void removeAnimation(View& view, const std::string& key) { Animator::shared().removeAnimation(view, key); }

void removeAllAnimations(View& view) { Animator::shared().removeAllAnimations(view); }

std::vector<std::string> animationKeys(const View& view) { return Animator::shared().animationKeys(view); }

void Transaction::begin() { Animator::shared().beginTransaction(); }

void Transaction::setCompletionBlock(std::function<void()> completion) {
  Animator::shared().setTransactionCompletion(std::move(completion));
}

void Transaction::commit() { Animator::shared().commitTransaction(); }

std::vector<AnimationRecord> activeAnimations() { return Animator::shared().records(nullptr); }

std::vector<AnimationRecord> activeAnimations(const View& view) { return Animator::shared().records(&view); }

}  // namespace platform::animation
