// A minimal X session manager for the app tests: it listens for clients, prints the address for
// SESSION_MANAGER as its first line, and acts on lines read from standard input: "save" asks every
// client to save for a shutdown and then to die, "die" only tells them to die, "checkpoint" asks
// them to save while the session goes on. It prints "registered" when a client has registered,
// "saved" when one has saved and "closed" when one has gone.
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> clients;
std::vector<IceConn> connections;
bool dieAfterSave = false;

Status onRegister(SmsConn conn, SmPointer, char* previousId) {
  std::free(previousId);
  char* id = SmsGenerateClientID(conn);
  SmsRegisterClientReply(conn, id);
  std::free(id);
  clients.push_back(conn);
  std::puts("registered");
  std::fflush(stdout);
  return 1;
}

void onSaveYourselfDone(SmsConn conn, SmPointer, Bool) {
  std::puts("saved");
  std::fflush(stdout);
  if (dieAfterSave) SmsDie(conn);
}

void onClose(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  std::erase(clients, conn);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  std::erase(connections, ice);
  std::puts("closed");
  std::fflush(stdout);
}

void ignoreInteract(SmsConn, SmPointer, int) {}
void ignoreInteractDone(SmsConn, SmPointer, Bool) {}
void ignoreSaveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void ignorePhase2(SmsConn, SmPointer) {}
void freeProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}
void freeNames(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void noProperties(SmsConn conn, SmPointer) {
  SmsReturnProperties(conn, 0, nullptr);
}

Status onNewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  *mask = ~0UL;
  callbacks->register_client.callback = onRegister;
  callbacks->interact_request.callback = ignoreInteract;
  callbacks->interact_done.callback = ignoreInteractDone;
  callbacks->save_yourself_request.callback = ignoreSaveRequest;
  callbacks->save_yourself_phase2_request.callback = ignorePhase2;
  callbacks->save_yourself_done.callback = onSaveYourselfDone;
  callbacks->close_connection.callback = onClose;
  callbacks->set_properties.callback = freeProperties;
  callbacks->delete_properties.callback = freeNames;
  callbacks->get_properties.callback = noProperties;
  return 1;
}

// Only local test clients reach us; they need no authentication.
Bool anyHost(char*) {
  return True;
}

void act(const std::string& command) {
  dieAfterSave = command == "save";
  for (SmsConn conn : clients) {
    if (command == "die") {
      SmsDie(conn);
    } else {
      SmsSaveYourself(conn, SmSaveBoth, dieAfterSave, SmInteractStyleNone, False);
    }
  }
}

}  // namespace

int main() {
  char error[256] = {};
  if (!SmsInitialize("quilmara-test", "1.0", onNewClient, nullptr, anyHost, sizeof error, error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], anyHost);
  char* address = IceComposeNetworkIdList(count, listeners);
  std::printf("%s\n", address);
  std::fflush(stdout);
  std::free(address);

  std::string line;
  for (;;) {
    std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
    for (int i = 0; i < count; ++i)
      fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    for (IceConn conn : connections) fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) return 1;
    if (fds[0].revents) {
      char byte = 0;
      if (::read(STDIN_FILENO, &byte, 1) <= 0) return 0;
      if (byte == '\n') {
        act(line);
        line.clear();
      } else {
        line += byte;
      }
    }
    for (int i = 0; i < count; ++i) {
      if (!fds[1 + i].revents) continue;
      IceAcceptStatus status;
      IceConn conn = IceAcceptConnection(listeners[i], &status);
      if (conn) connections.push_back(conn);
    }
    const std::vector<IceConn> current = connections;
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (!fds[1 + count + i].revents) continue;
      if (IceProcessMessages(current[i], nullptr, nullptr) == IceProcessMessagesIOError) {
        IceSetShutdownNegotiation(current[i], False);
        IceCloseConnection(current[i]);
        std::erase(connections, current[i]);
      }
    }
  }
}
