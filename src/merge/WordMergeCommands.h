#pragma once
// What the tools menu does with Word mail merges: create one (the create window), run a
// saved one over the current query (its data file written again, its template opened),
// delete saved ones with their files, and edit them. Each window is made for one use.
//
//     WordMergeCommands::Context c{form, connection, mainDataSet, form->objectName()};
//     if (WordMergeCommands::create(c)) rebuildWordMenu();
#include <QString>

class QWidget;
class TCustomRemoteServer;
class TDataSet;

namespace WordMergeCommands {

struct Context {
    QWidget* owner = nullptr;
    TCustomRemoteServer* connection = nullptr;
    TDataSet* mainDataSet = nullptr;
    QString formName;
};

// The caption of the merge windows: "TarveL - " + the application's title.
QString caption();

// Shows the create window; true when a definition was saved.
bool create(const Context& context);
// Writes the data file of the saved definition `number` from the main dataset and opens its
// template. Raises the errors of a missing definition, template or data file.
void runSaved(const Context& context, int number);
// Asks which definitions to delete and deletes them with their files; true when it did.
bool remove(const Context& context);
// Shows the edit window.
void edit(const Context& context);

} // namespace WordMergeCommands
