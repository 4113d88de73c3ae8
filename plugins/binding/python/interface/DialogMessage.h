// The engine's message box as kalvoren.DialogMessage: a title and a message, shown by run, which
// gives the button chosen.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogMessage)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogMessage> = true;
