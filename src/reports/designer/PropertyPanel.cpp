/*
 * Builds a form with one page for objects and one for a band, and keeps it in step with the
 * document in both directions. load copies the document's values into the editors; the editors'
 * signals go through edit or editBand back to the document, whose changed and selectionChanged
 * signals call load again. m_loading breaks that circle, since many setters used by load emit the
 * same signals as a user's change. Selected objects take precedence over the current band.
 */
#include "reports/designer/PropertyPanel.h"

#include "reports/designer/ReportDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace reports {

// Page order matters: load shows objects with index 0 and the band with index 1. load is called
// last because it uses the editors created here without checking for null.
PropertyPanel::PropertyPanel(ReportDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    m_pages = new QStackedWidget(this);
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(m_pages);
    outer->addStretch(1);

    auto* objectPage = new QWidget(m_pages);
    auto* form = new QFormLayout(objectPage);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_title = new QLabel(objectPage);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    form->addRow(m_title);
    m_name = new QLineEdit(objectPage);
    m_name->setObjectName(QStringLiteral("EdtNombre"));
    // editingFinished comes on Enter or loss of focus, so a rename is tried with the whole name
    // and not at each key.
    connect(m_name, &QLineEdit::editingFinished, this, [this] { edit(QStringLiteral("name"), m_name->text()); });
    m_editors.insert(QStringLiteral("name"), m_name);
    form->addRow(tr("Nombre"), m_name);
    m_text = new QPlainTextEdit(objectPage);
    m_text->setObjectName(QStringLiteral("MemTexto"));
    // Tab leaves the editor instead of typing a tab, and leaving is what sends the text to the
    // report.
    m_text->setTabChangesFocus(true);
    m_text->setMaximumHeight(90);
    m_text->setToolTip(tr("Texto; las expresiones van entre [ ], p. ej. [QryDatos.\"NOM_CURS\"] o [Page#]"));
    // QPlainTextEdit has no editingFinished signal, so eventFilter watches for the loss of focus.
    m_text->installEventFilter(this);
    m_editors.insert(QStringLiteral("text"), m_text);
    form->addRow(tr("Texto / expresión"), m_text);

    m_family = new QFontComboBox(objectPage);
    connect(m_family, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { edit(QStringLiteral("font.family"), f.family()); });
    m_editors.insert(QStringLiteral("font.family"), m_family);
    form->addRow(tr("Letra"), m_family);
    form->addRow(tr("Tamaño"), number(QStringLiteral("font.size"), 1, 999, 1));
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(flag(QStringLiteral("font.bold"), tr("Negrita")));
    styleRow->addWidget(flag(QStringLiteral("font.italic"), tr("Cursiva")));
    styleRow->addWidget(flag(QStringLiteral("font.underline"), tr("Subrayada")));
    form->addRow(QString(), styleRow);

    m_hAlign = new QComboBox(objectPage);
    m_hAlign->addItems({tr("Izquierda"), tr("Centro"), tr("Derecha"), tr("Justificado")});
    // The item's index is stored as the enum value, so the order of the items must match HAlign:
    // the third, Derecha, sends 2. activated is emitted for the user's choice only, not when load
    // sets the index.
    connect(m_hAlign, &QComboBox::activated, this, [this](int i) { edit(QStringLiteral("hAlign"), i); });
    m_editors.insert(QStringLiteral("hAlign"), m_hAlign);
    m_vAlign = new QComboBox(objectPage);
    m_vAlign->addItems({tr("Arriba"), tr("Centro"), tr("Abajo")});
    connect(m_vAlign, &QComboBox::activated, this, [this](int i) { edit(QStringLiteral("vAlign"), i); });
    m_editors.insert(QStringLiteral("vAlign"), m_vAlign);
    auto* alignRow = new QHBoxLayout;
    alignRow->addWidget(m_hAlign);
    alignRow->addWidget(m_vAlign);
    form->addRow(tr("Alineación"), alignRow);

    auto* frameRow = new QHBoxLayout;
    frameRow->addWidget(flag(QStringLiteral("frame.left"), tr("Izq.")));
    frameRow->addWidget(flag(QStringLiteral("frame.top"), tr("Arr.")));
    frameRow->addWidget(flag(QStringLiteral("frame.right"), tr("Der.")));
    frameRow->addWidget(flag(QStringLiteral("frame.bottom"), tr("Abajo")));
    form->addRow(tr("Marco"), frameRow);
    form->addRow(tr("Grosor del marco"), number(QStringLiteral("frame.width"), 0, 20, 2));
    auto* flagsRow = new QHBoxLayout;
    flagsRow->addWidget(flag(QStringLiteral("stretch"), tr("Se estira")));
    flagsRow->addWidget(flag(QStringLiteral("wordWrap"), tr("Ajustar líneas")));
    form->addRow(QString(), flagsRow);

    auto* posRow = new QHBoxLayout;
    posRow->addWidget(number(QStringLiteral("left"), 0, 5000, 2));
    posRow->addWidget(number(QStringLiteral("top"), 0, 5000, 2));
    form->addRow(tr("Izquierda, arriba"), posRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(number(QStringLiteral("width"), 1, 5000, 2));
    sizeRow->addWidget(number(QStringLiteral("height"), 0, 5000, 2));
    form->addRow(tr("Ancho, alto"), sizeRow);
    m_dataSet = new QLineEdit(objectPage);
    connect(m_dataSet, &QLineEdit::editingFinished, this, [this] { edit(QStringLiteral("dataSet"), m_dataSet->text()); });
    m_dataField = new QLineEdit(objectPage);
    connect(m_dataField, &QLineEdit::editingFinished, this, [this] { edit(QStringLiteral("dataField"), m_dataField->text()); });
    m_editors.insert(QStringLiteral("dataSet"), m_dataSet);
    m_editors.insert(QStringLiteral("dataField"), m_dataField);
    auto* bindRow = new QHBoxLayout;
    bindRow->addWidget(m_dataSet);
    bindRow->addWidget(m_dataField);
    form->addRow(tr("Imagen (datos, campo)"), bindRow);
    m_pages->addWidget(objectPage);

    auto* bandPage = new QWidget(m_pages);
    auto* bandForm = new QFormLayout(bandPage);
    m_bandTitle = new QLabel(bandPage);
    m_bandTitle->setFont(bold);
    bandForm->addRow(m_bandTitle);
    m_bandHeight = new QDoubleSpinBox(bandPage);
    m_bandHeight->setRange(0, 5000);
    m_bandHeight->setDecimals(2);
    m_bandHeight->setKeyboardTracking(false);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) { editBand(QStringLiteral("height"), v); });
    bandForm->addRow(tr("Alto"), m_bandHeight);
    m_bandStretch = new QCheckBox(tr("Se estira"), bandPage);
    connect(m_bandStretch, &QCheckBox::toggled, this, [this](bool on) { editBand(QStringLiteral("stretch"), on); });
    bandForm->addRow(m_bandStretch);
    m_bandReprint = new QCheckBox(tr("Repetir en cada página"), bandPage);
    connect(m_bandReprint, &QCheckBox::toggled, this, [this](bool on) { editBand(QStringLiteral("reprintOnNewPage"), on); });
    bandForm->addRow(m_bandReprint);
    m_bandNewPage = new QCheckBox(tr("Una página por registro"), bandPage);
    connect(m_bandNewPage, &QCheckBox::toggled, this, [this](bool on) { editBand(QStringLiteral("startNewPage"), on); });
    bandForm->addRow(m_bandNewPage);
    m_bandDataSet = new QComboBox(bandPage);
    connect(m_bandDataSet, &QComboBox::activated, this,
            [this](int) { editBand(QStringLiteral("dataSet"), m_bandDataSet->currentText()); });
    bandForm->addRow(tr("Datos"), m_bandDataSet);
    m_pages->addWidget(bandPage);

    connect(doc, &ReportDocument::selectionChanged, this, &PropertyPanel::load);
    connect(doc, &ReportDocument::changed, this, &PropertyPanel::load);
    load();
}

