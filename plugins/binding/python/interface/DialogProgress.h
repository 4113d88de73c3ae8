// The engine's progress window as kalvoren.DialogProgress: a title, a message and a progress value;
// run shows it and close closes it.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogProgress)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogProgress> = true;
