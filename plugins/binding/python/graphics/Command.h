// Graphics command recorders as kalvoren.Command, base of the per-API recorders, and the records
// of its indirect draws.
#pragma once

#include <Kalvoren/Command.h>

#include "graphics/Buffer.h"
#include "graphics/BufferTable.h"
#include "graphics/Graphics.h"
#include "runtime/RecordType.h"

KALVOREN_HANDLE_DECLARE(Command)
KALVOREN_RECORD_DECLARE(CommandDrawArraysIndirect, Command::DrawArraysIndirect)
KALVOREN_RECORD_DECLARE(CommandDrawElementsIndirect, Command::DrawElementsIndirect)
KALVOREN_RECORD_DECLARE(CommandDrawMeshIndirect, Command::DrawMeshIndirect)
