// The engine string as kalvoren.String. Every class that takes String arguments includes this
// header: it teaches the wrapper toolkit (PyType<String>) to accept String objects.
#pragma once

#include <Kalvoren/String.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(String)
