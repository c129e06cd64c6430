// The picture rows: the SDK's image loader putting hostile pictures from a picture server in this
// process into views, beside gdk-pixbuf loading the same bytes on the main loop alone.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/ImageView.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/ResidentMemory.h"
#include "support/ThreadedHttpServer.h"

namespace otvbench {

namespace {

using otvtest::residentBytes;

using Bytes = std::vector<std::uint8_t>;

// A GIF of one 4x2 frame that follows `bytes` of one-byte comment sub-blocks.
Bytes gifAfterComments(std::size_t bytes) {
  const Bytes head = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf1, 0x00, 0x00,
                      0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00};
  const Bytes frame = {0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00,
                       0x02, 0x05, 0x04, 0x98, 0x10, 0x60, 0x52, 0x00, 0x3b};
  Bytes out = head;
  out.reserve(bytes + 64);
  out.insert(out.end(), {0x21, 0xfe});
  for (std::size_t i = 0; i < bytes / 2; ++i) out.insert(out.end(), {1, 'x'});
  out.push_back(0);
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

// A 4096x4096 picture of one colour with a little noise, as a PNG (about 70 KB) or a JPEG.
Bytes bigPicture(const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4096, 4096);
  gdk_pixbuf_fill(pixbuf, 0x3080c0ff);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int i = 0; i < 64; ++i) pixels[static_cast<std::size_t>(i) * 262147 % (4096u * 4096u * 3u)] = 0xff;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (std::string(type) == "png") {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, "compression", "9", nullptr);
  } else {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "80", nullptr);
  }
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Serves each picture at /<name>/<anything>, on a thread of its own.
class PictureServer {
 public:
  PictureServer()
      : server_("pictures", [this](SoupServerMessage* message, const std::string& path) {
          const std::string name = path.substr(1, path.find('/', 1) - 1);
          std::lock_guard<std::mutex> lock(mutex_);
          auto it = pictures_.find(name);
          if (it == pictures_.end()) {
            otvtest::ThreadedHttpServer::respondStatus(message, 404);
            return;
          }
          otvtest::ThreadedHttpServer::respond(message, "application/octet-stream",
                                               std::string(it->second.begin(), it->second.end()));
        }) {}
  void add(const std::string& name, Bytes bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_[name] = std::move(bytes);
  }
  std::string url(const std::string& name, int index = 0) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/" + name + "/" + std::to_string(index);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Bytes> pictures_;
  otvtest::ThreadedHttpServer server_;
};

PictureServer& pictureServer() {
  static PictureServer* server = [] {
    auto* made = new PictureServer;
    made->add("gif-2MiB", gifAfterComments(2u << 20));
    made->add("gif-15MB", gifAfterComments(15'000'000));
    made->add("png-4096", bigPicture("png"));
    made->add("jpeg-4096", bigPicture("jpeg"));
    return made;
  }();
  return *server;
}

struct PictureFigures {
  double longest = 0;
  std::size_t growth = 0;
  int shown = 0;
  double seconds = 0;  // until the last picture was in (or refused)
};

// The SDK's loader puts `count` pictures from `name` into as many views.
PictureFigures sdkPictures(const std::string& name, int count) {
  platform::runtime::LogCapture quiet;
  const std::size_t before = residentBytes();
  PictureFigures figures;
  {
    platform::net::NetworkImageLoader loader;
    std::vector<std::shared_ptr<platform::ui::ImageView>> views;
    int ended = 0;
    for (int i = 0; i < count; ++i) {
      views.push_back(std::make_shared<platform::ui::ImageView>());
      loader.setImage(views.back(), platform::foundation::Url::parse(pictureServer().url(name, i)),
                      [&](std::optional<platform::ui::Image>, std::optional<platform::runtime::Error>) { ++ended; });
    }
    const gint64 start = g_get_monotonic_time();
    figures.longest = longestTurnWatchingMemory([&] { return ended == count; }, before, figures.growth, 120);
    figures.seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    for (const auto& view : views) figures.shown += view->image() ? 1 : 0;
  }
  return figures;
}

