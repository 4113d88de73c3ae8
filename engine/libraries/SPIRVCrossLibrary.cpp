/*
 * Sets up the SPIRVCross table, whose function pointers all have initialisers in the header.
 */
#include "libraries/SPIRVCrossLibrary.h"

KALVOREN_LIBRARY(SPIRVCross)
