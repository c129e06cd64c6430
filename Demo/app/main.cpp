// orvanetv-demo: plays a channel of the local demo backend through the OrvaneTV SDK.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoApp.h"
#include "DemoOptions.h"

int main(int argc, char** argv) {
  // Run from the build tree, the SDK finds its fonts and icons there unless told otherwise.
  setenv("OTV_RESOURCES_DIR", OTV_DEMO_LIBRARY_RESOURCES, 0);

  std::string problem;
  const auto options = demo::DemoOptions::parse(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!problem.empty()) {
    if (problem != "help") std::fprintf(stderr, "orvanetv-demo: %s\n", problem.c_str());
    std::fputs(demo::DemoOptions::usage(), problem == "help" ? stdout : stderr);
    return problem == "help" ? 0 : 2;
  }
  demo::DemoApp app(options);
  return app.run();
}
