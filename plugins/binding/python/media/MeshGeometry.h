/*
 * Declares the Python handle through which other bindings use MeshGeometry.
 */
#pragma once

#include <Kalvoren/MeshGeometry.h>

#include "media/MeshStorage.h"

KALVOREN_HANDLE_DECLARE(MeshGeometry)
