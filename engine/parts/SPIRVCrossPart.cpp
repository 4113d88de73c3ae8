/*
 * Defines SPIRVCrossPart::table from its members' own initialisers and exports
 * kalvorenSPIRVCrossPart().
 */
#include "parts/SPIRVCrossPart.h"

KALVOREN_PART(SPIRVCross)
