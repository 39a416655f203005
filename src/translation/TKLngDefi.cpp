#include "translation/TKLngDefi.h"

#include "platform/core/Exception.h"
#include "platform/db/TDataSource.h"
#include "translation/IKLngReport.h"
#include "translation/TKLngDataSetFieldAccess.h"
#include "translation/TKLngProperties.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QTableWidget>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

#include <functional>

namespace {

ILngFieldAccess* g_fieldAccess = nullptr;

ILngFieldAccess& defaultFieldAccess()
{
    static TKLngDataSetFieldAccess access;
    return access;
}

ILngFieldAccess* currentFieldAccess()
{
    return g_fieldAccess ? g_fieldAccess : &defaultFieldAccess();
}

bool isInternal(const QObject* c)
{
    return c->objectName().startsWith(QLatin1String("qt_"));
}

// A window of its own owns its contents; a popup menu belongs to the window it drops from.
bool ownsItsContents(const QObject* c)
{
    const auto* w = qobject_cast<const QWidget*>(c);
    return w && w->isWindow() && !qobject_cast<const QMenu*>(w);
}

// Visits the components owned by owner in creation order. A component's children are
// listed only after it was visited, so one that rebuilds its children (a radio group
// given new items) is walked with the children it has now.
void forEachOwned(QObject* owner, const std::function<void(QObject*)>& visit)
{
    QList<QPointer<QObject>> children;
    for (QObject* child : owner->children())
        children << child;
    for (const QPointer<QObject>& child : children) {
        if (!child)
            continue;
        // Qt's own helpers (a tab widget's page stack, a scroll area's viewport) are not
        // translated, but the pages and contents they hold are the form's.
        if (!isInternal(child))
            visit(child);
        if (child && !ownsItsContents(child))
            forEachOwned(child, visit);
    }
}

bool isBlank(const QStringList& lines)
{
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            return false;
    return true;
}

// Replaces, position by position, the lines whose source text is in the dictionary and
// puts the item index back where it was. A component that refuses the change keeps its
// texts: this step never fails the translation.
void translateItems(QObject* c, const QStringList& sources, const TKLngDictionary& dictionary)
{
    try {
        const std::optional<QStringList> current = TKLngProperties::items(c);
        if (!current)
            return;
        const std::optional<int> index = TKLngProperties::itemIndex(c);
        QStringList lines = *current;
        bool changed = false;
        const qsizetype n = std::min(lines.size(), sources.size());
        for (qsizetype i = 0; i < n; ++i) {
            const std::optional<QString> found = dictionary.translate(sources[i]);
            if (found && lines[i] != *found) {
                lines[i] = *found;
                changed = true;
            }
        }
        if (changed)
            TKLngProperties::setItems(c, lines);
        if (index && TKLngProperties::itemIndex(c) != index)
            TKLngProperties::setItemIndex(c, *index);
    } catch (...) {
    }
}

void translateReport(IKLngReport* report, const TKLngDictionary& dictionary)
{
    for (int i = 0; i < report->lngMemoCount(); ++i) {
        if (!report->lngMemoIsPlain(i))
            continue;
        if (const TKLanguage* found = dictionary.find(report->lngMemoText(i)))
            report->setLngMemoText(i, found->TRA_DUCC);
    }
}

void addPairs(const QJsonObject& language, const char* member, TKLngDictionary& dictionary)
{
    const QJsonValue section = language.value(QLatin1String(member));
    if (!section.isObject())
        return;
    const QJsonValue pairs = section.toObject().value(QLatin1String("traducciones"));
    if (!pairs.isArray())
        return;
    for (const QJsonValue& pair : pairs.toArray()) {
        const QJsonObject o = pair.toObject();
        const QJsonValue original = o.value(QLatin1String("original"));
        const QJsonValue translated = o.value(QLatin1String("traducido"));
        if (original.isString() && translated.isString())
            dictionary.add(original.toString(), translated.toString());
    }
}

QString upperName(const QString& name)
{
    return name.trimmed().toUpper();
}

} // namespace

TKLngDefi::TKLngDefi(QObject* owner) : TComponent(owner), m_controles(this) {}

TKLngDefi::~TKLngDefi() = default;

ILngFieldAccess* TKLngDefi::setFieldAccess(ILngFieldAccess* access)
{
    ILngFieldAccess* previous = currentFieldAccess();
    g_fieldAccess = access;
    return previous;
}

ILngFieldAccess* TKLngDefi::fieldAccess()
{
    return currentFieldAccess();
}

void TKLngDefi::buildDictionaries()
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(m_jsonText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("La definición de idioma no es un documento JSON válido: %1 (posición %2)")
                            .arg(error.errorString())
                            .arg(error.offset));
    if (!document.isObject())
        throw Exception(QStringLiteral("La definición de idioma no es un objeto JSON"));
    m_language = document.object();
    m_textoPlano.clear();
    m_etiquetas.clear();
    m_campos.clear();
    addPairs(m_language, "texto", m_textoPlano);
    addPairs(m_language, "etiqueta", m_etiquetas);
    addPairs(m_language, "campo", m_campos);
    m_diccionarios = true;
}

void TKLngDefi::translate(QObject* owner)
{
    if (!owner || m_jsonText.trimmed().isEmpty())
        return;
    if (!m_diccionarios)
        buildDictionaries();
    // An empty dictionary would change nothing, so its pass is skipped.
    if (!m_textoPlano.isEmpty())
        applyPass(owner, Pass::TextoPlano, m_textoPlano);
    if (!m_campos.isEmpty())
        applyPass(owner, Pass::Campo, m_campos);
    if (!m_etiquetas.isEmpty())
        applyPass(owner, Pass::Etiqueta, m_etiquetas);
}

