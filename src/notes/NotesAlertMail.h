#pragma once
// The alert mail of a note saved with "Correo" on: from the mailbox of the user who saved
// it to the mailbox of the note's alternate user, the topic as subject, the alert data and
// texts as body, the files of its file list attached. The workstation's CORREO settings
// (Textos.ini) are read at every sending; the sender's mailbox comes from the server's
// BuscarBuzonCorreo (its own user's only), so the password never passes a statement other
// sessions could run and is neither shown nor kept. Sending runs on the calling thread with
// the wait cursor; the window is repainted while the message goes out. Every failure is
// told to the user here; the note stays saved.
//
//     notes.OnEnviarCorreo = [](TFrmNotas* w) { NotesAlertMail::send(*w); };
#include "mail/MailMessage.h"

#include <QString>

class TFrmNotas;
class TDataSet;

class NotesAlertMail {
public:
    static void send(TFrmNotas& window);

    // The body of the current note of `notes` with the file rows of `files` (either may
    // be closed or empty), lines joined by CR LF.
    static QString body(TDataSet* notes, TDataSet* files);
    // The files of the file rows, in list order; throws with the path of one that cannot
    // be read.
    static QVector<MailAttachment> attachments(TDataSet* files);
};
