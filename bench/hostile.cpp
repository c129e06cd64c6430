// The longest turn of the main loop while the SDK meets hostile answers from real loopback peers,
// beside the same answers met by libsoup alone (its session reading a body whole; its websocket
// with the 64 MiB message limit the SDK's transport used to set), against the goal of 100 ms:
// - REST (peers/rest): 100 MiB with its length, chunked, gzip-compressed and under a 500; a
//   record of exactly 1 MiB with 58,000 values, which is read and decoded (the JSON work an
//   accepted body may cost); 1 MiB of half a million numbers, refused for its values;
// - realtime database (peers/rtdb_hostile): 100 MiB in one frame, fragments that never end,
//   the protocol's pieces that never end; a channel's answer of 2.6 MB holding 5,000 records,
//   which is read and applied; a push of 34 MB, just past the 32 MiB limit, refused (its listen
//   ends; for 5 s, with the growth of resident memory and the connections made); one of 2.2
//   million numbers, refused for its values once read that far; two pushes at a path of
//   60,000 keys, refused for their depth, then an ordinary one; a push of exactly 30 MiB whose
//   record holds one text of about 30 MiB (a picture as a data address), read and applied; a
//   flood of pings from a server
//   reading nothing meanwhile, for 5 s (libsoup: until the server stops after 8 s, libsoup not
//   leaving its read before), with the growth of the process's resident memory; resets naming the
//   server itself in place of its hello, for 5 s, with the connections made (no peer: libsoup has
//   no such protocol); the hello again 300 times a second on one socket, nothing answered, for
//   5 s, with the growth of resident memory and the connections made.
// - overlays: 60,000 records reaching the overlay engine in eight messages of 7,500 (one turn
//   each); then, in one more turn, all of them taken away (one message), or the player stopping.
//   The engine's own work, and far more of it a turn than the SDK gives it: the database client
//   delivers at most 500 events a turn, and the rows through the database below take that path.
//   The database's reading of the messages is in the rows above. No library does this work:
//   these rows have no peer.
// - overlays through the database (peers/rtdb_hostile): the SDK's database client, its database
//   service and the overlay engine with its views, given the service's reports as the player
//   controller gives them. 60,000 records in eight merges, then after 3 s one last message, each
//   row timing it until the engine holds what it leaves: one merge of 830 KB removing them all
//   (until the engine holds none); one push whose value is the whole node, 60,000 other records
//   (5.3 MB; until the engine holds exactly the new ones); one push of null at the node (until
//   the engine holds none). And the whole node of 1,500 image overlays (770 KB) replaced every
//   second for 15 s, each record changed (its name), their pictures loaded from the peer, the
//   engine showing its 1,000 views at most; beside the flood, the SDK's media player plays the
//   tests' live HLS stream (640x360 at 30 fps, from their media server on a thread of its own)
//   into a sink that counts the frames it is shown (the main loop shows each, and skips to the
//   newest when it comes late): it starts before, untimed, plays 15 s without the flood, then on
//   through it; the row shows the frames of the flood's first 15 s (from its first records in the
//   engine) beside those of the 15 s before (and the longest turn then, the player's alone), and
//   misses its goal too when the flood's are fewer than 90 % of them or the player failed. No
//   peer: no library does this work.
// - a merge above a feed (peers/rtdb_hostile): the SDK's database client alone, observing a feed
//   of 60,000 records as the SDK's database service does, then one merge at the feed's parent
//   holding the feed (the same records) and 1,999 keys below it, naming new records whose ids sort
//   before the held ones, and then held records: the longest turn of each, from the client holding
//   the 60,000 until it heard what the merge leaves. No peer: libsoup alone would only read the bytes.
// - pictures (a picture server in this process, on a thread of its own): a GIF whose first frame
//   follows 2 MiB and 15 MB of one-byte comment sub-blocks; a PNG and a JPEG of 4096x4096; forty
//   views given forty such PNGs. Beside them, gdk-pixbuf loading the same bytes on the main loop
//   alone, as they arrive (its pictures kept, as views keep theirs; given up after 120 s like the
//   SDK's); each picture row also shows how far the process grew (resident memory) while it ran
//   and the time until the last picture was in, the slowest of its three runs.
// - redirects (two servers in this process, on threads of their own, redirecting to each other
//   without end): a POST with a write key, as the analytics client sends, until the client gives
//   up; also how often the key reached the second origin.
// - streams (a playlist server in this process, on a thread of its own): the player on a variant
//   of one 3 MiB tag line of bare "URI=" attributes, until the item fails on its missing segment;
//   the player stopped 0.5 s into the fetch of a variant that comes a line every 50 ms; the player
//   on a variant of a million segments (16,000,064 bytes, refused for its segments) and on one of
//   100,000 (the most a playlist may list), each segment answering 404, until the item fails and
//   its pipeline is freed, with the growth of resident memory and what of it the process still
//   held then. No peer. The player on the tests' live stream beside 60,000 overlays through the
//   database, then all stopped in one turn, until its pipeline is freed and 8 s passed; and 1,000
//   switches between two live channels, 50-300 ms apart (StopAfterOverlayFeed, ChannelSwitches).
// - a web page (on a private X display): the YouTube player view's page flooding for 5 s, an
//   address of 3.9 MB ten times a second and 16,000 state changes, timed from the page's first
//   event (its load is not the work this row looks at), with the growth of resident
//   memory meanwhile and what is left of it a second after the view is released; beside a bare
//   WebKitGTK view whose page posts the same on a message channel of its own, each message read
//   as a handler usually does. Then the player view on an iframe API that calls the page's state
//   callback 200 times every 4 ms for 15 s, and on one that posts on the message channel straight
//   for 10 s (4 MB texts ten times a second, 16 MB texts in an array four times a second): the
//   longest turn, and how soon pause and play bring their states once it stops (goal: 1 s).
// A case ends when the SDK has refused or taken the answer, and for libsoup when it has read it,
// refused it, or after 10 s. Each case runs three times; the longest turn of the three is shown,
// and the largest growth. `bench_hostile WORD...` runs the cases whose name holds one of the words.
// Each family's code is in hostile/ (Rest, Database, Overlays, OverlaysViaDatabase, MergeAboveFeed,
// Pictures, Redirects, Streams, PageFlood), what they share in hostile/Common.h.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"

