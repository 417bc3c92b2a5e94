#include <sys/socket.h>
#include <unistd.h>

#include "app/instance_peer.h"

namespace app {
namespace {

// The kernel records each end's user when the connection is made; nobody can forge it.
bool peerIsThisUser(std::intptr_t connection) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(connection), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
      0) {
    return false;
  }
  return credentials.uid == ::geteuid();
}

}  // namespace

bool clientIsThisUser(std::intptr_t connection) {
  return peerIsThisUser(connection);
}

bool serverIsThisUser(std::intptr_t connection) {
  return peerIsThisUser(connection);
}

}  // namespace app
