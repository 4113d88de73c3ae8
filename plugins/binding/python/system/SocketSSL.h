// The engine secure socket as kalvoren.SocketSSL.
#pragma once

#include "system/Socket.h"

KALVOREN_HANDLE_DECLARE(SocketSSL, Socket)
