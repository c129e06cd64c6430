#include "Platform/Web/MainFrameChannel.h"

namespace platform::web {

namespace {

std::string number(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

std::string MainFrameChannel::pageScript(const std::string& mark) {
  return "(function () { var type = '" + mark +
         "'; var Handover = CustomEvent, dispatch = EventTarget.prototype.dispatchEvent, apply = Reflect.apply;"
         " var toText = String, target = window;"
         " Object.defineProperty(window, 'mainFrameNavigate', { value: function (url) {"
         "  return apply(dispatch, target, [new Handover(type, { detail: toText(url), cancelable: true })]); } });"
         " })();";
}

std::string MainFrameChannel::channelScript(const std::string& mark) {
  const MessageBudget::Limits& b = kBudget;
  return "(function () { var mark = '" + mark +
         "'; var handlers = window.webkit && window.webkit.messageHandlers;"
         " var channel = handlers && handlers['" + std::string(kName) + "'];"
         " if (!channel) return;"
         " var post = channel.postMessage.bind(channel);"
         " var now = performance.now.bind(performance); var min = Math.min, max = Math.max;"
         " var longest = " + number(double(kMaxMessageBytes)) + " - mark.length;"
         " var messages = " + number(b.messageCapacity) + ", bytes = " + number(b.byteCapacity) +
         ", refilledAt = now(), refusedAt = -Infinity;"
         " function admit(size) {"
         "  var time = now(); var seconds = max(0, time - refilledAt) / 1000; refilledAt = max(refilledAt, time);"
         "  messages = min(" + number(b.messageCapacity) + ", messages + seconds * " + number(b.messagesPerSecond) + ");"
         "  bytes = min(" + number(b.byteCapacity) + ", bytes + seconds * " + number(b.bytesPerSecond) + ");"
         "  if (messages >= 1 && bytes >= size) { messages -= 1; bytes -= size; return true; }"
         "  if (refilledAt - refusedAt >= " + number(MessageBudget::kQuietSeconds * 1000) + ") post([mark]);"
         "  refusedAt = refilledAt; return false; }"
         " window.addEventListener(mark, function (event) {"
         "  var text = event.detail;"
         "  if (typeof text !== 'string') { if (!admit(0)) event.preventDefault(); return; }"
         "  if (text.length > longest) return;"
         "  if (admit(mark.length + text.length)) post(mark + text); else event.preventDefault(); }, true);"
         " })();";
}

}  // namespace platform::web
