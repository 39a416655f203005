#pragma once
// The language definition of a program: a JSON document of source/translated text pairs,
// turned into three dictionaries and applied to the components of a form or a data
// module (captions, hints, list items, report memos, field display labels and the
// captions of labels bound to fields; also column titles, place-holders and the read-only
// cells of tables).
//
//     {"texto":    {"traducciones": [{"original": "Nombre", "traducido": "Name"}]},
//      "campo":    {"traducciones": [{"original": "NOM_CURS", "traducido": "Course"}]},
//      "etiqueta": {"traducciones": [{"original": "TIPO_CURSO", "traducido": "Type"}]}}
//
//     auto* lng = new TKLngDefi(form);
//     lng->setName("KLngDefiTarvel");
//     lng->setJsonText(document);
//     lng->translate(form);       // or a data module: any QObject that owns components
//
// The components of an owner are its descendants in creation order; a child that is a
// window of its own (a dialog, another form) is visited but its contents belong to it,
// and Qt's internal children (named "qt_...") are passed through without being changed.
#include "platform/core/TComponent.h"
#include "translation/ILngFieldAccess.h"
#include "translation/TKLngDictionary.h"
#include "translation/TKLngGdControlList.h"

#include <QJsonObject>
#include <QPointer>

class QLabel;
class TDataSet;

class TKLngDefi : public TComponent {
    Q_OBJECT
public:
    explicit TKLngDefi(QObject* owner = nullptr);
    ~TKLngDefi() override;

    TKLngGdControlList& controles() { return m_controles; }
    const TKLngGdControlList& controles() const { return m_controles; }

    QString jsonText() const { return m_jsonText; }
    // Stores the document; the dictionaries are built by the first translation after a
    // non-empty document was set, and a later document does not rebuild them.
    void setJsonText(const QString& text) { m_jsonText = text; }

    bool diccionarios() const { return m_diccionarios; }
    // The document as parsed when the dictionaries were built.
    QJsonObject language() const { return m_language; }
    const TKLngDictionary& textoPlano() const { return m_textoPlano; }
    const TKLngDictionary& campos() const { return m_campos; }
    const TKLngDictionary& etiquetas() const { return m_etiquetas; }

    // Translates the components owned by a form or a data module. Nothing happens while
    // the document is empty; a document that is not a JSON object throws Exception.
    void translate(QObject* owner);

    // Translates the display labels of a dataset's fields (the plain-text pass, then the
    // field pass), for a program that sets them again when the dataset opens.
    void translateDataSet(TDataSet* dataSet);

    // A text the program shows outside its components (a message, a window title): the
    // plain-text translation of the whole text, else of each of its lines; the text itself
    // when nothing is listed. Builds the dictionaries when needed; never throws.
    QString translateText(const QString& text);

    // The field access the passes use for every TKLngDefi; by default (and after
    // setFieldAccess(nullptr)) a TKLngDataSetFieldAccess without finders. Returns the
    // previous one; the caller keeps ownership of what it sets.
    static ILngFieldAccess* setFieldAccess(ILngFieldAccess* access);
    static ILngFieldAccess* fieldAccess();

private:
    enum class Pass { TextoPlano, Campo, Etiqueta };

    void buildDictionaries();
    void applyPass(QObject* owner, Pass pass, const TKLngDictionary& dictionary);
    void translateTexts(QObject* c, Pass pass, const TKLngDictionary& dictionary);
    void translateFields(QObject* c, Pass pass, const TKLngDictionary& dictionary,
                         const QList<QPointer<QLabel>>& labels);

    TKLngGdControlList m_controles;
    QString m_jsonText;
    QJsonObject m_language;
    TKLngDictionary m_textoPlano;
    TKLngDictionary m_campos;
    TKLngDictionary m_etiquetas;
    bool m_diccionarios = false;
};
