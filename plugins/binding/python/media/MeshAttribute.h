/*
 * Attaches a ViewStorage to Python mesh attributes before declaring their handle.
 */
#pragma once

#include <Kalvoren/MeshAttribute.h>

#include "media/MeshStorage.h"

template <> struct Kalvoren::HandleExtra<Kalvoren::MeshAttribute> {
	using Type = Kalvoren::ViewStorage;
};

KALVOREN_HANDLE_DECLARE(MeshAttribute)
