// The engine's message box as kalvoren.DialogMessage: a title and a message, shown by run, which
// gives the button chosen.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogMessage)
