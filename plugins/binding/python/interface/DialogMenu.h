// The engine's popup menu as kalvoren.DialogMenu: items with a text, a key, an image, check and
// enabled states and one callback each, shown by run, which gives whether an item was clicked.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogMenu)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogMenu> = true;
