// The platform window as kalvoren.Window: its state, input, event callbacks and main loop.
#pragma once

#include <Kalvoren/Window.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Window)

// A window's calls stay whole when the callbacks of its run loop and events change it (a close
// callback may destroy it): they let their callbacks change their objects.
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::Window> = true;
