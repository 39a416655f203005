/*
 * Holds two process-wide pointers; the setters only overwrite them, so freeing the previous object
 * is left to whoever replaces it.
 */
#include "forms/master/MasterGlobals.h"

namespace {
TKListComponents* gRegistry = nullptr;
TKDatasetToExportList* gExportList = nullptr;
} // namespace

namespace masterglobals {

TKListComponents* componentRegistry() { return gRegistry; }
void setComponentRegistry(TKListComponents* registry) { gRegistry = registry; }
TKDatasetToExportList* detailExportList() { return gExportList; }
void setDetailExportList(TKDatasetToExportList* list) { gExportList = list; }

} // namespace masterglobals
