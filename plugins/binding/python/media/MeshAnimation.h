/*
 * Declares the Python handle for MeshAnimation on top of mesh storage.
 */
#pragma once

#include <Kalvoren/MeshAnimation.h>

#include "media/MeshStorage.h"

KALVOREN_HANDLE_DECLARE(MeshAnimation)