namespace {

using namespace otvbench;

// One row: its name, and what runs it and prints its line.
struct Row {
  const char* name;
  std::function<void(const char* name)> run;
};

// A row of turns: the worst of `kRuns` runs of the SDK's case, then of libsoup alone's where it
// has something to meet (empty where not).
std::function<void(const char*)> turns(std::function<Run()> sdk, std::function<Run()> soup = {}) {
  return [sdk = std::move(sdk), soup = std::move(soup)](const char* name) {
    const Run ours = worstOf(sdk);
    printTurns(name, ours, soup ? std::optional<Run>(worstOf(soup)) : std::nullopt);
  };
}

std::function<void(const char*)> pictures(const char* picture, int count) {
  return [=](const char* name) { printPictureRow(name, picture, count); };
}

}  // namespace

int main(int argc, char** argv) {
  // With arguments, only the cases whose name holds one of them run.
  auto wanted = [&](const char* name) {
    return argc <= 1 || std::any_of(argv + 1, argv + argc, [&](const char* word) { return std::strstr(name, word); });
  };
  const std::vector<Row> rows = {
      {"REST 100 MiB with its length", turns([] { return sdkRest("huge-100"); }, [] { return soupRest("huge-100"); })},
      {"REST 100 MiB chunked", turns([] { return sdkRest("streamed-100"); }, [] { return soupRest("streamed-100"); })},
      {"REST 100 MiB gzip-compressed",
       turns([] { return sdkRest("gzipped-100"); }, [] { return soupRest("gzipped-100"); })},
      {"REST 500 with 100 MiB", turns([] { return sdkRest("huge-100-500"); }, [] { return soupRest("huge-100-500"); })},
      {"REST 1 MiB record, decoded", turns([] { return sdkRest("huge-1"); }, [] { return soupRest("huge-1"); })},
      {"REST 1 MiB of numbers", turns([] { return sdkRest("numbers-1"); }, [] { return soupRest("numbers-1"); })},
      {"database 100 MiB in one frame",
       turns([] { return sdkDatabase("single"); }, [] { return soupDatabase("single"); })},
      {"database endless fragments",
       turns([] { return sdkDatabase("fragments"); }, [] { return soupDatabase("fragments"); })},
      {"database endless pieces", turns([] { return sdkDatabase("pieces"); }, [] { return soupDatabase("pieces"); })},
      {"database 2.6 MB of 5,000 records, applied",
       turns([] { return sdkDatabase("bigpush"); }, [] { return soupDatabase("bigpush"); })},
      {"database 34 MB push, refused", turns([] { return sdkDatabaseFor("overbudget", kFloodSeconds); },
                                             [] { return soupDatabase("overbudget", 0, kFloodSeconds); })},
      {"database 6.6 MB of numbers",
       turns([] { return sdkDatabase("numbers"); }, [] { return soupDatabase("numbers"); })},
      {"database path of 60,000 keys", turns([] { return sdkDeepPath(); }, [] { return soupDatabase("deeppath", 4); })},
      // libsoup alone: done with the hello, the count and the 1,920 pieces.
      {"database 30 MiB push of one text, applied",
       turns([] { return sdkDatabase("longstring"); }, [] { return soupDatabase("longstring", 1922); })},
      {"database ping flood, never read", turns([] { return sdkDatabaseFor("pingflood", kFloodSeconds); },
                                                [] { return soupDatabase("pingflood", 0, kFloodSeconds); })},
      {"database reset to itself, no hello", turns([] { return sdkDatabaseFor("resetbefore", kFloodSeconds); })},
      // A hello 300 times a second on one socket, nothing answered.
      {"database repeated hellos", turns([] { return sdkDatabaseFor("hellos", kFloodSeconds); })},
      {"overlays 60,000 in 8 messages", turns([] { return Run(overlaysAdded()); })},
      {"overlays 60,000, removed in one", turns([] { return Run(overlaysRemovedInOneMessage()); })},
      {"overlays 60,000, then stopped", turns([] { return Run(overlaysThenStop()); })},
      {"overlays via database, 60,000 removed in one", turns([] { return Run(overlaysRemovedThroughDatabase()); })},
      {"overlays via database, 60,000 replaced by one value",
       turns([] { return Run(overlaysReplacedThroughDatabase()); })},
      {"overlays via database, 60,000 removed by a null value",
       turns([] { return Run(overlaysNulledThroughDatabase()); })},
      {"overlays via database, 1,500 replaced each second", printReplacedEverySecondRow},
      {"database merge above a feed holding it and 1,999 keys below it", printMergeAboveFeedRow},
      {"picture: GIF after 2 MiB of comments", pictures("gif-2MiB", 1)},
      {"picture: GIF after 15 MB of comments", pictures("gif-15MB", 1)},
      {"picture: PNG 4096x4096", pictures("png-4096", 1)},
      {"picture: JPEG 4096x4096", pictures("jpeg-4096", 1)},
      {"picture: forty PNGs 4096x4096", pictures("png-4096", 40)},
      {"REST endless redirects, 2 origins", printRedirectRow},
      {"stream: 3 MiB playlist line of bare URI=", printWidePlaylistRow},
      {"stream: a million segments, each 404",
       [](const char* name) { printManySegmentsRow(name, "/million/master.m3u8"); }},
      {"stream: 100,000 segments, each 404",
       [](const char* name) { printManySegmentsRow(name, "/bound/master.m3u8"); }},
      {"stream: stopped during a playlist's fetch", printStoppedDuringFetchRow},
      {"stream: stop after a large overlay feed", turns([] { return Run(stopAfterOverlayFeed()); })},
      {"stream: 1,000 live channel switches", printChannelSwitchesRow},
      {"web: page flood", printPageFloodRow},
      {"web: callback flood", printCallbackFloodRow},
      {"web: texts straight on the channel", printTextsOnTheChannelRow},
  };
  for (const Row& row : rows) {
    if (wanted(row.name)) row.run(row.name);
  }
  return 0;
}
