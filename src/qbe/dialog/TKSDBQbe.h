#pragma once
// The query-by-example button every form places beside its data: a flat 28 x 28 speed
// button with the "QBE" glyph. A click runs the dialog (FboGn_LlamarQBE) over the fields
// of its dataset and reopens the dataset with the conditions entered; forms that filter
// directly call kquery().
//
//     auto* qbe = new TKSDBQbe(panel);
//     qbe->setDataset(QryBiZelcu);
//     qbe->setPermiteFiltro(true);
//     qbe->setCodEmpr(session.codiEmpr());
//     qbe->inicializar(false);
//     qbe->click();              // dialog, then QryBiZelcu reopens with the conditions
//
// A click reports failures (a statement the database refuses, with the statement) as an
// error message; execute() raises them instead.
#include "platform/db/TClientDataSet.h"
#include "platform/ui/TSpeedButton.h"
#include "qbe/builder/TQbeQuery.h"

#include <QPointer>
#include <QStringList>

class TKSDBQbe : public TSpeedButton {
    Q_OBJECT
public:
    explicit TKSDBQbe(QWidget* parent = nullptr);

    TClientDataSet* dataset() const { return m_query.dataset(); }
    void setDataset(TClientDataSet* dataset) { m_query.setDataset(dataset); }
    bool permiteFiltro() const { return m_permiteFiltro; }
    void setPermiteFiltro(bool on) { m_permiteFiltro = on; }
    // Date format of the dialog, in the suite's letters ("dd/mm/yyyy").
    QString formatoFecha() const { return m_query.formatoFecha(); }
    void setFormatoFecha(const QString& format) { m_query.setFormatoFecha(format); }
    bool refrescar() const { return m_query.refrescar(); }
    void setRefrescar(bool on) { m_query.setRefrescar(on); }
    // The dialog refuses to run without a condition.
    bool restingir() const { return m_restingir; }
    void setRestingir(bool on) { m_restingir = on; }
    // The dialog asks before querying every record.
    bool pregTodo() const { return m_pregTodo; }
    void setPregTodo(bool on) { m_pregTodo = on; }
    bool sqlUpperCase() const { return m_sqlUpperCase; }
    void setSqlUpperCase(bool on) { m_sqlUpperCase = on; }
    QStringList excluirCampos() const { return m_query.excluirCampos(); }
    void setExcluirCampos(const QStringList& names) { m_query.setExcluirCampos(names); }
    QString codEmpr() const { return m_query.codEmpr(); }
    void setCodEmpr(const QString& code) { m_query.setCodEmpr(code); }
    // 1 when the original statement has a WHERE clause.
    int tag() const { return m_query.tag(); }
    void setTag(int tag);

    void setOnSetupParametros(std::function<void(TClientDataSet*)> handler)
    {
        m_query.OnSetupParametros = std::move(handler);
    }

    // The form the button belongs to, which owns the dialog and whose class names the
    // folder of saved queries: the form given here, else the nearest enclosing widget of
    // the program's own classes (Qt's panels, tabs and scroll areas between are skipped),
    // else the button's window. A form docked into a host window stays the owner.
    QWidget* ownerForm() const;
    void setOwnerForm(QWidget* form) { m_ownerForm = form; }

    // The query state the button keeps between runs (descriptors, filters, statement).
    TQbeQuery& query() { return m_query; }
    const TQbeQuery& query() const { return m_query; }

    void inicializar(bool auditor) { m_query.inicializar(auditor); }
    void kquery(const QString& condition) { m_query.kquery(condition); }
    void kqueryJoin(const QString& condition) { m_query.kqueryJoin(condition); }

    // The click: the dialog, then the run; false when the dialog was cancelled.
    bool execute();
    // Asked before the dialog opens; false keeps it closed (the form's record being typed,
    // which the user stays on).
    std::function<bool()> OnBeforeQuery;

private:
    void onClicked();

    TQbeQuery m_query;
    QPointer<QWidget> m_ownerForm;
    bool m_permiteFiltro = false;
    bool m_restingir = false;
    bool m_pregTodo = false;
    bool m_sqlUpperCase = false;
};
