/*
 * Defines the table of lz4's functions and the exported entry that returns it.
 */
#include "libraries/LZ4Library.h"

KALVOREN_LIBRARY(LZ4)
