#pragma once
// A data packet shaped like the course records table: its first 31 columns with their
// types and sizes, filled with realistic, repeatable values (Spanish names and texts,
// nulls where the module leaves columns empty).
#include "platform/db/DataPacket.h"

FieldDefs biZelcuFields();
DataPacket makeBiZelcuPacket(int rows, quint32 seed = 20240601);
