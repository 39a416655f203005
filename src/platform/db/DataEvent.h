#pragma once
// What a dataset tells its data sources, and they their data links.
enum class DataEvent {
    FieldChange,    // a field of the active record changed (info: the field)
    RecordChange,   // the active record changed as a whole (edit started, values merged)
    DataSetChange,  // rows or their order changed; everything shown must be read again
    DataSetScroll,  // the cursor moved (info: the distance)
    LayoutChange,   // fields were added, removed or reordered
    UpdateRecord,   // write pending control values into the fields (before post)
    UpdateState,    // the state changed (inactive, browse, edit, insert)
    CheckBrowseMode // the dataset is about to leave edit mode
};
