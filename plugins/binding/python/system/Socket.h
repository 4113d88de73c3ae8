// The engine socket as kalvoren.Socket, the base of kalvoren.SocketSSL. A Socket parameter takes
// either (the family test of PyType<Socket>); a secure socket's Socket part is the secure socket.
#pragma once

#include <Kalvoren/Socket.h>

#include "system/Stream.h"

KALVOREN_HANDLE_DECLARE(Socket, Stream)