// Null for a property without a registered editor, such as color. The band page's editors are not
// in m_editors: height and stretch give those of the object page.
QWidget* PropertyPanel::editor(const QString& property) const
{
    return m_editors.value(property);
}

// Creates a spin box that edits one property of the selection and registers it under that
// property's name. load casts the entry back to QDoubleSpinBox unchecked, so a property set there
// as a number must be created here.
QDoubleSpinBox* PropertyPanel::number(const QString& property, double min, double max, int decimals)
{
    auto* box = new QDoubleSpinBox(this);
    box->setRange(min, max);
    box->setDecimals(decimals);
    // With tracking on, typing 125 would report 1, 12 and 125 and leave an undo step for each.
    box->setKeyboardTracking(false);
    box->setObjectName(property);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, property](double v) { edit(property, v); });
    m_editors.insert(property, box);
    return box;
}

// toggled is emitted by setChecked too, so load relies on m_loading to keep a refresh from
// becoming an edit.
QCheckBox* PropertyPanel::flag(const QString& property, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(property);
    connect(box, &QCheckBox::toggled, this, [this, property](bool on) { edit(property, on); });
    m_editors.insert(property, box);
    return box;
}

// Leaving without a change adds no undo step, since ReportDocument::commit drops a report equal to
// the current one. The event is passed on so the editor still handles its loss of focus.
bool PropertyPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::FocusOut)
        edit(QStringLiteral("text"), m_text->toPlainText());
    return QWidget::eventFilter(watched, event);
}

