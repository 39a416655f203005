/*
 * Holds the settings of a lookup and checks values typed into its first destination field.
 * Conectar_Eventos gives each validating lookup a registry index, stores it in the field's tag and
 * installs validarCampo as the field's handler. When a value arrives, validarCampo finds the
 * lookup through the tag, and validateTyped runs the list query narrowed to that value. The
 * registry and the validation query are shared by the whole module, so the query must be set
 * before a value is validated. Callbacks the field had earlier are saved and run once a value
 * passes.
 */
#include "components/TKPField.h"

#include "data/TCustomRemoteServer.h"
#include "platform/core/DialogService.h"
#include "platform/core/Exception.h"
#include "platform/core/TComponent.h"
#include "platform/core/Variant.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <array>

const QString TKPField::kDefaultTitulo = QStringLiteral(" Lista de Valores ");
const QString TKPField::kValorParam = QStringLiteral("PLUPAVALOR");

namespace {

// The module-wide registration table of validated lookup fields (index 0 unused).
struct Registry {
    std::array<QPointer<TKPField>, TKPField::kMaxLupas + 1> lupas;
    quint16 count = 0;
    TComponentRef<TClientDataSet> qryValidaLupa;
};

Registry& registry()
{
    static Registry r;
    return r;
}

void showError(const QString& text)
{
    DialogService::instance().messageBox(QApplication::applicationDisplayName(), text, MsgIcon::Error,
                                         MsgButtons::Ok);
}

bool isQuotedType(FieldType type)
{
    return isTextType(type) || isDateTimeType(type);
}

// QCoreApplication::exit returns to its caller, so Conectar_Eventos still has to leave with false
// by itself.
void endApplication()
{
    QCoreApplication::exit(1);
}

} // namespace

TKPField::TKPField(QWidget* parent) : TSpeedButton(parent), m_titulo(kDefaultTitulo)
{
    loadGlyph(QStringLiteral("KPFIELD"), 2);
    setHint(QStringLiteral("Lupa"));
    resize(24, 21);
    // Reached with Tab after its box (Space clicks it), unlike the tool bar's buttons.
    setFocusPolicy(Qt::TabFocus);
}

TKPField::~TKPField()
{
    // The slot is emptied, not closed up, so the indexes held in other fields' tags stay right. A
    // tag that still points here finds null and validarCampo does nothing.
    Registry& r = registry();
    for (auto& entry : r.lupas)
        if (entry == this)
            entry = nullptr;
}

void TKPField::setDataSet(TDataSet* dataSet)
{
    m_dataSet = dataSet;
}

void TKPField::setServidor(TCustomRemoteServer* server)
{
    m_servidor = server;
}

// The title, dataset, server, alias and lookup column keep their values, and an installed
// validation handler stays in place.
void TKPField::Inicializar()
{
    m_sql.clear();
    m_valores.clear();
    m_variables.clear();
    m_destino.clear();
    m_titulos.clear();
}

void TKPField::refreshLookUpValue(const TDataSet& rows)
{
    if (m_lookUpField.isEmpty()) {
        m_lookUpValue.clear();
        return;
    }
    if (const TField* f = rows.findField(m_lookUpField)) {
        m_lookUpValue = f->asString();
        return;
    }
    m_lookUpValue = QStringLiteral(" Error de parametrización de componente [%1] campo LookUpField [%2] no "
                                   "encontrado en query de consulta ")
                        .arg(objectName(), m_lookUpField);
    showError(m_lookUpValue);
}