void TKLngDefi::applyPass(QObject* owner, Pass pass, const TKLngDictionary& dictionary)
{
    // The field pass also renames the labels that point at a bound control.
    QList<QPointer<QLabel>> labels;
    if (pass == Pass::Campo)
        forEachOwned(owner, [&](QObject* o) {
            if (auto* label = qobject_cast<QLabel*>(o); label && label->buddy())
                labels << label;
        });
    forEachOwned(owner, [&](QObject* c) {
        QPointer<QObject> guard(c);
        translateTexts(c, pass, dictionary);
        if (guard)
            translateFields(c, pass, dictionary, labels);
    });
}

void TKLngDefi::translateTexts(QObject* c, Pass pass, const TKLngDictionary& dictionary)
{
    if (pass == Pass::TextoPlano) {
        if (const auto caption = TKLngProperties::caption(c))
            if (const auto found = dictionary.translate(*caption))
                TKLngProperties::setCaption(c, *found);
        if (const auto hint = TKLngProperties::hint(c))
            if (const auto found = dictionary.translate(*hint))
                TKLngProperties::setHint(c, *found);
        if (const auto items = TKLngProperties::items(c))
            translateItems(c, *items, dictionary);
        // The read-only cells of a table are the window's labels (a user's entries are not).
        if (auto* table = qobject_cast<QTableWidget*>(c))
            for (int r = 0; r < table->rowCount(); ++r)
                for (int col = 0; col < table->columnCount(); ++col)
                    if (QTableWidgetItem* item = table->item(r, col); item && !(item->flags() & Qt::ItemIsEditable))
                        if (const auto found = dictionary.translate(item->text()))
                            item->setText(*found);
        // The grey text an empty edit shows is one of the window's texts too.
        if (const auto placeholder = TKLngProperties::placeholder(c))
            if (const auto found = dictionary.translate(*placeholder))
                TKLngProperties::setPlaceholder(c, *found);
        if (auto* report = dynamic_cast<IKLngReport*>(c))
            translateReport(report, dictionary);
        return;
    }
    if (pass != Pass::Etiqueta)
        return;
    // The label of an entry names the text of the first of caption and hint that the
    // control has; its lines, when given, are the sources of the list items.
    for (int i = 0; i < m_controles.count(); ++i) {
        const TKLngGdControlItem* entry = m_controles.items(i);
        if (!entry->activo() || entry->control() != c)
            continue;
        QString key = entry->etiqueta().trimmed();
        const QStringList lines = entry->strings();
        if (TKLngProperties::caption(c)) {
            if (const TKLanguage* found = dictionary.find(key))
                TKLngProperties::setCaption(c, found->TRA_DUCC);
            key.clear();
        }
        if (TKLngProperties::hint(c)) {
            if (const TKLanguage* found = dictionary.find(key))
                TKLngProperties::setHint(c, found->TRA_DUCC);
            key.clear();
        }
        if (!isBlank(lines))
            translateItems(c, lines, dictionary);
    }
}

void TKLngDefi::translateFields(QObject* c, Pass pass, const TKLngDictionary& dictionary,
                                const QList<QPointer<QLabel>>& labels)
{
    ILngFieldAccess* access = currentFieldAccess();
    const QList<TKLngField> fields = access->fieldsOf(c);
    for (const TKLngField& field : fields) {
        const QString key = pass == Pass::Campo ? upperName(field.fieldName) : field.displayLabel;
        const TKLanguage* found = dictionary.find(key);
        if (!found)
            continue;
        if (field.setDisplayLabel)
            field.setDisplayLabel(found->TRA_DUCC);
        if (pass != Pass::Campo)
            continue;
        const QString name = upperName(field.fieldName);
        for (const QPointer<QLabel>& label : labels)
            if (label && label->buddy() && upperName(access->dataFieldOf(label->buddy())) == name)
                TKLngProperties::setCaption(label, found->TRA_DUCC);
    }
}

QString TKLngDefi::translateText(const QString& text)
{
    if (text.trimmed().isEmpty() || m_jsonText.trimmed().isEmpty())
        return text;
    try {
        if (!m_diccionarios)
            buildDictionaries();
    } catch (const Exception&) {
        return text;
    }
    if (const auto whole = m_textoPlano.translate(text))
        return *whole;
    // A message put together from several texts, one per line ("\r", "\n" or both).
    static const QRegularExpression breaks(QStringLiteral("(\r\n|\r|\n)"));
    QString out;
    qsizetype at = 0;
    bool changed = false;
    auto line = [&](const QString& part) {
        const auto found = m_textoPlano.translate(part);
        changed = changed || found.has_value();
        out += found ? *found : part;
    };
    for (auto it = breaks.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        line(text.mid(at, m.capturedStart() - at));
        out += m.captured(0);
        at = m.capturedEnd();
    }
    line(text.mid(at));
    return changed ? out : text;
}

void TKLngDefi::translateDataSet(TDataSet* dataSet)
{
    if (!dataSet || m_jsonText.trimmed().isEmpty())
        return;
    if (!m_diccionarios)
        buildDictionaries();
    // The passes reach a dataset's fields through a component that names it.
    TDataSource source;
    source.setDataSet(dataSet);
    if (!m_textoPlano.isEmpty())
        translateFields(&source, Pass::TextoPlano, m_textoPlano, {});
    if (!m_campos.isEmpty())
        translateFields(&source, Pass::Campo, m_campos, {});
}