// Sends one value to all the selected objects. Does nothing while load is filling the editors or
// when nothing is selected.
void PropertyPanel::edit(const QString& property, const QVariant& value)
{
    if (m_loading || m_doc->selection().isEmpty())
        return;
    if (!m_doc->setProperty(property, value))
        load();  // refused (a repeated name): show what holds
}

void PropertyPanel::editBand(const QString& property, const QVariant& value)
{
    if (m_loading || m_doc->currentBand().isEmpty())
        return;
    m_doc->setBandProperty(m_doc->currentBand(), property, value);
}

// With several objects selected, the editors show the values of the first, the title shows their
// number, and the name is locked because one name cannot serve them all. With neither an object
// nor a band, the page is left as it was.
void PropertyPanel::load()
{
    m_loading = true;
    const QStringList& sel = m_doc->selection();
    const ReportObject* o = sel.isEmpty() ? nullptr : m_doc->report().object(sel.first());
    if (o) {
        m_pages->setCurrentIndex(0);
        m_title->setText(sel.size() == 1 ? o->name : tr("%1 objetos").arg(sel.size()));
        m_name->setText(o->name);
        m_name->setEnabled(sel.size() == 1);
        // Setting equal text would still reset the cursor and the editor's own undo history.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        m_text->setEnabled(o->kind == ObjectKind::Text);
        m_family->setCurrentFont(QFont(o->font.family));
        m_family->setEditText(o->font.family);  // the family named, also when the machine lacks it
        static_cast<QDoubleSpinBox*>(m_editors.value(QStringLiteral("font.size")))->setValue(o->font.pointSize);
        m_hAlign->setCurrentIndex(int(o->hAlign));
        m_vAlign->setCurrentIndex(int(o->vAlign));
        // Each key must be known to both ReportDocument::property and m_editors; one without an
        // editor would mean a call through a null pointer.
        for (const char* key : {"font.bold", "font.italic", "font.underline", "frame.left", "frame.top", "frame.right",
                                "frame.bottom", "stretch", "wordWrap"})
            static_cast<QCheckBox*>(m_editors.value(QLatin1String(key)))
                ->setChecked(ReportDocument::property(*o, QLatin1String(key)).toBool());
        // A spin box rounds to its decimals, so a left of 10.127 shows as 10.13; with m_loading
        // set, the rounded value is not written back.
        for (const char* key : {"frame.width", "left", "top", "width", "height"})
            static_cast<QDoubleSpinBox*>(m_editors.value(QLatin1String(key)))
                ->setValue(ReportDocument::property(*o, QLatin1String(key)).toDouble());
        m_dataSet->setText(o->dataSet);
        m_dataField->setText(o->dataField);
        m_dataSet->setEnabled(o->kind == ObjectKind::Picture);
        m_dataField->setEnabled(o->kind == ObjectKind::Picture);
    } else if (const Band* b = m_doc->report().band(m_doc->currentBand())) {
        m_pages->setCurrentIndex(1);
        m_bandTitle->setText(b->name);
        m_bandHeight->setValue(b->height);
        m_bandStretch->setChecked(b->stretch);
        m_bandReprint->setChecked(b->reprintOnNewPage);
        m_bandReprint->setEnabled(b->kind == BandKind::ColumnHeader);
        m_bandNewPage->setChecked(b->startNewPage);
        m_bandNewPage->setEnabled(b->kind == BandKind::MasterData);
        // Refilled at each load because the report's datasets may have changed. A band whose
        // dataset is not in the list stays on the blank first entry.
        m_bandDataSet->clear();
        m_bandDataSet->addItem(QString());
        for (const DataSetDef& d : m_doc->report().dataSets)
            m_bandDataSet->addItem(d.name);
        m_bandDataSet->setCurrentText(b->dataSet);
        m_bandDataSet->setEnabled(b->kind == BandKind::MasterData);
    }
    // Cleared only after the last setter; an earlier reset would let the remaining ones write to
    // the document.
    m_loading = false;
}

}  // namespace reports
