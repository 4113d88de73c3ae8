/*
 * Sets up the Squish table, whose function pointers all have initialisers in the header.
 */
#include "libraries/SquishLibrary.h"

KALVOREN_LIBRARY(Squish)
