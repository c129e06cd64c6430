#pragma once

namespace otvbench {

/// One run of the page-flood row, from the page's first event on: the longest main-loop turn (ms)
/// and the most CPU time the main thread spent in one turn (ms), the most the process's resident
/// memory grew while the page flooded (MiB), and how much of that growth was left a second after
/// the web view was released (MiB).
struct PageFloodRun {
  double longest = 0;
  double work = 0;
  double grownMiB = 0;
  double keptMiB = 0;
};

/// The flood, for five seconds: an address of 3.9 MB ten times a second and 16,000 state changes
/// in all, from a player page. `sdkPageFlood` runs the SDK's YouTube player view on it (the page
/// built from its template, the flood as the page's iframe API script); `webKitPageFlood` runs a
/// bare WebKitGTK view whose page posts the same on a script message channel of its own, each
/// message read as a handler usually does. A private X display is started on first use.
PageFloodRun sdkPageFlood();
PageFloodRun webKitPageFlood();

}  // namespace otvbench
