#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "support/LoopbackPeer.h"

// What every family of the hostile-answer rows shares: how a run is timed and summed up, how a
// row of turns is printed, and the loopback peers.
namespace otvbench {

/// A case ends for libsoup alone when it has read the answer, refused it, or after this long.
constexpr double kGiveUpSeconds = 10;
/// How long the floods that have no end of their own are met.
constexpr double kFloodSeconds = 5;
/// Each case runs this many times; a row shows the worst.
constexpr int kRuns = 3;

/// One run of a case: the longest turn, and for some cases the growth of the process's resident
/// memory and a count of what happened.
struct Run {
  Run(double longestTurn) : longest(longestTurn) {}  // NOLINT: most cases give only the turn
  double longest;
  std::optional<double> grownMiB;
  std::optional<int> connections;
};

/// The process's resident memory, in MiB.
double residentMiB();

/// Turns the default main context until `done` or `seconds` passed; the longest gap between two
/// firings of a 1 ms timer meanwhile, in milliseconds: the longest the loop was held.
double longestTurn(const std::function<bool()>& done, double seconds = kGiveUpSeconds);

/// `longestTurn`, and the most the resident memory grew over `before` meanwhile (sampled every
/// 5 ms), kept in `growth` when more than it holds.
double longestTurnWatchingMemory(const std::function<bool()>& done, std::size_t before, std::size_t& growth,
                                 double seconds);

/// The worst of `kRuns` runs: the longest turn, the largest growth and the most connections.
Run worstOf(const std::function<Run()>& run);

/// Prints the row `name` of a case met by the SDK and, where libsoup alone has something to meet,
/// by libsoup alone: the longest turns, the growth when both have one (the SDK's alone when there
/// is no peer), the connections in `kFloodSeconds` when the SDK's run counted them, and "MISSED"
/// past the goal of 100 ms.
void printTurns(const char* name, const Run& sdk, const std::optional<Run>& soup);

/// The REST peer (peers/rest) and the database peer (peers/rtdb_hostile), started on first use.
otvtest::LoopbackPeer& restPeer();
otvtest::LoopbackPeer& databasePeer();

/// libsoup alone sending `message` (which it takes) in a session of its own and reading the body
/// whole: the longest turn meanwhile.
double soupSendAndRead(SoupMessage* message);

}  // namespace otvbench
