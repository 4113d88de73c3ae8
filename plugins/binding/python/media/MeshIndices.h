/*
 * Declares the MeshIndices handle and keeps a ViewStorage beside each object.
 */
#pragma once

#include <Kalvoren/MeshIndices.h>

#include "media/MeshStorage.h"

template <> struct Kalvoren::HandleExtra<Kalvoren::MeshIndices> {
	using Type = Kalvoren::ViewStorage;
};

KALVOREN_HANDLE_DECLARE(MeshIndices)
