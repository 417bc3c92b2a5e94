/*
 * Takes the message from the generic category, whose codes are errno values.
 */
#include <system_error>

#include "platform/system_error.h"

namespace platform {

std::string systemMessage(int code) {
  return std::generic_category().message(code);
}

}  // namespace platform
