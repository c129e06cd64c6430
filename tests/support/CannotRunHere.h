#pragma once

#include <gtest/gtest.h>

namespace otvtest {

/// How the message of a case skipped for a stated reason starts: this machine or build cannot
/// give what the case needs (the permission to make a namespace, an element GStreamer lacks, a
/// display). Every other skip, a bare GTEST_SKIP or the cases gtest skips after their suite's
/// set-up failed, fails the program (SkipAccount.h).
inline constexpr const char* kCannotRunHere = "cannot run here: ";

}  // namespace otvtest

/// Skips the running case for a reason this machine or build cannot give, in the form the test
/// programs recognise: `OTV_CANNOT_RUN_HERE("GStreamer lacks " << element);`.
#define OTV_CANNOT_RUN_HERE(reason) GTEST_SKIP() << ::otvtest::kCannotRunHere << reason
