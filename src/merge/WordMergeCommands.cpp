/*
 * Carries out the four actions on a program's Word merges: create, run a saved one, remove and
 * edit. Creating and running share prepare(), which copies the session and the caller's context
 * into a TFrmCrearWord; running then uses that window as a worker without showing it. Removing and
 * editing use their own dialogs, filtered by the session's program name. create and remove return
 * whether anything changed, while runSaved reports its problems by throwing.
 */
#include "merge/WordMergeCommands.h"

#include "data/SClientDataSet.h"
#include "merge/TFrmCrearWord.h"
#include "merge/TFrmEditarWord.h"
#include "merge/TFrmEliminarWord.h"
#include "platform/core/Exception.h"
#include "platform/db/TField.h"
#include "platform/db/TParams.h"
#include "platform/ui/ModalRunner.h"
#include "session/TSessionContext.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

namespace WordMergeCommands {

namespace {

// The assignments come before the calls because the window works from them: abrirDefiniciones
// filters by gStNombProg, and the fields offered come from the query in gQrPrinc. A company code
// that is not a number becomes 0.
void prepare(TFrmCrearWord& w, const Context& c)
{
    const TSessionContext& s = sessionContext();
    w.gSmCodiEmpr = s.gStCodiEmpr.toInt();
    w.gStCodiUsua = s.gStCodiUsua;
    w.gStNombProg = s.gStNombProg;
    w.gBoUsuaAudi = s.gBoUsuaAudi;
    w.gStForma = c.formName;
    w.gQrPrinc = c.mainDataSet;
    w.gBoCreoReporte = false;
    w.gBoGeneroReporte = false;
    w.abrirDefiniciones();
    w.CargarCampos();
    w.setWindowTitle(caption());
}

} // namespace

QString caption()
{
    return QStringLiteral("TarveL - ") + QApplication::applicationDisplayName();
}

bool create(const Context& c)
{
    TFrmCrearWord w(c.owner, c.connection);
    prepare(w, c);
    w.prepararNombres();
    ModalRunner::run(&w);
    return w.gBoCreoReporte;
}

// Regenerates the data file of a saved merge and opens its template. Both files must already
// exist, even though the data file is then written again from the current query.
void runSaved(const Context& c, int number)
{
    TFrmCrearWord w(c.owner, c.connection);
    prepare(w, c);
    if (!w.localizar(number))
        throw Exception(QStringLiteral("La Combinación con Word número %1 ya no existe.").arg(number));
    // localizar has left this dataset on the requested record, so the paths and the field list
    // below belong to that number.
    SClientDataSet* d = w.definiciones();
    const QString plan = d->fieldByName(QStringLiteral("RUT_PLAN"))->asString().trimmed();
    const QString data = d->fieldByName(QStringLiteral("RUT_DATA"))->asString().trimmed();
    if (!QFileInfo::exists(plan))
        throw Exception(QStringLiteral("Archivo de Plantilla de Word ") + plan + QStringLiteral(" no Encontrato."));
    if (!QFileInfo::exists(data))
        throw Exception(QStringLiteral("Archivo de Datos para Combinación ") + data + QStringLiteral(" no Encontrato."));
    QStringList codes, titles;
    // CAM_GENE holds the fields saved with the definition; they are split into matching codes and
    // titles, which decide what goes into the data file.
    w.GenerarListas(codes, titles, d->fieldByName(QStringLiteral("CAM_GENE"))->asString());
    w.GenerarArchivoPlano(data, codes, titles);
    w.AbrirAplicacionWord(plan);
}

// Deletes the chosen definitions together with their template and data files. Returns true when at
// least one record was deleted: with 3 and 7 selected and 7 no longer found, 3 goes and the result
// is true. Cancelling, answering No or selecting nothing gives false.
bool remove(const Context& c)
{
    SClientDataSet defs(nullptr);
    defs.setName(QStringLiteral("CdsCWord"));
    defs.setProviderName(QStringLiteral("DtsPCWord"));
    defs.setRemoteServer(c.connection);
    defs.setCommandText(QStringLiteral("SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR"));
    defs.params().paramByName(QStringLiteral("FORCWOR")).setValue(sessionContext().gStNombProg);
    defs.open();

    TFrmEliminarWord w(QApplication::activeWindow(), c.connection);
    w.setWindowTitle(caption());
    for (defs.first(); !defs.eof(); defs.next()) {
        auto* item = new QListWidgetItem(defs.fieldByName(QStringLiteral("NOM_CWOR"))->asString(), w.lista());
        item->setData(Qt::UserRole, defs.fieldByName(QStringLiteral("RMT_CWOR"))->value().toInt());
    }
    // Both conditions are needed, as the dialog also ends with Accepted when the question was
    // answered No.
    if (ModalRunner::run(&w) != QDialog::Accepted || !w.gBoEliminoPlantilla)
        return false;
    bool deleted = false;
    for (int number : w.seleccionados()) {
        // Each number is located afresh because deleteRecord() moves the cursor.
        if (!defs.locate(QStringLiteral("RMT_CWOR"), number, {}))
            continue;
        // The paths are read while the record still exists, so this has to come before
        // deleteRecord(). An empty path, a missing file or a directory is passed over.
        for (const char* column : {"RUT_PLAN", "RUT_DATA"}) {
            const QString path = defs.fieldByName(QString::fromLatin1(column))->asString().trimmed();
            if (!path.isEmpty() && QFileInfo(path).isFile())
                QFile::remove(path);
        }
        defs.deleteRecord();
        deleted = true;
    }
    return deleted;
}

// Ignores the dialog result, since the window posts each update itself while it is open.
void edit(const Context& c)
{
    TFrmEditarWord w(c.owner, c.connection);
    w.setWindowTitle(QStringLiteral("Editar Reportes Dinámicos"));
    w.limpiar();
    w.cargarDefiniciones(sessionContext().gStNombProg);
    w.setEnabled(true);
    ModalRunner::run(&w);
}

} // namespace WordMergeCommands
