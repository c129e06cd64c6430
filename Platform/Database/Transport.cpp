#include "Platform/Database/Transport.h"

namespace platform::database {

std::string Transport::tooLongLine() {
  return "Database: refused a message from the server longer than " + std::to_string(kMaxMessageBytes) + " bytes";
}

}  // namespace platform::database
