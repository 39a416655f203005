#pragma once
// The designer's side lists: the data tree (datasets with their fields, variables by
// category) and the function list (user functions by category with their descriptions).
// A double click inserts the entry as an expression: a field or variable as a new text
// object in the current band, a function into the selected text object.
#include <QTreeWidget>

namespace reports {

class ReportDocument;
class TReportComponent;

class DataTree : public QTreeWidget {
    Q_OBJECT
public:
    DataTree(ReportDocument* doc, TReportComponent* bindings, QWidget* parent = nullptr);
    void reload();
    // The expression an entry stands for ("[QryDatos.\"NOM_CURS\"]", "[gStTitulo]"), or empty.
    static QString expressionOf(const QTreeWidgetItem* item);
    // Inserts the entry as a text object in the current band.
    void insertItem(const QTreeWidgetItem* item);

private:
    ReportDocument* m_doc;
    TReportComponent* m_bindings;
};

class FunctionList : public QTreeWidget {
    Q_OBJECT
public:
    FunctionList(ReportDocument* doc, QWidget* parent = nullptr);
    void reload();
    // Appends "[Name()]" to the text of the selected text object.
    void insertItem(const QTreeWidgetItem* item);

private:
    ReportDocument* m_doc;
};

}  // namespace reports
