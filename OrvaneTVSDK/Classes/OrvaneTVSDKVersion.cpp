#include "OrvaneTVSDKVersion.h"

namespace otv {

const char* sdkVersion() { return OTV_SDK_VERSION; }

}  // namespace otv
