// The zip archive reader as kalvoren.Archive. Only scripts construct it, so it has no pyArchive_new.
#pragma once

#include <Kalvoren/Archive.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(Archive)
