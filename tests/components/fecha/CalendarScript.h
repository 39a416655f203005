#pragma once
// Answers the calendar window in place of the user: records the date it opened on, then
// picks a date and accepts, or closes it with "X".
#include "calendar/TTarvelDate.h"
#include "platform/ui/ModalRunner.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPushButton>
#include <QToolButton>
#include <optional>

struct CalendarScript {
    std::optional<QDate> pick; // nothing: cancel
    int runs = 0;
    QDate openedOn;
    QWidget* parent = nullptr;

    ModalRunner::DriverScope install()
    {
        return ModalRunner::DriverScope([this](QDialog* d) {
            ++runs;
            parent = d->parentWidget();
            auto* cal = d->findChild<QCalendarWidget*>(QStringLiteral("MnthClndrTarvel"));
            openedOn = cal ? cal->selectedDate() : QDate();
            if (pick && cal) {
                cal->setSelectedDate(*pick);
                d->findChild<QPushButton*>(QStringLiteral("BitBtnAceptar"))->click();
            } else if (auto* close = d->findChild<QToolButton*>(QStringLiteral("BtnCerrar"))) {
                close->click();
            }
            return d->result();
        });
    }
};
