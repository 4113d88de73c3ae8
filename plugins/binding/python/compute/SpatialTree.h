// The parallel spatial tree as kalvoren.SpatialTree, with the records of its nodes and of its indirect
// dispatches.
#pragma once

#include <Kalvoren/SpatialTree.h>

#include "runtime/HandleType.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(SpatialTree)
KALVOREN_RECORD_DECLARE(SpatialTreeNode, SpatialTree::Node)
KALVOREN_RECORD_DECLARE(SpatialTreeDispatchParameters, SpatialTree::DispatchParameters)
