/*
 * Points TARVEL_HOME at the folder on request, and on destruction restores the earlier value or
 * unsets the variable.
 */
#include "support/TempDir.h"

TempDir::TempDir() = default;

void TempDir::useAsTarvelHome()
{
    // Saved once only: a second call would otherwise record this folder as the earlier value.
    if (!m_homeSet) {
        m_hadHome = qEnvironmentVariableIsSet("TARVEL_HOME");
        m_savedHome = qgetenv("TARVEL_HOME");
        m_homeSet = true;
    }
    qputenv("TARVEL_HOME", m_dir.path().toUtf8());
}

TempDir::~TempDir()
{
    if (!m_homeSet)
        return;
    if (m_hadHome)
        qputenv("TARVEL_HOME", m_savedHome);
    else
        qunsetenv("TARVEL_HOME");
}
