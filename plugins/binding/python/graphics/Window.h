// The platform window as kalvoren.Window: its state, input, event callbacks and main loop.
#pragma once

#include <Kalvoren/Window.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Window)
