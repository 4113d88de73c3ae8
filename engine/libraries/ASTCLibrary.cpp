/*
 * Expands the shared library macro once, for the ASTC function table.
 */
#include "libraries/ASTCLibrary.h"

KALVOREN_LIBRARY(ASTC)
