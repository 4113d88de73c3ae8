// Folder listings and path operations as kalvoren.Directory.
#pragma once

#include <Kalvoren/Directory.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Directory)
