// The graph library's C functions (tarvel/HwrGrafica.h): the chart window over the lent
// rows, a saved graph opened over them, and the windows that edit and delete saved graphs.
#include "tarvel/HwrGrafica.h"

#include "GraphWindow.h"
#include "SavedGraphs.h"

#include "companions/CompanionData/CompanionStatement.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Cubo / Gráficas");

QWidget* parentOf(void* appWindow)
{
    return appWindow ? qobject_cast<QWidget*>(static_cast<QObject*>(appWindow)) : nullptr;
}

QString text(const char16_t* t)
{
    return t ? QString::fromUtf16(t) : QString();
}

bool ready(const TarvelCompanionData* data)
{
    return CompanionStatement::usable(data) && qobject_cast<QApplication*>(QCoreApplication::instance());
}

void report(QWidget* parent, const QString& message)
{
    std::fprintf(stderr, "HwrGrafica: %s\n", message.toLocal8Bit().constData());
    QMessageBox::critical(parent, kTitle, message);
}

template <typename F>
int32_t guarded(F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HwrGrafica: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "HwrGrafica: unknown error\n");
    }
    return 3;
}

// The saved graphs in a list: the name shown, the number kept.
void fill(QListWidget* list, const QList<SavedGraphs::Saved>& saved)
{
    list->clear();
    for (const SavedGraphs::Saved& s : saved) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2").arg(s.number).arg(s.name), list);
        item->setData(Qt::UserRole, s.number);
    }
}

int32_t openWindow(QWidget* parent, const TarvelCompanionData* data, TarvelDataStatement* rows, const QString& program,
                   const QString& user, const GraphDefinition* definition)
{
    RowCache cache(data, rows);
    GraphWindow window(parent, data, cache, program, user);
    if (definition)
        window.setDefinition(*definition);
    window.exec();
    return 0;
}

} // namespace

TARVEL_COMPANION_EXPORT int32_t FGenerarGrafica(void* appWindow, const TarvelCompanionData* data, TarvelDataStatement* rows,
                                                const char16_t* program, const char16_t* user)
{
    if (!ready(data))
        return 1;
    return guarded([&] { return openWindow(parentOf(appWindow), data, rows, text(program), text(user), nullptr); });
}

TARVEL_COMPANION_EXPORT int32_t FAbrirGraficaDinamica(void* appWindow, const TarvelCompanionData* data, int16_t graph,
                                                      const char16_t* program, TarvelDataStatement* rows)
{
    if (!ready(data))
        return 1;
    return guarded([&]() -> int32_t {
        QWidget* parent = parentOf(appWindow);
        QList<SavedGraphs::Saved> saved;
        QString error;
        if (!SavedGraphs::list(data, text(program), &saved, &error)) {
            report(parent, QStringLiteral("No fue posible leer las gráficas guardadas: ") + error);
            return 3;
        }
        const SavedGraphs::Saved* found = nullptr;
        for (const SavedGraphs::Saved& s : saved)
            if (s.number == graph)
                found = &s;
        if (!found || !found->definition.isValid()) {
            report(parent, QStringLiteral("La gráfica número %1 no existe o su definición no es válida.").arg(graph));
            return 2;
        }
        RowCache cache(data, rows);
        RowColumns columns;
        columns.names = cache.fieldNames();
        const QStringList missing = missingFields(columns, found->definition);
        if (!missing.isEmpty()) {
            report(parent, QStringLiteral("La gráfica \"%1\" usa campos que no están en los datos consultados: %2.")
                               .arg(found->name, missing.join(QStringLiteral(", "))));
            return 2;
        }
        GraphDefinition d = found->definition;
        d.title = found->name;
        GraphWindow window(parent, data, cache, text(program), QString());
        window.setDefinition(d);
        window.exec();
        return 0;
    });
}

