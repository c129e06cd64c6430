#pragma once

#include <string>

#include "bench/hostile/Common.h"

// What each family of rows gives the table in bench/hostile.cpp. A function that gives a turn (or
// a `Run`) is one run of a case, which the table runs `kRuns` times; one that prints is a whole row
// of its own, run and printed under `name`.
namespace otvbench {

// REST (hostile/Rest.cpp): the SDK's networking service fetching channel `id` from the REST peer,
// and libsoup alone reading the same answer whole.
double sdkRest(const std::string& id);
double soupRest(const std::string& id);

// Realtime database (hostile/Database.cpp).
/// The SDK's client meeting `mode` for `seconds` whatever it does: the longest turn, the memory it
/// grew by, and the connections it made.
Run sdkDatabaseFor(const std::string& mode, double seconds);
/// Two pushes at a path of 60,000 keys, refused, then an ordinary one, taken.
double sdkDeepPath();
/// The SDK's client until it took the push at "/a" or refused a message.
double sdkDatabase(const std::string& mode);
/// libsoup's websocket alone meeting `mode`: done when it has a message of more than 100 KB or
/// `messages` messages, or when it closed; with `seconds`, runs that long whatever happens.
Run soupDatabase(const std::string& mode, int messages = 0, double seconds = 0);

// The overlay engine (hostile/Overlays.cpp).
/// 60,000 records in eight messages of 7,500: the longest turn while they arrive.
double overlaysAdded();
/// Then all of them removed in one turn, or the player stopping: the turn that does it.
double overlaysRemovedInOneMessage();
double overlaysThenStop();

// Overlays through the database (hostile/OverlaysViaDatabase.cpp).
/// 60,000 records in eight merges, then one merge removing them all: the longest turn from that
/// merge until the engine holds none.
double overlaysRemovedThroughDatabase();
/// The same 60,000, then one push whose value is the whole node, 60,000 other records: the longest
/// turn from that push until the engine holds exactly the new records.
double overlaysReplacedThroughDatabase();
/// The same 60,000, then one push of null at the node: the longest turn until the engine holds none.
double overlaysNulledThroughDatabase();
/// The whole node of 1,500 image overlays replaced every second for 15 s while the demo's live
/// stream plays in the SDK's media player: the longest turn, and the frames the stream showed
/// during the flood beside those it showed just before without it.
void printReplacedEverySecondRow(const char* name);

// A merge above a feed (hostile/MergeAboveFeed.cpp).
/// 60,000 records at the feed, then one merge at its parent holding the feed and 1,999 keys below
/// it, new ids sorting before the held ones, and then held ids: the longest turn of each.
void printMergeAboveFeedRow(const char* name);

// Pictures (hostile/Pictures.cpp): `count` views given `picture` from the picture server.
void printPictureRow(const char* name, const std::string& picture, int count);

// Redirects (hostile/Redirects.cpp).
void printRedirectRow(const char* name);

// Streams (hostile/Streams.cpp).
void printWidePlaylistRow(const char* name);
/// The player on the playlist of many segments whose master is at `master`.
void printManySegmentsRow(const char* name, const std::string& master);
void printStoppedDuringFetchRow(const char* name);

// The teardown (hostile/StopAfterOverlayFeed.cpp, hostile/ChannelSwitches.cpp).
/// A playing stream and 60,000 overlays through the database, then all stopped in one turn: the
/// longest turn from the stop until its pipeline is freed and 8 s have passed.
double stopAfterOverlayFeed();
/// 1,000 switches between two live channels.
void printChannelSwitchesRow(const char* name);

// A web page (hostile/PageFlood.cpp).
void printPageFloodRow(const char* name);
/// The YouTube player view whose iframe API floods the page's callbacks, or posts texts on the
/// message channel straight: the longest turn, and how soon pause and play bring their states after.
void printCallbackFloodRow(const char* name);
void printTextsOnTheChannelRow(const char* name);

}  // namespace otvbench
