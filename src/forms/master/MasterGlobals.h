#pragma once
// The framework's module-wide lists: the component registry and the detail export list of
// the ancestor form. The master form creates the registry when it is created and frees
// both when it is destroyed; the export list is created by the first registration.
class TKDatasetToExportList;
class TKListComponents;

namespace masterglobals {

// The registry, or null outside a master form's lifetime.
TKListComponents* componentRegistry();
void setComponentRegistry(TKListComponents* registry);
// The detail export list, or null until a dataset was registered.
TKDatasetToExportList* detailExportList();
void setDetailExportList(TKDatasetToExportList* list);

} // namespace masterglobals
