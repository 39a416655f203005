#pragma once
// The properties of the selected objects (text or expression, font, alignment, frame,
// stretch, position and size), or of the current band when no object is selected (height,
// stretch, dataset, reprint). Every edit is one step of the document's undo stack.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QLabel;

namespace reports {

class ReportDocument;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(ReportDocument* doc, QWidget* parent = nullptr);

    // The editors, by the property they edit (for tests and the designer's shortcuts).
    QPlainTextEdit* textEdit() const { return m_text; }
    QWidget* editor(const QString& property) const;

protected:
    // The text goes to the report when its editor loses the focus: one undo step per edit.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void edit(const QString& property, const QVariant& value);
    void editBand(const QString& property, const QVariant& value);
    QDoubleSpinBox* number(const QString& property, double min, double max, int decimals);
    QCheckBox* flag(const QString& property, const QString& caption);

    ReportDocument* m_doc;
    bool m_loading = false;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QFontComboBox* m_family = nullptr;
    QComboBox* m_hAlign = nullptr;
    QComboBox* m_vAlign = nullptr;
    QLineEdit* m_dataSet = nullptr;
    QLineEdit* m_dataField = nullptr;
    QHash<QString, QWidget*> m_editors;
    // The band page.
    QLabel* m_bandTitle = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QCheckBox* m_bandStretch = nullptr;
    QCheckBox* m_bandReprint = nullptr;
    QCheckBox* m_bandNewPage = nullptr;
    QComboBox* m_bandDataSet = nullptr;
};

}  // namespace reports
