// The shell's notification state, as Windows gives it to programs that would show a
// notification, read for "do not disturb".
#pragma once

#include <windows.h>

#include <shellapi.h>

namespace session {

// Whether the user's presentation settings are on or the system keeps its quiet time, asking
// `query` (the system's SHQueryUserNotificationState) now; false when it fails. Its "busy" and
// full-screen Direct3D states say a full-screen program is in front: the full-screen pause's.
using QueryNotificationState = HRESULT(WINAPI*)(QUERY_USER_NOTIFICATION_STATE*);
bool quietNow(QueryNotificationState query = SHQueryUserNotificationState);

}  // namespace session
