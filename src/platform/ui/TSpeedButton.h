#pragma once
// The suite's speed button: a flat tool button with a glyph (see TGlyphImage), a caption,
// a hint, and optional grouping (buttons of one parent with the same GroupIndex stay down
// one at a time).
//
//     auto* b = new TSpeedButton(panel);
//     b->loadGlyph("QBE");               // two images: normal and disabled
//     b->setHint("Query By Example");
//     b->setOnClick([] { ... });
#include "platform/ui/TGlyphImage.h"

#include <QToolButton>
#include <functional>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    const QPixmap& glyph() const { return m_glyph.glyph(); }
    void setGlyph(const QPixmap& glyph);
    void loadGlyph(const QString& name, int numGlyphs = 0);
    QString glyphName() const { return m_glyph.glyphName(); }
    int numGlyphs() const { return m_glyph.numGlyphs(); }
    void setNumGlyphs(int n);

    bool flat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }
    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    QString hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }

    int groupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index);
    bool allowAllUp() const { return m_allowAllUp; }
    void setAllowAllUp(bool allow) { m_allowAllUp = allow; }
    bool down() const { return isChecked(); }
    void setDown(bool down);

    // Simulates a click (as the suite's Click): runs OnClick and the clicked signal.
    void click() { QToolButton::click(); }

    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

protected:
    void nextCheckState() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyGlyph();
    void releaseGroup();

    TGlyphImage m_glyph;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
};
