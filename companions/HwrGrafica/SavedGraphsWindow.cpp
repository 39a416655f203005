/*
 * Builds the dialog from top to bottom in one vertical layout: prompt, list, the caller's rows,
 * then the buttons. Each call appends to that layout, so addRow has to come before finish. The
 * buttons are not connected to anything here; that is left to the caller.
 */
#include "SavedGraphsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SavedGraphsWindow::SavedGraphsWindow(QWidget* parent, const char* name, const QString& title, const QString& prompt,
                                     const QList<SavedGraphs::Saved>& saved)
    : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    m_root = new QVBoxLayout(this);
    m_root->addWidget(new QLabel(prompt, this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LstGraficas"));
    for (const SavedGraphs::Saved& s : saved) {
        auto* item = new QListWidgetItem(itemText(s.number, s.name), m_list);
        // The number is read back from here, not parsed out of the text.
        item->setData(Qt::UserRole, s.number);
    }
    m_root->addWidget(m_list, 1);
}

void SavedGraphsWindow::addRow(QLayout* row)
{
    m_root->addLayout(row);
}

QPushButton* SavedGraphsWindow::button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    return b;
}

void SavedGraphsWindow::finish(QPushButton* action, QPushButton* close, const QSize& size)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(action);
    buttons->addWidget(close);
    m_root->addLayout(buttons);
    resize(size);
}

QString SavedGraphsWindow::itemText(int number, const QString& name)
{
    // The number goes in first, so a name containing "%1" is inserted as it is and not taken for a
    // placeholder.
    return QStringLiteral("%1 %2").arg(number).arg(name);
}
