#include "TcpRelay.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace otvtest {

struct TcpRelay::State {
  int peerPort = 0;
  int port = 0;
  bool refusing = false;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GSocketService* service = nullptr;
  // Both ends of every joined connection, held until their splice ends.
  std::vector<GSocketConnection*> open;
  std::thread thread;

  // Runs `work` on the relay's thread and waits for it.
  void run(std::function<void()> work) {
    std::promise<void> done;
    auto job = std::make_pair(std::move(work), &done);
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<std::pair<std::function<void()>, std::promise<void>*>*>(data);
          job->first();
          job->second->set_value();
          return G_SOURCE_REMOVE;
        },
        &job);
    done.get_future().wait();
  }

  void endAll() {
    for (GSocketConnection* connection : open)
      g_socket_shutdown(g_socket_connection_get_socket(connection), TRUE, TRUE, nullptr);
  }

  void forget(GSocketConnection* connection) {
    auto at = std::find(open.begin(), open.end(), connection);
    if (at == open.end()) return;
    open.erase(at);
    g_object_unref(connection);
  }

  static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* state = static_cast<State*>(data);
    if (state->refusing) {
      g_socket_shutdown(g_socket_connection_get_socket(connection), TRUE, TRUE, nullptr);
      return TRUE;
    }
    GSocketClient* client = g_socket_client_new();
    GSocketConnection* upstream =
        g_socket_client_connect_to_host(client, "127.0.0.1", static_cast<guint16>(state->peerPort), nullptr, nullptr);
    g_object_unref(client);
    if (!upstream) return TRUE;
    state->open.push_back(G_SOCKET_CONNECTION(g_object_ref(connection)));
    state->open.push_back(upstream);
    struct Pair {
      State* state;
      GSocketConnection* a;
      GSocketConnection* b;
    };
    g_io_stream_splice_async(
        G_IO_STREAM(connection), G_IO_STREAM(upstream),
        static_cast<GIOStreamSpliceFlags>(G_IO_STREAM_SPLICE_CLOSE_STREAM1 | G_IO_STREAM_SPLICE_CLOSE_STREAM2),
        G_PRIORITY_DEFAULT, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* pair = static_cast<Pair*>(data);
          g_io_stream_splice_finish(result, nullptr);
          pair->state->forget(pair->a);
          pair->state->forget(pair->b);
          delete pair;
        },
        new Pair{state, connection, upstream});
    return TRUE;
  }
};

TcpRelay::TcpRelay(int peerPort) : state_(std::make_unique<State>()) {
  state_->peerPort = peerPort;
  state_->context = g_main_context_new();
  state_->loop = g_main_loop_new(state_->context, FALSE);
  std::promise<int> listening;
  state_->thread = std::thread([state = state_.get(), &listening] {
    g_main_context_push_thread_default(state->context);
    state->service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    const bool added = g_socket_listener_add_address(G_SOCKET_LISTENER(state->service), address, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
    g_object_unref(address);
    g_object_unref(loopback);
    int port = 0;
    if (added && bound) port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    if (bound) g_object_unref(bound);
    g_signal_connect(state->service, "incoming", G_CALLBACK(&State::incoming), state);
    g_socket_service_start(state->service);
    listening.set_value(port);
    g_main_loop_run(state->loop);
    g_socket_service_stop(state->service);
    g_socket_listener_close(G_SOCKET_LISTENER(state->service));
    g_object_unref(state->service);
    g_main_context_pop_thread_default(state->context);
  });
  state_->port = listening.get_future().get();
  if (state_->port == 0) {
    g_main_loop_quit(state_->loop);
    state_->thread.join();
    throw std::runtime_error("the relay could not listen on 127.0.0.1");
  }
}

TcpRelay::~TcpRelay() {
  State* state = state_.get();
  state->run([state] {
    state->refusing = true;
    state->endAll();
  });
  // The ended splices finish on the relay's thread; give them a moment before it stops.
  for (int i = 0; i < 100; ++i) {
    bool idle = false;
    state->run([state, &idle] { idle = state->open.empty(); });
    if (idle) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  g_main_loop_quit(state->loop);
  state->thread.join();
  for (GSocketConnection* connection : state->open) g_object_unref(connection);
  g_main_loop_unref(state->loop);
  g_main_context_unref(state->context);
}

int TcpRelay::port() const { return state_->port; }

void TcpRelay::cut() {
  State* state = state_.get();
  state->run([state] {
    state->refusing = true;
    state->endAll();
  });
}

void TcpRelay::restore() {
  State* state = state_.get();
  state->run([state] { state->refusing = false; });
}

}  // namespace otvtest
