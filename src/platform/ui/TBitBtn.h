#pragma once
// A push button with a glyph (see TGlyphImage). A kind gives the usual caption and glyph;
// a modal result closes the dialog the button is on with that result.
//
//     auto* ok = new TBitBtn(dialog);
//     ok->setKind(TBitBtn::Kind::Ok);   // "Aceptar", default button, result Accepted
#include "platform/ui/TGlyphImage.h"

#include <QPushButton>
#include <functional>

class TBitBtn : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Custom, Ok, Cancel, Yes, No, Close };

    explicit TBitBtn(QWidget* parent = nullptr);

    const QPixmap& glyph() const { return m_glyph.glyph(); }
    void setGlyph(const QPixmap& glyph);
    void loadGlyph(const QString& name, int numGlyphs = 0);
    QString glyphName() const { return m_glyph.glyphName(); }
    int numGlyphs() const { return m_glyph.numGlyphs(); }
    void setNumGlyphs(int n);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // The result the dialog closes with when the button is clicked (QDialog::done);
    // kNoModalResult leaves it open. Ok and Yes give QDialog::Accepted, Cancel and No
    // QDialog::Rejected.
    static constexpr int kNoModalResult = -1;
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    QString hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }

    std::function<void()> OnClick;

private:
    void applyGlyph();
    void onClicked();

    TGlyphImage m_glyph;
    Kind m_kind = Kind::Custom;
    int m_modalResult = kNoModalResult;
};
