#pragma once
// The client of the suite's document service: attachments of a company with a GN_WEBSE row
// of type "M" are kept there. One object per use; each call sends one SOAP 1.2 request
// (MTOM/XOP multipart, file bytes as a binary part) to the address, waits for the answer
// in a local event loop and returns the answer record, which it also keeps as the last
// answer. A call never throws: the client's own failures (no connection, HTTP error, SOAP
// fault, an answer it cannot read, no answer within the timeout) come back as code -1 with
// the reason in the description, in English.
//
//     TMTOMDBStoreNativeObject service(webseUrl);      // empty: the default local address
//     if (service.IsServiceOnline().CODIGO_SALIDA != 0)
//         showError(service.Salida.DESCRIPCION_SALIDA);
//
//     service.KeyAtachInfo = {company, u"BI_ZELCU"_s, u"KBiZelcu"_s, {}, u"acta.pdf"_s, docType, guidOfRecord};
//     const T_SALIDA up = service.LoadFileOnNativeStorageFromFile(path);   // or (bytes)
//     if (up.CODIGO_SALIDA == 0 && guidOfRecord.isEmpty())
//         writeBackGuid(up.DESCRIPCION_SALIDA);        // the record's new group identifier
//
//     service.KeyHeaderAtachment = {company, guidOfRecord};
//     const T_SALIDA list = service.ViewListOfAttachments();
//     QString error;
//     const QList<TAttachmentInfo> files = TMTOMDBStoreNativeObject::ParseAttachmentList(list.DESCRIPCION_SALIDA, &error);
//
//     service.KeyDetailAtachment = {company, file.RAD_CONT, quint32(file.ADJ_CONT)};
//     service.GetFileFromNativeStorageToFile(target);  // or GetFileFromNativeStorage() for bytes
//     service.DropFileOnNativeStorage();               // one attachment
//     service.DropAllFilesOnNativeStorage();           // the whole group of that attachment
//
// The calls block the calling thread (which must be able to run an event loop, as a GUI
// thread is) and report progress through the progress handler while bytes move. Nothing is
// kept between calls: each builds its own connection (HttpExchange), which reads the answer
// no further ahead than the client puts it away.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The answer record: 0 = success; the description is the operation's result text, or the
// reason of the failure.
struct T_SALIDA {
    int CODIGO_SALIDA = 0;
    QString DESCRIPCION_SALIDA;
};

// Header of ViewListOfAttachments.
struct T_KEY_HEADER_ATACHMENT {
    qint32 EMPRESA = 0;
    QString GUID;
};

// Header of LoadFileOnNativeStorage. FILE is the name without folder; LLAVE is sent empty
// by the attachment manager; GUID is empty for a record without an identifier yet.
struct T_KEY_ATACHINFO {
    qint32 EMPRESA = 0;
    QString TABLA;
    QString PROGRAMA;
    QString LLAVE;
    QString FILE;
    qint32 TIPO = 0;
    QString GUID;
};

// Header of the file fetch and the deletions: KEY is the group's RAD_CONT and CURRENT the
// attachment's ADJ_CONT (any attachment of the group for DropAllFilesOnNativeStorage).
struct T_KEY_DETAIL_ATACHMENT {
    qint32 EMPRESA = 0;
    qint32 KEY = 0;
    quint32 CURRENT = 0;
};

// One entry of the attachment list.
struct TAttachmentInfo {
    int COD_EMPR = 0;
    int RAD_CONT = 0;
    int ADJ_CONT = 0;
    QString ADJ_NOMB;
    int TIP_DOCU = 0;
    QString ADJ_GUID;
    QString UPL_INTF;
};

class TMTOMDBStoreNativeObject {
public:
    // Bytes sent or received so far and the total (-1 while unknown).
    using ProgressHandler = std::function<void(qint64 done, qint64 total)>;

    // An empty address means the service on this machine (docservice::kDefaultAddress).
    explicit TMTOMDBStoreNativeObject(const QString& address = {});

    QString Address;
    // A call is given up when no byte moves for this long.
    int TimeoutMs = 60000;
    ProgressHandler Progress;

    T_KEY_HEADER_ATACHMENT KeyHeaderAtachment;
    T_KEY_ATACHINFO KeyAtachInfo;
    T_KEY_DETAIL_ATACHMENT KeyDetailAtachment;
    // The answer of the last call.
    T_SALIDA Salida;

    T_SALIDA IsServiceOnline();
    T_SALIDA ViewListOfAttachments();
    // Sends the service operation LoadFileOnNativeStorageBrisol with KeyAtachInfo.
    T_SALIDA LoadFileOnNativeStorage(const QByteArray& bytes);
    // The same, the file read from disk as it is sent (never held in memory whole).
    T_SALIDA LoadFileOnNativeStorageFromFile(const QString& path);
    // The file's bytes, held once; empty when the call fails (Salida says why).
    QByteArray GetFileFromNativeStorage();
    // Fetches the file and writes it to path as it arrives (created or replaced once the
    // answer is read whole; an empty file when the call fails, as the attachment manager
    // expects). The file is never held in memory.
    T_SALIDA GetFileFromNativeStorageToFile(const QString& path);
    T_SALIDA DropFileOnNativeStorage();
    T_SALIDA DropAllFilesOnNativeStorage();

    // The attachment list of ViewListOfAttachments' description; empty text is no
    // attachments. An unreadable list gives an empty list with error set.
    static QList<TAttachmentInfo> ParseAttachmentList(const QString& xml, QString* error = nullptr);

    // Reads a whole file in blocks of 1024 bytes; empty when it cannot be read (error set).
    static QByteArray FileToByteArray(const QString& path, QString* error = nullptr);
    // Writes bytes to a file, creating or replacing it; false with error set on failure.
    static bool ByteArrayToFile(const QByteArray& bytes, const QString& path, QString* error = nullptr);

private:
    T_SALIDA finish(T_SALIDA answer);
};
