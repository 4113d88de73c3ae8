// The engine's directory chooser as kalvoren.DialogDirectory: a title and the directory, which
// run lets the user choose.
#pragma once

#include <Kalvoren/Dialog.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(DialogDirectory)
