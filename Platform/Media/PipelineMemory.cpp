#include "Platform/Media/PipelineMemory.h"

#include <gst/gst.h>
#include <malloc.h>

#include <thread>

namespace platform::media {

namespace {

// Told when the pipeline's bin has let go of its elements, on the thread of its last reference;
// `maker` is the thread that made the pipeline.
void onFreed(gpointer maker, GObject*) {
  const auto* made = static_cast<std::thread::id*>(maker);
  const bool onMaker = *made == std::this_thread::get_id();
  delete made;
  if (!onMaker) malloc_trim(0);
}

}  // namespace

void returnMemoryOnceFreed(GstElement* pipeline) {
  if (pipeline != nullptr)
    g_object_weak_ref(G_OBJECT(pipeline), &onFreed, new std::thread::id(std::this_thread::get_id()));
}

}  // namespace platform::media
