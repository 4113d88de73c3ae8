/*
 * Defines the table of libpng's functions and the exported entry that returns it.
 */
#include "libraries/PNGLibrary.h"

KALVOREN_LIBRARY(PNG)
