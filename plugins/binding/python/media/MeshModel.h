// The device-side mesh model as kalvoren.MeshModel, held by value; scripts only construct it.
#pragma once

#include <Kalvoren/MeshModel.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(MeshModel)
