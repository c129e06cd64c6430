#include "Platform/Media/StreamRefusals.h"

#include <gst/gst.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform::media {

namespace {

// The pipelines refusals are routed to, by the number their context carries.
constexpr const char* kRouteContext = "otv.stream-source";
std::mutex routesLock;
std::map<guint64, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>>& routes() {
  static auto* made = new std::map<guint64, std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>>;
  return *made;
}

void forgetRoute(gpointer number, GObject*) {
  std::lock_guard<std::mutex> guard(routesLock);
  routes().erase(GPOINTER_TO_SIZE(number));
}

// The pipeline `element` (a source outside any pipeline) fetches for, or nothing. Its context is
// asked for on its bus, where the demuxer's downloader answers with the demuxer's.
GstElement* routeOf(GstElement* element) {
  GstContext* context = gst_element_get_context(element, kRouteContext);
  if (context == nullptr) {
    gst_element_post_message(element, gst_message_new_need_context(GST_OBJECT(element), kRouteContext));
    context = gst_element_get_context(element, kRouteContext);
  }
  if (context == nullptr) return nullptr;
  guint64 number = 0;
  const gboolean found = gst_structure_get_uint64(gst_context_get_structure(context), "route", &number);
  gst_context_unref(context);
  if (!found) return nullptr;
  std::lock_guard<std::mutex> guard(routesLock);
  const auto route = routes().find(number);
  return route == routes().end() ? nullptr : static_cast<GstElement*>(g_weak_ref_get(route->second.get()));
}

}  // namespace

void refuseStreamRequest(GstElement* element, AddressRefusal refusal) {
  if (GST_OBJECT_PARENT(element) != nullptr) return postAddressRefusal(element, GST_OBJECT(element), refusal);
  if (GstElement* pipeline = routeOf(element)) {
    postAddressRefusal(pipeline, GST_OBJECT(element), refusal);
    gst_object_unref(pipeline);
  }
  // For the downloader, which stops its fetch on an error and hands it to the demuxer.
  GST_ELEMENT_ERROR(element, RESOURCE, FAILED, ("%s", addressRefusalText(refusal).c_str()), (nullptr));
}

void routeRefusals(GstElement* pipeline) {
  static guint64 lastNumber = 0;
  const guint64 number = ++lastNumber;
  {
    std::lock_guard<std::mutex> guard(routesLock);
    auto weak = std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>(new GWeakRef, [](GWeakRef* held) {
      g_weak_ref_clear(held);
      delete held;
    });
    g_weak_ref_init(weak.get(), pipeline);
    routes().emplace(number, std::move(weak));
  }
  g_object_weak_ref(G_OBJECT(pipeline), &forgetRoute, GSIZE_TO_POINTER(number));
  GstContext* context = gst_context_new(kRouteContext, FALSE);
  gst_structure_set(gst_context_writable_structure(context), "route", G_TYPE_UINT64, number, nullptr);
  gst_element_set_context(pipeline, context);
  gst_context_unref(context);
}

}  // namespace platform::media
