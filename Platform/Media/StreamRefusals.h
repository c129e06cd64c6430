#pragma once

#include "Platform/Media/GStreamerAddressGuard.h"

typedef struct _GstElement GstElement;

namespace platform::media {

/// Where the refusals of the player's stream source (StreamSource.h) go. A source inside a
/// pipeline posts them on that pipeline's bus. A source that the HLS demuxer's downloader runs
/// outside the pipeline posts to that downloader's private bus, which hands the demuxer only some
/// of what it reads (not a refused reload, for one): such a source posts its refusals on the bus
/// of the pipeline `routeRefusals` was called for as well, found through a GstContext the
/// downloader asks the demuxer for on its behalf.

/// Lets the stream sources that run for `pipeline` outside it post their refusals on its bus.
/// Main thread, before the pipeline leaves the NULL state; it holds until the pipeline is gone.
void routeRefusals(GstElement* pipeline);

/// Refuses the request of the stream source `element` with `refusal`, on its pipeline's bus (as
/// above), and as an error of its own for whatever runs it. Its streaming thread.
void refuseStreamRequest(GstElement* element, AddressRefusal refusal);

}  // namespace platform::media
