/*
 * Builds an empty dialog of 721 by 409 and centres it in the primary screen's available area, or
 * leaves it unplaced without a screen.
 */
#include "module/TCaptura.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

TCaptura::TCaptura(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Captura"));
    setModal(true);
    resize(721, 409);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

TCaptura::~TCaptura() = default;
