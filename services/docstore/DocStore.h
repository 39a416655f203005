#pragma once
// The storage of tarvel-docstore: files on disk under a root folder, their groups and
// metadata in an SQLite file there, and, when a suite database is configured, each group
// and file recorded in its GN_RADJU and GN_ADJUN (with ADJ_GUID), where the course records'
// attachment counts find them.
//
// Files are stored as <root>/files/<company>/<RAD_CONT>/<ADJ_CONT>: only numbers the store
// assigned ever reach a path, so no name a client sends can lead outside the root.
// Safe to call from several threads at once: each thread has its own connections and
// changes are made one at a time.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <stdexcept>

// Input the store refuses (answered as a SOAP sender fault).
class DocStoreRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store itself failed (disk, database; answered as a receiver fault).
class DocStoreFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DocStoreAnswer {
    int code = 0; // 0 done; 1 not done (the text says why)
    QString text;
};

struct DocStoreUpload {
    int company = 0;
    QString table;
    QString program;
    QString key;
    QString fileName;
    int docType = 0;
    QString guid; // empty: a new group
    const char* data = nullptr;
    qint64 size = 0;
};

class DocStore {
public:
    // suiteDatabase: empty, or an address as tarvel-appserver takes it ("sqlite:PATH" or
    // a libpq connection string); suiteSchema, on PostgreSQL, the schema of its tables
    // (a plain name). stampUser goes to ACT_USUA of the suite rows.
    DocStore(QString root, QString suiteDatabase, QString stampUser, QString suiteSchema = {});
    ~DocStore();

    // Creates the root and the metadata file; checks the suite database has the
    // attachment tables. Throws DocStoreFailure.
    void open();

    DocStoreAnswer upload(const DocStoreUpload& upload);
    // The list document of a group (empty text when the group has no files or is unknown).
    DocStoreAnswer list(int company, const QString& guid);
    // The file's bytes in *bytes, read from disk once.
    DocStoreAnswer fetch(int company, int radCont, quint32 adjCont, QByteArray* bytes);
    DocStoreAnswer drop(int company, int radCont, quint32 adjCont);
    DocStoreAnswer dropAll(int company, int radCont);

    QString root() const { return m_root; }

private:
    QString metaConnection();
    QString suiteConnection();
    QString filePath(int company, int radCont, quint32 adjCont) const;
    int nextGroupNumber(const QString& suite, int company);
    void removeSuiteRows(const QString& suite, int company, int radCont, qint64 adjCont);

    QString m_root;
    QString m_suiteDatabase;
    QString m_suiteSchema;
    QString m_stampUser;
    QString m_connectionPrefix;
    QMutex m_writes;
};
