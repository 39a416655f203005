#pragma once
// A temporary folder for one test; TARVEL_HOME can be pointed at it so suite paths
// resolve inside it.
#include <QString>
#include <QTemporaryDir>

class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    // Points TARVEL_HOME at this folder until the object dies.
    void useAsTarvelHome();
    ~TempDir();

private:
    QTemporaryDir m_dir;
    QByteArray m_savedHome;
    bool m_hadHome = false;
    bool m_homeSet = false;
};
