/*
 * Declares the Python handle type for the engine's MeshMaterial class.
 */
#pragma once

#include <Kalvoren/MeshParts.h>

#include "media/MeshStorage.h"

KALVOREN_HANDLE_DECLARE(MeshMaterial)
