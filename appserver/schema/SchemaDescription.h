#pragma once
// The one description of every table the server keeps: the suite's tables reached by the
// course records program and the server's own tables (prefix "SV_", private: the server
// refuses client SQL that names them). SchemaBuilder creates it on either engine.
//
//   const SchemaDescription& s = SchemaDescription::standard();
//   const TableDesc* t = s.table(u"bi_zelcu");           // case-insensitive
//   FieldType ty = t->column(u"FEC_INIC")->type;          // FieldType::DateTime
//   bool hidden = s.isPrivateTable(u"sv_users");          // true
#include "appserver/schema/TableDesc.h"

class SchemaDescription {
public:
    // Content table of attachments stored in the database (storage code "A"); the suite
    // leaves its name open.
    static constexpr const char* kAttachmentContentTable = "GN_ADFIL";
    // Payroll tree nodes (levels 1..7); the suite leaves its name open.
    static constexpr const char* kPayrollTreeTable = "NM_ARBOL";
    // Bumped whenever a table or column changes; kept in SV_CONFIG under "schema.version".
    static constexpr int kVersion = 1;

    static const SchemaDescription& standard();

    explicit SchemaDescription(QVector<TableDesc> tables);

    const QVector<TableDesc>& tables() const { return m_tables; }
    const TableDesc* table(QStringView name) const; // case-insensitive; nullptr when absent
    QStringList tableNames() const;
    QStringList privateTableNames() const;
    bool isPrivateTable(QStringView name) const;    // also true for any "SV_" name
    // Columns of suite tables that hold secrets (a user's mailbox password): no client
    // statement reads them; the server hands them out only through its own methods.
    static bool isSecretColumn(QStringView table, QStringView column);
    static QStringList secretColumns(QStringView table);
    // The suite tables kept per company (a COD_EMPR column): sessions see only the rows of
    // their companies.
    static constexpr const char* kCompanyColumn = "COD_EMPR";
    QStringList companyTableNames() const;

private:
    QVector<TableDesc> m_tables;
};
