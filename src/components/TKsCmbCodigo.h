#pragma once
// A combo box that shows descriptions and returns codes: Codigos is a list parallel to the
// items (entry i is the code of item i), so the selected code is Codigos[ItemIndex].
// Optionally owner-drawn with a text and background colour and a bold font of its own (the
// master form's company selector: bold navy on the info-tip colour).
//
//     cmb->fillPairs("1,2,3", "Tarvel Ltda,Brisol SA,Demo");
//     cmb->selectCodigo("2");          // shows "Brisol SA"
//     QString code = cmb->codigo();    // "2"
#include <QComboBox>
#include <QStringList>

class TKsCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TKsCmbCodigo(QWidget* parent = nullptr);

    const QStringList& codigos() const { return m_codigos; }
    void setCodigos(const QStringList& codigos) { m_codigos = codigos; }
    QStringList items() const;
    void setItems(const QStringList& items);

    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }
    // The code of the selected item; empty with no selection or an item without a code.
    QString codigo() const { return codigoAt(currentIndex()); }
    QString codigoAt(int index) const;
    // The first item whose code equals the text (blanks around both ignored); -1 when none.
    int indexOfCodigo(const QString& code) const;
    // Selects that item (none when absent); false when the code is absent.
    bool selectCodigo(const QString& code);

    // Replaces items and codes from comma-separated texts taken pairwise: the i-th code
    // with the i-th name, both trimmed. Empty codes are skipped; a code without a name
    // gets an empty description; names past the last code are ignored.
    void fillPairs(const QString& codes, const QString& names);
    // The same from lists.
    void fillPairs(const QStringList& codes, const QStringList& names);
    // Adds one item with its code.
    void addItemCodigo(const QString& description, const QString& code);
    void clearAll();

    // Owner drawing: items and the shown text in these colours, bold when asked. An
    // invalid colour keeps the palette's.
    void setOwnerDrawn(const QColor& text, const QColor& background, bool bold);
    bool ownerDrawn() const { return m_ownerDrawn; }
    QColor itemTextColor() const { return m_text; }
    QColor itemBackground() const { return m_background; }

private:
    QStringList m_codigos;
    bool m_ownerDrawn = false;
    QColor m_text;
    QColor m_background;
};
