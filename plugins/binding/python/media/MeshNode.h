/*
 * Declares the Python handle type for the engine's MeshNode class.
 */
#pragma once

#include <Kalvoren/MeshNode.h>

#include "media/MeshStorage.h"

KALVOREN_HANDLE_DECLARE(MeshNode)
