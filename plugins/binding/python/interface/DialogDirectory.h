// The engine's directory chooser as kalvoren.DialogDirectory: a title and the directory, which
// run lets the user choose.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogDirectory)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogDirectory> = true;