// gdk-pixbuf alone: libsoup reads each body on the main loop in 64 KiB pieces, and each piece goes
// to the picture's loader as it arrives; the pictures are kept until all are in.
PictureFigures pixbufPictures(const std::string& name, int count) {
  struct Load {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    SoupMessage* message = nullptr;
    GInputStream* stream = nullptr;
    bool done = false;
    bool failed = false;
  };
  const std::size_t before = residentBytes();
  // As many connections as pictures, so no picture waits for another's connection.
  SoupSession* session =
      soup_session_new_with_options("max-conns", count + 2, "max-conns-per-host", count + 2, nullptr);
  std::vector<std::unique_ptr<Load>> loads;
  struct Reader {
    static void read(GObject* source, GAsyncResult* result, gpointer data) {
      auto* load = static_cast<Load*>(data);
      GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
      gsize size = 0;
      const auto* piece = bytes ? static_cast<const guchar*>(g_bytes_get_data(bytes, &size)) : nullptr;
      if (size == 0 || load->failed) {
        gdk_pixbuf_loader_close(load->loader, nullptr);
        // Closed, the connection serves the next picture (read to its end) or goes.
        g_input_stream_close(load->stream, nullptr, nullptr);
        load->done = true;
      } else {
        if (!gdk_pixbuf_loader_write(load->loader, piece, size, nullptr)) load->failed = true;
        g_input_stream_read_bytes_async(load->stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &Reader::read, load);
      }
      if (bytes) g_bytes_unref(bytes);
    }
    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
      auto* load = static_cast<Load*>(data);
      load->stream = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
      if (!load->stream) {
        load->done = true;
        return;
      }
      g_input_stream_read_bytes_async(load->stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &Reader::read, load);
    }
  };
  for (int i = 0; i < count; ++i) {
    loads.push_back(std::make_unique<Load>());
    loads.back()->message = soup_message_new("GET", pictureServer().url(name, i).c_str());
    soup_session_send_async(session, loads.back()->message, G_PRIORITY_DEFAULT, nullptr, &Reader::sent,
                            loads.back().get());
  }
  PictureFigures figures;
  auto allDone = [&] { return std::all_of(loads.begin(), loads.end(), [](const auto& load) { return load->done; }); };
  const gint64 start = g_get_monotonic_time();
  figures.longest = longestTurnWatchingMemory(allDone, before, figures.growth, 120);
  figures.seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
  // A case given up on still ends its reads before its loads go.
  while (!allDone()) {
    for (auto& load : loads) load->failed = true;
    g_main_context_iteration(nullptr, TRUE);
  }
  for (auto& load : loads) {
    if (gdk_pixbuf_loader_get_pixbuf(load->loader)) ++figures.shown;
    g_object_unref(load->loader);
    if (load->stream) g_object_unref(load->stream);
    g_object_unref(load->message);
  }
  g_object_unref(session);
  return figures;
}

// The worst of `kRuns` runs of a picture case: the longest turn, the most growth and time; the
// pictures shown in the last run.
PictureFigures worstPictures(PictureFigures (*run)(const std::string&, int), const std::string& name, int count) {
  PictureFigures worst;
  for (int i = 0; i < kRuns; ++i) {
    const PictureFigures next = run(name, count);
    worst.longest = std::max(worst.longest, next.longest);
    worst.growth = std::max(worst.growth, next.growth);
    worst.shown = next.shown;
    worst.seconds = std::max(worst.seconds, next.seconds);
  }
  return worst;
}

}  // namespace

void printPictureRow(const char* name, const std::string& picture, int count) {
  const PictureFigures sdk = worstPictures(sdkPictures, picture, count);
  const PictureFigures pixbuf = worstPictures(pixbufPictures, picture, count);
  std::printf(
      "hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (gdk-pixbuf on the main loop alone); "
      "goal <= 100 ms%s; memory grew %6.1f MiB vs %6.1f MiB; %d/%d vs %d/%d decoded, in %5.2f s vs %5.2f s\n",
      name, sdk.longest, pixbuf.longest, sdk.longest <= 100 ? "" : "  MISSED", sdk.growth / 1048576.0,
      pixbuf.growth / 1048576.0, sdk.shown, count, pixbuf.shown, count, sdk.seconds, pixbuf.seconds);
  std::fflush(stdout);
}

}  // namespace otvbench
