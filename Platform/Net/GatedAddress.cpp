#include "Platform/Net/GatedAddress.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/Net/HostLookupGate.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

namespace {

using Answer = HostLookupGate::Answer;

// The gate's answer for one enumeration, handed from the main loop to the thread that waits.
struct Pending {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Answer> answer;
  bool cancelled = false;
};

// The main loop, read from any thread: every connection starts from one of its tasks, so it is
// made by then; without one, the name cannot be asked for.
std::shared_ptr<runtime::RunLoop> mainLoop(const std::string& host, GError** error) {
  std::shared_ptr<runtime::RunLoop> loop = runtime::RunLoop::service().current();
  if (!loop) g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "no main loop to ask for the name of \"%s\"", host.c_str());
  return loop;
}

// Asks the gate for `host` on the main loop, from any thread; `answered` runs there with its answer.
void askOnMainLoop(runtime::RunLoop& loop, std::string host, std::function<void(const Answer&)> answered) {
  loop.postFromAnyThread([host = std::move(host), answered = std::move(answered)]() mutable {
    HostLookupGate::shared()->resolve(host, std::move(answered));
  });
}

// Where one enumeration is: the gate's answer once it came, and the next address to give.
struct Enumeration {
  std::string host;
  guint16 port = 0;
  std::optional<Answer> answer;
  std::size_t next = 0;

  // The next address, nothing at the end (no error), or the gate's refusal.
  GSocketAddress* take(GError** error) {
    if (answer->refusal) {
      if (next++ == 0)
        g_set_error_literal(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, answer->refusal->c_str());
      return nullptr;
    }
    while (next < answer->addresses.size()) {
      GSocketAddress* address = g_inet_socket_address_new_from_string(answer->addresses[next++].c_str(), port);
      if (address) return address;
    }
    return nullptr;
  }
};

}  // namespace

}  // namespace platform::net

struct OtvGatedEnumerator {
  GSocketAddressEnumerator parent;
  platform::net::Enumeration* enumeration;
};

struct OtvGatedEnumeratorClass {
  GSocketAddressEnumeratorClass parent;
};

G_DEFINE_TYPE(OtvGatedEnumerator, otv_gated_enumerator, G_TYPE_SOCKET_ADDRESS_ENUMERATOR)

struct OtvGatedAddress {
  GNetworkAddress parent;
};

struct OtvGatedAddressClass {
  GNetworkAddressClass parent;
};

static void otv_gated_address_connectable_init(GSocketConnectableIface* iface);

G_DEFINE_TYPE_WITH_CODE(OtvGatedAddress, otv_gated_address, G_TYPE_NETWORK_ADDRESS,
                        G_IMPLEMENT_INTERFACE(G_TYPE_SOCKET_CONNECTABLE, otv_gated_address_connectable_init))

namespace platform::net {

namespace {

Enumeration& enumerationOf(gpointer enumerator) {
  return *reinterpret_cast<OtvGatedEnumerator*>(enumerator)->enumeration;
}

// Whether the answer is there: an address literal is its own, found without the gate.
bool answerKnown(Enumeration& enumeration) {
  if (enumeration.answer) return true;
  if (!g_hostname_is_ip_address(enumeration.host.c_str())) return false;
  enumeration.answer = Answer{std::nullopt, {enumeration.host}};
  return true;
}

GSocketAddress* next(GSocketAddressEnumerator* enumerator, GCancellable* cancellable, GError** error) {
  Enumeration& enumeration = enumerationOf(enumerator);
  if (answerKnown(enumeration)) return enumeration.take(error);
  const std::shared_ptr<runtime::RunLoop> loop = mainLoop(enumeration.host, error);
  if (!loop) return nullptr;
  if (loop->isLoopThread()) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "the name of \"%s\" cannot be waited for on the main loop",
                enumeration.host.c_str());
    return nullptr;
  }
  auto pending = std::make_shared<Pending>();
  askOnMainLoop(*loop, enumeration.host, [pending](const Answer& answer) {
    std::lock_guard<std::mutex> guard(pending->lock);
    pending->answer = answer;
    pending->changed.notify_all();
  });
  gulong handler = 0;
  if (cancellable) {
    handler = g_cancellable_connect(cancellable, G_CALLBACK(+[](GCancellable*, gpointer data) {
                                      auto& waiting = **static_cast<std::shared_ptr<Pending>*>(data);
                                      std::lock_guard<std::mutex> guard(waiting.lock);
                                      waiting.cancelled = true;
                                      waiting.changed.notify_all();
                                    }),
                                    new std::shared_ptr<Pending>(pending),
                                    [](gpointer data) { delete static_cast<std::shared_ptr<Pending>*>(data); });
  }
  // The gate answers within its lookup time once the main loop turns; a loop that does not turn
  // for longer than that again fails the wait.
  const std::shared_ptr<HostLookupGate> gate = HostLookupGate::service().current();
  const double seconds = 2 * (gate ? gate->options() : HostLookupGate::Options{}).lookupSeconds + 1;
  {
    std::unique_lock<std::mutex> guard(pending->lock);
    pending->changed.wait_for(guard, std::chrono::duration<double>(seconds),
                              [&] { return pending->answer || pending->cancelled; });
  }
  if (handler != 0) g_cancellable_disconnect(cancellable, handler);
  std::lock_guard<std::mutex> guard(pending->lock);
  if (pending->answer) {
    enumeration.answer = std::move(pending->answer);
    return enumeration.take(error);
  }
  if (pending->cancelled || g_cancellable_set_error_if_cancelled(cancellable, error)) {
    if (error && !*error) g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
    return nullptr;
  }
  g_set_error(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "the main loop gave the name of \"%s\" no answer",
              enumeration.host.c_str());
  return nullptr;
}

