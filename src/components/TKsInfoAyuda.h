#pragma once
// Information help keys: labels of a form that open the help page or the related program
// of their field. Each label is tied to a field and to one element of the comma-separated
// list of program locations the server returns (one element per program code asked, empty
// for a program it does not know). A label with a location looks like a link and opens it
// on a left click; one without looks plain and does nothing.
//
//     auto* ayuda = new TKsInfoAyuda(form);
//     ayuda->asignar(lblIdentificacion, QStringLiteral("cod_empl"), 0);
//     ayuda->asignar(lblModalidad, QStringLiteral("COD_MODI"), 1);
//     ayuda->setLocalizaciones(locationsFromServer);   // again on every company change
//
// A location with an http, https or file scheme opens in the browser; any other is a path
// of the suite's tree (relative to its home, or a workstation path such as
// "C:\Tarvel\Ayuda\x.htm") opened with the desktop's application for it.
#include <QCursor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

class TKsInfoAyuda : public QObject {
    Q_OBJECT
public:
    explicit TKsInfoAyuda(QObject* parent = nullptr);
    ~TKsInfoAyuda() override;

    // Ties label to fieldName and to element locationIndex of the locations. Assigning a
    // label again replaces its tie.
    void asignar(QLabel* label, const QString& fieldName, int locationIndex);

    // The server's comma-separated list; the labels take the look of what they now open.
    void setLocalizaciones(const QString& commaList);
    QString localizaciones() const { return m_list; }

    // The location of the field (any case), trimmed; empty when it has none.
    QString localizacion(const QString& fieldName) const;

    // Opens the field's location. False when it has none. Raises EOSError when the
    // parameters library is missing and EInOutError when the path leaves the suite's tree
    // or the shell cannot open it.
    bool abrir(const QString& fieldName);

    // What the shell is given for a location: the URL as it is, or the local path. Raises
    // EInOutError for a path that climbs out of the suite's tree.
    static QString destino(const QString& location);
    static bool esUrl(const QString& location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QLabel> label;
        QString field;
        int index = -1;
        // The label's own look, put back when it has nothing to open.
        QString toolTip;
        bool ownFont = false;
        QFont font;
        bool ownCursor = false;
        QCursor cursor;
        bool linked = false;
    };

    Entry* entryOf(const QObject* label);
    const Entry* entryOf(const QString& fieldName) const;
    QString locationAt(int index) const;
    static bool open(const QString& location);
    void forgetDestroyed();
    void applyLook(Entry& e);
    static void restoreLook(Entry& e);

    QList<Entry> m_entries;
    QString m_list;
    QStringList m_locations;
};
