#pragma once
// One column of a data grid: the field it shows and how (title, width, colours, font,
// alignment, read-only, visible, an ellipsis button or a pick list for in-place editing).
// Colours and fonts left unset follow the grid.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class TDBGridColumns;
class TField;

class TColumn {
public:
    enum class ButtonStyle { Auto, Ellipsis, None };

    const QString& fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    // The field in the grid's dataset; nullptr when the dataset is closed or lacks it.
    TField* field() const;

    // The title caption; the field's display label until set.
    QString titleCaption() const;
    void setTitleCaption(const QString& caption);
    bool titleCaptionAssigned() const { return m_title.has_value(); }

    // The width in pixels. Until set, a column of a field is as wide as the field's display
    // width in characters (4 to 40) or its title, whichever is wider; 64 without a field.
    int width() const;
    void setWidth(int width);
    bool widthAssigned() const { return m_widthAssigned; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QFont font() const { return m_font.value_or(QFont()); }
    bool fontAssigned() const { return m_font.has_value(); }
    void setFont(const QFont& font);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& color);
    // Alignment of the cells; unset follows the field (numbers to the right).
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);

    // The column's own flag; a field that cannot be modified is read-only too.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    ButtonStyle buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(ButtonStyle style) { m_buttonStyle = style; }
    const QStringList& pickList() const { return m_pickList; }
    void setPickList(const QStringList& items) { m_pickList = items; }

    int index() const;
    TDBGridColumns* collection() const { return m_owner; }

private:
    friend class TDBGridColumns;
    explicit TColumn(TDBGridColumns* owner) : m_owner(owner) {}
    void changed(bool layout);

    TDBGridColumns* m_owner;
    QString m_fieldName;
    std::optional<QString> m_title;
    int m_width = 64;
    bool m_widthAssigned = false;
    QColor m_color;
    std::optional<QFont> m_font;
    QColor m_fontColor;
    std::optional<Qt::Alignment> m_alignment;
    bool m_readOnly = false;
    bool m_visible = true;
    ButtonStyle m_buttonStyle = ButtonStyle::Auto;
    QStringList m_pickList;
};