// The asynchronous wait: the gate's answer and the cancellation race, and the first ends it.
struct AsyncWait {
  std::mutex lock;
  GTask* task = nullptr;         // until it is returned
  GSource* cancelled = nullptr;  // watches the cancellable until then
};

void finishWait(const std::shared_ptr<AsyncWait>& wait, std::optional<Answer> answer) {
  GTask* task = nullptr;
  GSource* cancelled = nullptr;
  {
    std::lock_guard<std::mutex> guard(wait->lock);
    task = std::exchange(wait->task, nullptr);
    cancelled = std::exchange(wait->cancelled, nullptr);
  }
  if (cancelled) {
    g_source_destroy(cancelled);
    g_source_unref(cancelled);
  }
  if (!task) return;
  if (answer) {
    g_task_return_pointer(task, new Answer(std::move(*answer)),
                          [](gpointer data) { delete static_cast<Answer*>(data); });
  } else {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  }
  g_object_unref(task);
}

void nextAsync(GSocketAddressEnumerator* enumerator, GCancellable* cancellable, GAsyncReadyCallback callback,
               gpointer data) {
  Enumeration& enumeration = enumerationOf(enumerator);
  GTask* task = g_task_new(enumerator, cancellable, callback, data);
  g_task_set_check_cancellable(task, FALSE);
  if (answerKnown(enumeration)) {
    g_task_return_pointer(task, nullptr, nullptr);
    g_object_unref(task);
    return;
  }
  GError* failure = nullptr;
  const std::shared_ptr<runtime::RunLoop> loop = mainLoop(enumeration.host, &failure);
  if (!loop) {
    g_task_return_error(task, failure);
    g_object_unref(task);
    return;
  }
  auto wait = std::make_shared<AsyncWait>();
  wait->task = task;
  if (cancellable) {
    GSource* cancelled = g_cancellable_source_new(cancellable);
    g_source_set_callback(cancelled, G_SOURCE_FUNC(+[](GCancellable*, gpointer data) -> gboolean {
                            finishWait(*static_cast<std::shared_ptr<AsyncWait>*>(data), std::nullopt);
                            return G_SOURCE_REMOVE;
                          }),
                          new std::shared_ptr<AsyncWait>(wait),
                          [](gpointer data) { delete static_cast<std::shared_ptr<AsyncWait>*>(data); });
    wait->cancelled = cancelled;
    g_source_attach(cancelled, g_task_get_context(task));
  }
  askOnMainLoop(*loop, enumeration.host, [wait](const Answer& answer) { finishWait(wait, answer); });
}

GSocketAddress* nextFinish(GSocketAddressEnumerator* enumerator, GAsyncResult* result, GError** error) {
  Enumeration& enumeration = enumerationOf(enumerator);
  GError* failure = nullptr;
  std::unique_ptr<Answer> answer(static_cast<Answer*>(g_task_propagate_pointer(G_TASK(result), &failure)));
  if (failure) {
    g_propagate_error(error, failure);
    return nullptr;
  }
  if (answer) enumeration.answer = std::move(*answer);
  return enumeration.take(error);
}

GSocketAddressEnumerator* enumerate(GSocketConnectable* connectable) {
  auto* enumerator = static_cast<OtvGatedEnumerator*>(g_object_new(otv_gated_enumerator_get_type(), nullptr));
  GNetworkAddress* address = G_NETWORK_ADDRESS(connectable);
  enumerator->enumeration->host = g_network_address_get_hostname(address);
  enumerator->enumeration->port = g_network_address_get_port(address);
  return G_SOCKET_ADDRESS_ENUMERATOR(enumerator);
}

}  // namespace

GSocketConnectable* newGatedAddress(const std::string& host, std::uint16_t port, const std::string& scheme) {
  return G_SOCKET_CONNECTABLE(g_object_new(otv_gated_address_get_type(), "hostname", host.c_str(), "port", guint(port),
                                           "scheme", scheme.empty() ? nullptr : scheme.c_str(), nullptr));
}

}  // namespace platform::net

static void otv_gated_enumerator_finalize(GObject* object) {
  delete reinterpret_cast<OtvGatedEnumerator*>(object)->enumeration;
  G_OBJECT_CLASS(otv_gated_enumerator_parent_class)->finalize(object);
}

static void otv_gated_enumerator_class_init(OtvGatedEnumeratorClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = &otv_gated_enumerator_finalize;
  GSocketAddressEnumeratorClass* enumerator = G_SOCKET_ADDRESS_ENUMERATOR_CLASS(klass);
  enumerator->next = &platform::net::next;
  enumerator->next_async = &platform::net::nextAsync;
  enumerator->next_finish = &platform::net::nextFinish;
}

static void otv_gated_enumerator_init(OtvGatedEnumerator* self) { self->enumeration = new platform::net::Enumeration; }

static void otv_gated_address_class_init(OtvGatedAddressClass*) {}

static void otv_gated_address_init(OtvGatedAddress*) {}

// Only the enumeration changes: the proxy enumeration GNetworkAddress keeps comes back to it for a
// direct connection, and the address's text stays the host's.
static void otv_gated_address_connectable_init(GSocketConnectableIface* iface) {
  iface->enumerate = &platform::net::enumerate;
}
