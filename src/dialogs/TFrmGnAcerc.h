#pragma once
// The about box: which program and versions are running, and some figures of the
// workstation. The caller fills it with pGnAcercade and shows it through ModalRunner.
//
//     TFrmGnAcerc about(form);
//     about.pGnAcercade(title, "KBiZelcu", svrVersion, svrDate, cliVersion, cliDate);
//     ModalRunner::run(&about);
#include "dialogs/WorkstationInfo.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

class TFrmGnAcerc : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGnAcerc(QWidget* parent = nullptr);

    // Keeps the six texts and renews the notice line with the current year.
    void pGnAcercade(const QString& appName, const QString& fileName, const QString& serverVersion,
                     const QString& serverDate, const QString& clientVersion, const QString& clientDate);

    // The figures shown instead of this workstation's own (nullopt: read them on show).
    void setWorkstationInfo(std::optional<WorkstationInfo> info) { m_info = std::move(info); }

    // "1,234,567 KB" with the session's thousands separator.
    static QString memoriaTotalText(qint64 kb);
    // "37 %".
    static QString memoriaUsadaText(int load);
    // "12,345 MB libres".
    static QString libreText(qint64 mb);
    // The notice line for a year.
    static QString noticeText(int year);
    // A date (or date and time) as the suite writes it, in the session's date format; a text
    // that reads as neither stays as it is.
    static QString dateText(const QString& text);
    // The program title: the last piece of a "Suite - Program" name, trimmed.
    static QString programTitle(const QString& appName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* addRow(const QString& caption, const char* name);
    void fill();

    QString m_appName;
    QString m_fileName;
    QString m_serverVersion;
    QString m_serverDate;
    QString m_clientVersion;
    QString m_clientDate;
    std::optional<WorkstationInfo> m_info;

    QWidget* m_rows = nullptr;
    QLabel* m_lblCaption = nullptr;
    QLabel* m_lblArchivo = nullptr;
    QLabel* m_lblFechaCliente = nullptr;
    QLabel* m_lblFechaServidor = nullptr;
    QLabel* m_nVersionCliente = nullptr;
    QLabel* m_nVersionServidor = nullptr;
    QLabel* m_lblMemoriaTotal = nullptr;
    QLabel* m_lblMemoriaUsada = nullptr;
    QLabel* m_lblLibre = nullptr;
    QLabel* m_lblCprght = nullptr;
    QPushButton* m_ok = nullptr;
};
