/*
 * Declares the Python handle for Mesh on top of the mesh storage.
 */
#pragma once

#include <Kalvoren/Mesh.h>

#include "media/MeshStorage.h"

KALVOREN_HANDLE_DECLARE(Mesh)
