#pragma once

#include <gst/gst.h>

#include <string>

#include "Platform/Media/GStreamerMediaPlayer.h"

namespace otvtest {

/// The GStreamer element that playing the test streams (HLS with H.264 and AAC, over HTTP) needs
/// and this machine lacks, or "" when everything is there. Integration tests skip on a lack.
inline std::string missingGStreamerElement() {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return "GStreamer itself";
  for (const char* element : {"playbin3", "appsink", "hlsdemux", "tsdemux", "avdec_h264", "avdec_aac",
                              "souphttpsrc", "videoconvert"}) {
    GstElementFactory* factory = gst_element_factory_find(element);
    if (factory == nullptr) return element;
    gst_object_unref(factory);
  }
  return "";
}

/// What keeps the media player itself from starting here: "GStreamer itself", the first element
/// of its required list that is missing, or "" when it can start.
inline std::string missingMediaPlayerElement() {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return "GStreamer itself";
  for (const auto& required : platform::media::GStreamerMediaPlayer::defaultRequiredElements()) {
    GstElementFactory* factory = gst_element_factory_find(required.element.c_str());
    if (factory == nullptr) return required.element;
    gst_object_unref(factory);
  }
  return "";
}

}  // namespace otvtest
