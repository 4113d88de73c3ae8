/*
 * Declares the four mesh algorithm classes that offer static methods only.
 */
#pragma once

#include <Kalvoren/MeshAlgorithms.h>

#include "runtime/ClassRecord.h"

KALVOREN_STATIC_DECLARE(MeshGraph)
KALVOREN_STATIC_DECLARE(MeshReduce)
KALVOREN_STATIC_DECLARE(MeshRefine)
KALVOREN_STATIC_DECLARE(MeshSolid)
