/*
 * Turns the configuration's raw icon pixels into a Qt icon.
 */
#pragma once

#include <QIcon>

#include "config/config.h"

namespace windowshell {

QIcon toQIcon(const config::Icon& icon);

}  // namespace windowshell
