#include "support/NetworkNamespace.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace otvtest {

std::optional<int> runToEnd(const std::vector<std::string>& command, const PeerProcess::Options& options,
                            double seconds) {
  try {
    PeerProcess process(command, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto left = [&] {
      return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    };
    while (left() > 0) {
      auto line = process.readLine(left());
      if (!line) break;
      std::cout << *line << "\n";
    }
    return process.waitForExit(std::max(0.0, left()));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

bool canUnshare(const std::vector<std::string>& extraOptions) {
  std::vector<std::string> command{"unshare", "-n"};
  command.insert(command.end(), extraOptions.begin(), extraOptions.end());
  command.push_back("true");
  std::unique_ptr<PeerProcess> process;
  try {
    process = std::make_unique<PeerProcess>(command, PeerProcess::Options{{}, {}, false});
  } catch (const std::runtime_error&) {
    return false;  // no unshare here
  }
  // A slow answer on a busy machine is not a refusal: the case fails rather than skips.
  const auto status = process->waitForExit(PeerProcess::kStartSeconds);
  if (!status)
    throw std::runtime_error("`unshare -n true` still ran after " + std::to_string(int(PeerProcess::kStartSeconds)) +
                             " s");
  return *status == 0;
}

std::optional<int> runCaseInNetworkNamespace(const std::string& testCase, const std::vector<std::string>& environment,
                                             double seconds, const std::vector<std::string>& unshareOptions,
                                             const std::string& setup) {
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  const std::string filter = "--gtest_filter=" + testCase;
  std::vector<std::string> command{"unshare", "-n"};
  command.insert(command.end(), unshareOptions.begin(), unshareOptions.end());
  if (setup.empty()) {
    command.insert(command.end(), {self, filter});
  } else {
    command.insert(command.end(), {"sh", "-c", setup + " && exec " + self + " " + filter});
  }
  return runToEnd(command, PeerProcess::Options{environment, {}, true}, seconds);
}

}  // namespace otvtest
