#pragma once
// What support needs to know about an error shown to the user, and its text form.
#include <QDateTime>
#include <QString>

class ErrorReport {
public:
    QDateTime time;
    // The time as the user's session writes it; the report writes time itself when empty.
    QString timeText;
    QString program;
    QString user;
    QString formTitle;
    QString kind;
    QString className;
    QString message;

    // The meaning of a kind letter ("R", "D", "C", "X", "G"); unknown letters say so.
    static QString kindMeaning(const QString& kind);

    // What the window shows as its main text: the message, or the kind's meaning when the
    // error brought none.
    QString headline() const;

    // One "label: value" line per item; the user line only when there is a user. Line
    // breaks inside the message (the suite writes "\r") become "\n".
    QString text() const;
};
