/*
 * Keeps the button's icon, icon size and checked state in step with its glyph and group settings.
 * Each glyph setter changes m_glyph and then calls applyGlyph. A click passes through
 * nextCheckState before OnClick runs under UiErrors::guard, so the handler already sees the new
 * down state.
 */
#include "platform/ui/TSpeedButton.h"

#include "platform/ui/Glyphs.h"
#include "platform/ui/UiErrors.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            UiErrors::guard([this] { OnClick(); });
    });
}

void TSpeedButton::setGlyph(const QPixmap& glyph)
{
    m_glyph.setGlyph(glyph);
    applyGlyph();
}

void TSpeedButton::loadGlyph(const QString& name, int numGlyphs)
{
    m_glyph.loadGlyph(name, numGlyphs, Glyphs::kDesignHeight);
    applyGlyph();
}

void TSpeedButton::setNumGlyphs(int n)
{
    m_glyph.setNumGlyphs(n);
    applyGlyph();
}

void TSpeedButton::setCaption(const QString& caption)
{
    setText(caption);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::applyGlyph()
{
    setIcon(m_glyph.icon());
    // A null glyph has an invalid image size, so the last icon size is kept.
    if (!m_glyph.isNull())
        setIconSize(m_glyph.imageSize());
}

void TSpeedButton::setGroupIndex(int index)
{
    m_groupIndex = index;
    setCheckable(index > 0);
}

void TSpeedButton::setDown(bool down)
{
    if (m_groupIndex <= 0)
        return;
    if (down)
        releaseGroup();
    setChecked(down);
}

// Replaces Qt's plain toggle: clicking a down button leaves it down unless m_allowAllUp is set,
// and outside a group a click changes no state.
void TSpeedButton::nextCheckState()
{
    if (m_groupIndex <= 0)
        return;
    if (isChecked()) {
        if (m_allowAllUp)
            setChecked(false);
        return;
    }
    releaseGroup();
    setChecked(true);
}

void TSpeedButton::releaseGroup()
{
    if (!parentWidget())
        return;
    // Direct children only: a button in a nested panel with the same index keeps its state.
    const auto siblings = parentWidget()->findChildren<TSpeedButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (TSpeedButton* b : siblings)
        if (b != this && b->m_groupIndex == m_groupIndex)
            b->setChecked(false);
}

void TSpeedButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter();
}

void TSpeedButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave();
}
