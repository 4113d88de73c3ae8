/*
 * Sets up the Zip table, whose function pointers all have initialisers in the header.
 */
#include "libraries/ZipLibrary.h"

KALVOREN_LIBRARY(Zip)
