// The engine's colour chooser as kalvoren.DialogColor: a title and a colour, which run lets the
// user choose, telling the changed callback.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogColor)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogColor> = true;