bool TKPField::checkParametrization() const
{
    const QString name = objectName();
    bool ok = true;
    // Problems are collected instead of stopping at the first, so one run shows them all.
    auto fail = [&ok](const QString& text) {
        showError(text);
        ok = false;
    };
    if (m_dataBaseName.trimmed().isEmpty())
        fail(QStringLiteral(" Error pendiente definir nombre de base de datos en [%1]").arg(name));
    if (!m_dataSet)
        fail(QStringLiteral(" Error pendiente definir query destino en [%1]").arg(name));
    // Variables and destinations pair up by position. Sizes are compared first, so the second
    // message appears when both lists are empty.
    if (m_variables.size() != m_destino.size())
        fail(QStringLiteral(" Error en parametrización de componente [%1] número de campos en variables y "
                            "destino deben ser iguales ")
                 .arg(name));
    else if (m_variables.isEmpty())
        fail(QStringLiteral(" Error en parametrización de componente [%1] campos en variables y destino no "
                            "definidos ")
                 .arg(name));
    if (m_dataSet) {
        for (const QString& line : m_destino) {
            const QString destination = line.trimmed();
            if (!m_dataSet->findField(destination))
                fail(QStringLiteral(" Error en parametrización de componente [%1] \r el campo [%2] no fue "
                                    "encontrado en query [%3]")
                         .arg(name, destination, m_dataSet->name()));
        }
    }
    // validationStatement adds the dot itself: alias P and column COD_PROF give P.COD_PROF, while
    // an alias "P." would give two dots.
    if (m_aliasField.contains(QLatin1Char('.')))
        fail(QStringLiteral(" Error en parametrización de componente [%1] \r caracter [.] no valido en "
                            "propiedad [AliasName] ")
                 .arg(name));
    return ok;
}

bool TKPField::Conectar_Eventos()
{
    return Conectar_Eventos(QApplication::topLevelWidgets());
}

// Starts from an empty registry on each call, so indexes are handed out anew from 1 and the tags
// are rewritten to match. Lookups without Validate take no index.
bool TKPField::Conectar_Eventos(const QList<QWidget*>& forms)
{
    Registry& r = registry();
    r.count = 0;
    for (auto& entry : r.lupas)
        entry = nullptr;
    for (QWidget* form : forms) {
        if (!form)
            continue;
        QList<TKPField*> lupas = form->findChildren<TKPField*>();
        // findChildren looks at descendants and leaves out the object it is called on.
        if (auto* self = qobject_cast<TKPField*>(form))
            lupas.prepend(self);
        for (TKPField* lupa : lupas) {
            if (!lupa->validate())
                continue;
            // This has to come before the registration below, which uses the dataset without a
            // null check.
            if (!lupa->checkParametrization()) {
                endApplication();
                return false;
            }
            // Indexes run from 1 to 30, so with 30 registered the next one is refused before it
            // could write past the array.
            if (r.count >= kMaxLupas) {
                showError(QStringLiteral(" Error se ha superado el máximo número \r de componentes lupa por "
                                         "aplicación [%1]")
                              .arg(kMaxLupas));
                endApplication();
                return false;
            }
            ++r.count;
            TField* field = lupa->dataSet()->findField(lupa->destino().value(0).trimmed());
            lupa->hook(field, r.count);
            r.lupas[r.count] = lupa;
        }
    }
    return true;
}

void TKPField::hook(TField* field, int index)
{
    if (!field)
        return;
    // Registering again must not chain the handler to itself.
    if (m_hooked != field) {
        m_savedValidate = field->OnValidate;
        m_savedChange = field->OnChange;
        m_hooked = field;
        // Following the dataset lets forgetHooked drop the raw field pointer and the saved
        // callbacks when it goes.
        m_hookedDataSet = field->dataSet();
    }
    field->setTag(index);
    // The saved change callback runs from runSavedCallbacks instead, so a rejected value does not
    // reach it.
    field->OnChange = nullptr;
    field->OnValidate = &TKPField::validarCampo;
}

void TKPField::forgetHooked()
{
    m_hooked = nullptr;
    m_savedValidate = nullptr;
    m_savedChange = nullptr;
}

int TKPField::numLupas()
{
    return registry().count;
}

TKPField* TKPField::registrada(int index)
{
    if (index < 1 || index > kMaxLupas)
        return nullptr;
    return registry().lupas[index];
}

