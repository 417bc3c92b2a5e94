#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "pages/catalogue.h"
#include "windowshell/commands.h"

namespace app {

// The facilities in registration order: start at login, self-update, then the message file
// (export and import), whose texts are `texts`' (key, params) -> text in the user's language
// (French without it). The link opener is part of the window shell itself.
std::vector<windowshell::Facility> facilities(
    const config::Configuration& configuration,
    std::function<std::string(std::string_view, const pages::TextParams&)> texts = {});

}  // namespace app
