#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/PeerProcess.h"

namespace otvtest {

/// Runs `command` to its end, passing its output on to this program's; its exit status, or
/// nothing when it cannot start or is still running after `seconds` (it is then ended).
std::optional<int> runToEnd(const std::vector<std::string>& command, const PeerProcess::Options& options,
                            double seconds);

/// Whether `unshare -n` with `extraOptions` (e.g. "-m") can make its namespaces here; asked with a
/// run of `true`. Throws std::runtime_error when that run does not end within
/// PeerProcess::kStartSeconds (a busy machine, not a refusal).
bool canUnshare(const std::vector<std::string>& extraOptions = {});

/// Runs `testCase` ("Suite.Case") of this test program again inside a new network namespace
/// (`unshare -n`, with `unshareOptions` besides, e.g. "-m"), where nothing can leave it, with the
/// extra `environment` entries ("NAME=value"), passing its output on. `setup`, when given, is
/// shell commands run inside the namespaces first; the case runs only if they succeed. Its exit
/// status, or nothing when it cannot start or is still running after `seconds` (it is then ended).
std::optional<int> runCaseInNetworkNamespace(const std::string& testCase, const std::vector<std::string>& environment,
                                             double seconds, const std::vector<std::string>& unshareOptions = {},
                                             const std::string& setup = {});

}  // namespace otvtest