TClientDataSet* TKPField::qryValidaLupa()
{
    return registry().qryValidaLupa;
}

void TKPField::setQryValidaLupa(TClientDataSet* query)
{
    registry().qryValidaLupa = query;
}

void TKPField::runSavedCallbacks(TField* field) const
{
    if (m_savedValidate)
        m_savedValidate(field);
    if (m_savedChange)
        m_savedChange(field);
}

void TKPField::validarCampo(TField* field)
{
    if (!field)
        return;
    const int tag = field->tag();
    // A raised tag means the value was chosen from the list, so the query is skipped and just the
    // saved callbacks run. Tag 1003 leads to lookup 3, as 1003 - 1000 = 3.
    if (tag >= kTagPassThrough) {
        if (TKPField* lupa = registrada(tag - kTagPassThrough))
            lupa->runSavedCallbacks(field);
        return;
    }
    TKPField* lupa = registrada(tag);
    if (!lupa)
        return;
    // An emptied field needs no query: the old lookup value is cleared and the saved callbacks
    // still run.
    if (field->isNull()) {
        lupa->m_lookUpValue.clear();
        lupa->runSavedCallbacks(field);
        return;
    }
    lupa->validateTyped(field);
}

// Puts the condition right behind the first WHERE, ahead of the existing ones. With column
// COD_PROF, "WHERE X = 1" becomes, spacing aside, "WHERE COD_PROF = :PLUPAVALOR and X = 1". Later
// lines are left alone, and a query without WHERE gets one as its last line.
QString TKPField::validationStatement() const
{
    QString column = m_variables.value(0).trimmed();
    if (!m_aliasField.isEmpty())
        column = m_aliasField + QLatin1Char('.') + column;
    // The typed value is bound as a parameter, never written into the statement.
    const QString condition = QStringLiteral(" %1 = :%2 ").arg(column, kValorParam);
    QStringList lines = m_sql;
    bool inserted = false;
    for (QString& line : lines) {
        const int at = line.toUpper().indexOf(QLatin1String("WHERE"));
        if (at < 0)
            continue;
        const int after = at + 5;
        line = line.left(after) + condition + QStringLiteral(" and ") + line.mid(after);
        inserted = true;
        break;
    }
    if (!inserted)
        lines.append(QStringLiteral("WHERE ") + condition);
    return lines.join(QLatin1Char('\n'));
}

void TKPField::validateTyped(TField* field)
{
    // AssignSQL may replace the query text, so it runs before validationStatement reads it.
    if (AssignSQL)
        AssignSQL(this);
    TClientDataSet* qry = qryValidaLupa();
    if (!qry)
        throw Exception(QStringLiteral(" Error en parametrización de componente [%1] consulta de validación no "
                                       "asignada ")
                            .arg(objectName()));
    // Closes the shared query on every way out, including an exception from open.
    struct CloseGuard {
        TClientDataSet* q;
        ~CloseGuard() { q->close(); }
    } guard{qry};

    qry->close();
    qry->setCommandText(validationStatement());
    // Text and date/time columns are compared with the value as the field shows it.
    TParam& p = qry->params().paramByName(kValorParam);
    p.setDataType(FieldType::Unknown);
    if (isQuotedType(field->dataType()))
        p.setAsString(field->asString());
    else
        p.setValue(field->value());
    qry->open();

    // No row means the value is not in the list. Unless AbortOnError is set, the field is emptied
    // first; Abort follows in both cases.
    if (qry->isEmpty()) {
        showError(QStringLiteral(" Valor para campo [%1] no valido ").arg(field->displayLabel()));
        if (!m_abortOnError)
            field->setValue(var::null());
        Abort();
    }
    // The lookup value is refreshed first, so the saved callbacks can already read the one
    // belonging to the new code.
    refreshLookUpValue(*qry);
    runSavedCallbacks(field);
}
