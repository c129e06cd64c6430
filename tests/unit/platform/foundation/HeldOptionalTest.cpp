/*
 * Checks that HeldOptional<T> keeps the value semantics of std::optional. Copies are deep.
 * Equality is by value, including NaN. Assignment and emplace set or empty the holder as
 * std::optional does, and a move hands the held object over and leaves the source empty. The table
 * tests run each row under SCOPED_TRACE, so a failure names its row. The move test compares
 * addresses to show that the very object moved, not a copy of it.
 */
#include "Platform/Foundation/HeldOptional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace otvtest {
namespace {

using platform::foundation::HeldOptional;
using Held = HeldOptional<std::string>;

// Long enough that a std::string keeps it on the heap, so a shared buffer would show.
const std::string kHeldFirst = "the first value, too long to be kept inline";
// Two different values, so that assigning one over the other is a visible change.
const std::string kHeldSecond = "the second value, too long to be kept inline";

TEST(HeldOptional, CopiesAreDeepAndIndependent) {
  // Each row changes the copy (or the original) one way; the other side must keep what it had.
  const struct {
    const char* name;
    // Takes the holder by non-const reference, so each row can change it in place in its own way.
    std::function<void(Held& changed)> change;
  } rows[] = {
      {"write through *", [](Held& held) { *held += " changed"; }},
      {"write through ->", [](Held& held) { held->assign("other"); }},
      {"emplace", [](Held& held) { held.emplace("other"); }},
      {"assign a value", [](Held& held) { held = kHeldSecond; }},
      {"reset", [](Held& held) { held.reset(); }},
      {"assign nullopt", [](Held& held) { held = std::nullopt; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Held original = kHeldFirst;

    // Copy construction: changing the copy must leave the const original as it was.
    Held constructed(original);
    row.change(constructed);
    EXPECT_EQ(*original, kHeldFirst);

    // Starts with a value, so the copy assignment below replaces one rather than filling an empty
    // holder.
    Held assigned = kHeldSecond;
    assigned = original;
    row.change(assigned);
    EXPECT_EQ(*original, kHeldFirst);

    // The reverse direction: the source changes after the copy, and the copy must keep the first
    // value.
    Held source = kHeldFirst;
    const Held copy(source);
    row.change(source);
    EXPECT_EQ(*copy, kHeldFirst);
  }
  // A copy of an empty one is empty and allocates nothing to read.
  const Held empty;
  const Held emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.has_value());
}

TEST(HeldOptional, EqualityIsByValueAsForStdOptional) {
  const double nan = std::nan("");
  // NaN is included because NaN != NaN. std::optional then reports the NaN/NaN pair unequal, and
  // the held pair must do the same.
  const std::optional<double> values[] = {std::nullopt, 1.0, 2.0, nan};
  for (const auto& lhs : values) {
    for (const auto& rhs : values) {
      const HeldOptional<double> heldLhs = lhs;
      const HeldOptional<double> heldRhs = rhs;
      // value_or(-1) only gives the failure message something to print for an empty side.
      EXPECT_EQ(heldLhs == heldRhs, lhs == rhs) << lhs.value_or(-1) << " vs " << rhs.value_or(-1);
      EXPECT_EQ(heldLhs != heldRhs, lhs != rhs);
      EXPECT_EQ(heldLhs == std::nullopt, lhs == std::nullopt);
      if (rhs) {
        // A bare value can only be compared when rhs holds one.
        EXPECT_EQ(heldLhs == *rhs, lhs == *rhs);
      }
    }
  }
  // The same one compared with itself still compares its value: NaN stays unequal.
  const HeldOptional<double> held = nan;
  // Comparing an object with itself must still compare the values, with no shortcut on identity.
  EXPECT_FALSE(held == held);
  // Equal values in two allocations are equal.
  EXPECT_EQ(Held(kHeldFirst), Held(std::string(kHeldFirst)));
}

TEST(HeldOptional, AssignmentSetsOrEmptiesAsStdOptionalDoes) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    std::function<void(Held&)> assign;
    std::optional<std::string> after;
  } rows[] = {
      {"value into empty", std::nullopt, [](Held& held) { held = kHeldFirst; }, kHeldFirst},
      {"value over value", kHeldSecond, [](Held& held) { held = kHeldFirst; }, kHeldFirst},
      {"moved value over value", kHeldSecond, [](Held& held) { held = std::string(kHeldFirst); }, kHeldFirst},
      {"nullopt over value", kHeldFirst, [](Held& held) { held = std::nullopt; }, std::nullopt},
      {"nullopt over empty", std::nullopt, [](Held& held) { held = std::nullopt; }, std::nullopt},
      {"set std::optional", std::nullopt, [](Held& held) { held = std::optional<std::string>(kHeldFirst); },
       kHeldFirst},
      {"empty std::optional", kHeldFirst, [](Held& held) { held = std::optional<std::string>(); }, std::nullopt},
      {"emplace over value", kHeldSecond, [](Held& held) { held.emplace(3, 'x'); }, std::string(3, 'x')},
      {"itself", kHeldFirst, [](Held& held) { held = std::as_const(held); }, kHeldFirst},
      {"its own value", kHeldFirst, [](Held& held) { held = *held; }, kHeldFirst},
      {"emplace from its own value", kHeldFirst, [](Held& held) { held.emplace(*held); }, kHeldFirst},
  };
  // The last three rows assign or emplace from the holder itself or from its own value, which must
  // leave that value intact.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Built from a std::optional<std::string>, so an empty `before` gives an empty holder.
    Held held = row.before;
    row.assign(held);
    EXPECT_EQ(held.has_value(), row.after.has_value());
    // The explicit bool conversion must agree with has_value().
    EXPECT_EQ(static_cast<bool>(held), row.after.has_value());
    // Any mismatch in presence is already reported above, so the value is compared only when both
    // sides hold one.
    if (held && row.after) {
      EXPECT_EQ(held.value(), *row.after);
    }
  }
  const Held empty;
  // value() on an empty holder throws std::bad_optional_access, as std::optional's does; the cast
  // discards the result.
  EXPECT_THROW(static_cast<void>(empty.value()), std::bad_optional_access);
}

TEST(HeldOptional, MoveHandsOverTheValueAndLeavesTheSourceEmpty) {
  Held source = kHeldFirst;
  // The held string's address before the move, to check afterwards that the same object was handed
  // over.
  const std::string* kept = &*source;
  Held constructed(std::move(source));
  EXPECT_FALSE(source.has_value());  // the moved-from state is part of the contract
  ASSERT_TRUE(constructed.has_value());
  EXPECT_EQ(&*constructed, kept);
  EXPECT_EQ(*constructed, kHeldFirst);

  Held assigned = kHeldSecond;
  // Move assignment over an existing value also takes the source's object and empties the source.
  assigned = std::move(constructed);
  EXPECT_FALSE(constructed.has_value());
  EXPECT_EQ(&*assigned, kept);

  // In a container that grows, values move with their holders and stay whole.
  std::vector<Held> list;
  // Odd slots hold a distinct long string and even slots are empty. Twenty appends make the vector
  // reallocate and move its elements.
  for (int i = 0; i < 20; ++i) list.emplace_back(i % 2 ? Held(kHeldFirst + std::to_string(i)) : Held());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list[i], i % 2 ? Held(kHeldFirst + std::to_string(i)) : Held()) << i;
}

}  // namespace
}  // namespace otvtest
