#pragma once
// The query-by-example state of one client dataset and the runs that rewrite its command
// text: the original statement and its analysis, the fields offered to the dialog with
// the conditions entered last, the extra filters on contracts and employees, and the
// company to restrict to. The QBE button and the forms that filter directly (lookups,
// quick filters) drive it; the statements themselves come from QbeQueryBuilder.
//
//     TQbeQuery qbe;
//     qbe.setDataset(QryBiZelcu);
//     qbe.setCodEmpr(QStringLiteral("1"));
//     qbe.inicializar(false);          // keeps "SELECT * FROM BI_ZELCU" as the original
//     qbe.kquery(QStringLiteral(" AND 1=0"));
//     // QryBiZelcu runs "SELECT * FROM BI_ZELCU WHERE COD_EMPR = 1 AND 1=0"
//
// Every run starts again from the original statement, so conditions never pile up. A
// database error while opening is raised again as EDatabaseError with the database's
// message, "Criterio de Busqueda :" and the statement that failed; other errors pass.
#include "qbe/builder/QbeExtraFilters.h"
#include "qbe/builder/QbeFieldDescriptor.h"
#include "qbe/builder/QbeFieldInfo.h"
#include "qbe/builder/QbeStatement.h"
#include "qbe/builder/QbeStatementText.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class TClientDataSet;

class TQbeQuery {
public:
    TQbeQuery() = default;

    TClientDataSet* dataset() const { return m_dataset; }
    void setDataset(TClientDataSet* dataset) { m_dataset = dataset; }
    // Analyse the statement again before every run instead of once.
    bool refrescar() const { return m_refrescar; }
    void setRefrescar(bool on) { m_refrescar = on; }
    // Field names never offered to the dialog.
    QStringList excluirCampos() const { return m_excluirCampos; }
    void setExcluirCampos(const QStringList& names) { m_excluirCampos = names; }
    // The company to restrict to; empty or "0" restricts nothing.
    QString codEmpr() const { return m_codEmpr; }
    void setCodEmpr(const QString& code) { m_codEmpr = code; }
    // 1 when the original statement has a WHERE clause, 0 otherwise (set by the owner).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Date format of the dialog; dates of the extra filters are read in its order.
    QString formatoFecha() const { return m_formatoFecha; }
    void setFormatoFecha(const QString& format) { m_formatoFecha = format; }

    // Called with the dataset once the statement is rebuilt and before it opens, so the
    // owner can give the statement's parameters.
    std::function<void(TClientDataSet*)> OnSetupParametros;

    bool initialised() const { return m_initialised; }
    bool auditor() const { return m_auditor; }
    const QString& originalSql() const { return m_original; }
    const QbeStatement& statement() const { return m_statement; }
    const QbeFieldDescriptors& descriptors() const { return m_descriptors; }
    // The dialog writes the conditions back into the descriptors it was given.
    void setDescriptors(const QbeFieldDescriptors& descriptors) { m_descriptors = descriptors; }
    const QbeExtraFilters& extraFilters() const { return m_filters; }
    void setExtraFilters(const QbeExtraFilters& filters) { m_filters = filters; }
    // Message of the last failed run; empty after a run that opened.
    const QString& lastError() const { return m_lastError; }

    // Forgets the descriptors, takes the auditor flag, analyses the dataset's statement
    // (unless it is analysed before every run) and keeps it as the original.
    void inicializar(bool auditor);
    // Before a dialog run: the first time, keeps the dataset's statement as the original.
    void prepare();
    // The dialog's condition must open the WHERE clause (no WHERE, no company restriction).
    bool opensWhere() const;
    // The fields to offer, from the dataset's fields, with the conditions of the last run;
    // also takes CAS_CONT out of or into excluirCampos. The result is kept.
    const QbeFieldDescriptors& buildDescriptors();

    // Reopens the dataset on the original statement, the company condition and condition.
    void kquery(const QString& condition);
    // The same over the joins to contracts and employees that the extra filters ask for.
    void kqueryJoin(const QString& condition);
    // After an accepted dialog: kqueryJoin when an extra filter or contract state is
    // given, else kquery.
    void run(const QString& condition);

    // The dataset's fields as the descriptor rules read them.
    static QVector<QbeFieldInfo> fieldInfos(const TClientDataSet& dataset);

private:
    void analyse();
    const QbeStatement& statementForRun();
    bool datasetHasCompanyField() const;
    TClientDataSet& checkedDataset() const;
    // Sets base, lets the owner give parameters, appends suffix and opens.
    void apply(const QbeStatementText& text);

    QPointer<TClientDataSet> m_dataset;
    bool m_refrescar = false;
    QStringList m_excluirCampos;
    QString m_codEmpr;
    int m_tag = 0;
    QString m_formatoFecha = QStringLiteral("dd/MM/yyyy");

    bool m_initialised = false;
    bool m_auditor = false;
    QString m_original;
    QbeStatement m_statement;
    QbeFieldDescriptors m_descriptors;
    QbeExtraFilters m_filters;
    QString m_lastError;
};
