#pragma once
// The suite's grid: rows coloured by record number (ColorFilaA for odd records, ColorFilaB
// for even ones), the focused row in ColorFoco, column colours that stay put; links on
// column titles that start a program or open a web page with the focused row's value as
// a condition; a popup menu for the colours and a jump to a column by its title; the
// colours saved to the workstation settings file on request; and key rules (capitals for
// fields of tag 1, no new row by Down or Tab at the end without the insert permission).
//
//     auto* grid = new TTarvelDBgrid(panel);
//     grid->setDataSource(dtsFrm);
//     grid->CrearVinculos({"COD_EMPL"}, {"http://srv/emp.aspx?K=..."});
//     grid->buildColumnMenu();                    // once the columns exist
//     ...
//     grid->askSaveColors();                      // on close, when the user changed them
#include "components/GridColors.h"
#include "platform/ui/TDBGrid.h"

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QMenu;
class QAction;
class TTarvelDBgridHeader;

class TTarvelDBgrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TTarvelDBgrid(QWidget* parent = nullptr);
    ~TTarvelDBgrid() override;

    TColor colorFilaA() const { return m_colorA; }
    void setColorFilaA(TColor color);
    TColor colorFilaB() const { return m_colorB; }
    void setColorFilaB(TColor color);
    TColor colorFoco() const { return m_colorF; }
    void setColorFoco(TColor color);

    // "A", "B" or "F" set that colour from color; "G" resets: with pBoDefault both row
    // colours become the info-tip colour (rows stop alternating, the focus colour stays),
    // without it the construction colours come back (white, info-tip, highlight). Then
    // the grid repaints.
    void EstablecerColores(bool pBoDefault, const QString& pChItem, TColor pColor);

    // The colours of a cell, after OnDrawCell: see the class comment.
    CellColors drawColumnCell(const CellInfo& info);
    // Runs before the grid colours each cell (the toolkit's cell event).
    std::function<void(TTarvelDBgrid*, const CellInfo&)> OnDrawCell;

    // The master form's design of this grid: row colours 0xFBFBFB and info-tip, focus
    // 0xFF8000, black Arial titles and its options.
    void applyMasterDesign();

    // Links: each field (matched without regard to case) gets the target at the same
    // position; nothing changes unless both lists have the same length.
    void CrearVinculos(const QStringList& fields, const QVariantList& paths);
    const QStringList& campos() const { return m_campos; }
    const QStringList& paths() const { return m_paths; }
    bool vincular() const { return m_vincular; }
    // The link target of a column, empty when it has none.
    QString linkTarget(int columnIndex) const;
    // Follows the link of a column: a program is started with the condition as its
    // argument, a web page is opened with the condition in its encoded parameters (the
    // parameters library must load, or EOSError is raised). False when the column has no
    // link or field.
    bool followLink(int columnIndex);
    // The company put into web links: COD_EMPR of the focused row when the dataset has it,
    // else the application's company.
    QString linkCompany() const;

    // How a title is painted; nothing for the header's own look (before the mouse first
    // moves over the titles).
    struct TitleLook {
        QFont font;
        QColor color;
    };
    std::optional<TitleLook> titleLook(int section) const;
    // From the title row: the mouse moved over a section (-1: none); the right button alone
    // was pressed over a section (true when a link was followed).
    void titleMouseMove(int section);
    bool titleRightPress(int section);

    // The popup menu: "Color Foco", "Desactivar Colores", "Colores Default", "Color Fila A",
    // "Color Fila B" and, after buildColumnMenu(), a separator and the column titles sorted.
    QMenu* popupMenu() const { return m_menu; }
    QAction* menuItem(const QString& objectName) const;
    void buildColumnMenu();
    // Selects the first column whose trimmed title equals the caption without its first "&".
    void SetupColumnaGrilla(const QString& caption);

    // The menu's colour commands; each marks the colours changed when it changes them.
    void colorFocoClick();
    void colorFilaAClick();
    void colorFilaBClick();
    void desactivarColoresClick();
    void coloresDefaultClick();
    // Opens the colour dialog for "A", "B" or "F" and applies the chosen colour.
    void CustomColor(const QString& item);

    bool colorsChanged() const { return m_colorsChanged; }
    void setColorsChanged(bool changed) { m_colorsChanged = changed; }

    // The workstation settings file and its section for the colours.
    static QString settingsFile();
    static QString settingsSection();
    // Writes ColorFilaA, ColorFilaB and ColorFoco as colour names or "$00BBGGRR".
    void saveColors(const QString& file = settingsFile());
    // Reads them back; keys that are missing or unreadable leave their colour.
    void loadColors(const QString& file = settingsFile());
    // When the colours changed, asks "Desea Guardar La Nueva Configuración de Colores de La
    // Grilla" and saves them on Yes. True when they were saved.
    bool askSaveColors();

    // Whether the user may start new rows; Down on the last row and Tab in the last column
    // start none without it. Default: the session's insert permission.
    std::function<bool()> InsertPermission;

    // The current cell's box before and after the last scroll.
    QRect rectFoco() const { return m_rectFoco; }
    QRect rectAnte() const { return m_rectAnte; }
    bool scrolled() const { return m_scroll; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void installHeader();
    void applyHeaderWidths();
    void buildMenu();
    void onKeyPress(QChar& key);
    // True when the key must be swallowed: no new row at the end without the permission.
    bool blocksNewRow(const QKeyEvent* event);
    int linkIndex(int columnIndex) const;

    TTarvelDBgridHeader* m_header = nullptr;
    TColor m_colorA;
    TColor m_colorB;
    TColor m_colorF;
    QRect m_rectFoco;
    QRect m_rectAnte;
    bool m_scroll = false;
    QStringList m_campos;
    QStringList m_paths;
    bool m_vincular = false;
    bool m_titlesStyled = false;
    bool m_colorsChanged = false;
    bool m_applyingWidths = false;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_columnItems;
};
