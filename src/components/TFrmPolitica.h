#pragma once
// The window of the political division picker (caption "TarveL HCM División Política"):
// a tree of countries, departments, municipalities and localities read from the server
// level by level as nodes open, a name search, "&Aceptar" and "&Cancelar".
//
//     DivisionCodes chosen = TFrmPolitica::seleccionar(form, connection->provider(),
//                                                      DivisionCodes{1, 11, 1, 0});
//
// The window opens with the path of the given codes shown and the deepest of them
// focused. Accepting needs a municipality or locality focused and gives its four codes;
// a double click accepts a locality, or a municipality without localities. Closing it
// any other way gives four zeros.
#include "components/DivisionCodes.h"
#include "platform/db/IDataProvider.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>

class DivisionTreeModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TFrmPolitica : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPolitica(QWidget* owner = nullptr);
    ~TFrmPolitica() override;

    // Runs the window modally (through ModalRunner) on the server and returns the codes.
    static DivisionCodes seleccionar(QWidget* owner, DataProviderPtr server, const DivisionCodes& codes);

    // The server every query of the window goes to.
    void setRemoteServer(DataProviderPtr server);
    DivisionCodes codigos() const { return m_codigos; }
    void setCodigos(const DivisionCodes& codes) { m_codigos = codes; }
    // Fills the countries and opens the path of codigos(). Server errors are thrown.
    void cargar();

    // Opens the path of the codes: each node found is focused and its children read when
    // they were not; a code below 1 ends the walk.
    void abrirRuta(const DivisionCodes& codes);
    // The search of the text in the search box, and the next match after the focused node.
    void buscar();
    void buscarSiguiente();

    // The codes the window gave when it closed.
    DivisionCodes resultado() const { return m_resultado; }

    QTreeView* tree() const { return m_tree; }
    DivisionTreeModel* model() const { return m_model; }
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* nextButton() const { return m_next; }
    QModelIndex focusedNode() const;

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusNode(const QModelIndex& node);
    void ensureLoaded(const QModelIndex& node);
    void nodeDoubleClicked(const QModelIndex& node);
    bool acceptable(const QModelIndex& node) const;
    // The first node in tree order from start on (start included when asked) whose
    // upper-cased name holds the text.
    QModelIndex findMatch(const QString& upperText, QModelIndex start, bool includeStart) const;
    void message(const QString& text) const;

    DivisionTreeModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
    DivisionCodes m_codigos;
    DivisionCodes m_resultado;
    QString m_searchText; // upper-cased text of the last search that found a node
};
