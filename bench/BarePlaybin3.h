#pragma once

#include <gst/gst.h>

#include <string>

#include "Platform/Media/DecoderThreads.h"

// The peers the start-up benchmarks measure the SDK's player against: a bare `element` (playbin3,
// or playbin, which the SDK's player is built on) on `url` whose pictures go to `appsink` as BGRx
// (what a host drawing with Cairo needs, and what the SDK's player hands its host), newest frame
// only, and whose sound goes to a clock-synchronised fake sink. With `sdkDecoderThreads`, its
// video decoder takes the threads the SDK's player gives it. Made, not started; null when an
// element is missing.
inline GstElement* makeBarePlaybin(const char* element, const std::string& url, GstElement*& appsink,
                                   bool sdkDecoderThreads) {
  GstElement* playbin = gst_element_factory_make(element, nullptr);
  appsink = gst_element_factory_make("appsink", nullptr);
  GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
  if (playbin == nullptr || appsink == nullptr || audioSink == nullptr) {
    for (GstElement* made : {playbin, appsink, audioSink})
      if (made != nullptr) gst_object_unref(gst_object_ref_sink(made));
    appsink = nullptr;
    return nullptr;
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  g_object_set(appsink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
  gst_caps_unref(caps);
  g_object_set(audioSink, "sync", TRUE, nullptr);
  g_object_set(playbin, "uri", url.c_str(), "video-sink", appsink, "audio-sink", audioSink, nullptr);
  if (sdkDecoderThreads) platform::media::limitDecoderThreads(playbin);
  return playbin;
}

// A bare playbin3 (see makeBarePlaybin).
inline GstElement* makeBarePlaybin3(const std::string& url, GstElement*& appsink, bool sdkDecoderThreads = false) {
  return makeBarePlaybin("playbin3", url, appsink, sdkDecoderThreads);
}
