// The engine's file chooser as kalvoren.DialogFileOpen: a title, a filter of file patterns and the
// file, which run lets the user choose.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogFileOpen)

// run calls the dialog's callbacks, which may change the dialog
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::DialogFileOpen> = true;
