// The script that every page's top document runs before its own: the web channel's client and
// our call layer (call_layer.js), which wraps it in the four operations the pages call through.
#pragma once

#include <QWebEngineScript>

namespace windowshell {

// Throws std::runtime_error when one of the two sources is missing from the resources.
QWebEngineScript callLayerScript();

}  // namespace windowshell
