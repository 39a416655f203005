#pragma once
// The base of every window of the client framework. It adds no controls of its own; it
// carries the services the derived forms share: named remote functions on the application
// server, the user's language definition and the translation of forms and data modules,
// a small option dialog, enabling whole control trees, tab and centring helpers, a marker
// substring helper and the registration of extra datasets for the spreadsheet export.
//
//     QVariantList out; QString error;
//     int rc = ExecRemoteFunctionTS(*server, "DiviPol", QVariantList{1, 11}, out, error);
//     int choice = InputOptionSelect("Exportar", {"Texto", "XML"}, 0, QString());  // -1: cancelled
#include "forms/master/ILngSpecificationService.h"
#include "forms/master/TKDatasetToExportItem.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class IAppServer;
class QTabWidget;
class TClientDataSet;
class TKLngDefi;

class TFrmCliAncestro : public QWidget {
    Q_OBJECT
public:
    explicit TFrmCliAncestro(QWidget* parent = nullptr);
    ~TFrmCliAncestro() override;

    // The toolkit's "no colour" value: PropagateEnable leaves the colour alone.
    static constexpr quint32 kClNone = 0x1FFFFFFF;

    // Runs FunctionName through the server's "Generic" dispatch: the input is sent after
    // the function name; pDataOut takes the answer's elements 1..h and pStError its
    // element 0. Every error becomes result 1 with an explaining pStError (a text the
    // server already gave is kept).
    static int ExecRemoteFunction(IAppServer& server, const QString& functionName, const QVariant& pDataIn,
                                  QVariant& pDataOut, QString& pStError);
    static int ExecRemoteFunctionTS(IAppServer& server, const QString& functionName, const QVariant& pDataIn,
                                    QVariant& pDataOut, QString& pStError);
    // Value[index] when it is there and neither empty nor null, else the default when that
    // is neither empty nor null, else null.
    static QVariant ValOfVarArray(const QVariant& value, int index, const QVariant& defaultValue);
    static QVariant ValOfVarArray(const QVariant& value, int index);

    // Loads the user's language definition for the program into "KLngDefiTarvel" and the
    // form's own language components. Database errors pass; the service's are swallowed.
    void InicLanguage(TClientDataSet* pCdsTemporal, const QString& gStCodiUsua, const QString& gStNombProg);
    // Translates a form or a data module: with the registry's "KLngDefiTarvel" first, then
    // with each language component this form owns.
    void Traducir(QObject* formOrDataModule);

    using LanguageServiceFactory = std::function<std::unique_ptr<ILngSpecificationService>(const QString& url)>;
    // Returns the previous factory.
    static LanguageServiceFactory setLanguageServiceFactory(LanguageServiceFactory factory);

    // A modal choice among options: the chosen index, or -1 when cancelled.
    int InputOptionSelect(const QString& caption, const QStringList& options, int initialIndex,
                          const QString& groupCaption);

    // Enables or disables a control tree and gives each control the matching colour
    // (0x00BBGGRR; kClNone keeps it).
    static void PropagateEnable(QWidget* pControl, bool value, quint32 aClEnabled = kClNone,
                                quint32 aClDisabled = kClNone);
    static void PropagateEnable(const QList<QWidget*>& controls, bool value, quint32 aClEnabled = kClNone,
                                quint32 aClDisabled = kClNone);
    static void SetPageControlTab(QTabWidget* aPageControl, int aPageIndex, bool activePageTabVisible, bool hideTabs);
    static void CenterControl(QWidget* aControl, QWidget* aParent, bool doVertical);
    // The text between two markers ("[BOF]": the start, "[EOF]": the end of the text),
    // with the markers when includeAB; empty when a marker does not occur.
    static QString CopyFromTo(const QString& s, const QString& a, const QString& b, bool includeAB);

    // Registers a dataset for the spreadsheet export (once; the first title stays).
    static void ExportarConDetalle_Agregar(TClientDataSet* aDataSet, const QString& aTitulo,
                                           TKDatasetToExportItem::Notify aOnBeforeExport = {});
    static void ExportarConDetalle_Eliminar(TClientDataSet* aDataSet);

    // Shows the linked-libraries dialog modally.
    void MnuParametrosDependInfoClick();

    static QString remoteErrorMessage(const QString& functionName, const QString& message);

private:
    QList<TKLngDefi*> ownLanguageComponents() const;
};