TARVEL_COMPANION_EXPORT int32_t FEditarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                       const char16_t* program)
{
    if (!ready(data))
        return 1;
    return guarded([&]() -> int32_t {
        QWidget* parent = parentOf(appWindow);
        const QString prog = text(program);
        QList<SavedGraphs::Saved> saved;
        QString error;
        if (!SavedGraphs::list(data, prog, &saved, &error)) {
            report(parent, QStringLiteral("No fue posible leer las gráficas guardadas: ") + error);
            return 3;
        }
        QDialog w(parent);
        w.setObjectName(QStringLiteral("FrmEditarGrafica"));
        w.setWindowTitle(QStringLiteral("Editar Gráficas Dinámicas"));
        auto* root = new QVBoxLayout(&w);
        root->addWidget(new QLabel(QStringLiteral("Seleccione la gráfica a editar :"), &w));
        auto* list = new QListWidget(&w);
        list->setObjectName(QStringLiteral("LstGraficas"));
        fill(list, saved);
        root->addWidget(list, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Nuevo nombre:"), &w));
        auto* name = new QLineEdit(&w);
        name->setObjectName(QStringLiteral("EdtNombre"));
        name->setMaxLength(50);
        row->addWidget(name, 1);
        auto* kind = new QComboBox(&w);
        kind->setObjectName(QStringLiteral("CmbTipo"));
        for (ChartKind k : {ChartKind::Bars, ChartKind::StackedBars, ChartKind::Lines, ChartKind::Pie})
            kind->addItem(chartKindName(k), int(k));
        row->addWidget(kind);
        root->addLayout(row);
        auto* buttons = new QHBoxLayout;
        auto* update = new QPushButton(QStringLiteral("&Actualizar"), &w);
        update->setObjectName(QStringLiteral("BtnActualizar"));
        update->setEnabled(false);
        auto* close = new QPushButton(QStringLiteral("&Salir"), &w);
        close->setObjectName(QStringLiteral("BtnSalir"));
        buttons->addStretch(1);
        buttons->addWidget(update);
        buttons->addWidget(close);
        root->addLayout(buttons);
        QObject::connect(list, &QListWidget::currentRowChanged, &w, [&, list, name, kind, update](int r) {
            if (r < 0 || r >= saved.size())
                return;
            name->setText(saved[r].name);
            kind->setCurrentIndex(kind->findData(int(saved[r].definition.kind)));
            update->setEnabled(true);
        });
        QObject::connect(update, &QPushButton::clicked, &w, [&, list, name, kind] {
            const int r = list->currentRow();
            if (r < 0 || r >= saved.size())
                return;
            const QString newName = name->text().trimmed();
            if (newName.isEmpty()) {
                QMessageBox::information(&w, w.windowTitle(), QStringLiteral("Nuevo Nombre de la Gráfica Inválido."));
                return;
            }
            GraphDefinition d = saved[r].definition;
            d.kind = ChartKind(kind->currentData().toInt());
            QString why;
            if (!SavedGraphs::update(data, prog, saved[r].number, newName, d, &why)) {
                report(&w, QStringLiteral("No fue posible actualizar la gráfica: ") + why);
                return;
            }
            saved[r].name = newName;
            saved[r].definition = d;
            list->item(r)->setText(QStringLiteral("%1 %2").arg(saved[r].number).arg(newName));
        });
        QObject::connect(close, &QPushButton::clicked, &w, &QDialog::accept);
        w.resize(420, 320);
        w.exec();
        return 0;
    });
}

TARVEL_COMPANION_EXPORT int32_t FEliminarGraficaDinamica(void* appWindow, const TarvelCompanionData* data,
                                                         const char16_t* program)
{
    if (!ready(data))
        return 1;
    return guarded([&]() -> int32_t {
        QWidget* parent = parentOf(appWindow);
        const QString prog = text(program);
        QList<SavedGraphs::Saved> saved;
        QString error;
        if (!SavedGraphs::list(data, prog, &saved, &error)) {
            report(parent, QStringLiteral("No fue posible leer las gráficas guardadas: ") + error);
            return 3;
        }
        QDialog w(parent);
        w.setObjectName(QStringLiteral("FrmEliminarGrafica"));
        w.setWindowTitle(QStringLiteral("Eliminar Gráficas Dinámicas"));
        auto* root = new QVBoxLayout(&w);
        root->addWidget(new QLabel(QStringLiteral("Seleccione las gráficas a eliminar :"), &w));
        auto* list = new QListWidget(&w);
        list->setObjectName(QStringLiteral("LstGraficas"));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        fill(list, saved);
        root->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        auto* remove = new QPushButton(QStringLiteral("&Eliminar"), &w);
        remove->setObjectName(QStringLiteral("BtnEliminar"));
        auto* close = new QPushButton(QStringLiteral("&Cancelar"), &w);
        close->setObjectName(QStringLiteral("BtnCancelar"));
        buttons->addStretch(1);
        buttons->addWidget(remove);
        buttons->addWidget(close);
        root->addLayout(buttons);
        int32_t result = 0;
        QObject::connect(remove, &QPushButton::clicked, &w, [&, list] {
            QList<int> numbers;
            for (QListWidgetItem* item : list->selectedItems())
                numbers << item->data(Qt::UserRole).toInt();
            if (numbers.isEmpty())
                return;
            if (QMessageBox::question(&w, w.windowTitle(), QStringLiteral("¿Desea eliminar las gráficas seleccionadas?"))
                != QMessageBox::Yes)
                return;
            QString why;
            if (!SavedGraphs::remove(data, prog, numbers, &why)) {
                report(&w, QStringLiteral("No fue posible eliminar las gráficas: ") + why);
                result = 3;
                return;
            }
            w.accept();
        });
        QObject::connect(close, &QPushButton::clicked, &w, &QDialog::reject);
        w.resize(380, 300);
        w.exec();
        return result;
    });
}
