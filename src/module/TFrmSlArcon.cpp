#include "module/TFrmSlArcon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

TFrmSlArcon::TFrmSlArcon(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmSlArcon"));
    setWindowTitle(caption());
    resize(648, 255);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

TFrmSlArcon::~TFrmSlArcon() = default;
