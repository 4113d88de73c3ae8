/*
 * Defines the table of libjpeg's functions and the exported entry that returns it.
 */
#include "libraries/JPEGLibrary.h"

KALVOREN_LIBRARY(JPEG)
