// The engine application as kalvoren.App: command line, platform and size selection, creation and
// the engine's build information. Only scripts construct it, so it has no pyApp_new.
#pragma once

#include <Kalvoren/App.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(App)
