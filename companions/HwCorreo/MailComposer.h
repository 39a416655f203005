#pragma once
// The mail composer window (FrmCorreo): recipients from an e-mail column or typed, one mail
// per row or one to all, subject and body with "{FIELD}" placeholders, the rows attached as
// CSV; "Enviar" sends with a progress window that can stop it and ends with the report
// window (FrmReporteCorreo) of what was sent and what failed.
#include "companions/HwCorreo/ComposerRows.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

struct ComposerSender {
    QString name;
    QString address;
    QString password;
};

class MailComposer : public QDialog {
    Q_OBJECT
public:
    MailComposer(ComposerRows rows, ComposerSender sender, QWidget* parent = nullptr);
    ~MailComposer() override;

    struct Outcome {
        int row = -1; // -1: to all
        QStringList to;
        QString subject;
        bool sent = false;
        QString detail;
    };
    const QVector<Outcome>& report() const { return m_report; }

    void send();

private:
    void insertPlaceholder(const QString& field);
    void showReport(const QStringList& problems);
    void updateControls();

    ComposerRows m_rows;
    ComposerSender m_sender;
    QVector<Outcome> m_report;

    QRadioButton* m_byColumn;
    QComboBox* m_column;
    QRadioButton* m_byTyped;
    QLineEdit* m_typed;
    QRadioButton* m_perRow;
    QRadioButton* m_toAll;
    QLineEdit* m_subject;
    QPlainTextEdit* m_body;
    QListWidget* m_fields;
    QCheckBox* m_attach;
    QPushButton* m_send;
};
