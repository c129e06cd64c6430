#include "Platform/Web/MainFrameChannel.h"

namespace platform::web {

namespace {

std::string number(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

std::string MainFrameChannel::script(const std::string& mark) {
  const MessageBudget::Limits& b = kBudget;
  return "(function () { var mark = '" + mark +
         "'; var handlers = window.webkit && window.webkit.messageHandlers;"
         " var channel = handlers && handlers['" + std::string(kName) + "'];"
         " if (!channel) return;"
         " var post = channel.postMessage.bind(channel); var toText = String;"
         " var now = performance.now.bind(performance); var min = Math.min, max = Math.max;"
         " var longest = " + number(double(kMaxMessageBytes)) + " - mark.length;"
         " var messages = " + number(b.messageCapacity) + ", bytes = " + number(b.byteCapacity) +
         ", refilledAt = now(), dropping = false;"
         " function admit(size) {"
         "  var time = now(); var seconds = max(0, time - refilledAt) / 1000; refilledAt = max(refilledAt, time);"
         "  messages = min(" + number(b.messageCapacity) + ", messages + seconds * " + number(b.messagesPerSecond) + ");"
         "  bytes = min(" + number(b.byteCapacity) + ", bytes + seconds * " + number(b.bytesPerSecond) + ");"
         "  if (messages >= " + number(b.messageCapacity) + " && bytes >= " + number(b.byteCapacity) + ") dropping = false;"
         "  if (messages >= 1 && bytes >= size) { messages -= 1; bytes -= size; return true; }"
         "  if (!dropping) { dropping = true; post([mark]); }"
         "  return false; }"
         " Object.defineProperty(window, 'mainFrameNavigate', { value: function (url) {"
         "  var text = toText(url);"
         "  if (text.length <= longest && admit(mark.length + text.length)) post(mark + text); } });"
         " })();";
}

}  // namespace platform::web
