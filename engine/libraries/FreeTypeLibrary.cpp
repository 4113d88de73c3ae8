/*
 * Defines the table of FreeType's functions and the exported entry that returns it.
 */
#include "libraries/FreeTypeLibrary.h"

KALVOREN_LIBRARY(FreeType)
