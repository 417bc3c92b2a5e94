// Who is at the other end of a connection to or from the running program. Only the user it runs
// as may steer it, and a start trusts only an answer that comes from that same user.
#pragma once

#include <cstdint>

namespace app {

// `connection` is the connected socket's descriptor (on Windows, the named pipe's handle).
// False when the system cannot say: the caller then treats the peer as a stranger.
bool clientIsThisUser(std::intptr_t connection);  // on the listening side
bool serverIsThisUser(std::intptr_t connection);  // on the connecting side

}  // namespace app
