// The engine sockets as kalvoren.Socket and kalvoren.SocketSSL. A Socket parameter takes either
// (the family test of PyType<Socket>); the secure socket's Socket part is the secure socket itself.
#pragma once

#include <Kalvoren/Socket.h>

#include "system/Stream.h"

KALVOREN_HANDLE_DECLARE(Socket, Stream)
KALVOREN_HANDLE_DECLARE(SocketSSL, Socket)
