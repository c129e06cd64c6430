#include "Services/API/Entities/OTVOverlayDataHotspotPollState.h"

#include "Platform/Foundation/RawValue.h"

namespace otv {

namespace {
using State = OTVOverlayDataHotspotPollState;
constexpr platform::foundation::EnumCase<State> kStates[] = {
    {State::collapsed, "collapsed", "collapsed"},
    {State::expanded, "expanded", "expanded"},
    {State::result, "result", "result"},
};
}  // namespace

std::string_view rawValue(State state) { return platform::foundation::rawValueOfCase(kStates, state); }
std::optional<State> fromRawValue(std::string_view text, std::type_identity<State>) {
  return platform::foundation::caseWithRawValue(kStates, text);
}
std::string_view caseName(State state) { return platform::foundation::nameOfCase(kStates, state); }

const std::array<State, 3>& OTVOverlayDataHotspotPollStateAllStates() {
  static constexpr std::array<State, 3> kAll = {State::collapsed, State::expanded, State::result};
  return kAll;
}

}  // namespace otv
