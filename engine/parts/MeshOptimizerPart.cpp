/*
 * Defines MeshOptimizerPart::table from its members' own initialisers and exports
 * kalvorenMeshOptimizerPart().
 */
#include "parts/MeshOptimizerPart.h"

KALVOREN_PART(MeshOptimizer)
