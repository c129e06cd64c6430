#include "Platform/Media/PipelinesAtExit.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/Runtime/MainThread.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::media {

namespace {

struct Listed {
  std::vector<GstElement*> pipelines;
  bool handlerRegistered = false;
};

Listed& listed() {
  static runtime::NeverDestroyed<Listed> state;
  return *state;
}

void stopAtExit() {
  if (!runtime::MainThread::isCurrent()) return;
  for (GstElement* pipeline : listed().pipelines) gst_element_set_state(pipeline, GST_STATE_NULL);
}

}  // namespace

void PipelinesAtExit::add(GstElement* pipeline) {
  Listed& state = listed();
  if (!state.handlerRegistered) state.handlerRegistered = std::atexit(&stopAtExit) == 0;
  state.pipelines.push_back(pipeline);
}

void PipelinesAtExit::remove(GstElement* pipeline) {
  Listed& state = listed();
  state.pipelines.erase(std::remove(state.pipelines.begin(), state.pipelines.end(), pipeline), state.pipelines.end());
}

}  // namespace platform::media
