// The demo host app's insight (DemoInsight.h): the app tells what the SDK's installed headers
// and its delegate show, and nothing more.
#include <memory>

#include "DemoInsight.h"

namespace demo {

namespace {

class PublicInsight final : public DemoInsight {
 public:
  void beforePlay() override {}
  bool actsAsViewer() const override { return false; }
  void watch(std::shared_ptr<platform::ui::View>, std::optional<Tap>) override {}
  void look(double) override {}
  std::optional<bool> sawVideo() const override { return std::nullopt; }
  void endBegins() override {}
  void flush() override {}
  bool delivered() const override { return true; }
  std::optional<std::string> delivery() const override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<DemoInsight> DemoInsight::make(Report) { return std::make_unique<PublicInsight>(); }

}  // namespace demo
