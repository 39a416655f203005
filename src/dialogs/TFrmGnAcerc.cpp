/*
 * Builds a form of caption and value pairs, with a notice, a location, a warning and an OK button
 * below. Data arrives in two steps: pGnAcercade() stores the caller's texts, and fill(), run at
 * each show, writes them to the labels together with the workstation's figures. The static text
 * functions turn raw values into what is displayed and depend on no dialog instance, though
 * several read the session's FormatSettings.
 */
#include "dialogs/TFrmGnAcerc.h"

#include "platform/core/Clock.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/NumberFormat.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kLocation = "TARVEL HCM · Soluciones de gestión humana";
const char* const kWarning =
    "Advertencia: este programa está protegido por las leyes de derechos de autor y los tratados "
    "internacionales. La reproducción o distribución no autorizada de este programa, o de cualquier "
    "parte del mismo, dará lugar a sanciones civiles y penales.";

} // namespace

TFrmGnAcerc::TFrmGnAcerc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGnAcerc"));
    setWindowTitle(QStringLiteral("Acerca de TARVEL HCM"));

    auto* layout = new QVBoxLayout(this);
    m_rows = new QWidget(this);
    // Has to be installed on m_rows before the first addRow(), which fetches the layout back from
    // that widget.
    auto* form = new QFormLayout(m_rows);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rows);

    // The value labels stay blank until fill() runs at the first show.
    m_lblCaption = addRow(QStringLiteral("Título:"), "LblCaption");
    m_lblArchivo = addRow(QStringLiteral("Nombre del Archivo:"), "lblArchivo");
    m_lblFechaCliente = addRow(QStringLiteral("Fecha Archivo Cliente:"), "LblFechaCliente");
    m_lblFechaServidor = addRow(QStringLiteral("Fecha Archivo Servidor:"), "LblFechaServidor");
    m_nVersionCliente = addRow(QStringLiteral("Versión Cliente:"), "nVersionCliente");
    m_nVersionServidor = addRow(QStringLiteral("Versión Servidor:"), "nVersionServidor");
    m_lblMemoriaTotal = addRow(QStringLiteral("Memoria Sistema"), "LblMemoriaTotal");
    m_lblMemoriaUsada = addRow(QStringLiteral("Memoria Usada"), "LblMemoriaUsada");
    m_lblLibre = addRow(QStringLiteral("Libre:"), "lblLibre");

    m_lblCprght = new QLabel(noticeText(Clock::today().year()), this);
    m_lblCprght->setObjectName(QStringLiteral("LblCprght"));
    layout->addWidget(m_lblCprght);
    auto* location = new QLabel(QString::fromUtf8(kLocation), this);
    location->setObjectName(QStringLiteral("LblUbicacion"));
    layout->addWidget(location);
    auto* warning = new QLabel(QString::fromUtf8(kWarning), this);
    warning->setObjectName(QStringLiteral("LblAdvertencia"));
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    // Enter presses OK.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
}

// Both labels are children of m_rows, so Qt frees them with it. The returned pointer is for
// setting the text later and must not be deleted by the caller.
QLabel* TFrmGnAcerc::addRow(const QString& caption, const char* name)
{
    auto* value = new QLabel(m_rows);
    value->setObjectName(QString::fromLatin1(name));
    // Lets the user select a value with the mouse and copy it.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* label = new QLabel(caption, m_rows);
    label->setBuddy(value);
    static_cast<QFormLayout*>(m_rows->layout())->addRow(label, value);
    return value;
}

// Apart from the notice, nothing on screen changes here: the rows take these texts at the next
// show. The server's pair comes before the client's, and as all six are strings the compiler will
// not notice a swapped pair.
void TFrmGnAcerc::pGnAcercade(const QString& appName, const QString& fileName, const QString& serverVersion,
                              const QString& serverDate, const QString& clientVersion, const QString& clientDate)
{
    m_appName = appName;
    m_fileName = fileName;
    m_serverVersion = serverVersion;
    m_serverDate = serverDate;
    m_clientVersion = clientVersion;
    m_clientDate = clientDate;
    m_lblCprght->setText(noticeText(Clock::today().year()));
}

QString TFrmGnAcerc::memoriaTotalText(qint64 kb)
{
    // The quoted part of the pattern carries the unit, whereas libreText() adds its unit after
    // formatting.
    return NumberFormat::format(QStringLiteral("#,###\" KB\""), double(kb), FormatSettings::current());
}

QString TFrmGnAcerc::memoriaUsadaText(int load)
{
    return QStringLiteral("%1 %").arg(load);
}

QString TFrmGnAcerc::libreText(qint64 mb)
{
    return NumberFormat::format(QStringLiteral("#,#"), double(mb), FormatSettings::current())
        + QStringLiteral(" MB libres");
}

QString TFrmGnAcerc::noticeText(int year)
{
    return QStringLiteral("Copyright © %1 TARVEL HCM. Todos los derechos reservados.").arg(year);
}

QString TFrmGnAcerc::dateText(const QString& text)
{
    const FormatSettings& fs = FormatSettings::current();
    // One settings object both reads and writes the date, so the two steps follow the same session
    // format.
    const QDateTime dt = fs.parseDateTime(text);
    return dt.isValid() ? fs.formatDateTime(dt) : text;
}

QString TFrmGnAcerc::programTitle(const QString& appName)
{
    // The last dash decides: "A - B - C" gives "C". A name without a dash is kept whole, and one
    // that ends in a dash gives an empty title.
    const qsizetype dash = appName.lastIndexOf(QLatin1Char('-'));
    return (dash < 0 ? appName : appName.mid(dash + 1)).trimmed();
}

void TFrmGnAcerc::showEvent(QShowEvent* event)
{
    fill();
    QDialog::showEvent(event);
}

void TFrmGnAcerc::fill()
{
    // Figures set through setWorkstationInfo() win; otherwise the workstation is read anew at each
    // show.
    const WorkstationInfo info = m_info ? *m_info : WorkstationInfo::current();
    m_lblMemoriaTotal->setText(memoriaTotalText(info.totalMemoryKb));
    m_lblMemoriaUsada->setText(memoriaUsadaText(info.memoryLoad));

    // Without a file name, the running program's own path is shown in lower case, and the title
    // row is left as it was: blank on a box that has not been filled before.
    if (!m_fileName.isEmpty()) {
        m_lblCaption->setText(programTitle(m_appName));
        m_lblArchivo->setText(m_fileName);
    } else {
        m_lblArchivo->setText(QCoreApplication::applicationFilePath().toLower());
    }

    // Dates and versions are written in either case, so texts not given show as blank rows here.
    m_lblFechaCliente->setText(dateText(m_clientDate));
    m_lblFechaServidor->setText(dateText(m_serverDate));
    m_nVersionCliente->setText(m_clientVersion);
    m_nVersionServidor->setText(m_serverVersion);

    m_lblLibre->setText(libreText(info.freeDiskMb));
    // Worked out again because the year may have changed since the constructor or pGnAcercade()
    // set it.
    m_lblCprght->setText(noticeText(Clock::today().year()));
}
