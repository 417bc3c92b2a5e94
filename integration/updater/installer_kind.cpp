/*
 * Compares the start of the download with a table of signatures through text::sniff. Bytes that
 * match no entry become PayloadKind::unknown, which unpackInstaller refuses before it writes
 * anything.
 */
#include "integration/updater/installer_kind.h"

#include <array>

#include "text/magic.h"

namespace updater {
namespace {

using namespace std::string_view_literals;
using Entry = text::MagicEntry<PayloadKind>;

constexpr std::array kPayloads{
    Entry{{"PK\x03\x04"sv}, PayloadKind::zip},
    Entry{{"PK\x05\x06"sv}, PayloadKind::zip},
    Entry{{"PK\x07\x08"sv}, PayloadKind::zip},
    Entry{{"PK00PK\x03\x04"sv}, PayloadKind::zip},
    Entry{{"MZ"sv}, PayloadKind::windows_executable},
    Entry{{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv}, PayloadKind::msi},
};

}  // namespace

PayloadKind identifyPayload(std::string_view bytes) {
  return text::sniff(bytes, kPayloads).value_or(PayloadKind::unknown);
}

}  // namespace updater
