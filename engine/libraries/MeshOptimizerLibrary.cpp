/*
 * Defines the table of meshoptimizer's functions and the exported entry that returns it.
 */
#include "libraries/MeshOptimizerLibrary.h"

KALVOREN_LIBRARY(MeshOptimizer)
