/*
 * A push button that carries a glyph and can close its window. setKind() presets the caption,
 * glyph and modal result; a click first runs OnClick and then, if that succeeded, closes the
 * window or ends the dialog.
 */
#include "platform/ui/TBitBtn.h"

#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"

#include <QDialog>

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent)
{
    // Connected in the constructor, so slots that other code connects to clicked() run after
    // OnClick and the closing step.
    connect(this, &QPushButton::clicked, this, &TBitBtn::onClicked);
}

void TBitBtn::setGlyph(const QPixmap& glyph)
{
    m_glyph.setGlyph(glyph);
    applyGlyph();
}

void TBitBtn::loadGlyph(const QString& name, int numGlyphs)
{
    m_glyph.loadGlyph(name, numGlyphs, Glyphs::kDesignHeight);
    applyGlyph();
}

void TBitBtn::setNumGlyphs(int n)
{
    m_glyph.setNumGlyphs(n);
    applyGlyph();
}

void TBitBtn::applyGlyph()
{
    // Each glyph setter ends here. Without a glyph the icon is cleared but the icon size is left
    // as it was.
    setIcon(m_glyph.icon());
    if (!m_glyph.isNull())
        setIconSize(m_glyph.imageSize());
}

void TBitBtn::setKind(Kind kind)
{
    m_kind = kind;
    switch (kind) {
    case Kind::Custom:
        // Custom changes nothing else: caption, glyph and modal result keep their present values.
        return;
    case Kind::Ok:
        setText(QStringLiteral("Aceptar"));
        loadGlyph(QStringLiteral("aceptar"));
        setDefault(true);
        m_modalResult = QDialog::Accepted;
        break;
    case Kind::Yes:
        setText(QStringLiteral("&Sí"));
        loadGlyph(QStringLiteral("aceptar"));
        setDefault(true);
        m_modalResult = QDialog::Accepted;
        break;
    case Kind::Cancel:
        setText(QStringLiteral("Cancelar"));
        loadGlyph(QStringLiteral("cancelar"));
        m_modalResult = QDialog::Rejected;
        break;
    case Kind::No:
        setText(QStringLiteral("&No"));
        loadGlyph(QStringLiteral("cancelar"));
        m_modalResult = QDialog::Rejected;
        break;
    case Kind::Close:
        setText(QStringLiteral("&Cerrar"));
        // Close gives no dialog result of its own; onClicked() calls close() on the window
        // instead.
        m_modalResult = kNoModalResult;
        break;
    }
}

void TBitBtn::onClicked()
{
    // A handler that fails (or aborts) keeps the window open, with its modal result unset.
    bool handled = true;
    if (OnClick) {
        handled = false;
        UiErrors::guard([&] {
            OnClick();
            // Reached when OnClick returns normally; an exception skips it.
            handled = true;
        });
    }
    if (!handled)
        return;
    if (m_kind == Kind::Close) {
        if (QWidget* w = window())
            w->close();
        return;
    }
    if (m_modalResult == kNoModalResult)
        return;
    // In a window that is not a QDialog the modal result has no effect.
    if (auto* dlg = qobject_cast<QDialog*>(window()))
        dlg->done(m_modalResult);
}
