#pragma once
// The queries a user saved from the query-by-example dialog of one form: one INI file
// "<name>.kqb" per query in "c:\Tarvel\Consultas\<form class>\" (under the suite tree,
// see SuitePaths). Section SQL holds the conditions keyed by the fields' SQL names,
// section ORDER the sort items keyed by their position ("0", "1", ...).
//
//     QbeSavedQueries saved(QStringLiteral("TFrmBiZelcu"));
//     const QString name = saved.newName();            // "SQL001" in an empty folder
//     saved.save(name, rows, sortItems);
//     QStringList order = saved.load(name, rows, QStringLiteral("dd/mm/yyyy"));
//
// Query names typed by the user must be plain file names: anything that could leave
// the folder (separators, "..", control characters) raises EInOutError, as do failed
// renames and deletes.
#include "qbe/builder/QbeFieldDescriptor.h"

#include <QString>
#include <QStringList>

class QbeSavedQueries {
public:
    static constexpr QStringView kExtension = u".kqb";

    // EInOutError when the class name is not a plain name.
    explicit QbeSavedQueries(const QString& formClassName);

    // The local folder of the form's queries (it may not exist yet).
    QString folder() const { return m_folder; }
    // The local path of a query's file.
    QString fileName(const QString& name) const;

    // The saved queries, named after their files without the extension, sorted by name.
    QStringList names() const;
    // "SQL" and the number of saved queries plus one in three digits, or the next
    // number whose file does not exist yet.
    QString newName() const;

    // Writes the query: each filled condition of rows (trimmed, line breaks folded into
    // one blank) under its SQL name, and the sort items. Creates the folder when needed.
    void save(const QString& name, const QbeFieldDescriptors& rows, const QStringList& sortItems) const;
    // Gives each row its stored condition (empty without one) and returns the sort items.
    // A date row whose stored condition still holds placeholder letters gets the
    // placeholder; conditions with line breaks get them folded. Both are written back.
    QStringList load(const QString& name, QbeFieldDescriptors& rows, const QString& datePlaceholder) const;
    // Renames the query's file to the trimmed new name; returns that name.
    QString rename(const QString& name, const QString& newName) const;
    void remove(const QString& name) const;

    // The trimmed name when it is a plain file name; EInOutError otherwise.
    static QString checkedName(const QString& name);
    // Runs of CR and LF become one blank.
    static QString foldLineBreaks(const QString& text);

private:
    QString m_folder;
};
