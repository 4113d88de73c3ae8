// The engine XML element as kalvoren.Xml.
#pragma once

#include <Kalvoren/Xml.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Xml)
